/*
 * Each function copies its argument into the matching writer's own structure and returns the
 * string that writer makes of it.
 */
#include "maker/figure.h"

#include "writers/animation_list_writer.h"
#include "writers/md2_writer.h"

namespace paseo {

std::string CharacterModelFile(const CharacterModel& character) {
  MD2Model model;
  model.skinWidth = character.skin.Width();
  model.skinHeight = character.skin.Height();
  model.skins = {character.skinName};
  model.texCoords = character.texCoords;
  for (const CharacterModel::Triangle& t : character.triangles) {
    MD2Triangle triangle;
    for (int k = 0; k < 3; ++k) {
      // The cast keeps indices up to 32767; 40000 would become -25536, which bounds the figure's
      // size.
      triangle.vertices[k] = static_cast<std::int16_t>(t.vertices[k]);
      triangle.texCoords[k] = static_cast<std::int16_t>(t.texCoords[k]);
    }
    model.triangles.push_back(triangle);
  }
  // Frame order must hold, since animations refer to frames by number.
  for (const CharacterModel::Frame& frame : character.frames) model.frames.push_back(PackMD2Frame(frame.name, frame.positions));
  return WriteMD2(model);
}

std::string AnimationListFile(const std::vector<CharacterAnimation>& animations) {
  std::vector<AnimationListEntry> entries;
  // Ranges are copied as given, so the caller matches them to the model's frames.
  for (const CharacterAnimation& a : animations) entries.push_back({a.name, a.start, a.end, ""});
  return WriteAnimationList(entries);
}

}  // namespace paseo

#include "tools/sample/sample_files.h"

#include <nlohmann/json.hpp>

#include "tools/sample/sample_pictures.h"
#include "writers/material_file_writer.h"
#include "writers/picture_file_writer.h"

namespace paseo {

namespace {

using nlohmann::ordered_json;

constexpr int kJpegQuality = 88;

// A picture as the material library file keeps it: what the JPEG file shows, as a bitmap.
std::string AsStoredBitmap(const std::string& jpeg, const std::string& name) {
  return BitmapFile(DecodePicture(jpeg, name));
}

MaterialRecord TexturedRecord(const std::string& name, const std::string& bitmap) {
  MaterialRecord record;
  record.name = name;
  record.picture = bitmap;
  // The viewer modulates textures by the lit colour: light colours keep the pictures' own.
  record.front.ambient = {0.7f, 0.7f, 0.7f};
  record.front.diffuse = {1, 1, 1, 1};
  record.front.specular = {0.15f, 0.15f, 0.15f};
  record.front.shininess = 20;
  record.back = record.front;
  return record;
}

// The walk ./run shows without a display: from the first room down the corridor into the
// second, a left turn, on until the north wall stops the character, then back into the room
// among the crates, where the camera swings round a little for the snapshot.
constexpr const char* kWalkScript =
    "# A short walk through the bundled walkthrough (paseo --headless --script=paseo.walk paseo.scn).\n"
    "wait 0.5\n"
    "press Up 5.5          # 11 units east: through the doorway and down the corridor\n"
    "press Up+Shift 1      # running, 5 units into the second room\n"
    "press Left 1.29       # a quarter turn to the left, facing north\n"
    "press Up 3            # walks north until the wall stops the character\n"
    "press Left 2.57       # turns round\n"
    "press Up 1            # two units back into the room\n"
    "wait 0.5              # standing again\n"
    "drag 70 0             # the camera orbits round to the character's side\n";

}  // namespace

std::string SampleSceneFile(const SampleLayout& layout) {
  ordered_json objects = ordered_json::array();
  objects.push_back(ActorObject(layout.start, layout.startDirection, {}, {}));
  objects.push_back(LightObject("LuzSala", {-7, 4.2f, 0}, 1));
  objects.push_back(LightObject("LuzPasillo", {1, 3.5f, 0}, 0.6f));
  objects.push_back(LightObject("LuzAlmacen", {9, 4.2f, 0}, 1));
  objects.push_back(LevelObject(layout.pieces));
  return SceneFileText(std::move(objects));
}

std::string SampleDescription(const SampleLayout& layout) {
  return DescriptionText(kSampleSceneFile, kSampleMaterials, kSampleCharacter, layout.pieces);
}

std::vector<SampleFile> MakeSampleFiles(const SampleLayout& layout, const CharacterModel& character,
                                        const std::vector<CharacterAnimation>& animations) {
  std::vector<SampleFile> files;
  const std::string floor = JpegFile(FloorPicture(), kJpegQuality);
  const std::string skin = JpegFile(character.skin, kJpegQuality);
  files.push_back({"suelo.jpg", floor});
  files.push_back({"pared.jpg", JpegFile(BrickPicture(), kJpegQuality)});
  files.push_back({"columna.bmp", BitmapFile(StonePicture())});
  files.push_back({"caja.bmp", BitmapFile(CratePicture())});
  files.push_back({character.skinName, skin});

  // The library's "Suelo" replaces the floor model's own material of that name (the model
  // finds it there), and "Personaje" dresses the figure, whose model names no material.
  files.push_back({kSampleMaterials, MaterialLibraryFile(2, {TexturedRecord("Suelo", AsStoredBitmap(floor, "suelo.jpg")),
                                                             TexturedRecord(kCharacterMaterial, AsStoredBitmap(skin, character.skinName))})});
  for (const LevelModel& model : layout.models) files.push_back({model.fileName, LevelModelFile(model)});
  files.push_back({kSampleCharacter, CharacterModelFile(character)});
  files.push_back({kSampleAnimations, AnimationListFile(animations)});
  files.push_back({kSampleSceneFile, SampleSceneFile(layout)});
  files.push_back({kSampleDescription, SampleDescription(layout)});
  files.push_back({kSampleWalk, kWalkScript});
  return files;
}

}  // namespace paseo

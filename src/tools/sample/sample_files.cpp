#include "tools/sample/sample_files.h"

#include <nlohmann/json.hpp>

#include "tools/info_kinds.h"
#include "tools/sample/sample_pictures.h"
#include "tools/writers/material_file_writer.h"
#include "tools/writers/picture_file_writer.h"

namespace paseo {

namespace {

using nlohmann::ordered_json;

constexpr int kJpegQuality = 88;

ordered_json Vec(const TAffineVector& v) { return JsonVector(v); }
ordered_json Colour(float r, float g, float b) {
  return ordered_json::array({JsonNumber(r), JsonNumber(g), JsonNumber(b), 1});
}

ordered_json LibraryMaterial(const char* name) {
  return {{"library", "MaterialLibrary1"}, {"libMaterialName", name}};
}

// The character: "Actor" is what the arrow keys move; the figure, its collision sphere, the
// camera and the point the camera orbits ride on it.
ordered_json ActorObject(const SampleLayout& layout) {
  ordered_json personaje = {{"class", "TActor"},
                            {"name", "personaje"},
                            // The figure is modelled with z up, facing +x: turned so that its z is
                            // the scene's up and its x the Actor's heading.
                            {"direction", Vec({0, 1, 0})},
                            {"up", Vec({1, 0, 0})},
                            {"material", LibraryMaterial("Personaje")}};
  ordered_json sphere = {{"class", "TDummyCube"},
                         {"name", "col_personaje"},
                         {"position", Vec({0, kSphereHeight, 0})},
                         {"cubeSize", JsonNumber(kSphereCubeSize)}};
  ordered_json target = {{"class", "TDummyCube"}, {"name", "Mira"}, {"position", Vec({0, 1.1f, 0})}};
  ordered_json camera = {{"class", "TCamera"},        {"name", "CamActor"},     {"position", Vec({0, 3.3f, -4.4f})},
                         {"targetObject", "Mira"},    {"focalLength", 32},      {"depthOfView", 60},
                         {"nearPlaneBias", 1}};
  return {{"class", "TDummyCube"},
          {"name", "Actor"},
          {"position", Vec(layout.start)},
          {"direction", Vec(layout.startDirection)},
          {"children", ordered_json::array({personaje, sphere, target, camera})}};
}

ordered_json Light(const char* name, const TAffineVector& at, float strength) {
  return {{"class", "TLightSource"},
          {"name", name},
          {"position", Vec(at)},
          {"lightStyle", "lsOmni"},
          {"ambient", Colour(0.12f * strength, 0.12f * strength, 0.12f * strength)},
          {"diffuse", Colour(1.0f * strength, 0.93f * strength, 0.8f * strength)},
          {"specular", Colour(0.6f * strength, 0.6f * strength, 0.6f * strength)},
          {"constAttenuation", 0.7},
          {"linearAttenuation", JsonNumber(0.05f)},
          {"quadraticAttenuation", JsonNumber(0.01f)}};
}

ordered_json LevelObject(const SampleLayout& layout) {
  ordered_json pieces = ordered_json::array();
  for (const LevelPiece& piece : layout.pieces) {
    ordered_json object = {{"class", "TFreeForm"},
                           {"name", piece.objectName},
                           {"position", Vec(piece.position)},
                           {"direction", Vec(piece.direction)},
                           {"materialLibrary", "MaterialLibrary1"}};
    if (piece.scale != 1) object["scale"] = Vec({piece.scale, piece.scale, piece.scale});
    pieces.push_back(std::move(object));
  }
  return {{"class", "TDummyCube"}, {"name", "Nivel"}, {"children", std::move(pieces)}};
}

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
  objects.push_back(ActorObject(layout));
  objects.push_back(Light("LuzSala", {-7, 4.2f, 0}, 1));
  objects.push_back(Light("LuzPasillo", {1, 3.5f, 0}, 0.6f));
  objects.push_back(Light("LuzAlmacen", {9, 4.2f, 0}, 1));
  objects.push_back(LevelObject(layout));
  const ordered_json scene = {{"format", "paseo-scene"}, {"version", 1}, {"objects", std::move(objects)}};
  return scene.dump(2) + "\n";
}

std::string SampleDescription(const SampleLayout& layout) {
  // Written as the Windows tools that make descriptions write them: CR LF line ends.
  std::string text = "[General]\r\n";
  text += std::string("File=") + kSampleSceneFile + "\r\n";
  text += std::string("Materials=") + kSampleMaterials + "\r\n";
  text += std::string("Actor_File=") + kSampleCharacter + "\r\n";
  text += "Number_of_Mallas=" + std::to_string(layout.pieces.size()) + "\r\n";
  for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
    text += "\r\n[Malla" + std::to_string(i) + "]\r\n";
    text += "File=" + layout.pieces[i].modelFile + "\r\n";
    text += "Name=" + layout.pieces[i].objectName + "\r\n";
  }
  return text;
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
                                                             TexturedRecord("Personaje", AsStoredBitmap(skin, character.skinName))})});
  for (const LevelModel& model : layout.models) files.push_back({model.fileName, LevelModelFile(model)});
  files.push_back({kSampleCharacter, CharacterModelFile(character)});
  files.push_back({kSampleAnimations, AnimationListFile(animations)});
  files.push_back({kSampleSceneFile, SampleSceneFile(layout)});
  files.push_back({kSampleDescription, SampleDescription(layout)});
  files.push_back({kSampleWalk, kWalkScript});
  return files;
}

}  // namespace paseo

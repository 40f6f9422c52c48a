#include "maker/walkthrough_scene.h"

#include "maker/json_numbers.h"

namespace paseo {

namespace {

using nlohmann::ordered_json;

ordered_json Vec(const TAffineVector& v) { return JsonVector(v); }
ordered_json Colour(float r, float g, float b) {
  return ordered_json::array({JsonNumber(r), JsonNumber(g), JsonNumber(b), 1});
}

ordered_json LibraryMaterial(const char* name) {
  return {{"library", "MaterialLibrary1"}, {"libMaterialName", name}};
}

}  // namespace

ordered_json ActorObject(const TAffineVector& start, const TAffineVector& direction, const CharacterFit& fit,
                         const CameraRig& camera, bool cameraLight) {
  ordered_json personaje = {{"class", "TActor"}, {"name", "personaje"}};
  // Offset and scale are written only when they differ from CharacterFit's defaults, 0 and 1.
  if (fit.offset.x != 0 || fit.offset.y != 0 || fit.offset.z != 0) personaje["position"] = Vec(fit.offset);
  // The figure is modelled with z up, facing +x: turned so that its z is the scene's up and its
  // x the Actor's heading.
  personaje["direction"] = Vec({0, 1, 0});
  // Direction is the model's z and up its y, so its x is y cross z: (1, 0, 0) x (0, 1, 0) = (0, 0,
  // 1), the Actor's own forward.
  personaje["up"] = Vec({1, 0, 0});
  if (fit.scale != 1) personaje["scale"] = Vec({fit.scale, fit.scale, fit.scale});
  personaje["material"] = LibraryMaterial(kCharacterMaterial);
  ordered_json sphere = {{"class", "TDummyCube"},
                         {"name", "col_personaje"},
                         {"position", Vec({0, kSphereHeight, 0})},
                         {"cubeSize", JsonNumber(kSphereCubeSize)}};
  // The camera finds this cube through its targetObject, so the two names must stay equal.
  ordered_json target = {{"class", "TDummyCube"}, {"name", "Mira"}, {"position", Vec(camera.target)}};
  ordered_json cam = {{"class", "TCamera"},     {"name", "CamActor"},
                      {"position", Vec(camera.position)},
                      {"targetObject", "Mira"}, {"focalLength", 32},
                      {"depthOfView", JsonNumber(camera.depthOfView)},
                      {"nearPlaneBias", 1}};
  if (cameraLight) {
    // Weaker than the lights over the level and fading within a room or two.
    ordered_json light = LightObject("LuzCamara", {0, 0, 0}, 0.7f, 12);
    // Must come before the return below, which copies cam into the Actor's children.
    cam["children"] = ordered_json::array({light});
  }
  return {{"class", "TDummyCube"},
          {"name", "Actor"},
          {"position", Vec(start)},
          {"direction", Vec(direction)},
          {"children", ordered_json::array({personaje, sphere, target, cam})}};
}

ordered_json LightObject(const std::string& name, const TAffineVector& at, float strength, float reach) {
  // Light falls off as 1 / (constant + linear * d + quadratic * d * d). With this factor the sum
  // at d = reach is 0.7 + 1 + 4 = 5.7 whatever the reach, so under a fifth of the colour is left
  // there. A reach of 10 gives fade 2, linear 0.1 and quadratic 0.04. Reach must be above 0.
  const float fade = 20 / reach;
  return {{"class", "TLightSource"},
          {"name", name},
          {"position", Vec(at)},
          {"lightStyle", "lsOmni"},
          {"ambient", Colour(0.12f * strength, 0.12f * strength, 0.12f * strength)},
          {"diffuse", Colour(1.0f * strength, 0.93f * strength, 0.8f * strength)},
          {"specular", Colour(0.6f * strength, 0.6f * strength, 0.6f * strength)},
          {"constAttenuation", 0.7},
          {"linearAttenuation", JsonNumber(0.05f * fade)},
          {"quadraticAttenuation", JsonNumber(0.01f * fade * fade)}};
}

ordered_json SunObject(const TAffineVector& towardsSun, const TVector& colour) {
  const TAffineVector travels = Normalized(towardsSun) * -1.0f;
  return {{"class", "TLightSource"},
          {"name", "Sol"},
          {"lightStyle", "lsParallel"},
          {"ambient", Colour(0, 0, 0)},
          {"diffuse", Colour(colour.x, colour.y, colour.z)},
          {"specular", Colour(colour.x, colour.y, colour.z)},
          {"spotDirection", Vec(travels)}};
}

ordered_json LevelObject(const std::vector<LevelPiece>& pieces) {
  ordered_json objects = ordered_json::array();
  for (const LevelPiece& piece : pieces) {
    ordered_json object = {{"class", "TFreeForm"},
                           {"name", piece.objectName},
                           {"position", Vec(piece.position)},
                           {"direction", Vec(piece.direction)},
                           {"materialLibrary", "MaterialLibrary1"}};
    if (piece.scale != 1) object["scale"] = Vec({piece.scale, piece.scale, piece.scale});
    objects.push_back(std::move(object));
  }
  return {{"class", "TDummyCube"}, {"name", "Nivel"}, {"children", std::move(objects)}};
}

std::string SceneFileText(ordered_json objects) {
  const ordered_json scene = {{"format", "paseo-scene"}, {"version", 1}, {"objects", std::move(objects)}};
  // dump throws on strings that are not valid UTF-8, so object names must be converted before they
  // get here.
  return scene.dump(2) + "\n";
}

std::string DescriptionText(const std::string& sceneFile, const std::string& materials, const std::string& character,
                            const std::vector<LevelPiece>& pieces, DescriptionLook look) {
  std::string text = "[General]\r\n";
  text += "File=" + sceneFile + "\r\n";
  text += "Materials=" + materials + "\r\n";
  if (!character.empty()) text += "Actor_File=" + character + "\r\n";
  text += "Number_of_Mallas=" + std::to_string(pieces.size()) + "\r\n";
  if (look.onTriangles) text += "Walk=triangles\r\n";
  if (look.sky) text += "Sky=gradient\r\n";
  if (look.daylight) text += "Light=daylight\r\n";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    text += "\r\n[Malla" + std::to_string(i) + "]\r\n";
    text += "File=" + pieces[i].modelFile + "\r\n";
    text += "Name=" + pieces[i].objectName + "\r\n";
  }
  return text;
}

}  // namespace paseo

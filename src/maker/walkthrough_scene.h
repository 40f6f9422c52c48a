#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/vector_types.h"

namespace paseo {

// The pieces of a walkthrough's scene file and description, shared by the bundled walkthrough's
// generator and the walkthrough maker. Scene units are those of the figure (1.83 tall), y up.

// File names inside a walkthrough's folder.
inline constexpr const char* kDescriptionFile = "paseo.scn";
inline constexpr const char* kSceneFile = "escena.json";
inline constexpr const char* kMaterialsFile = "materiales.mat";
inline constexpr const char* kCharacterFile = "personaje.md2";
inline constexpr const char* kAnimationsFile = "Quake2Animations.aaf";
// The level's walkable space (navigation mesh) in walkthroughs that walk on triangles.
inline constexpr const char* kWalkableSpaceFile = "navegacion.nav";

// The library material that dresses the character (an MD2 model names no material).
inline constexpr const char* kCharacterMaterial = "Personaje";

// Where the character's collision sphere sits above its feet, and the edge of the dummy cube
// that carries it. The sphere's radius is the length of the cube's half-extents (0.3 * sqrt(3)),
// but the manager's box stage compares the cube itself first, so the character keeps half the
// edge (0.3, about its shoulders) from a wall it faces; the cube's lowest point, 0.6, stays
// above a flat floor's box.
inline constexpr float kSphereHeight = 0.9f;
inline constexpr float kSphereCubeSize = 0.6f;

// A freeform of the scene that shows one level model, placed by its object.
struct LevelPiece {
  std::string objectName;
  std::string modelFile;
  TAffineVector position;
  TAffineVector direction{0, 0, 1};
  float scale = 1;
};

// How the character's model sits on "Actor": the figure is modelled with z up, facing +x, and
// stands on z = 0; another model may need moving and scaling to stand on the Actor's feet.
struct CharacterFit {
  TAffineVector offset{0, 0, 0};
  float scale = 1;
};

// The camera behind and above the character, looking at a point above its feet.
struct CameraRig {
  TAffineVector position{0, 3.3f, -4.4f};
  TAffineVector target{0, 1.1f, 0};
  float depthOfView = 60;
};

// "Actor" (what the arrow keys move) at start facing direction, carrying the figure
// "personaje", its collision object "col_personaje", the camera's target "Mira" and "CamActor".
// With cameraLight, a light rides on the camera ("LuzCamara"), so that every surface in view is
// lit whichever way it faces.
nlohmann::ordered_json ActorObject(const TAffineVector& start, const TAffineVector& direction, const CharacterFit& fit,
                                   const CameraRig& camera, bool cameraLight = false);
// An omni light of warm white, its colours scaled by strength, fading over about reach units.
nlohmann::ordered_json LightObject(const std::string& name, const TAffineVector& at, float strength, float reach = 20);
// "Sol": the sun, a parallel light shining from towardsSun (world, need not be of unit length)
// with its diffuse colour colour; daylight (see DescriptionLook) reads it as the sun.
nlohmann::ordered_json SunObject(const TAffineVector& towardsSun, const TVector& colour);
// "Nivel": a dummy cube holding one freeform per piece, each dressed from "MaterialLibrary1".
nlohmann::ordered_json LevelObject(const std::vector<LevelPiece>& pieces);
// The whole scene file's text.
std::string SceneFileText(nlohmann::ordered_json objects);

// How a walkthrough walks and looks. With onTriangles, "Walk=triangles": the character walks
// on the level's own triangles. With sky, "Sky=gradient": a sky behind everything, and fog of
// its horizon's colour, in place of the black background. With daylight, "Light=daylight":
// surfaces lit per pixel by the scene's sun (its first parallel light) with its shadows and a
// sky fill, rather than by its lights as they are.
struct DescriptionLook {
  bool onTriangles = false;
  bool sky = false;
  bool daylight = false;
};

// The scene description naming the scene file, the material library, the character (none
// when empty) and one level mesh per piece; CR LF line ends, as Windows tools write them.
std::string DescriptionText(const std::string& sceneFile, const std::string& materials, const std::string& character,
                            const std::vector<LevelPiece>& pieces, DescriptionLook look = {});

}  // namespace paseo

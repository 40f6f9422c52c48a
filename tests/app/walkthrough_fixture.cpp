/*
 * Makes the small level that walkthrough tests load from disk and stands in for the collision and
 * animation modules. WalkthroughFiles::Write puts the description, scene, models, materials and
 * animation list in one temporary folder, where the description names them without a path. The
 * models are built in memory by the two model functions. FakeModules records what the loader asks
 * of it, and answers collision checks and animation queries from state that a test can change
 * between ticks.
 */
#include "walkthrough_fixture.h"

#include "models/base_mesh.h"
#include "models/mesh_object.h"
#include "platform/core/ascii.h"
#include "platform/core/file_open.h"
#include "platform/scene/scene.h"
#include "support/material_file_writer.h"
#include "writers/animation_list_writer.h"
#include "writers/md2_writer.h"

namespace paseo::test {

// Three values in braces can only build a TAffineVector, so this picks the other overload and does
// not call itself.
std::string BoxModelFile(float half) { return BoxModelFile({half, half, half}); }

std::string BoxModelFile(const TAffineVector& h) {
  TFreeForm box;
  TMeshObject& mesh = TMeshObject::CreateAttached(box.MeshObjects);
  // Corners 0 to 3 lie on the -z side and 4 to 7 on the +z side, in the same order around.
  const TAffineVector c[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
                              {-h.x, -h.y, h.z},  {h.x, -h.y, h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
  // Each face lists its corners counter-clockwise as seen from outside; another order would turn
  // its normal inwards.
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
  // A quad is cut along its first diagonal into corners 0, 1, 2 and 0, 2, 3, so the box holds 36
  // positions and no index list.
  for (const auto& f : faces)
    for (const int corner : {f[0], f[1], f[2], f[0], f[2], f[3]}) mesh.Positions.Add(c[corner]);
  TempDir scratch;
  const std::string file = scratch.File("box.glsm");
  box.SaveModelFile(file);
  // The bytes are read before scratch goes out of scope and takes the file with it.
  return ReadWholeFile(file);
}

std::string CharacterModelFile() {
  MD2Model model;
  model.skinWidth = model.skinHeight = 8;
  model.texCoords = {{0, 0}, {8, 0}, {0, 8}};
  for (const std::array<std::int16_t, 3> t : {std::array<std::int16_t, 3>{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {2, 3, 0}})
    model.triangles.push_back({t, {0, 1, 2}});
  // A small pyramid that leans a little more in every frame, so that frames differ.
  for (int f = 0; f < 46; ++f) {
    const float lean = 0.01f * static_cast<float>(f);
    // Frame 39 is still "stand40" and frame 40 starts again at "run1"; Write() gives the animation
    // list the same split.
    const std::string name = f < 40 ? "stand" + std::to_string(f + 1) : "run" + std::to_string(f - 39);
    model.frames.push_back(PackMD2Frame(name, {{-0.3f, 0, -0.3f}, {0.3f, 0, -0.3f}, {0, 0, 0.3f}, {lean, 1.2f, 0}}));
  }
  return WriteMD2(model);
}

std::string WalkthroughFiles::SceneJson() const {
  std::string objects =
      R"({"class": "TLightSource", "name": "Luz", "position": [0, 10, 0]},
         {"class": "TDummyCube", "name": "Actor", "position": [0, 0, 0], "children": [
           {"class": "TActor", "name": "personaje", "materialLibrary": "MaterialLibrary1", "position": [0, 0.2, 0]},
           {"class": "TDummyCube", "name": "col_personaje", "position": [0, 1, 0]}]},
         {"class": "TFreeForm", "name": "Suelo0", "materialLibrary": "MaterialLibrary1", "position": [0, -1, 0],
          "material": {"library": "MaterialLibrary1", "libMaterialName": "Piedra"}},
         {"class": "TFreeForm", "name": "Pared1", "materialLibrary": "MaterialLibrary1", "position": [0, 0, 6]})";
  if (withCamera)
    objects += R"(, {"class": "TCamera", "name": "CamActor", "position": [0, 3, -8], "targetObject": "Actor"})";
  // The list before this point is never empty, so a leading comma is right for each extra object.
  for (const std::string& extra : extraObjects) objects += ", " + extra;
  return R"({"format": "paseo-scene", "version": 1, "objects": [)" + objects + "]}";
}

std::string WalkthroughFiles::Write(const std::string& name) {
  // A library written by an earlier call stays on disk when writeMaterials is turned off later.
  if (writeMaterials) {
    MaterialRecord piedra;
    piedra.name = "Piedra";
    piedra.front.diffuse = {0.6f, 0.5f, 0.4f, 1};
    dir.Write("materiales.mat", MaterialLibraryFile(2, {piedra}));
  }
  dir.Write("escena.json", SceneJson());
  dir.Write("suelo.glsm", BoxModelFile({8, 0.1f, 8}));
  dir.Write("pared.glsm", BoxModelFile(1));
  dir.Write("personaje.md2", CharacterModelFile());
  dir.Write("Quake2Animations.aaf", WriteAnimationList({{"stand", 0, 39, "morph"}, {"run", 40, 45, "morph"}}));
  return dir.Write(name, description);
}

void FakeModules::AttachCollision(TBaseSceneObject& object, CollisionShape shape, std::int32_t group) {
  // The name is copied, so the record outlives an object that a second load replaces.
  attached.push_back({object.Name(), shape, group});
  if (shape == CollisionShape::sphere) sphere_ = &object;
}

void FakeModules::BuildTriangleOctree(TFreeForm& freeform, std::int32_t depth) {
  octrees.push_back(freeform.Name() + "/" + std::to_string(depth));
}

void FakeModules::CheckAllCollisions() {
  ++checks;
  TBaseSceneObject* sphere = sphere_.Get();
  // Blocked() is asked at each check, even with no sphere attached, so tests can count its calls.
  // The sphere is reported as colliding with itself, which is enough to raise a hit.
  if (Blocked && Blocked() && on_collision_ && sphere != nullptr) on_collision_(*sphere, *sphere);
}

TBaseMesh* FakeModules::AsActor(TBaseSceneObject* object) const {
  auto* mesh = dynamic_cast<TBaseMesh*>(object);
  // Any mesh object of that name passes, a TFreeForm too, whatever its letter case.
  return mesh != nullptr && SameText(mesh->Name(), "personaje") ? mesh : nullptr;
}

void FakeModules::LoadAnimationsFile(TBaseMesh& actor, const std::string& fileName) {
  OpenFileForReading(fileName);  // a missing file fails as the real list's reading does
  // Forgetting the animation makes the current name empty until the next PlayAnimation.
  playing.erase(&actor);
}

void FakeModules::PlayAnimation(TBaseMesh& actor, const std::string& name, bool) {
  ++plays;
  // The listed spelling is stored, not the requested one. An unknown name still counts as a play
  // but leaves the current animation alone.
  for (const std::string& known : animationNames)
    if (SameText(known, name)) playing[&actor] = known;
}

std::string FakeModules::CurrentAnimationName(const TBaseMesh& actor) const {
  const auto found = playing.find(&actor);
  return found != playing.end() ? found->second : std::string();
}

}  // namespace paseo::test

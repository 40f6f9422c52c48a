#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/walkthrough_modules.h"
#include "platform/core/vector_types.h"
#include "platform/scene/base_scene_object.h"
#include "support/temp_dir.h"

namespace paseo::test {

// A small walkthrough on disk: a material library file, a scene file with "CamActor",
// "Actor" at the origin facing +z (holding the actor "personaje" and "col_personaje", a box of
// half 0.5 one unit up), a light and two level meshes: "Suelo0", a flat floor below, and
// "Pared1", a box of half 1 six units ahead. The level's models are native mesh files, the
// character an MD2 file with "stand" (frames 0 to 39) and "run" (40 to 45) in the animation
// list. Each part can be changed before Write().
struct WalkthroughFiles {
  TempDir dir;
  std::string description =
      "[General]\n"
      "File=escena.json\n"
      "Materials=materiales.mat\n"
      "Actor_File=personaje.md2\n"
      "Number_of_Mallas=2\n"
      "[Malla0]\n"
      "File=suelo.glsm\n"
      "Name=Suelo0\n"
      "[Malla1]\n"
      "File=pared.glsm\n"
      "Name=Pared1\n";
  bool withCamera = true;
  bool writeMaterials = true;
  // Extra objects for the scene file's top level, as JSON text.
  std::vector<std::string> extraObjects;

  // Writes every file and answers the description's full name.
  std::string Write(const std::string& name = "paseo.scn");
  std::string SceneJson() const;
};

// A box from -half to +half about the origin, as a native mesh file's bytes.
std::string BoxModelFile(float half);
std::string BoxModelFile(const TAffineVector& half);
// The character: a small pyramid in 46 frames named stand1 .. stand40, run1 .. run6.
std::string CharacterModelFile();

// Collision and actor modules that the tests script: a mesh object named "personaje" is the
// actor, animations are a list of names, and a collision happens whenever Blocked() says so.
class FakeModules final : public WalkthroughModules {
public:
  struct Attached {
    std::string objectName;
    CollisionShape shape;
    std::int32_t group;
  };

  // Shared with the test, which keeps a pointer after handing the modules over.
  std::vector<Attached> attached;
  std::vector<std::string> octrees;
  std::vector<std::string> animationNames{"stand", "run"};
  std::function<bool()> Blocked;
  std::int32_t checks = 0;
  std::int32_t plays = 0;
  std::map<const TBaseMesh*, std::string> playing;

  void RegisterComponents(TComponentResolver&) override {}
  void UnregisterComponents(TComponentResolver&) override {}
  void SetOnCollision(CollisionHandler handler) override { on_collision_ = std::move(handler); }
  void AttachCollision(TBaseSceneObject& object, CollisionShape shape, std::int32_t group) override;
  void BuildTriangleOctree(TFreeForm& freeform, std::int32_t depth) override;
  void CheckAllCollisions() override;
  TBaseMesh* AsActor(TBaseSceneObject* object) const override;
  void LoadAnimationsFile(TBaseMesh& actor, const std::string& fileName) override;
  void SetAnimationModeLoop(TBaseMesh&) override {}
  void SetFrameInterpolationLinear(TBaseMesh&) override {}
  void PlayAnimation(TBaseMesh& actor, const std::string& name, bool smooth) override;
  std::string CurrentAnimationName(const TBaseMesh& actor) const override;
  std::int32_t CurrentFrame(const TBaseMesh&) const override { return 0; }

private:
  CollisionHandler on_collision_;
  TSceneObjectRef<> sphere_;  // the last object given a sphere
};

}  // namespace paseo::test

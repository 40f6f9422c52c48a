/*
 * Turns a scene file and some text options into one PNG picture. The parsing functions check the
 * whole of their text and throw EConvertError before any result is handed back. TakeSnapshot then
 * follows an order that matters: resolver, scene file, models with their collision volumes, poses,
 * camera, drawing, writing. A model, pose or camera name that finds no suitable object ends the
 * run with an Exception, so the picture is written only after everything before it succeeded.
 */
#include "tools/snapshot.h"

#include <charconv>

#include <cmath>
#include <cstdlib>

#include "collision/collision_manager.h"
#include "models/actor.h"
#include "models/base_mesh.h"
#include "platform/core/exceptions.h"
#include "platform/materials/material_library.h"
#include "platform/scene/camera.h"
#include "platform/scene/component_resolver.h"
#include "platform/scene/scene.h"
#include "render/image.h"
#include "render/scene_renderer.h"
#include "tools/tool_output.h"

namespace paseo {

namespace {

// The error text in ParseSnapshotSize spells this limit out, so the two change together.
constexpr std::int32_t kMaxSide = 8192;

// The whole text has to be the number: "640px" stops at the p and fails, as do an empty text and a
// value too big for the type. A number out of range is still stored in out, so out counts only
// when the result is true.
bool ParseSide(std::string_view text, std::int32_t& out) {
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, out);
  return error == std::errc() && at == end && out >= 1 && out <= kMaxSide;
}

// Depth first: a child is tested before its descendants, and its whole subtree before its next
// sibling. The object passed in is not tested itself.
TCamera* FirstCamera(TBaseSceneObject& object) {
  for (int i = 0; i < object.Count(); ++i) {
    TBaseSceneObject& child = object.Children(i);
    if (auto* camera = dynamic_cast<TCamera*>(&child)) return camera;
    if (TCamera* below = FirstCamera(child)) return below;
  }
  return nullptr;
}

// The walkthrough's collision volume for an object that has none yet.
void GiveCollision(TBaseSceneObject& object, TCollisionManager& manager, TCollisionBoundingMode mode,
                   std::int32_t group) {
  // A collision behaviour from the scene file keeps its own mode and group.
  if (object.Behaviours().GetByClass<TBCollision>() == nullptr) AttachCollision(object, manager, mode, group);
}

}  // namespace

void ParseSnapshotSize(std::string_view text, std::int32_t& width, std::int32_t& height) {
  const std::size_t x = text.find_first_of("xX");
  std::int32_t w = 0, h = 0;
  // The npos test has to come first: npos + 1 wraps to 0, so "640" would otherwise pass as 640 by
  // 640. In "640x480x2" the height text is "480x2", which ParseSide refuses. Parsing into locals
  // leaves the caller's values untouched on failure.
  if (x == std::string_view::npos || !ParseSide(text.substr(0, x), w) || !ParseSide(text.substr(x + 1), h))
    throw EConvertError("Size must be WIDTHxHEIGHT, each 1 to 8192: \"" + std::string(text) + "\"");
  width = w;
  height = h;
}

std::pair<std::string, std::string> ParseModelAssignment(std::string_view text) {
  const std::size_t eq = text.find('=');
  // An empty file part is refused too. Later '=' signs belong to the file: "a=b=c" gives "a" and
  // "b=c".
  if (eq == std::string_view::npos || eq == 0 || eq + 1 == text.size())
    throw EConvertError("A model is given as OBJECT=FILE: \"" + std::string(text) + "\"");
  return {std::string(text.substr(0, eq)), std::string(text.substr(eq + 1))};
}

SnapshotPose ParsePose(std::string_view text) {
  const auto fail = [&] {
    throw EConvertError("A pose is given as OBJECT=ANIMATION:FRAME, FRAME a number from 0: \"" + std::string(text) + "\"");
  };
  const std::size_t eq = text.find('=');
  const std::size_t colon = text.rfind(':');
  // At least one character must stand between '=' and ':'. For "Hero=walk:2.5", eq is 4 and colon
  // is 9, giving "walk" and "2.5".
  if (eq == std::string_view::npos || eq == 0 || colon == std::string_view::npos || colon < eq + 2) fail();
  SnapshotPose pose{std::string(text.substr(0, eq)), std::string(text.substr(eq + 1, colon - eq - 1)), 0};
  // strtof needs a terminated string, which a slice of a string_view does not promise.
  const std::string number(text.substr(colon + 1));
  char* end = nullptr;
  pose.frame = std::strtof(number.c_str(), &end);
  // Written as a negation so that "nan", which strtof accepts, fails too. The upper limit refuses
  // infinity and keeps the later conversion to an integer in range.
  if (number.empty() || end != number.c_str() + number.size() || !(pose.frame >= 0) || pose.frame > 1e6f) fail();
  return pose;
}

namespace {

void PutInPose(TScene& scene, const SnapshotPose& pose) {
  // A missing object and one of another type both end up null here and share one message.
  auto* actor = dynamic_cast<TActor*>(scene.FindSceneObject(pose.object));
  if (actor == nullptr) throw Exception("No actor named \"" + pose.object + "\" in the scene");
  TActorAnimation* animation = actor->Animations().FindByName(pose.animation);
  if (animation == nullptr)
    throw Exception("The actor \"" + pose.object + "\" has no animation named \"" + pose.animation + "\"");
  const float whole = std::floor(pose.frame);
  // With a start frame of 10, a pose at 2.5 gives frame 12 and a blend of 0.5. The sum is made in
  // 64 bits so that it cannot overflow.
  const std::int64_t frame = animation->StartFrame() + static_cast<std::int64_t>(whole);
  // EndFrame is inclusive: an animation over frames 10 to 19 takes poses from 0 up to, but not
  // including, 10. The actor's own frame count is a separate limit.
  if (frame < 0 || frame > animation->EndFrame() || frame >= actor->FrameCount())
    throw Exception("Frame " + std::to_string(static_cast<std::int64_t>(whole)) + " is outside the animation \"" +
                    animation->Name + "\" (frames 0 to " +
                    std::to_string(std::int64_t{animation->EndFrame()} - animation->StartFrame()) + ")");
  // Looping, so that the last frame of the animation blends back towards its first.
  actor->SetAnimationMode(aamLoop);
  actor->PlayAnimationItem(animation, false);
  actor->SetCurrentFrame(static_cast<std::int32_t>(frame));
  actor->SetCurrentFrameDelta(pose.frame - whole);
}

}  // namespace

void TakeSnapshot(const SnapshotOptions& options) {
  RequireFileName(options.sceneFile, "the scene file");
  RequireFileName(options.outFile, "the picture");
  TMaterialLibrary materials;
  TCollisionManager collisions("CollisionManager1");  // outlives the scene's behaviours
  TComponentResolver components;
  components.Register<TMaterialLibrary>("MaterialLibrary1", &materials);
  components.Register<TCollisionManager>("CollisionManager1", &collisions);
  TScene scene;
  // Set before loading, so that the names in the scene file can be resolved while it is read.
  scene.SetComponentResolver(&components);
  scene.LoadSceneFile(options.sceneFile);

  for (const auto& [objectName, fileName] : options.models) {
    auto* mesh = dynamic_cast<TBaseMesh*>(scene.FindSceneObject(objectName));
    if (mesh == nullptr) throw Exception("No mesh object named \"" + objectName + "\" in the scene");
    try {
      mesh->LoadModelFile(fileName);
    } catch (const Exception& e) {
      // Several models may be loaded: say which one failed.
      throw Exception(objectName + ": " + fileName + ": " + e.what());
    }
    if (options.showCollision) GiveCollision(*mesh, collisions, cbmCube, 1);
  }
  if (options.showCollision)
    if (TBaseSceneObject* character = scene.FindSceneObject("col_personaje"))
      GiveCollision(*character, collisions, cbmSphere, 0);
  for (const SnapshotPose& pose : options.poses) PutInPose(scene, pose);

  TCamera* camera = nullptr;
  if (options.camera.empty()) {
    camera = FirstCamera(scene.Objects());
    if (camera == nullptr) throw Exception("The scene has no camera");
  } else {
    camera = dynamic_cast<TCamera*>(scene.FindSceneObject(options.camera));
    if (camera == nullptr) throw Exception("No camera named \"" + options.camera + "\" in the scene");
  }

  ViewSettings settings;
  if (options.showCollision) settings.collisionVolumes = &collisions;
  const RgbaImage image = RenderToImage(scene, *camera, options.width, options.height, settings);
  WritePng(options.outFile, image);
  // When an exception skips this line, the scene still goes before the resolver and the
  // components, because it is declared after them.
  scene.SetComponentResolver(nullptr);
}

}  // namespace paseo

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/input_state.h"
#include "app/scene_viewer.h"
#include "app/walkthrough_modules.h"
#include "platform/materials/material_library.h"
#include "platform/scene/cadencer.h"
#include "platform/scene/component_resolver.h"
#include "platform/scene/navigator.h"
#include "platform/scene/scene.h"
#include "walk/camera_keeper.h"
#include "walk/walker.h"

namespace paseo {

class TBaseMesh;
class TFreeForm;

// The walkthrough without its window: the components, the loading sequence of a scene
// description, the per-frame character control, the camera orbit and the status line. The Qt
// window and the headless runner both drive it, through the hooks below, so that they run the
// same sequence and the same handlers.
class Walkthrough {
public:
  explicit Walkthrough(std::unique_ptr<WalkthroughModules> modules = MakeWalkthroughModules(),
                       TCadencerClock clock = SteadyClockSeconds);
  ~Walkthrough();
  Walkthrough(const Walkthrough&) = delete;
  Walkthrough& operator=(const Walkthrough&) = delete;

private:
  // First, so that they outlive the scene: its collision behaviours leave the manager when
  // they are destroyed, and its objects look components up by name.
  std::unique_ptr<WalkthroughModules> modules_;
  TComponentResolver components_;
  // The cadencer's clock is this one less the time the view took to be prepared during loads.
  TCadencerClock clock_;
  double time_stopped_ = 0;

public:
  // Components. The scene finds MaterialLibrary1 and CollisionManager1 by name.
  TMaterialLibrary MaterialLibrary1;
  TScene Scene1;
  TCadencer Cadencer1;
  TNavigator Navigator1;
  TSceneViewer SceneViewer1;
  WalkthroughModules& Modules() { return *modules_; }

  // Window state.
  bool SceneLoaded = false;
  bool HitDetected = false;
  std::int32_t LastMouseX = 0;
  std::int32_t LastMouseY = 0;

  // Hooks of whoever runs the walkthrough.
  // The keyboard's physical state at the moment of the call; none means no key is down.
  std::function<bool(std::int32_t virtualKey)> KeyState;
  // Handles pending window messages (the loading sequence's pumps); none does nothing.
  std::function<void()> ProcessMessages;
  // The status line's text was set (also when set to the text it had).
  std::function<void(const std::string& text)> OnStatusText;
  // For reports of why the character stops: every pair the collision manager reports (after
  // HitDetected is set), and every step the per-frame handler takes back. Neither changes
  // what the handlers do.
  std::function<void(TBaseSceneObject& object1, TBaseSceneObject& object2)> OnCollisionSeen;
  std::function<void()> OnStepTakenBack;

  // Draws the collision manager's volumes over the view (F3 in the window).
  void SetShowCollisionVolumes(bool show);
  bool ShowCollisionVolumes() const { return show_collision_volumes_; }
  // Draws the loaded scene once out of sight, so that its GPU programs are built and its
  // geometry and pictures uploaded during the load ("Cargando..."), not in the first frames
  // after it; none does nothing. The cadencer's time stands still meanwhile, so the first
  // tick after the load does not take that time as one step.
  std::function<void()> PrepareView;

  const std::string& StatusText() const { return status_text_; }
  void SetStatusText(const std::string& text);
  // True while a loading sequence runs.
  bool Loading() const { return loading_; }

  // Handlers.
  void FormCreate();
  // The loading sequence after the open dialog: reads the description and loads everything
  // it names. The first error ends it and propagates; what the completed steps made stays.
  // Refused (EAssertionFailed) while another load runs.
  void LoadDescription(const std::string& fileName);
  void Cadencer1Progress(double deltaTime, double newTime);
  void CollisionManager1Collision(TBaseSceneObject& object1, TBaseSceneObject& object2);
  void SceneViewer1MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y);
  void SceneViewer1MouseMove(TShiftState shift, std::int32_t x, std::int32_t y);
  void SceneViewer1AfterRender();

  bool IsKeyPressed(std::int32_t virtualKey) const { return KeyState && KeyState(virtualKey); }

  // Walkthroughs whose description says "Walk=triangles" (the maker writes it) walk on the
  // level meshes' own triangles: the character stands on floors, climbs steps, slides along
  // walls and falls, and the camera stays inside the rooms. Others walk as they always did.
  bool WalksOnTriangles() const { return triangle_walk_ != nullptr; }
  // Where the character stands when it walks on triangles; none otherwise.
  const WalkState* TriangleWalkState() const;
  // How far the character's feet (its body's lower sphere) are from the level's nearest
  // surface, up to a metre: 0 standing, negative sunk into it; 0 when not walking on triangles.
  float FeetGap() const;
  // How often the character fell into the void and came back to the start.
  std::int32_t VoidReturns() const { return triangle_walk_ != nullptr ? triangle_walk_->voidReturns : 0; }
  // The camera at the character's eyes (true) or behind it; only when walking on triangles.
  void SetFirstPerson(bool on);
  bool FirstPerson() const;
  // "personaje" when it is an actor; none otherwise.
  TBaseMesh* Character() const;

private:
  void Pump();
  void TakeStepBack(float distance);
  void PrepareViewWithTimeStopped();
  TFreeForm& LevelMesh(const std::string& section, const std::string& name) const;

  struct TriangleWalk {
    LevelTriangles level;
    std::unique_ptr<Walker> walker;
    WalkState state;
    std::unique_ptr<CameraKeeper> camera;
    // Where the walk began, and the character's heading there: a fall into the void comes back
    // to it.
    WalkState start;
    TAffineVector startDirection{0, 0, 1}, startUp{0, 1, 0};
    std::int32_t voidReturns = 0;
  };
  void StartTriangleWalk();
  // Where the navigator's move of the Actor from before really ends, walking on the level's
  // triangles for dt seconds.
  void WalkOnTriangles(TBaseSceneObject& actor, const TAffineVector& before, double dt);

  std::unique_ptr<TriangleWalk> triangle_walk_;
  std::string status_text_;
  // A notice in the status line (the character came back from the void) stays for a few
  // renders rather than going with the next one.
  std::int32_t notice_renders_ = 0;
  bool loading_ = false;
  bool show_collision_volumes_ = false;
};

}  // namespace paseo

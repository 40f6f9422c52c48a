#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/input_state.h"
#include "app/scene_viewer.h"
#include "app/walkthrough_map.h"
#include "app/walkthrough_modules.h"
#include "platform/materials/material_library.h"
#include "platform/scene/cadencer.h"
#include "platform/scene/component_resolver.h"
#include "platform/scene/navigator.h"
#include "platform/scene/scene.h"
#include "walk/walkable_space.h"
#include "walk/triangle_walk.h"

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
  std::int32_t VoidReturns() const { return triangle_walk_ != nullptr ? triangle_walk_->VoidReturns() : 0; }
  // The camera at the character's eyes (true) or behind it; only when walking on triangles.
  void SetFirstPerson(bool on);
  bool FirstPerson() const;
  // "personaje" when it is an actor; none otherwise.
  TBaseMesh* Character() const;

  // Controls beyond the arrow keys. Held (read each tick): W and S walk as Up and Down, A and D
  // sidestep as Ctrl with Left and Right, Q and E turn as Left and Right (by their places on
  // the keyboard); flying, Space or Page Up rise and C or Page Down sink. Pressed (once each,
  // from the window's key events or a script): F flies and lands, Space jumps (both when
  // walking on triangles), Home goes back to the start, Ctrl+1..9 keeps a viewpoint and 1..9
  // goes back to it, + and - change the walking speed, Esc stops a walk to a clicked place, F1
  // shows or hides the help, M the map (walking on triangles with a walkable space). Answers
  // whether the key did something.
  bool KeyDown(std::int32_t virtualKey, TShiftState shift);
  // The mouse looking (relative motion in pixels): the character turns with the horizontal
  // motion and the view looks up and down with the vertical one, within 85 degrees.
  void MouseLook(float dx, float dy);
  float LookSensitivity = 0.25f;  // degrees per pixel
  bool InvertLook = false;
  // The wheel changes the walking speed a step a notch (up faster).
  void MouseWheel(std::int32_t notches);
  // How fast the character walks, as a factor of its own speed (0.25 to 4).
  float SpeedFactor() const;
  // Walking on triangles: walks the character to the walkable place seen at (x, y) of a view
  // width x height, along the walkable space's path; tells in the status line when there is no
  // such place or it cannot be reached, and answers false then.
  bool GoToPixel(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  bool GoTo(const TAffineVector& place);
  bool GoingSomewhere() const { return !route_.empty(); }
  bool Flying() const { return triangle_walk_ != nullptr && triangle_walk_->Flying(); }
  // The modes on, for the view to show ("Primera persona", "Volando", the speed when it is not
  // the character's own); empty when none.
  std::string ModeText() const;
  // The help over the view (F1): whether it is shown, and its text (lines, keys first).
  bool HelpShown() const { return help_shown_; }
  void SetHelpShown(bool shown);
  static std::string HelpText();
  // The map of the storey the character is on (M), in a corner of the view: whether it is
  // shown (only walking on triangles with a walkable space), and what it shows in a view of
  // that size (none while it is not shown).
  bool MapShown() const { return map_shown_ && space_ != nullptr && triangle_walk_ != nullptr; }
  void SetMapShown(bool shown);
  std::optional<MapPicture> Map(std::int32_t viewWidth, std::int32_t viewHeight);
  MapFrame MapFrameOf(std::int32_t viewWidth, std::int32_t viewHeight);
  // A click at (x, y) of a view of that size: on the map, walks the character to the walkable
  // place under it on the map's storey, as GoTo does (telling in the status line when there is
  // none), and answers true; elsewhere answers false and does nothing.
  bool MapClick(std::int32_t x, std::int32_t y, std::int32_t viewWidth, std::int32_t viewHeight);
  // Called when a mode, the speed, the help, the map or the stored viewpoints changed, for the
  // view's labels.
  std::function<void()> OnModesChanged;

  // A viewpoint: the character's place and heading, and the view.
  struct Viewpoint {
    TAffineVector feet{0, 0, 0};
    TAffineVector direction{0, 0, 1};
    float pitch = 0;
    bool firstPerson = false;
  };
  const std::optional<Viewpoint>& StoredViewpoint(std::int32_t number) const;  // 1..9
  // The file the viewpoints are kept in, beside the description ("vistas.json").
  static constexpr const char* kViewpointsFile = "vistas.json";
  // The walkable space of a walkthrough that walks on triangles (read from its folder), or none.
  const WalkableSpace* Space() const;

private:
  void Pump();
  void TakeStepBack(float distance);
  void PrepareViewWithTimeStopped();
  TFreeForm& LevelMesh(const std::string& section, const std::string& name) const;

  void StartTriangleWalk();
  // Walking with boxes: each advance is checked by the collision manager at once and taken
  // back when it hits; the step's end changes nothing.
  class BoxSteps final : public StepRule {
  public:
    explicit BoxSteps(Walkthrough& walkthrough) : walkthrough_(walkthrough) {}
    void BeginStep() override {}
    bool AdvanceHits() override;
    StepEnd EndStep(double, float) override { return {}; }
    void EndTick(float) override {}

  private:
    Walkthrough& walkthrough_;
  };
  // How the tick's steps are made good: on the level's triangles when the walkthrough walks on
  // them, with boxes otherwise.
  StepRule& Steps();

  // The controls' state.
  void StopGoing();
  void FollowRoute(double dt, bool& moved);
  void ApplyLookPitch();
  void GoHome();
  void StoreViewpoint(std::int32_t number);
  void RecallViewpoint(std::int32_t number);
  void LoadViewpoints();
  void SaveViewpoints();
  void ModesChanged();
  void Notice(const std::string& text);
  std::int32_t speed_step_ = 3;  // kSpeedSteps[3] is 1
  bool help_shown_ = false;
  bool map_shown_ = false;
  StoreyMap map_;
  bool help_hint_ = false;  // "F1: ayuda" stays in the status line until the first key
  float look_pitch_ = 0;  // degrees, up positive
  std::vector<TAffineVector> route_;  // corners still to reach, the next first
  float route_stuck_ = 0;             // seconds without getting nearer
  float route_nearest_ = 0;
  TAffineVector home_feet_{0, 0, 0}, home_direction_{0, 0, 1};
  std::string description_folder_;
  std::array<std::optional<Viewpoint>, 9> viewpoints_;
  std::unique_ptr<WalkableSpace> space_;

  std::unique_ptr<TriangleWalk> triangle_walk_;
  BoxSteps box_steps_{*this};
  std::string status_text_;
  // A notice in the status line (the character came back from the void) stays for a few
  // renders rather than going with the next one.
  std::int32_t notice_renders_ = 0;
  bool loading_ = false;
  bool show_collision_volumes_ = false;
};

}  // namespace paseo

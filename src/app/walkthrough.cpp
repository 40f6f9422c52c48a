#include "app/walkthrough.h"

#include <cmath>
#include <filesystem>

#include "app/suelo_picture.h"
#include "archive/material_library_file.h"
#include "maker/walkthrough_scene.h"
#include "models/base_mesh.h"
#include "platform/scene/camera.h"
#include "platform/core/exceptions.h"
#include "platform/core/file_open.h"
#include "platform/core/ini_file.h"

namespace paseo {

namespace {

// The description as the load found it: read once for the whole load. Read afresh at every
// lookup (as TIniFile does), a description naming 40,000 level meshes was read 120,000 times.
// A missing or unreadable file answers every default, as TIniFile's does.
class DescriptionReading {
public:
  explicit DescriptionReading(const std::string& fileName) : index_(TextOf(fileName)) {}
  std::string ReadString(std::string_view section, std::string_view key, const std::string& def) const {
    return index_.Lookup(section, key, def);
  }
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const {
    return IniValueToInt(ReadString(section, key, ""), def);
  }

private:
  static std::string TextOf(const std::string& fileName) {
    try {
      return ReadWholeFile(fileName);
    } catch (const Exception&) {
      return std::string();
    }
  }
  IniIndex index_;
};

// Turn, sidestep and step rates per second, walking and running.
struct Rates {
  std::int32_t turn;
  std::int32_t sidestep;
  std::int32_t step;
};

constexpr Rates kWalk{70, 3, 2};
constexpr Rates kRun{95, 5, 5};

// The longest movement step the handler takes at once (running, 5 / 30 units), and the most
// elapsed time one tick may carry.
constexpr double kLongestStep = 1.0 / 30;
constexpr double kLongestTick = 1.0;

// Told when the character fell into the void and came back to the start; shown for about three
// seconds of frames.
constexpr const char* kVoidNotice = "El personaje cay\xf3 al vac\xedo y vuelve al comienzo";
constexpr std::int32_t kNoticeRenders = 180;

// The rate (a whole number) times the elapsed time, rounded to single precision once.
float Scaled(std::int32_t rate, double deltaTime) {
  return static_cast<float>(static_cast<double>(rate) * deltaTime);
}

// The view of hand-written walkthroughs: black behind everything, grey fog. Made ones
// ("Sky=gradient") have a sky from a light blue-grey horizon up to a deeper blue, and fog of
// the horizon's colour, so that far geometry fades into the sky behind it.
constexpr TVector kSkyHorizon{0.78f, 0.84f, 0.9f, 1};
constexpr TVector kSkyZenith{0.3f, 0.5f, 0.8f, 1};

// Made walkthroughs ("Light=daylight") are lit by the scene's sun and the renderer's sky fill.
void SetLook(ViewSettings& view, bool sky, bool daylight) {
  view.daylight = daylight;
  view.daylightLook = DaylightLook{};
  view.backgroundColour = sky ? kSkyHorizon : TVector{0, 0, 0, 1};
  view.fogEnabled = true;
  view.fogStart = 4.0f;
  view.fogEnd = 40.0f;
  view.fogColour = sky ? kSkyHorizon : TVector{0.75f, 0.75f, 0.75f, 1.0f};
  view.sky = sky;
  view.skyHorizon = kSkyHorizon;
  view.skyZenith = kSkyZenith;
}

// Clears the loading flag however the sequence ends.
class LoadingScope {
public:
  explicit LoadingScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~LoadingScope() { flag_ = false; }
  LoadingScope(const LoadingScope&) = delete;
  LoadingScope& operator=(const LoadingScope&) = delete;

private:
  bool& flag_;
};

}  // namespace

Walkthrough::Walkthrough(std::unique_ptr<WalkthroughModules> modules, TCadencerClock clock)
    : modules_(std::move(modules)),
      clock_(std::move(clock)),
      Cadencer1([this] { return clock_() - time_stopped_; }) {
  components_.Register<TMaterialLibrary>("MaterialLibrary1", &MaterialLibrary1);
  modules_->RegisterComponents(components_);
  modules_->SetOnCollision([this](TBaseSceneObject& a, TBaseSceneObject& b) { CollisionManager1Collision(a, b); });
  Scene1.SetComponentResolver(&components_);
  AddSueloMaterial(MaterialLibrary1);

  SetLook(SceneViewer1.Buffer(), false, false);

  Navigator1.SetMoveUpWhenMovingForward(false);
  Navigator1.SetInvertHorizontalSteeringWhenUpsideDown(false);
  Navigator1.SetVirtualUp({0, 1, 0, 0});
  Navigator1.SetUseVirtualUp(true);
  Navigator1.SetAutoUpdateObject(false);
  Navigator1.SetAngleLock(false);

  Cadencer1.SetScene(&Scene1);
  Cadencer1.OnProgress = [this](TCadencer&, double deltaTime, double newTime) {
    Cadencer1Progress(deltaTime, newTime);
  };
}

Walkthrough::~Walkthrough() {
  // The objects go while the components they name still exist.
  Scene1.Objects().DeleteChildren();
  Scene1.SetComponentResolver(nullptr);
  modules_->UnregisterComponents(components_);
}

void Walkthrough::SetStatusText(const std::string& text) {
  status_text_ = text;
  if (OnStatusText) OnStatusText(status_text_);
}

void Walkthrough::Pump() {
  if (ProcessMessages) ProcessMessages();
}

void Walkthrough::PrepareViewWithTimeStopped() {
  if (!PrepareView) return;
  const double start = clock_();
  try {
    PrepareView();
  } catch (...) {
    time_stopped_ += clock_() - start;
    throw;
  }
  time_stopped_ += clock_() - start;
}

void Walkthrough::FormCreate() {
  SceneLoaded = false;
  HitDetected = false;
}

TBaseMesh* Walkthrough::Character() const { return modules_->AsActor(Scene1.FindSceneObject("personaje")); }

// A level mesh must be a freeform: loading a model into anything else, or giving a missing
// object a collision volume, is refused with a message naming it, so that no collision
// behaviour ever belongs to no object.
// The message names the description's section too: a missing "Name" would name nothing.
TFreeForm& Walkthrough::LevelMesh(const std::string& section, const std::string& name) const {
  auto* freeform = dynamic_cast<TFreeForm*>(Scene1.FindSceneObject(name));
  if (freeform == nullptr)
    throw Exception("La escena no tiene la malla \"" + name + "\" de la secci\xF3n " + section + " (un objeto TFreeForm)");
  return *freeform;
}

void Walkthrough::LoadDescription(const std::string& fileName) {
  PASEO_ASSERT(!loading_);
  LoadingScope loading(loading_);

  const DescriptionReading description(fileName);
  const std::string sceneFile = description.ReadString("General", "File", "");
  const std::string materialFile = description.ReadString("General", "Materials", "");
  const std::string actorFile = description.ReadString("General", "Actor_File", "");
  const std::int32_t meshCount = description.ReadInteger("General", "Number_of_Mallas", 0);
  // Made walkthroughs may walk on the level's triangles; any other value keeps the boxes.
  const bool onTriangles = description.ReadString("General", "Walk", "") == "triangles";
  triangle_walk_.reset();
  space_.reset();
  map_.SetSpace(nullptr);
  route_.clear();
  look_pitch_ = 0;
  // What the walkthrough before left in the status line goes with it: the next frame empties
  // this one's loading texts as always.
  help_hint_ = false;
  notice_renders_ = 0;
  viewpoints_ = {};
  description_folder_ = std::filesystem::path(fileName).parent_path().string();
  // Made walkthroughs show a sky and are lit by daylight; any other values keep the black
  // background and the scene's lights as they are.
  SetLook(SceneViewer1.Buffer(), description.ReadString("General", "Sky", "") == "gradient",
          description.ReadString("General", "Light", "") == "daylight");

  SetStatusText("Cargando materiales...");
  Pump();
  LoadLibraryFile(MaterialLibrary1, materialFile);
  Pump();
  TLibMaterials& materials = MaterialLibrary1.Materials();
  for (std::int32_t i = 0; i < materials.Count(); ++i) materials[i].Material().Texture().SetTextureMode(tmModulate);

  SetStatusText("Cargando escena...");
  Pump();
  Scene1.LoadSceneFile(sceneFile);
  Pump();
  // A "CamActor" that is not a camera is treated as missing: the view has no camera.
  SceneViewer1.SetCamera(dynamic_cast<TCamera*>(Scene1.FindSceneObject("CamActor")));

  for (std::int32_t i = 0; i < meshCount; ++i) {
    const std::string section = "Malla" + std::to_string(i);
    const std::string meshFile = description.ReadString(section, "File", "");
    SetStatusText("Cargando " + meshFile + " ...");
    const std::string objectName = description.ReadString(section, "Name", "");
    Pump();
    LevelMesh(section, objectName).LoadModelFile(meshFile);
    Pump();
    TFreeForm& mesh = LevelMesh(section, objectName);
    modules_->AttachCollision(mesh, CollisionShape::box, 1);
    modules_->BuildTriangleOctree(mesh, 3);
    Pump();
  }

  if (!actorFile.empty()) {
    // The character needs an actor and an object for its sphere; either missing stops the
    // load with a message, as for level meshes.
    TBaseMesh* character = Character();
    if (character == nullptr) throw Exception("La escena no tiene el personaje \"personaje\" (un objeto TActor)");
    character->LoadModelFile(actorFile);
    TBaseSceneObject* collisionObject = Scene1.FindSceneObject("col_personaje");
    if (collisionObject == nullptr) throw Exception("La escena no tiene el objeto \"col_personaje\"");
    modules_->AttachCollision(*collisionObject, CollisionShape::sphere, 0);
    modules_->LoadAnimationsFile(*character, "Quake2Animations.aaf");
    modules_->SetAnimationModeLoop(*character);
    modules_->PlayAnimation(*character, "stand", false);
    modules_->SetFrameInterpolationLinear(*character);
  }
  Pump();

  Navigator1.SetMovingObject(Scene1.FindSceneObject("Actor"));
  if (onTriangles) StartTriangleWalk();
  if (const TBaseSceneObject* actor = Navigator1.MovingObject()) {
    home_feet_ = actor->Position();
    home_direction_ = actor->Direction();
  }
  LoadViewpoints();
  SceneLoaded = true;
  SetStatusText("Cargando...");
  PrepareViewWithTimeStopped();
  Pump();
  SceneViewer1.SetVisible(true);
  Pump();
  // Made walkthroughs tell where the help is until the first key.
  if (triangle_walk_ != nullptr) {
    SetStatusText("F1: ayuda");
    help_hint_ = true;
  }
}

void Walkthrough::Cadencer1Progress(double deltaTime, double /*newTime*/) {
  TBaseMesh* character = SceneLoaded ? Character() : nullptr;
  const std::string previous = character != nullptr ? modules_->CurrentAnimationName(*character) : std::string();

  const Rates& rates = IsKeyPressed(VK_SHIFT) ? kRun : kWalk;
  const bool right = IsKeyPressed(VK_RIGHT), left = IsKeyPressed(VK_LEFT), ctrl = IsKeyPressed(VK_CONTROL);
  const bool up = IsKeyPressed(VK_UP), down = IsKeyPressed(VK_DOWN);
  // The letters do what the arrows do: W and S walk, Q and E turn, A and D sidestep.
  const bool forward = up || IsKeyPressed(VK_W), backward = down || IsKeyPressed(VK_S);
  const bool turnLeft = (left && !ctrl) || IsKeyPressed(VK_Q), turnRight = (right && !ctrl) || IsKeyPressed(VK_E);
  const bool stepLeft = (left && ctrl) || IsKeyPressed(VK_A), stepRight = (right && ctrl) || IsKeyPressed(VK_D);
  const float speed = SpeedFactor();
  const float rise = !Flying() ? 0.0f
                              : (IsKeyPressed(VK_SPACE) || IsKeyPressed(VK_PRIOR) ? 1.0f : 0.0f) -
                                    (IsKeyPressed(VK_C) || IsKeyPressed(VK_NEXT) ? 1.0f : 0.0f);
  const bool steering = forward || backward || turnLeft || turnRight || stepLeft || stepRight;
  // A key of the walk takes the character off a route to a clicked place.
  if (steering && !route_.empty()) StopGoing();
  if (steering) help_hint_ = false;
  std::string wanted = "stand";

  // One movement step of dt seconds, with its own collision checks and undo. Walking on the
  // level's triangles the navigator moves the Actor just the same, and the walker then decides
  // where that move really ends; no step is checked or taken back.
  StepRule& rule = Steps();
  const auto step = [&](double dt) {
    wanted = "stand";
    rule.BeginStep();
    if (turnRight || stepRight) {
      wanted = "run";
      if (stepRight) Navigator1.Sidestep(Scaled(-rates.sidestep, dt) * speed);
      if (turnRight) Navigator1.Turn(Scaled(-rates.turn, dt));
    }
    if (turnLeft || stepLeft) {
      wanted = "run";
      if (stepLeft) Navigator1.Sidestep(Scaled(rates.sidestep, dt) * speed);
      if (turnLeft) Navigator1.Turn(Scaled(rates.turn, dt));
    }
    if (!steering && !route_.empty()) {
      bool moved = false;
      FollowRoute(dt, moved);
      if (moved) wanted = "run";
    }
    // A blocked step is taken back at once and keeps the animation that was playing.
    if (forward) {
      Navigator1.Advance(Scaled(rates.step, dt) * speed);
      wanted = "run";
      if (rule.AdvanceHits()) {
        wanted = previous;
        TakeStepBack(Scaled(-rates.step, dt) * speed);
      }
    }
    if (backward) {
      Navigator1.Advance(Scaled(-rates.step, dt) * speed);
      wanted = "run";
      if (rule.AdvanceHits()) {
        wanted = previous;
        TakeStepBack(Scaled(rates.step, dt) * speed);
      }
    }
    HitDetected = false;
    const StepRule::StepEnd end = rule.EndStep(dt, rise * static_cast<float>(rates.step) * speed);
    if (end.rose) wanted = "run";
    if (end.backToStart) {
      SetStatusText(kVoidNotice);
      notice_renders_ = kNoticeRenders;
    }
    if (end.met != nullptr && OnCollisionSeen) {
      if (TBaseSceneObject* body = Scene1.FindSceneObject("col_personaje"))
        OnCollisionSeen(*body, *const_cast<TBaseSceneObject*>(end.met));
    }
  };

  // A long tick (a stall, a slow first frame, a suspended machine) is walked in equal steps of
  // at most kLongestStep, each checked on its own, so that it cannot carry the character
  // through a wall; time beyond kLongestTick is dropped. NaN and negative times, which no
  // comparison passes, go as one step as before.
  double elapsed = deltaTime;
  if (elapsed > kLongestTick) elapsed = kLongestTick;
  if (elapsed > kLongestStep) {
    const int steps = static_cast<int>(std::ceil(elapsed / kLongestStep));
    for (int i = 0; i < steps; ++i) step(elapsed / steps);
  } else {
    step(elapsed);
  }

  rule.EndTick(static_cast<float>(std::isfinite(elapsed) ? elapsed : 0));
  if (SceneLoaded) {
    character = Character();
    // Exact comparison: a name differing only in letter case restarts on every tick.
    if (character != nullptr && modules_->CurrentAnimationName(*character) != wanted)
      modules_->PlayAnimation(*character, wanted, false);
  }
  HitDetected = false;
}

void Walkthrough::StartTriangleWalk() {
  TBaseSceneObject* actor = Navigator1.MovingObject();
  if (actor == nullptr) return;
  // Every freeform of the scene but the character is level.
  std::vector<TBaseMesh*> meshes;
  std::vector<TBaseSceneObject*> pending{&Scene1.Objects()};
  while (!pending.empty()) {
    TBaseSceneObject* object = pending.back();
    pending.pop_back();
    if (auto* freeform = dynamic_cast<TFreeForm*>(object)) meshes.push_back(freeform);
    for (int i = object->Count() - 1; i >= 0; --i) pending.push_back(&object->Children(i));
  }
  triangle_walk_ = std::make_unique<TriangleWalk>(meshes, *actor, SceneViewer1.Camera());
  // The walkable space the maker kept beside the description: walking to a clicked place and
  // the map need it; a walkthrough without one (or with a damaged one) walks all the same.
  const std::filesystem::path spaceFile = std::filesystem::path(description_folder_) / kWalkableSpaceFile;
  std::error_code error;
  if (std::filesystem::is_regular_file(spaceFile, error)) {
    try {
      space_ = std::make_unique<WalkableSpace>(WalkableSpace::Load(ReadWholeFile(spaceFile.string()), spaceFile.string()));
    } catch (const std::exception&) {
      space_.reset();
    }
  }
  map_.SetSpace(space_.get());
}

StepRule& Walkthrough::Steps() {
  if (triangle_walk_ != nullptr) return *triangle_walk_;
  return box_steps_;
}

bool Walkthrough::BoxSteps::AdvanceHits() {
  walkthrough_.modules_->CheckAllCollisions();
  return walkthrough_.HitDetected;
}

float Walkthrough::FeetGap() const { return triangle_walk_ != nullptr ? triangle_walk_->FeetGap() : 0.0f; }

const WalkState* Walkthrough::TriangleWalkState() const { return triangle_walk_ != nullptr ? &triangle_walk_->State() : nullptr; }

void Walkthrough::SetFirstPerson(bool on) {
  if (triangle_walk_ != nullptr) triangle_walk_->SetFirstPerson(on);
  ModesChanged();
}

bool Walkthrough::FirstPerson() const { return triangle_walk_ != nullptr && triangle_walk_->FirstPerson(); }

void Walkthrough::TakeStepBack(float distance) {
  Navigator1.Advance(distance);
  if (OnStepTakenBack) OnStepTakenBack();
}

void Walkthrough::CollisionManager1Collision(TBaseSceneObject& object1, TBaseSceneObject& object2) {
  HitDetected = true;
  if (OnCollisionSeen) OnCollisionSeen(object1, object2);
}

// The volumes drawn are those of the manager the loading sequence attaches behaviours to;
// modules without a manager of their own (scripted ones) draw none but keep the setting.
void Walkthrough::SetShowCollisionVolumes(bool show) {
  show_collision_volumes_ = show;
  SceneViewer1.Buffer().collisionVolumes = show ? modules_->CollisionManager() : nullptr;
}

void Walkthrough::SceneViewer1MouseDown(TMouseButton, TShiftState, std::int32_t x, std::int32_t y) {
  LastMouseX = x;
  LastMouseY = y;
}

void Walkthrough::SceneViewer1MouseMove(TShiftState shift, std::int32_t x, std::int32_t y) {
  if (shift != 0) {
    if (TCamera* camera = SceneViewer1.Camera()) {
      // One pixel is one degree; the difference in 64 bits so that no position overflows it.
      const auto pitch = static_cast<float>(static_cast<std::int64_t>(LastMouseY) - y);
      const auto turn = static_cast<float>(static_cast<std::int64_t>(LastMouseX) - x);
      camera->OrbitTarget(pitch, turn);
      // The view is drawn before the next tick: kept now, it never shows the orbit's place
      // under the floor or behind a wall.
      if (triangle_walk_ != nullptr) triangle_walk_->KeepCamera();
    }
  }
  LastMouseX = x;
  LastMouseY = y;
}

void Walkthrough::SceneViewer1AfterRender() {
  if (help_hint_) return;
  if (notice_renders_ > 0) {
    --notice_renders_;
    return;
  }
  SetStatusText("");
}

}  // namespace paseo

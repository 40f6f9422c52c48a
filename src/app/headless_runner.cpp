#include "app/headless_runner.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/headless_script.h"
#include "app/walkthrough.h"
#include "models/base_mesh.h"
#include "platform/core/code_page.h"
#include "platform/core/exceptions.h"
#include "platform/core/file_open.h"
#include "render/offscreen_context.h"
#include "render/scene_renderer.h"

namespace paseo {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Mean and worst of a timed step, in milliseconds.
class TimeFigures {
public:
  // Durations come from the real steady clock, not from the simulated one. Steps of 2, 4 and 9 ms
  // give a mean of 5 and a worst of 9.
  void Add(std::chrono::steady_clock::duration spent) {
    const double ms = std::chrono::duration<double, std::milli>(spent).count();
    total_ += ms;
    worst_ = std::max(worst_, ms);
    ++count_;
  }
  Json ToJson() const {
    // With nothing timed the mean is written as 0, which avoids dividing by zero.
    return Json{{"count", count_}, {"meanMs", count_ > 0 ? total_ / static_cast<double>(count_) : 0.0}, {"worstMs", worst_}};
  }

private:
  double total_ = 0;
  double worst_ = 0;
  std::int64_t count_ = 0;
};

Json VectorJson(const TAffineVector& v) { return Json::array({v.x, v.y, v.z}); }

const char* CommandName(ScriptCommand::Kind kind) {
  switch (kind) {
    case ScriptCommand::press: return "press";
    case ScriptCommand::wait: return "wait";
    case ScriptCommand::drag: return "drag";
    case ScriptCommand::snapshot: return "snapshot";
    case ScriptCommand::stall: return "stall";
    case ScriptCommand::look: return "look";
    case ScriptCommand::doubleclick: return "doubleclick";
    case ScriptCommand::wheel: return "wheel";
  }
  return "?";
}

// What stopped the character: the steps taken back, and the objects the collision manager
// found meeting the character's sphere, each once, in the order first met.
class CollisionLog {
public:
  void StepTakenBack() { ++blocked_steps_; }
  // A pair without the sphere (objects given collision behaviours by the scene file) also takes
  // steps back, so both of its objects are listed.
  void Met(const TBaseSceneObject& object1, const TBaseSceneObject& object2, const TBaseSceneObject* sphere) {
    // When the sphere is null, neither test excludes anything and both names are listed.
    if (&object1 != sphere) Add(object1.Name());
    if (&object2 != sphere) Add(object2.Name());
  }
  std::int64_t BlockedSteps() const { return blocked_steps_; }
  Json ToJson() const {
    Json objects = Json::array();
    for (const std::string& name : objects_) objects.push_back(Cp1252ToUtf8(name));
    return Json{{"blockedSteps", blocked_steps_}, {"objects", std::move(objects)}};
  }

private:
  void Add(const std::string& name) {
    // The set answers whether a name is new, and the vector keeps the order of meeting: a, b, a is
    // stored as a, b. Objects sharing a name count as one.
    if (seen_.insert(name).second) objects_.push_back(name);
  }

  std::int64_t blocked_steps_ = 0;
  std::vector<std::string> objects_;
  std::set<std::string> seen_;
};

// Binary mode leaves line ends as they are, and Words treats a leftover carriage return as a
// blank. A file that cannot be opened throws, which RunHeadless turns into a usage error.
std::string ReadTextFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EFOpenError("File not found: \"" + fileName + "\"");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One headless run: the walkthrough, its simulated clock and keyboard, the offscreen view.
class HeadlessRun {
public:
  // The clock and the hooks capture this, so the object must stay at one address; that is why
  // copying is deleted and RunHeadless builds it in place. Options are kept by reference and must
  // outlive the run.
  HeadlessRun(const HeadlessOptions& options, const fs::path& outputBase)
      : options_(options),
        output_base_(outputBase),
        walkthrough_(MakeWalkthroughModules(),
                     [this] { return static_cast<double>(tick_count_ - stalls_) / kScriptTicksPerSecond + stalled_seconds_; }),
        context_(options.width, options.height) {
    // A key counts as down for as long as its code is in held_, which the press and stall commands
    // fill and clear.
    walkthrough_.KeyState = [this](std::int32_t key) { return held_.count(key) > 0; };
    // Every frame empties the status line; an empty line emptied again is not listed again.
    walkthrough_.OnStatusText = [this](const std::string& text) {
      if (text.empty() && !status_texts_.empty() && status_texts_.back().empty()) return;
      status_texts_.push_back(text);
    };
    // An error the cadencer reports is noted and the script goes on.
    walkthrough_.Cadencer1.OnError = [this](TCadencer&, std::exception_ptr error) { Record(error); };
    walkthrough_.OnStepTakenBack = [this] { collisions_.StepTakenBack(); };
    walkthrough_.OnCollisionSeen = [this](TBaseSceneObject& object1, TBaseSceneObject& object2) {
      collisions_.Met(object1, object2, walkthrough_.Scene1.FindSceneObject("col_personaje"));
    };
    walkthrough_.SetShowCollisionVolumes(options.showCollision);
    // Not a displayed frame: neither timed nor followed by the after-render handler.
    walkthrough_.PrepareView = [this] { Draw(); };
    // Built last, once the context it draws with exists.
    renderer_.emplace();
  }

  ~HeadlessRun() {
    // The renderer is released with its context current, before the members are destroyed.
    context_.MakeCurrent();
    renderer_.reset();
  }
  HeadlessRun(const HeadlessRun&) = delete;
  HeadlessRun& operator=(const HeadlessRun&) = delete;

  void Load(const std::string& fileName) {
    walkthrough_.FormCreate();
    try {
      walkthrough_.LoadDescription(fileName);
    } catch (...) {
      Record(std::current_exception());
    }
    Frame();
  }

  // Runs a command and notes where it left the character.
  void Run(const ScriptCommand& command) {
    const std::int64_t blockedBefore = collisions_.BlockedSteps();
    Perform(command);
    commands_.push_back(Json{{"line", command.line},
                             {"command", CommandName(command.kind)},
                             {"blockedSteps", collisions_.BlockedSteps() - blockedBefore},
                             {"actor", ActorJson()},
                             {"character", CharacterJson()},
                             {"camera", CameraJson()},
                             {"walk", WalkJson()},
                             {"view", ViewJson()}});
  }

  // What the view shows over the scene: the modes' label, the help, the map.
  Json ViewJson() const {
    return Json{{"modes", Cp1252ToUtf8(walkthrough_.ModeText())}, {"help", walkthrough_.HelpShown()}, {"map", walkthrough_.MapShown()}};
  }

  // How the character walks; on the level's triangles, also the height of its feet, whether it
  // stands on ground, how far its feet are from the surface and how often it came back from
  // the void.
  Json WalkJson() const {
    Json walk{{"mode", walkthrough_.WalksOnTriangles() ? "triangles" : "boxes"}};
    if (const WalkState* state = walkthrough_.TriangleWalkState()) {
      walk["height"] = state->feet.y;
      walk["onGround"] = state->onGround;
      walk["gap"] = walkthrough_.FeetGap();
      walk["voidReturns"] = walkthrough_.VoidReturns();
    }
    return walk;
  }

  Json CameraJson() const {
    if (const TCamera* camera = walkthrough_.SceneViewer1.Camera()) return Json{{"position", VectorJson(camera->WorldPosition())}};
    return nullptr;
  }

  void Perform(const ScriptCommand& command) {
    switch (command.kind) {
      case ScriptCommand::press: {
        // Each key goes down once, as the window's key events tell it, then is held.
        const bool ctrl = std::find(command.keys.begin(), command.keys.end(), VK_CONTROL) != command.keys.end();
        const bool shift = std::find(command.keys.begin(), command.keys.end(), VK_SHIFT) != command.keys.end();
        const TShiftState state = static_cast<TShiftState>((ctrl ? ssCtrl : 0) | (shift ? ssShift : 0));
        for (const std::int32_t key : command.keys) walkthrough_.KeyDown(key, state);
        held_.insert(command.keys.begin(), command.keys.end());
        Ticks(command.ticks);
        held_.clear();
        break;
      }
      case ScriptCommand::look:
        walkthrough_.MouseLook(static_cast<float>(command.dx), static_cast<float>(command.dy));
        Frame();
        break;
      case ScriptCommand::doubleclick:
        walkthrough_.GoToPixel(command.dx, command.dy, options_.width, options_.height);
        break;
      case ScriptCommand::wheel:
        walkthrough_.MouseWheel(command.dx);
        Frame();
        break;
      case ScriptCommand::wait:
        Ticks(command.ticks);
        break;
      case ScriptCommand::drag: {
        const std::int32_t x = options_.width / 2, y = options_.height / 2;
        walkthrough_.SceneViewer1MouseDown(mbLeft, ssLeft, x, y);
        walkthrough_.SceneViewer1MouseMove(ssLeft, x + command.dx, y + command.dy);
        Frame();
        break;
      }
      case ScriptCommand::snapshot:
        Snapshot(command.file);
        break;
      case ScriptCommand::stall:
        held_.insert(command.keys.begin(), command.keys.end());
        ++stalls_;
        stalled_seconds_ += command.seconds;
        Ticks(1);
        held_.clear();
        break;
    }
  }

  // The view as drawn, with the map over it when it is shown (the window's other labels are
  // not drawn: they are text).
  void Snapshot(const std::string& fileName) {
    Draw();
    RgbaImage image = context_.ReadPixels();
    if (const std::optional<MapPicture> map = walkthrough_.Map(options_.width, options_.height)) DrawMapPicture(image, *map);
    WritePng((output_base_ / fileName).string(), image);
  }

  bool AnyError() const { return !errors_.empty(); }
  // As raised: each goes out through MessageToUtf8 (the report) or MessageToUtf8Lines.
  const std::vector<std::string>& Errors() const { return errors_; }

  Json Report() {
    Json report;
    report["sceneLoaded"] = walkthrough_.SceneLoaded;
    report["errors"] = Json::array();
    for (const std::string& error : errors_) report["errors"].push_back(MessageToUtf8(error));
    report["statusTexts"] = Json::array();
    for (const std::string& text : status_texts_) report["statusTexts"].push_back(Cp1252ToUtf8(text));
    report["ticks"] = tick_count_;

    report["actor"] = ActorJson();
    report["character"] = CharacterJson();
    report["camera"] = CameraJson();
    report["walk"] = WalkJson();
    report["view"] = ViewJson();

    report["collisions"] = collisions_.ToJson();
    report["commands"] = commands_;

    Json frame = frame_times_.ToJson();
    frame["width"] = options_.width;
    frame["height"] = options_.height;
    report["timing"] = Json{{"tick", tick_times_.ToJson()}, {"frame", frame}};
    return report;
  }

private:
  // "Actor" in world coordinates, or null without one.
  Json ActorJson() const {
    const TBaseSceneObject* actor = walkthrough_.Scene1.FindSceneObject("Actor");
    if (actor == nullptr) return nullptr;
    const TMatrix world = actor->WorldMatrix();
    // Row 3 of the world matrix holds the position and row 2 the direction, normalized so that
    // scaling does not change its length.
    return Json{{"position", VectorJson(world.Row(3))}, {"direction", VectorJson(Normalized(world.Row(2)))}};
  }

  // The animation playing on "personaje" and its frame, or null when it is no actor.
  Json CharacterJson() {
    TBaseMesh* character = walkthrough_.Character();
    if (character == nullptr) return nullptr;
    WalkthroughModules& modules = walkthrough_.Modules();
    return Json{{"animation", Cp1252ToUtf8(modules.CurrentAnimationName(*character))},
                {"frame", modules.CurrentFrame(*character)}};
  }

  // Rethrowing is the way to reach the message inside an exception_ptr. Exceptions not derived
  // from std::exception still leave an entry, so AnyError sees them.
  void Record(std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      errors_.push_back(e.what());
    } catch (...) {
      errors_.push_back("Unknown error");
    }
  }

  void Ticks(std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
      // The count rises before Progress because the clock is computed from it; otherwise the
      // cadencer would see the previous tick's time.
      ++tick_count_;
      const auto start = std::chrono::steady_clock::now();
      walkthrough_.Cadencer1.Progress();
      tick_times_.Add(std::chrono::steady_clock::now() - start);
      Frame();
    }
  }

  // A displayed frame: drawn only while the view is visible, then the after-render handler.
  void Frame() {
    if (!walkthrough_.SceneViewer1.Visible()) return;
    const auto start = std::chrono::steady_clock::now();
    Draw();
    // Waits for the drawing to complete, so the measured time covers it and not just the issuing
    // of commands. The after-render handler falls outside the measurement.
    context_.Finish();
    frame_times_.Add(std::chrono::steady_clock::now() - start);
    walkthrough_.SceneViewer1AfterRender();
  }

  void Draw() {
    context_.MakeCurrent();
    context_.BindFramebuffer();
    // The camera and buffer are asked for at each draw, so changes made by the handlers show in
    // the next picture.
    renderer_->Render(walkthrough_.Scene1, walkthrough_.SceneViewer1.Camera(), options_.width, options_.height,
                      walkthrough_.SceneViewer1.Buffer());
  }

  const HeadlessOptions& options_;
  fs::path output_base_;
  std::int64_t tick_count_ = 0;
  // The clock: every tick is 1/60 s, except a stall's, which takes its own time.
  std::int64_t stalls_ = 0;
  double stalled_seconds_ = 0;
  std::set<std::int32_t> held_;
  Walkthrough walkthrough_;
  OffscreenContext context_;
  std::optional<SceneRenderer> renderer_;
  std::vector<std::string> errors_;
  std::vector<std::string> status_texts_;
  CollisionLog collisions_;
  Json commands_ = Json::array();
  TimeFigures tick_times_;
  TimeFigures frame_times_;
};

}  // namespace

int RunHeadless(const HeadlessOptions& options, std::ostream& out, std::ostream& err) {
  // Taken before the working directory changes, so snapshots and the report land where the program
  // was started.
  const fs::path outputBase = fs::current_path();
  std::vector<ScriptCommand> commands;
  try {
    // The whole script is parsed before any context or scene is created, so a mistake on its last
    // line stops the run before anything is loaded.
    if (!options.scriptFile.empty()) commands = ParseScript(ReadTextFile(options.scriptFile), options.scriptFile);
  } catch (const std::exception& e) {
    err << "paseo: " << MessageToUtf8Lines(e.what()) << "\n";
    return kHeadlessUsageError;
  }

  // Being optional lets the construction sit in its own try block, with its own message, while the
  // run lives on for the steps below.
  std::optional<HeadlessRun> run;
  try {
    run.emplace(options, outputBase);
  } catch (const std::exception& e) {
    err << "paseo: cannot draw without a window: " << MessageToUtf8Lines(e.what()) << "\n";
    return kHeadlessUsageError;
  }

  Json report;
  try {
    {
      // Relative names in the description resolve against its folder, as after the open dialog.
      const fs::path scene = fs::absolute(options.sceneFile);
      // The scope covers loading and every command, since handlers may open relative names during
      // either. It ends before the final snapshot.
      const WorkingDirScope workingDir(scene.parent_path());
      run->Load(scene.string());
      for (const ScriptCommand& command : commands) run->Run(command);
    }
    if (!options.snapshotFile.empty()) run->Snapshot(options.snapshotFile);
    report = run->Report();
  } catch (const std::exception& e) {
    err << "paseo: " << MessageToUtf8Lines(e.what()) << "\n";
    return kHeadlessUsageError;
  }

  if (options.reportFile == "-") {
    out << report.dump(2) << "\n";
  } else if (!options.reportFile.empty()) {
    std::ofstream file(outputBase / options.reportFile, std::ios::binary | std::ios::trunc);
    file << report.dump(2) << "\n";
    // Flushing here brings out a failed open as well as a failed write, because both leave the
    // stream in a failed state.
    if (!file.flush()) {
      err << "paseo: cannot write the report \"" << options.reportFile << "\"\n";
      return kHeadlessUsageError;
    }
  }
  for (const std::string& message : run->Errors()) err << "paseo: " << MessageToUtf8Lines(message) << "\n";
  // Recorded errors change the exit status only after the report has been written, so a failing
  // walkthrough still leaves its report.
  return run->AnyError() ? kHeadlessWalkthroughError : kHeadlessOk;
}

}  // namespace paseo

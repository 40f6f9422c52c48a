#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "allocation_counter.h"
#include "app/headless_runner.h"
#include "app/headless_script.h"
#include "app/walkthrough.h"
#include "big_walkthrough.h"
#include "room_building.h"
#include "formats/register_formats.h"
#include "render/offscreen_context.h"
#include "render/scene_renderer.h"
#include "platform/core/heap_settings.h"

namespace paseo {

// As the drawing programs do in main(), before the benchmark's threads: the heap keeps the
// renderer's large blocks, so frames are measured as the programs draw them.
static const bool kHeapSettings = (KeepLargeBlocksInTheHeap(), true);
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Processor time of every thread of the process: the software renderer shades on threads of
// its own, and on a busy machine this says more than the time on the wall.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void RegisterOnce() {
  static const bool registered = (RegisterModelFormats(), true);
  (void)registered;
}

// One offscreen context per size for the whole program: EGL start-up is not what is measured.
OffscreenContext& Context(std::int32_t width, std::int32_t height) {
  static std::map<std::pair<int, int>, std::unique_ptr<OffscreenContext>> contexts;
  auto& slot = contexts[{width, height}];
  if (!slot) slot = std::make_unique<OffscreenContext>(width, height);
  slot->MakeCurrent();
  slot->BindFramebuffer();
  return *slot;
}

// The big walkthroughs are written once per kind and size and kept for the program's life.
const bench::BigWalkthrough& Big(bench::BigLevel kind, int count) {
  static std::map<std::pair<int, int>, std::unique_ptr<bench::BigWalkthrough>> made;
  auto& slot = made[{static_cast<int>(kind), count}];
  if (!slot) slot = std::make_unique<bench::BigWalkthrough>(kind, count);
  return *slot;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A walkthrough as the headless runner drives it: a simulated clock of 1/60 s a tick, the
// keys a script holds, a renderer drawing into an offscreen context after every tick.
class Drive {
public:
  Drive(const fs::path& description, std::int32_t width, std::int32_t height)
      : description_(description),
        width_(width),
        height_(height),
        context_(Context(width, height)),
        walk_(MakeWalkthroughModules(), [this] { return static_cast<double>(ticks_) / kScriptTicksPerSecond; }) {
    RegisterOnce();
    walk_.KeyState = [this](std::int32_t key) { return held_.count(key) > 0; };
    walk_.PrepareView = [this] {
      const auto start = Clock::now();
      Draw();
      prepare_ = Clock::now() - start;
    };
    renderer_ = std::make_unique<SceneRenderer>();
  }
  ~Drive() { context_.MakeCurrent(); }

  // The loading sequence, then the first frame drawn and finished.
  void LoadToFirstFrame() {
    const fs::path previous = fs::current_path();
    fs::current_path(description_.parent_path());
    try {
      walk_.FormCreate();
      walk_.LoadDescription(description_.string());
    } catch (...) {
      fs::current_path(previous);
      throw;
    }
    fs::current_path(previous);
    last_frame_ = Frame();
  }
  Clock::duration LastFrameTime() const { return last_frame_; }

  // The script's keys, tick by tick; the walk starts over when it ends.
  void UseScript(const std::string& text) {
    for (const ScriptCommand& c : ParseScript(text, "walk")) {
      if (c.kind != ScriptCommand::press && c.kind != ScriptCommand::wait) continue;
      const std::set<std::int32_t> keys(c.keys.begin(), c.keys.end());
      for (std::int64_t i = 0; i < c.ticks; ++i) plan_.push_back(keys);
    }
  }

  // One tick with the script's keys, then one frame; answers the frame's time.
  Clock::duration Step() {
    if (!plan_.empty()) held_ = plan_[static_cast<std::size_t>(ticks_) % plan_.size()];
    ++ticks_;
    walk_.Cadencer1.Progress();
    const long before = bench::AllocationCount();
    const auto spent = Frame();
    frame_allocations_ += bench::AllocationCount() - before;
    return spent;
  }
  // Allocations (operator new) made by the frames of Step() so far.
  long FrameAllocations() const { return frame_allocations_; }

  void Draw() {
    context_.MakeCurrent();
    context_.BindFramebuffer();
    renderer_->Render(walk_.Scene1, walk_.SceneViewer1.Camera(), width_, height_, walk_.SceneViewer1.Buffer());
    context_.Finish();
  }

  // How long the load's drawing out of sight took ("Cargando..."), zero when there was none.
  Clock::duration PrepareTime() const { return prepare_; }

  Clock::duration Frame() {
    const auto start = Clock::now();
    Draw();
    const auto spent = Clock::now() - start;
    walk_.SceneViewer1AfterRender();
    return spent;
  }

  const RenderStats& Stats() const { return renderer_->LastFrameStats(); }
  SceneRenderer& Renderer() { return *renderer_; }

private:
  fs::path description_;
  std::int32_t width_, height_;
  OffscreenContext& context_;
  std::int64_t ticks_ = 0;
  std::set<std::int32_t> held_;
  std::vector<std::set<std::int32_t>> plan_;
  Walkthrough walk_;
  std::unique_ptr<SceneRenderer> renderer_;
  Clock::duration prepare_{};
  Clock::duration last_frame_{};
  long frame_allocations_ = 0;
};

bench::BigLevel KindOf(const benchmark::State& state) { return static_cast<bench::BigLevel>(state.range(0)); }

// From the loading sequence's start to the first frame drawn and finished, 1280 x 720, with a
// renderer made before the load (as the window's is). Counters: the load's drawing out of sight
// ("Cargando..."), then the first frame and the worst of the next 30 after the load, which
// should cost no more than that; the most memory held through new while loading and drawing
// the first frame (peakMB; the GPU's copies are the driver's and not in it).
void BM_LoadToFirstFrame(benchmark::State& state) {
  const auto& big = Big(KindOf(state), static_cast<int>(state.range(1)));
  double processor = 0, prepare = 0, first = 0, worstAfter = 0;
  long peak = 0;
  for (auto _ : state) {
    const long before = bench::LiveBytes();
    bench::ResetPeakBytes();
    Drive drive(big.Description(), 1280, 720);
    const auto start = Clock::now();
    const double cpuStart = ProcessSeconds();
    drive.LoadToFirstFrame();
    processor += ProcessSeconds() - cpuStart;
    const auto spent = Clock::now() - start;
    state.SetIterationTime(Seconds(spent));
    peak = std::max(peak, bench::PeakBytes() - before);
    state.PauseTiming();
    prepare += Seconds(drive.PrepareTime());
    first += Seconds(drive.LastFrameTime());
    for (int i = 0; i < 30; ++i) worstAfter = std::max(worstAfter, Seconds(drive.Step()));
    state.ResumeTiming();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["meshes"] = big.MeshCount();
  state.counters["prepareMs"] = prepare * 1000 / n;
  state.counters["firstFrameMs"] = first * 1000 / n;
  state.counters["worstNext30Ms"] = worstAfter * 1000;
  state.counters["cpuMs"] = processor * 1000 / static_cast<double>(state.iterations());
  state.counters["peakMB"] = static_cast<double>(peak) / 1e6;
}

// A frame while walking through it (the big walkthrough's script), after the first second.
void WalkFrames(benchmark::State& state, const fs::path& description, const std::string& script, std::int32_t width,
                std::int32_t height) {
  Drive drive(description, width, height);
  drive.LoadToFirstFrame();
  drive.UseScript(script);
  for (int i = 0; i < 60; ++i) drive.Step();
  const long allocationsBefore = drive.FrameAllocations();
  double worst = 0, processor = 0;
  for (auto _ : state) {
    const double cpuStart = ProcessSeconds();
    const double s = Seconds(drive.Step());
    processor += ProcessSeconds() - cpuStart;
    worst = std::max(worst, s);
    state.SetIterationTime(s);
  }
  state.counters["worstMs"] = worst * 1000;
  state.counters["allocsPerFrame"] =
      static_cast<double>(drive.FrameAllocations() - allocationsBefore) / static_cast<double>(state.iterations());
  state.counters["cpuMs"] = processor * 1000 / static_cast<double>(state.iterations());
  state.counters["drawCalls"] = drive.Stats().drawCalls;
}

void BM_WalkFrame(benchmark::State& state) {
  const auto& big = Big(KindOf(state), static_cast<int>(state.range(1)));
  WalkFrames(state, big.Description(), bench::BigWalkthrough::WalkScriptText(), 1280, 720);
  state.counters["meshes"] = big.MeshCount();
}

void BM_BundledWalkFrame(benchmark::State& state) {
  const fs::path description = bench::BundledDescription();
  WalkFrames(state, description, ReadText(description.parent_path() / "paseo.walk"),
             static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
}

// The tick as the program runs it: the headless runner itself walks the big walkthrough's script
// (a frame drawn between ticks, as in the window), and its report's tick times are the
// figures: the mean is the benchmark's time, the worst a counter. What the program does around
// a tick (drawing, the after-render handler) is in the measurement's surroundings, as it is for
// a person walking.
void BM_RunnerTick(benchmark::State& state) {
  const auto& big = Big(KindOf(state), static_cast<int>(state.range(1)));
  RegisterOnce();
  HeadlessOptions options;
  options.sceneFile = big.Description().string();
  options.width = 640;
  options.height = 360;
  options.scriptFile = big.WalkScript().string();
  const fs::path report = big.Folder() / "informe.json";
  options.reportFile = report.string();
  double worst = 0, mean = 0;
  for (auto _ : state) {
    std::ostringstream out, err;
    if (RunHeadless(options, out, err) != kHeadlessOk) {
      state.SkipWithError(err.str().c_str());
      return;
    }
    const nlohmann::json tick = nlohmann::json::parse(ReadText(report))["timing"]["tick"];
    mean += tick["meanMs"].get<double>();
    worst = std::max(worst, tick["worstMs"].get<double>());
    state.SetIterationTime(tick["meanMs"].get<double>() / 1000);
  }
  state.counters["meanTickMs"] = mean / static_cast<double>(state.iterations());
  state.counters["worstTickMs"] = worst;
  state.counters["meshes"] = big.MeshCount();
}

const bench::RoomBuilding& Rooms(bench::RoomMeshes meshes, bench::RoomView view) {
  static std::map<std::pair<int, int>, std::unique_ptr<bench::RoomBuilding>> made;
  auto& slot = made[{static_cast<int>(meshes), static_cast<int>(view)}];
  if (!slot) slot = std::make_unique<bench::RoomBuilding>(meshes, view);
  return *slot;
}

// A frame of the building of 200 rooms, standing in a doorway or in a room, 1280 x 720, with
// the occlusion culling on or off (the pictures are the same): the frame's time, and what the
// culling left out (occluded) of the batches it tested.
void BM_RoomBuildingFrame(benchmark::State& state) {
  const auto& building = Rooms(static_cast<bench::RoomMeshes>(state.range(0)), static_cast<bench::RoomView>(state.range(1)));
  Drive drive(building.Description(), 1280, 720);
  drive.Renderer().Gl().SetOcclusionCulling(state.range(2) != 0);
  drive.LoadToFirstFrame();
  drive.UseScript(bench::RoomBuilding::StandScriptText());
  for (int i = 0; i < 10; ++i) drive.Step();
  double processor = 0;
  for (auto _ : state) {
    const double cpuStart = ProcessSeconds();
    state.SetIterationTime(Seconds(drive.Step()));
    processor += ProcessSeconds() - cpuStart;
  }
  state.counters["cpuMs"] = processor * 1000 / static_cast<double>(state.iterations());
  state.counters["drawCalls"] = drive.Stats().drawCalls;
  state.counters["tested"] = drive.Stats().occlusionTests;
  state.counters["occluded"] = drive.Stats().occludedBatches;
}

constexpr int kCrates = static_cast<int>(bench::BigLevel::crates);
constexpr int kHummocks = static_cast<int>(bench::BigLevel::smoothMeshes);
constexpr int kMadeHummocks = static_cast<int>(bench::BigLevel::madeHummocks);
constexpr int kMadeBoxes = static_cast<int>(bench::BigLevel::madeBoxes);

// Up to 10,000 crates (a model of many small objects; the generator's 3DS files hold no more
// than about that many) and 12, 50 and 200 hummocks (a quarter of a million, a million and four
// million triangles): time and memory grow with the count.
BENCHMARK(BM_LoadToFirstFrame)
    ->ArgNames({"kind", "meshes"})
    ->Args({kCrates, 500})->Args({kCrates, 1000})->Args({kCrates, 2000})
    ->Args({kCrates, 2500})->Args({kCrates, 5000})->Args({kCrates, 10000})
    ->Args({kHummocks, 12})->Args({kHummocks, 25})->Args({kHummocks, 50})->Args({kHummocks, 100})->Args({kHummocks, 200})
    ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
// Made walkthroughs, which walk on their triangles (so the walker's tree is in the memory) and
// light by daylight (so the shadow map's draw is): one, two and four million triangles of
// hummocks, and 10,000, 20,000 and 40,000 small boxes. Their peakMB counts what goes through
// new; the whole process's peak, the GL driver's copies with it, is farm-bench's (the
// walkthroughs' models come from make-big-model).
BENCHMARK(BM_LoadToFirstFrame)
    ->Name("BM_LoadMadeToFirstFrame")
    ->ArgNames({"kind", "meshes"})
    ->Args({kMadeHummocks, 50})->Args({kMadeHummocks, 100})->Args({kMadeHummocks, 200})
    ->Args({kMadeBoxes, 10000})->Args({kMadeBoxes, 20000})->Args({kMadeBoxes, 40000})
    ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkFrame)
    ->ArgNames({"kind", "meshes"})
    ->Args({kCrates, 500})->Args({kCrates, 1000})->Args({kCrates, 2000})
    ->Args({kHummocks, 25})->Args({kHummocks, 50})->Args({kHummocks, 100})
    ->Iterations(120)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunnerTick)
    ->ArgNames({"kind", "meshes"})
    ->Args({kCrates, 0})->Args({kCrates, 1000})->Args({kCrates, 2000})
    ->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);
constexpr int kPerRoom = static_cast<int>(bench::RoomMeshes::perRoom), kMerged = static_cast<int>(bench::RoomMeshes::merged);
constexpr int kDoorway = static_cast<int>(bench::RoomView::doorway), kInside = static_cast<int>(bench::RoomView::inside);
BENCHMARK(BM_RoomBuildingFrame)
    ->ArgNames({"meshes", "view", "culling"})
    ->Args({kPerRoom, kDoorway, 0})->Args({kPerRoom, kDoorway, 1})->Args({kPerRoom, kInside, 0})->Args({kPerRoom, kInside, 1})
    ->Args({kMerged, kDoorway, 0})->Args({kMerged, kDoorway, 1})->Args({kMerged, kInside, 0})->Args({kMerged, kInside, 1})
    ->Iterations(120)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BundledWalkFrame)
    ->ArgNames({"w", "h"})
    ->Args({1280, 720})->Args({1920, 1080})
    ->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace paseo

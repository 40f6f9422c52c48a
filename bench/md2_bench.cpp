#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <map>
#include <string>

#include "allocation_counter.h"
#include "formats/md2/md2_vector_file.h"
#include "irrlicht_rival.h"
#include "models/actor.h"
#include "models/models_startup.h"
#include "platform/core/file_open.h"
#include "writers/md2_writer.h"

namespace paseo {
namespace {

// Debian's gambas3-examples: 198 frames of 365 vertices, 634 triangles.
const std::string kKnight = "/usr/share/doc/gambas3-examples/examples/OpenGL/Md2Model/knight.md2";
constexpr int kKnightFrames = 198;

void Register() {
  static const bool once = [] {
    RegisterModelsModule();
    RegisterMD2Module();
    return true;
  }();
  (void)once;
}

// Paseo: every frame decoded into a morph target with rebuilt normals, the animations filled.
void BM_KnightPaseo(benchmark::State& state) {
  Register();
  for (auto _ : state) {
    TActor actor;
    actor.LoadModelFile(kKnight);
    benchmark::DoNotOptimize(actor.MeshObjects.ItemAt(0));
  }
}
BENCHMARK(BM_KnightPaseo)->Unit(benchmark::kMillisecond);

#ifdef PASEO_INFO
// The first load in a process, as a person opening the walkthrough meets it: a fresh paseo-info
// loads the knight once and reports its load time, which is the time measured here (the warm
// loads above find the heap's pages already there; a first load faults in every page it
// writes). The page faults of the whole process are a counter.
void BM_KnightPaseoFirstLoad(benchmark::State& state) {
  long faults = 0;
  for (auto _ : state) {
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    const std::string command = std::string("exec ") + PASEO_INFO + " --time " + kKnight;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      state.SkipWithError("cannot run paseo-info");
      return;
    }
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    faults += after.ru_minflt - before.ru_minflt;
    const std::size_t at = output.find("\"loadMilliseconds\": ");
    if (at == std::string::npos) {
      state.SkipWithError("paseo-info reported no load time");
      return;
    }
    state.SetIterationTime(std::stod(output.substr(at + 20)) / 1000);
  }
  state.counters["processPageFaults"] = static_cast<double>(faults) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KnightPaseoFirstLoad)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

// Irrlicht's MD2 loader decodes every frame too, as a game engine does; the mesh cache is
// emptied each time so that the file is really read.
void BM_KnightIrrlicht(benchmark::State& state) {
  bench::IrrlichtMeshLoader irrlicht;
  for (auto _ : state) {
    // Irrlicht counts its own frame steps, several per frame of the file.
    if (irrlicht.LoadFrameCount(kKnight.c_str()) < kKnightFrames) {
      state.SkipWithError("Irrlicht could not read the knight");
      break;
    }
  }
}
BENCHMARK(BM_KnightIrrlicht)->Unit(benchmark::kMillisecond);

// assimp reads the first frame only, so it is compared per frame.
void BM_KnightAssimpFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(kKnight, 0);
    if (scene == nullptr) {
      state.SkipWithError("assimp could not read the knight");
      break;
    }
    benchmark::DoNotOptimize(scene->mMeshes[0]);
  }
}
BENCHMARK(BM_KnightAssimpFirstFrame)->Unit(benchmark::kMillisecond);

// A generated model of frames x 500 vertices and 1,000 triangles, for the growth with size.
std::string GeneratedModel(int frames) {
  MD2Model model;
  model.texCoords = {{0, 0}, {255, 0}, {0, 255}};
  constexpr int kVertices = 500;
  for (int t = 0; t < 2 * kVertices; ++t)
    model.triangles.push_back({{static_cast<std::int16_t>(t % kVertices), static_cast<std::int16_t>((t + 1) % kVertices),
                                static_cast<std::int16_t>((t * 7 + 3) % kVertices)},
                               {0, 1, 2}});
  for (int f = 0; f < frames; ++f) {
    MD2Frame frame;
    frame.name = "run" + std::to_string(f);
    frame.scale = {0.1f, 0.1f, 0.1f};
    for (int v = 0; v < kVertices; ++v)
      frame.packed.push_back({static_cast<std::uint8_t>(v * 3 + f), static_cast<std::uint8_t>(v * 5), static_cast<std::uint8_t>(v + f * 2)});
    model.frames.push_back(frame);
  }
  return WriteMD2(model);
}

// Loading from memory at 1x, 2x and 4x the frames: the cost must grow linearly.
void BM_GeneratedMD2Frames(benchmark::State& state) {
  Register();
  const std::string bytes = GeneratedModel(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TMemoryStream stream(bytes);
    TActor actor;
    actor.LoadModelStream("generated.md2", stream);
    benchmark::DoNotOptimize(actor.MeshObjects.ItemAt(0));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_GeneratedMD2Frames)->Arg(60)->Arg(120)->Arg(240)->Unit(benchmark::kMicrosecond);

// One tick of the walking character: progress, then the draw step blending two frames. After
// the first frame nothing may allocate.
void BM_KnightActorTick(benchmark::State& state) {
  Register();
  TActor actor;
  actor.LoadModelFile(kKnight);
  actor.SetAnimationMode(aamLoop);
  actor.PlayAnimation("run", false);
  actor.ProgressAnimation(0.016);
  actor.DrawStep();  // the first frame sizes the lists
  const long before = bench::AllocationCount();
  for (auto _ : state) {
    actor.ProgressAnimation(0.016);
    actor.DrawStep();
    benchmark::DoNotOptimize(actor.MeshObjects.ItemAt(0)->Positions.Data());
  }
  const long allocations = bench::AllocationCount() - before;
  state.counters["allocations"] = static_cast<double>(allocations);
  if (allocations != 0) state.SkipWithError("an actor tick allocated");
}
BENCHMARK(BM_KnightActorTick)->Unit(benchmark::kMicrosecond);

// Keeps each run's CPU time per iteration, so that the ratios can be printed after the table.
// CPU time, since other programs share the machine.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        seconds[run.benchmark_name()] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace
}  // namespace paseo

int main(int argc, char** argv) {
  // A load takes about 2 MB and gives it all back; glibc then returns the top of the heap to
  // the system or not depending on thresholds that it moves as it goes, and the next load pays
  // its page faults afresh or not (several times the load's own work). Keeping the memory
  // measures every reader, ours and the rivals', on the same footing.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  benchmark::Initialize(&argc, argv);
  paseo::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& s = reporter.seconds;
  const auto has = [&](const char* name) { return s.count(name) != 0; };
  if (has("BM_KnightPaseo") && has("BM_KnightIrrlicht"))
    std::printf("knight.md2, every frame: Irrlicht / Paseo = %.1fx (goal at least 3.5x; Paseo %.3f ms, goal at most 0.5 ms)\n",
                s.at("BM_KnightIrrlicht") / s.at("BM_KnightPaseo"), s.at("BM_KnightPaseo") * 1e3);
  if (has("BM_KnightPaseo") && has("BM_KnightAssimpFirstFrame"))
    std::printf("knight.md2 per frame (assimp reads only the first): assimp %.1f us, Paseo %.2f us, ratio %.1fx\n",
                s.at("BM_KnightAssimpFirstFrame") * 1e6, s.at("BM_KnightPaseo") * 1e6 / paseo::kKnightFrames,
                s.at("BM_KnightAssimpFirstFrame") / (s.at("BM_KnightPaseo") / paseo::kKnightFrames));
  benchmark::Shutdown();
  return 0;
}

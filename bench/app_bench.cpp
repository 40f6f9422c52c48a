#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "allocation_counter.h"
#include "app/input_state.h"
#include "app/walkthrough.h"
#include "formats/register_formats.h"

namespace paseo {
namespace {

namespace fs = std::filesystem;

// The bundled walkthrough's description: the first .scn in samples/, or the description that
// PASEO_BENCH_WALKTHROUGH names.
fs::path BundledDescription() {
  if (const char* chosen = std::getenv("PASEO_BENCH_WALKTHROUGH"); chosen != nullptr && *chosen != '\0')
    return fs::absolute(chosen);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(PASEO_SAMPLES_DIR, error))
    if (entry.path().extension() == ".scn") return entry.path();
  return {};
}

// One tick of the bundled walkthrough (the scene's progress, the character control and the
// collision check after the step) with Up and Left held, so that the character walks in a
// circle and the check runs every tick. The first simulated second is left out, and the
// allocations of the ticks measured are counted.
void BM_WalkthroughTick(benchmark::State& state) {
  const fs::path description = BundledDescription();
  if (description.empty()) {
    state.SkipWithError("no bundled walkthrough in samples/");
    return;
  }
  static const bool registered = (RegisterModelFormats(), true);
  (void)registered;

  double now = 0;
  Walkthrough walk(MakeWalkthroughModules(), [&now] { return now; });
  const std::set<std::int32_t> held{VK_UP, VK_LEFT};
  walk.KeyState = [&held](std::int32_t key) { return held.count(key) > 0; };
  const fs::path previous = fs::current_path();
  fs::current_path(description.parent_path());
  try {
    walk.LoadDescription(description.string());
  } catch (const std::exception& e) {
    fs::current_path(previous);
    state.SkipWithError(e.what());
    return;
  }
  fs::current_path(previous);

  for (int i = 0; i < 60; ++i) {
    now += 1.0 / 60;
    walk.Cadencer1.Progress();
  }
  const long before = bench::AllocationCount();
  for (auto _ : state) {
    now += 1.0 / 60;
    walk.Cadencer1.Progress();
  }
  state.counters["allocsPerTick"] = static_cast<double>(bench::AllocationCount() - before) /
                                    static_cast<double>(state.iterations());
}
BENCHMARK(BM_WalkthroughTick)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace paseo

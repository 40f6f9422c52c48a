/*
 * Times writing and then reading the same million integers through the binary archive over a
 * memory stream, and reports bytes and values per second for each direction.
 */
#include <benchmark/benchmark.h>

#include "archive/binary_archive.h"

namespace paseo {
namespace {

// For indices below this count ValueAt gives -6,999,986 (i = 999,998) to 999,999, so every value
// fits in 32 bits.
constexpr int kValues = 1'000'000;

// A million integers of mixed widths, the way mesh records mix counts and indices.
std::int32_t ValueAt(int i) { return (i % 3 == 0) ? i : (i % 3 == 1 ? i % 100 : -i * 7); }

void BM_WriteMillionValues(benchmark::State& state) {
  for (auto _ : state) {
    TMemoryStream stream;
    TBinaryWriter writer(stream);
    for (int i = 0; i < kValues; ++i) writer.WriteInt(ValueAt(i));
    benchmark::DoNotOptimize(stream.Size());
    // The stream dies with the pass, so its size is added to the running total here.
    state.SetBytesProcessed(state.bytes_processed() + stream.Size());
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_WriteMillionValues)->Unit(benchmark::kMillisecond);

void BM_ReadMillionValues(benchmark::State& state) {
  TMemoryStream stream;
  {
    TBinaryWriter writer(stream);
    for (int i = 0; i < kValues; ++i) writer.WriteInt(ValueAt(i));
  }
  for (auto _ : state) {
    // Writing left the position at the end, as does each pass of reading, so every pass must
    // rewind first.
    stream.SetPosition(0);
    TBinaryReader reader(stream);
    std::int64_t sum = 0;
    for (int i = 0; i < kValues; ++i) sum += reader.ReadInt();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * stream.Size());
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ReadMillionValues)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace paseo

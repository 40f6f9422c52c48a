#include "platform/core/heap_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace paseo {

namespace {
// Whether freed blocks stay in the heap (set once, in main, before any thread starts).
bool keeps_blocks = false;
}  // namespace

void KeepLargeBlocksInTheHeap() {
#if defined(__GLIBC__)
  if (std::getenv("MALLOC_MMAP_THRESHOLD_") == nullptr) mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  if (std::getenv("MALLOC_TRIM_THRESHOLD_") == nullptr) mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
  keeps_blocks = std::getenv("MALLOC_MMAP_THRESHOLD_") == nullptr && std::getenv("MALLOC_TRIM_THRESHOLD_") == nullptr;
#endif
}

void PrepareHeapForLargeLoad(std::size_t bytes) {
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
  if (!keeps_blocks) return;
  // Blocks below the threshold above come from the heap; freed, they join its free top, which
  // the trim threshold keeps.
  constexpr std::size_t kBlock = std::size_t{16} << 20;
  constexpr std::size_t kMost = std::size_t{256} << 20;
  bytes = std::min(bytes, kMost);
  void* blocks[kMost / kBlock];
  std::size_t count = 0;
  for (std::size_t got = 0; got < bytes && count < std::size(blocks); got += kBlock) {
    blocks[count] = std::malloc(kBlock);
    if (blocks[count] == nullptr) break;
    ++count;
  }
  for (std::size_t k = 0; k < count; ++k) std::free(blocks[k]);
  // The heap's place, from the system's list of this process's memory.
  std::FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) return;
  char line[512];
  unsigned long low = 0, high = 0;
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    if (std::strstr(line, "[heap]") != nullptr && std::sscanf(line, "%lx-%lx", &low, &high) == 2) break;
    low = high = 0;
  }
  std::fclose(maps);
  constexpr unsigned long kHuge = 2ul << 20;
  const unsigned long from = (low + kHuge - 1) & ~(kHuge - 1), to = high & ~(kHuge - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)bytes;
#endif
}

}  // namespace paseo

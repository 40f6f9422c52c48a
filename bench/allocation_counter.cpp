#include "allocation_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Kept apart from the code it measures: inlined into the same file, the replacement forms
// trip GCC's check that allocation and release functions match.
namespace {
std::atomic<long> g_allocations{0};
// Bytes held through operator new (as malloc sized the blocks) and their peak.
std::atomic<long> g_live{0};
std::atomic<long> g_peak{0};

void Release(void* p) noexcept {
  if (p == nullptr) return;
  g_live.fetch_sub(static_cast<long>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    const long live = g_live.fetch_add(static_cast<long>(malloc_usable_size(p)), std::memory_order_relaxed) +
                      static_cast<long>(malloc_usable_size(p));
    long peak = g_peak.load(std::memory_order_relaxed);
    while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }

long paseo::bench::LiveBytes() { return g_live.load(std::memory_order_relaxed); }
long paseo::bench::PeakBytes() { return g_peak.load(std::memory_order_relaxed); }
void paseo::bench::ResetPeakBytes() { g_peak.store(g_live.load(std::memory_order_relaxed), std::memory_order_relaxed); }

long paseo::bench::AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }

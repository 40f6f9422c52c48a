/*
 * Hands out stamps by atomic pre-increment, so the first is 1.
 */
#include "platform/materials/revision.h"

#include <atomic>

namespace paseo {

std::uint64_t NextRevision() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

}  // namespace paseo

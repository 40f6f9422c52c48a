#include <cstddef>
#include <cstdint>

#include "formats/ply/vector_file_ply.h"
#include "model_fuzz.h"

// Loads arbitrary bytes as a PLY file (ASCII or binary); see LoadModelBytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    paseo::RegisterPLYModule();
    return true;
  }();
  (void)registered;
  return paseo::fuzz::LoadModelBytes<paseo::EPLYError>(data, size, "fuzz.ply", true);
}

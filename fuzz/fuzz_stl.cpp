#include <cstddef>
#include <cstdint>

#include "formats/stl/vector_file_stl.h"
#include "model_fuzz.h"

// Loads arbitrary bytes as a STL file (binary or ASCII); see LoadModelBytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    paseo::RegisterSTLModule();
    return true;
  }();
  (void)registered;
  return paseo::fuzz::LoadModelBytes<paseo::ESTLError>(data, size, "fuzz.stl", true);
}

#include <cstddef>
#include <cstdint>

#include "formats/collada/vector_file_collada.h"
#include "model_fuzz.h"

// Loads arbitrary bytes as a COLLADA file (its XML in UTF-8 or UTF-16); see LoadModelBytes.
// Pictures named by its materials are looked for beside fuzz.dae in the working folder.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    paseo::RegisterCOLLADAModule();
    return true;
  }();
  (void)registered;
  return paseo::fuzz::LoadModelBytes<paseo::ECOLLADAError>(data, size, "fuzz.dae", true);
}

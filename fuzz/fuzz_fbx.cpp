#include <cstddef>
#include <cstdint>

#include "formats/fbx/vector_file_fbx.h"
#include "model_fuzz.h"

// Loads arbitrary bytes as an FBX file (binary or text, as the bytes tell); see LoadModelBytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    paseo::RegisterFBXModule();
    return true;
  }();
  (void)registered;
  return paseo::fuzz::LoadModelBytes<paseo::EFBXError>(data, size, "fuzz.fbx", false);
}

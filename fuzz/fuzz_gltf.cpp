#include <cstddef>
#include <cstdint>

#include "formats/gltf/vector_file_gltf.h"
#include "model_fuzz.h"

// Loads arbitrary bytes as a binary glTF (or its JSON); see LoadModelBytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    paseo::RegisterGLTFModule();
    return true;
  }();
  (void)registered;
  return paseo::fuzz::LoadModelBytes<paseo::EGLTFError>(data, size, "fuzz.glb", false);
}

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/md2/md2_vector_file.h"
#include "models/actor.h"
#include "models/models_startup.h"

// Loads an MD2 file into an actor. The reader's only error for bad data is EReadError; a file it
// accepts must then animate without any error: every animation played, frames stepped and
// blended, triangles collected.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    paseo::RegisterModelsModule();
    paseo::RegisterMD2Module();
    return true;
  }();
  (void)registered;
  paseo::TActor actor;
  paseo::TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    actor.LoadModelStream("fuzz.md2", stream);
  } catch (const paseo::EReadError&) {
    return 0;
  }
  actor.SetAnimationMode(paseo::aamLoop);
  for (int i = 0; i < actor.Animations().Count(); ++i) {
    actor.PlayAnimationItem(&actor.Animations().ItemAt(i), i % 2 == 1);
    actor.ProgressAnimation(0.35);
    actor.DrawStep();
  }
  paseo::TAffineVectorList tex, normals;
  (void)actor.MeshObjects.CollectAllTriangles(&tex, &normals);
  (void)actor.UnscaledHalfExtents();
  return 0;
}

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "walk/walkable_space.h"

// Loads a walkable-space file and, when it loads, asks it everything: what Detour was given
// must hold up to every query. A loaded space saves to the same bytes and loads again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  paseo::WalkableSpace space;
  // Only the error the file's reader documents; anything else reaches the fuzzer.
  try {
    space = paseo::WalkableSpace::Load(bytes, "fuzz.walk", paseo::WalkableSpace::LoadFor::saving);
  } catch (const paseo::EWalkableSpaceFile&) {
    return 0;
  }
  const std::vector<paseo::WalkablePolygon> polygons = space.Polygons();
  for (std::size_t i = 0; i < polygons.size() && i < 64; ++i) {
    const paseo::WalkablePlace& from = polygons[i].centre;
    const paseo::WalkablePlace& to = polygons[polygons.size() / 2].centre;
    (void)space.DistanceToEdge(from, 5);
    (void)space.WalkableDistance(from, {1, 0, 1}, 5);
    (void)space.SurfacesAt(from.point.x, from.point.z);
    paseo::WalkablePlace near;
    (void)space.Nearest(from.point, 1, 1, near);
    (void)space.Path(from, to);
  }
  const std::string saved = space.Save();
  if (saved != bytes) __builtin_trap();
  // Loaded for walking, without the tiles' meshes, it answers as it did.
  const paseo::WalkableSpace walking = paseo::WalkableSpace::Load(saved, "fuzz.walk");
  if (walking.Polygons().size() != polygons.size()) __builtin_trap();
  return 0;
}

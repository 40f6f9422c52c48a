#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/core/vector_types.h"

namespace paseo::test {

// A two-storey house as people export one: each storey's walls one mesh (every wall a closed
// box of its own), floor slabs 0.2 thick, a stair of 0.2 steps, in metres, y up.
//   x 0..10, z 0..8; ground slab y 0..0.2; ground walls up to 3.0; upper slab 3.0..3.2 with the
//   stair's opening; upper walls up to 6.0. An inner wall at x = 5 parts the west room from the
//   east one, with a door 0.9 wide at z 3..3.9. The stair climbs along +x at z 0.2..1.2 from
//   x = 5.5.
struct HouseMesh {
  std::string name;
  std::string material;
  std::vector<std::array<TAffineVector, 4>> quads;  // counter-clockwise seen from outside
};

struct House {
  std::vector<HouseMesh> meshes;
  float height = 6.0f;
  float slabTop = 0.2f;
};

House MakeHouse();

// The house as files of each format, written into dir; answers the model's path. 3D Studio and
// STL files hold it z up, as those programs' worlds are; glTF, OBJ and PLY y up; COLLADA as
// SketchUp writes it, z up in inches.
std::string WriteHouse3DS(const std::string& dir);
std::string WriteHouseGlb(const std::string& dir);
std::string WriteHouseObj(const std::string& dir);
std::string WriteHouseDae(const std::string& dir);
std::string WriteHousePly(const std::string& dir);
std::string WriteHouseStl(const std::string& dir);

}  // namespace paseo::test

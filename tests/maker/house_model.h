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

// Colours a person would give the house, as its pictures show them (sRGB), none of them white.
inline constexpr std::array<int, 3> kFloorColour{137, 187, 123}, kWallColour{200, 130, 100}, kWoodColour{150, 100, 60},
                                    kTableColour{150, 90, 160};
// The house in those colours as a glTF file (base colours in linear light, as glTF keeps
// them), with a table in the upper west room, which is open to the sky: its top 1.4 by 1.0 at
// x 1.8..3.2, z 3.4..4.4, 0.75 above the upper floor, on four legs. Without the table when
// withTable is false.
std::string WriteFurnishedHouseGlb(const std::string& dir, bool withTable = true);

}  // namespace paseo::test

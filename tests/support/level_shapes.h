#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/core/vector_types.h"

namespace paseo::test {

// Small levels shaped like the ones people make, each with the traits that used to put a
// walkthrough's start in the wrong place (the lowest point of a level is rarely a floor).
// Metres, y up; quads counter-clockwise seen from outside.
using ShapeQuad = std::array<TAffineVector, 4>;

struct ShapeObject {
  std::string name;
  std::vector<ShapeQuad> quads;
};

struct LevelShape {
  std::string name;
  std::vector<ShapeObject> objects;
  // Where a person would begin: the start's feet must fall in this box.
  TAffineVector startMin, startMax;
};

// The six faces of a box.
void AddShapeBox(ShapeObject& object, TAffineVector lo, TAffineVector hi);

LevelShape ThickSlab();            // a slab 20 x 20, a metre thick
LevelShape FloorWithSkirt();       // a 30 x 30 floor whose edges hang 5 m down
LevelShape RaisedTerrace();        // a floor with a terrace a metre up in a corner, no stair
LevelShape HouseOnSiteSlab();      // a roofed house with a front door, on a 1 m site slab
LevelShape WallsBelowTheFloor();   // an arena whose walls reach 3 m below its floor
LevelShape Ball();                 // a sphere a metre across: an object, not a level
LevelShape Slope();                // a 30 degree ramp plate
LevelShape TwoRoomsNarrowDoor();   // two rooms joined by a door 0.45 wide only
LevelShape StrayFarOut();          // a floor, and a stray triangle 10 km away
LevelShape DeadEndCorridor();      // a roofed corridor 1.2 wide, open at one end, on a floor

// How a shape is written: its coordinates multiplied by scale; with zUp, stored z up ((x, y, z)
// as (x, -z, y)); with clockwise, every face's corners in the other order (as mirrored models
// and some exporters write them); with normals, each corner's normal (the face's own, facing
// out whatever the order).
struct ShapeObjStyle {
  float scale = 1;
  bool zUp = false;
  bool clockwise = false;
  bool normals = false;
};

// The shape as an OBJ file (one object each) in dir; answers the file's path.
std::string WriteShapeObj(const std::string& dir, const LevelShape& shape, const ShapeObjStyle& style);
inline std::string WriteShapeObj(const std::string& dir, const LevelShape& shape, float scale = 1, bool zUp = false) {
  return WriteShapeObj(dir, shape, ShapeObjStyle{scale, zUp, false, false});
}

}  // namespace paseo::test

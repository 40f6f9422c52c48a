#pragma once

#include <memory>
#include <string>
#include <vector>

#include "maker/level_pieces.h"
#include "models/mesh_object.h"

namespace paseo {

// What the surface says of one candidate up axis. Both figures are shares, so they do not
// depend on the model's units.
struct UpFigures {
  // How level the surface lies with this axis up: the area-weighted mean of the squared
  // cosine of each triangle's tilt (facing up or down alike), 1 for a floor, 0 for a wall, a
  // third for a cube or a sphere.
  double flat = 0;
  // The area of the ground outline of the points the model rests on (those within 2% of its
  // height above its lowest point) against the area of its whole ground outline.
  double rest = 0;
  // The two combined (GuessUpAxis says how); the candidate with more wins.
  double score = 0;
};

// Which of the file's axes points up, judged from the geometry alone.
struct UpGuess {
  UpAxis axis = UpAxis::y;  // y or z, never automatic
  // Why, in a few English words for the maker's summary ("most of its surface lies flat with z
  // up").
  std::string reason;
  // The two candidates scored too near to tell apart (a cube, a sphere, nothing at all): the
  // caller keeps the format's own convention, and axis is merely the one that scored higher.
  bool close = true;
  UpAxis other = UpAxis::z;  // the candidate that lost
  UpFigures y, z;
};

// Decides between y up and z up (the one TurnZUpToYUp turns upright) for the mesh objects of
// one model as AsIndexedTriangles leaves them, in the file's own coordinates. Linear in the
// triangles; a triangle with a corner that is not finite, or an index out of range, is passed
// over.
UpGuess GuessUpAxis(const std::vector<std::unique_ptr<TMeshObject>>& meshes);

// The unit a model was made in, judged from the heights of its floors and ceilings.
struct UnitGuess {
  double scale = 1;               // multiplies positions into metres
  std::string unit = "units";     // "metres", "centimetres", "millimetres", or "units"
  std::string reason;             // "storeys 300 apart: centimetres"
  double storey = 0;              // the gap between levels that decided, in the model's units; 0 when none
};

// The unit of mesh objects already turned y up. Only a storey tells: a gap between two large
// level surfaces that is a room's height in metres, centimetres or millimetres, and no gap
// between such surfaces far too high for a room in that unit. When nothing tells, the scale is
// 1 and the unit "units": the overall size of a model is no evidence (a model of a city and
// one of a house may both be 30 units across). Linear; triangles are passed over as
// GuessUpAxis passes them over.
UnitGuess GuessUnits(const std::vector<std::unique_ptr<TMeshObject>>& meshes);

}  // namespace paseo

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "maker/free_spot.h"
#include "walk/walkable_space.h"
#include "walk/walker.h"

namespace paseo {

// A model whose largest walkable region is smaller than this (square units) is an object to
// walk round (a statue, a car), not a place to walk in.
inline constexpr float kSmallestWalkablePlace = 4.0f;
// Regions smaller than this are not worth telling a person they cannot reach.
inline constexpr float kSmallestUnreachable = 2.0f;

// Where the character stands when a walkthrough that walks on triangles starts, which way it
// faces, and why there: in the report's words and in the window's.
struct WalkingStart {
  TAffineVector feet{0, 0, 0};
  TAffineVector direction{1, 0, 0};
  std::int32_t region = -1;
  std::string reason;
  std::string spanish;
  // Set when the body there touches the level (a place asked for in a tight spot).
  bool touching = false;
};

// A place asked for on the command line: x and z, and the height to look below when given.
struct StartPlace {
  float x = 0, z = 0;
  std::optional<float> y;
};

// The walkable ground at the place asked for: the surface nearest below y when it is given,
// else the lowest walkable surface there (every surface of the walkable space has room for the
// body); the nearest walkable place within a metre when there is none right there. Raises
// EWalkthroughUsage, naming the place and the nearest walkable point, otherwise.
WalkingStart GivenWalkingStart(const WalkableSpace& space, const Walker& walker, const LevelTriangles& level, const StartPlace& place);

// The start a person would choose, on the largest walkable region: in a building (a region
// largely under roofs and ceilings), inside on its lowest storey, where it is most open (the
// middle of its widest room); on open ground, the place nearest the middle of that region's
// ground with room around it; beside an object (a model with no walkable place of its own, given a ground),
// facing it. Otherwise it faces the longest open view across the ground. Raises ENoFreeSpot
// when the space has no walkable ground at all.
WalkingStart ChosenWalkingStart(const WalkableSpace& space, const Walker& walker, const LevelTriangles& level,
                                const std::optional<SceneBox>& object);

// A walkable region the start cannot reach (walking, or walking off an edge and falling), at
// least kSmallestUnreachable large, and why where the level tells.
struct UnreachableRegion {
  float area = 0;
  float height = 0;
  TAffineVector centre{0, 0, 0};
  std::string why;      // empty when the level does not tell
  std::string spanish;  // the same, for the window
};

std::vector<UnreachableRegion> UnreachableRegions(const WalkableSpace& space, const LevelTriangles& level, std::int32_t from);

}  // namespace paseo

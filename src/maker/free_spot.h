#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/core/vector_types.h"

namespace paseo {

// An axis-aligned box in the scene: a level mesh's collision box.
struct SceneBox {
  TAffineVector min, max;
};

// Where the character can start, found on a grid over the ground.
class FreeSpotGrid {
public:
  // The grid spans the footprint (x and z of the bounds) grown by margin on every side, in
  // steps small enough for the character to pass, with at most about 400 points along the
  // longer side. The character stands on floorY. A grid point is taken when the character's
  // collision cube there (the manager's box stage, which comes before the exact test) meets no
  // box: such a point is free for certain; the caller confirms the one it takes with the
  // collision engine itself.
  FreeSpotGrid(const SceneBox& bounds, float floorY, float margin, const std::vector<SceneBox>& boxes);

  // The grid points, nearest the footprint's middle first, that no box reaches; inside the
  // footprint only, or only outside it (in the margin). Stops at the first point accepted.
  std::optional<TAffineVector> Nearest(bool outside, const std::function<bool(const TAffineVector&)>& accept) const;
  // The heading (+x, +z, -x or -z, in that order of preference) along which the character walks furthest from at
  // before a box stops it, up to a few units.
  TAffineVector OpenHeading(const TAffineVector& at) const;
  // Whether the box stage keeps the character at that grid point.
  bool Reached(const TAffineVector& at) const;

  float Step() const { return step_; }

private:
  bool ReachedCell(int i, int k) const { return coverage_[static_cast<std::size_t>(k) * static_cast<std::size_t>(nx_) + static_cast<std::size_t>(i)] > 0; }
  TAffineVector Point(int i, int k) const;

  SceneBox footprint_;
  float floor_y_;
  float origin_x_, origin_z_, step_;
  int nx_, nz_;
  std::vector<std::int32_t> coverage_;  // per grid point, how many boxes reach it
};

}  // namespace paseo

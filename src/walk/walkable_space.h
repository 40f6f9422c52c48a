#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/exceptions.h"
#include "walk/level_triangles.h"
#include "walk/walker.h"

namespace paseo {

// A walkable-space file that cannot be read: the message names the file and what is wrong.
class EWalkableSpaceFile : public Exception {
public:
  using Exception::Exception;
};

// A connected piece of walkable ground: the character walks between any two of its places
// without leaving the ground. Regions are numbered from 0 by decreasing area.
struct WalkableRegion {
  float area = 0;         // square units of ground
  float coveredArea = 0;  // of which with a roof or ceiling less than kCoverHeight above
  float height = 0;       // the ground's typical height (area-weighted median)
  TAffineVector min{0, 0, 0}, max{0, 0, 0};  // bounds of its ground
  // Regions the character reaches from this one by walking off an edge and falling (sorted,
  // without itself). Walking up never leaves a region: what a step joins is one region.
  std::vector<std::int32_t> reaches;
  bool Covered() const { return coveredArea >= 0.5f * area; }
};

// A place on the walkable ground.
struct WalkablePlace {
  TAffineVector point{0, 0, 0};
  std::int32_t region = -1;
  std::uint64_t polygon = 0;  // the navigation mesh's polygon (Detour's reference)
};

// A polygon of the navigation mesh, for callers that look over the whole ground.
struct WalkablePolygon {
  WalkablePlace centre;
  float area = 0;
  bool covered = false;
  std::vector<TAffineVector> corners;  // in order round the polygon, for drawing the ground
};

// The walkable space of a level for the walker's body: a navigation mesh (Recast and Detour)
// built from the level's triangles with the body's radius, height, step and steepest slope, so
// that every place on it is one where the walker stands touching nothing; the regions it falls
// into, and questions about places on it. Built when a walkthrough is made and kept in its
// folder (Save / Load), so that opening a walkthrough only reads it. The questions share one
// search state: ask one at a time (a space is not for several threads at once).
class WalkableSpace {
public:
  static constexpr float kCoverHeight = 4.0f;

  WalkableSpace();
  ~WalkableSpace();
  WalkableSpace(WalkableSpace&&) noexcept;
  WalkableSpace& operator=(WalkableSpace&&) noexcept;

  // Builds the walkable space of the level's triangles for the body. Linear in the triangles
  // and in the ground's area (cells grow coarser on large levels so their number stays
  // bounded); uses the machine's cores. An empty space when nothing is walkable.
  static WalkableSpace Build(const LevelTriangles& level, const WalkerShape& shape = {});

  bool Empty() const;
  const WalkerShape& Shape() const;
  const std::vector<WalkableRegion>& Regions() const;
  // Every polygon of the navigation mesh with its centre, area and whether it is covered.
  std::vector<WalkablePolygon> Polygons() const;

  // The walkable place nearest p within reach horizontally and vertically; false when none.
  bool Nearest(const TAffineVector& p, float horizontalReach, float verticalReach, WalkablePlace& place) const;
  // The walkable surfaces over the column at (x, z) (within tolerance horizontally), lowest first.
  std::vector<WalkablePlace> SurfacesAt(float x, float z, float tolerance = 0.05f) const;
  // How far the place is from the nearest edge of the walkable ground (a wall, a drop), up to
  // maxDistance.
  float DistanceToEdge(const WalkablePlace& from, float maxDistance) const;
  // How far the character walks from the place along the level direction (x and z) before the
  // walkable ground ends, up to maxDistance.
  float WalkableDistance(const WalkablePlace& from, const TAffineVector& direction, float maxDistance) const;
  // The path from one place to the other along the ground (corner points, from first to
  // last); empty when the second cannot be reached from the first.
  std::vector<TAffineVector> Path(const WalkablePlace& from, const WalkablePlace& to) const;

  // Why the character cannot walk from one region to the other, where the level tells: the
  // regions come within a body's width of each other at about the same height but the
  // passage between them is narrower than the body, a step between them is higher than the
  // body climbs, or the room over the passage is lower than the body.
  enum Apart : std::uint8_t { apUnknown, apNarrowPassage, apHighStep, apLowHeadroom };
  Apart WhyApart(const LevelTriangles& level, std::int32_t from, std::int32_t to) const;

  // The file form: the navigation mesh's polygons and the regions, in a format of our own
  // (docs/walkable-space.md), read back with every count and index checked. A space loaded for
  // walking keeps only what its questions read (Detour's mesh, each polygon's region and
  // cover), about half of what the file's form beside it would take; one loaded for saving
  // keeps the file's form too. Save asks for a built space or one loaded for saving
  // (EAssertionFailed otherwise).
  enum class LoadFor : std::uint8_t { walking, saving };
  std::string Save() const;
  static WalkableSpace Load(std::string_view bytes, const std::string& fileName, LoadFor purpose = LoadFor::walking);

private:
  struct Data;
  std::unique_ptr<Data> data_;
};

}  // namespace paseo

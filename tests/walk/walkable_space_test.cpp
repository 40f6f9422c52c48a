#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "house_model.h"
#include "test_level.h"
#include "walk/walkable_space.h"
#include "walk/walker.h"

namespace paseo {
namespace {

using test::Level;
using test::Quad;

void AddHouse(Level& level) {
  for (const test::HouseMesh& mesh : test::MakeHouse().meshes) level.Add(mesh.quads);
}

// A floor 10 x 10 (x and z from 0), its top at 0.
void AddRoomFloor(Level& level) { level.AddBox({0, -0.2f, 0}, {10, 0, 10}); }

// A wall across the floor at x 4.9..5.1 up to 3, with an opening at z 4.5..4.5 + width from the
// floor up to opening (none when width is 0).
void AddWallWithOpening(Level& level, float width, float opening) {
  if (width <= 0) {
    level.AddBox({4.9f, 0, 0}, {5.1f, 3, 10});
    return;
  }
  level.AddBox({4.9f, 0, 0}, {5.1f, 3, 4.5f});
  level.AddBox({4.9f, 0, 4.5f + width}, {5.1f, 3, 10});
  level.AddBox({4.9f, opening, 4.5f}, {5.1f, 3, 4.5f + width});
}

// Stairs of eight steps 0.2 high and 0.3 deep, 1.2 wide, up to a landing 2 x 2 at 1.6.
void AddStairs(Level& level) {
  level.AddFloor();
  for (int i = 0; i < 8; ++i) {
    const float x = 1 + 0.3f * static_cast<float>(i);
    level.AddBox({x, 0, -0.6f}, {x + 0.3f, 0.2f * static_cast<float>(i + 1), 0.6f});
  }
  level.AddBox({3.4f, 0, -1}, {5.4f, 1.6f, 1});
}

// A floor with a box, a table (a top 0.75 high on four legs) and a beam at 1.7 over it.
void AddFurnishedFloor(Level& level) {
  level.AddFloor();
  level.AddBox({1, 0, 1}, {2, 1, 2});
  level.AddBox({-3, 0.7f, -3}, {-1.5f, 0.75f, -2});
  for (const float x : {-3.0f, -1.55f})
    for (const float z : {-3.0f, -2.05f}) level.AddBox({x, 0, z}, {x + 0.05f, 0.7f, z + 0.05f});
  level.AddBox({-6, 1.7f, -8}, {-5.8f, 1.9f, 8});
}

// Two rooms of 5 x 10 with walls 2.8 high and a door of the width between them.
void AddTwoRooms(Level& level, float door) {
  AddRoomFloor(level);
  level.AddBox({-0.2f, 0, -0.2f}, {10.2f, 2.8f, 0});
  level.AddBox({-0.2f, 0, 10}, {10.2f, 2.8f, 10.2f});
  level.AddBox({-0.2f, 0, 0}, {0, 2.8f, 10});
  level.AddBox({10, 0, 0}, {10.2f, 2.8f, 10});
  level.AddBox({4.9f, 0, 0}, {5.1f, 2.8f, 4.5f});
  level.AddBox({4.9f, 0, 4.5f + door}, {5.1f, 2.8f, 10});
  level.AddBox({4.9f, 2.0f, 4.5f}, {5.1f, 2.8f, 4.5f + door});
}

// A ramp of 30 degrees from the floor up to a platform 1 high.
void AddRamp(Level& level) {
  level.AddFloor();
  const float run = 1 / std::tan(30 * 3.14159265f / 180);
  level.Add({{{{0, 0, -1.5f}, {0, 0, 1.5f}, {run, 1, 1.5f}, {run, 1, -1.5f}}}});
  level.AddBox({run, 0, -1.5f}, {run + 3, 1, 1.5f});
}

// Every point along the path, a few centimetres apart, is on the mesh and one where the body
// touches nothing, on ground within the tolerance of the mesh's height there.
void ExpectClearPath(const WalkableSpace& space, const Walker& walker, const std::vector<TAffineVector>& path, float tolerance = 0.05f) {
  for (std::size_t i = 1; i < path.size(); ++i) {
    const int n = static_cast<int>(std::ceil(Length(path[i] - path[i - 1]) / 0.05f));
    for (int k = 0; k <= n; ++k) {
      const TAffineVector p = Lerp(path[i - 1], path[i], static_cast<float>(k) / static_cast<float>(std::max(n, 1)));
      WalkablePlace on;
      ASSERT_TRUE(space.Nearest(p, 0.01f, 1.0f, on)) << p.x << " " << p.y << " " << p.z;
      float ground = 0;
      std::int32_t mesh;
      const TAffineVector& q = on.point;
      ASSERT_TRUE(walker.GroundAt(q, q.y + tolerance, q.y - tolerance, ground)) << q.x << " " << q.y << " " << q.z;
      ASSERT_FALSE(walker.Touches({q.x, ground, q.z}, mesh)) << q.x << " " << q.y << " " << q.z;
    }
  }
}

WalkableSpace BuildSpace(const std::function<void(Level&)>& make, Level& level) {
  make(level);
  return WalkableSpace::Build(level.Build());
}

// The point of the space at (x, z) on the surface nearest y.
WalkablePlace PlaceAt(const WalkableSpace& space, float x, float y, float z) {
  WalkablePlace place;
  EXPECT_TRUE(space.Nearest({x, y, z}, 0.5f, 1.0f, place)) << x << " " << y << " " << z;
  return place;
}

TEST(WalkableSpaceTest, EveryPlaceOnTheMeshIsOneWhereTheWalkerStands) {
  struct Case {
    const char* what;
    std::function<void(Level&)> make;
    // Between the mesh and the ground under it: where steps meet the floor the mesh passes over
    // their edges, up to a step (0.2) and its detail error above or below the ground.
    float heightTolerance;
  };
  const Case cases[] = {
      {"a floor with a box, a table and a low beam", AddFurnishedFloor, 0.05f},
      {"the two-storey house", AddHouse, 0.3f},
      {"stairs up to a landing", AddStairs, 0.3f},
      {"two rooms with a door 0.7 wide", [](Level& l) { AddTwoRooms(l, 0.7f); }, 0.05f},
      {"a ramp of 30 degrees", AddRamp, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Level level;
    const WalkableSpace space = BuildSpace(c.make, level);
    const Walker walker(level.Build());
    ASSERT_FALSE(space.Empty());
    int checked = 0, failures = 0;
    for (const WalkablePolygon& polygon : space.Polygons()) {
      std::vector<TAffineVector> samples{polygon.centre.point};
      for (const TAffineVector& corner : polygon.corners)
        for (const float f : {0.5f, 0.9f, 0.99f}) samples.push_back(Lerp(polygon.centre.point, corner, f));
      for (const TAffineVector& s : samples) {
        WalkablePlace on;
        if (!space.Nearest(s, 0.01f, 0.5f, on)) {
          ADD_FAILURE() << "no mesh at a point of its own polygon " << s.x << " " << s.z;
          continue;
        }
        float ground = 0;
        std::int32_t mesh = -1;
        const bool stands = walker.GroundAt(on.point, on.point.y + c.heightTolerance, on.point.y - c.heightTolerance, ground);
        const bool touches = stands && walker.Touches({on.point.x, ground, on.point.z}, mesh);
        ++checked;
        if ((!stands || touches) && ++failures <= 10)
          ADD_FAILURE() << (stands ? "touches mesh " + std::to_string(mesh) : std::string("no ground")) << " at " << on.point.x << " "
                        << on.point.y << " " << on.point.z;
      }
    }
    EXPECT_GT(checked, 50);
    EXPECT_EQ(failures, 0);
  }
}

TEST(WalkableSpaceTest, NothingWalkableIsAnEmptySpace) {
  Level level;
  level.AddBox({0, 0, 0}, {0.5f, 3, 0.5f});  // a post: its top is too small to stand on
  const WalkableSpace space = BuildSpace([](Level&) {}, level);
  EXPECT_TRUE(space.Empty());
  EXPECT_TRUE(space.Regions().empty());
  WalkablePlace place;
  EXPECT_FALSE(space.Nearest({0, 3, 0}, 10, 10, place));
  EXPECT_TRUE(space.SurfacesAt(0.25f, 0.25f).empty());
  LevelTriangles none;
  none.Build();
  EXPECT_TRUE(WalkableSpace::Build(none).Empty());
}

// The house is one region: its rooms through their door 0.9 wide, its storeys through the
// stair, whose open side the body may walk beside (a drop erodes the ground only by the feet's
// margin) and whose steps the walker takes one at a time. The ground storey is covered by the
// upper slab, the upper one has no roof.
TEST(WalkableSpaceTest, TheHouseIsOneRegionThroughItsDoorAndItsStair) {
  Level level;
  const WalkableSpace space = BuildSpace(AddHouse, level);
  const Walker walker(level.Build());
  const std::vector<WalkableRegion>& regions = space.Regions();
  ASSERT_EQ(regions.size(), 1u);
  const WalkablePlace west = PlaceAt(space, 2.5f, 0.2f, 4), east = PlaceAt(space, 7.5f, 0.2f, 4);
  const WalkablePlace upstairs = PlaceAt(space, 2.5f, 3.2f, 4), stair = PlaceAt(space, 7.5f, 1.6f, 0.7f);
  for (const WalkablePlace& place : {west, east, upstairs, stair}) EXPECT_EQ(place.region, 0);
  EXPECT_NEAR(west.point.y, 0.2f, 0.03f);
  EXPECT_NEAR(upstairs.point.y, 3.2f, 0.03f);
  const WalkableRegion& house = regions[0];
  // Two storeys of two rooms of 4.7 x 7.6 less their clearance, the stair and its opening.
  EXPECT_NEAR(house.area, 4 * 4.0f * 6.9f - 6, 8);
  EXPECT_NEAR(house.coveredArea, 2 * 4.0f * 6.9f - 3, 4) << "the ground storey, under the upper slab";
  EXPECT_NEAR(house.min.x, 0.55f, 0.1f);
  EXPECT_NEAR(house.max.x, 9.45f, 0.1f);
  EXPECT_NEAR(house.min.y, 0.2f, 0.05f);
  EXPECT_NEAR(house.max.y, 3.2f, 0.05f);
  EXPECT_TRUE(house.reaches.empty());

  const std::vector<TAffineVector> path = space.Path(west, east);
  ASSERT_GE(path.size(), 3u) << "through the door";
  EXPECT_NEAR(path.front().x, west.point.x, 1e-3);
  EXPECT_NEAR(path.back().x, east.point.x, 1e-3);
  ExpectClearPath(space, walker, path);

  const std::vector<WalkablePlace> column = space.SurfacesAt(2.5f, 4);
  ASSERT_EQ(column.size(), 2u);
  EXPECT_NEAR(column[0].point.y, 0.2f, 0.03f);
  EXPECT_NEAR(column[1].point.y, 3.2f, 0.03f);
  EXPECT_TRUE(space.SurfacesAt(5.0f, 6.0f).empty()) << "inside the inner wall";
  EXPECT_TRUE(space.SurfacesAt(-3, 4).empty()) << "outside the house";
  EXPECT_TRUE(space.SurfacesAt(0.3f, 4).empty()) << "against the west wall";
}

TEST(WalkableSpaceTest, StairsJoinTheFloorToTheLanding) {
  Level level;
  const WalkableSpace space = BuildSpace(AddStairs, level);
  const Walker walker(level.Build());
  const WalkablePlace floor = PlaceAt(space, -2, 0, 0), landing = PlaceAt(space, 4.4f, 1.6f, 0);
  EXPECT_EQ(floor.region, landing.region);
  EXPECT_NEAR(landing.point.y, 1.6f, 0.03f);
  const std::vector<TAffineVector> path = space.Path(floor, landing);
  ASSERT_GE(path.size(), 2u);
  EXPECT_NEAR(path.back().y, 1.6f, 0.03f);
  ExpectClearPath(space, walker, path, 0.22f);
  // The landing's sides are drops to the floor.
  EXPECT_EQ(space.Regions()[static_cast<std::size_t>(floor.region)].reaches, std::vector<std::int32_t>{});
}

TEST(WalkableSpaceTest, ATerraceIsARegionOfItsOwnThatReachesTheFloorBelow) {
  Level level;
  const WalkableSpace space = BuildSpace(
      [](Level& l) {
        AddRoomFloor(l);
        l.AddBox({6, 0, 3}, {9, 0.5f, 7});
      },
      level);
  ASSERT_EQ(space.Regions().size(), 2u);
  const WalkableRegion& floor = space.Regions()[0];
  const WalkableRegion& terrace = space.Regions()[1];
  EXPECT_NEAR(floor.height, 0, 0.03f);
  EXPECT_NEAR(terrace.height, 0.5f, 0.03f);
  // Its sides are drops: the feet keep half the body's radius from their edge (beyond the cell
  // at the edge, which Recast leaves out as a ledge), not the whole body.
  EXPECT_NEAR(terrace.min.x, 6.2f, 0.06f);
  EXPECT_NEAR(terrace.max.x, 8.8f, 0.06f);
  EXPECT_NEAR(terrace.min.z, 3.2f, 0.06f);
  EXPECT_NEAR(terrace.max.z, 6.8f, 0.06f);
  EXPECT_NEAR(terrace.area, 2.6f * 3.6f, 0.6f);
  EXPECT_EQ(terrace.reaches, std::vector<std::int32_t>{0});
  EXPECT_TRUE(floor.reaches.empty()) << "a step of 0.5 is not climbed";
  EXPECT_TRUE(space.Path(PlaceAt(space, 2, 0, 5), PlaceAt(space, 7.5f, 0.5f, 5)).empty());
  EXPECT_FALSE(space.Path(PlaceAt(space, 2, 0, 5), PlaceAt(space, 2, 0, 9)).empty());
}

// Ground is what faces up by the walker's rule: by the vertex normals, whichever way the
// corners go round; a slab wound inside out with nothing to say otherwise has its top facing
// down and is no ground (its bottom, facing up, lies under the slab).
// Ground faces up by its vertex normals, else its corners' order; a floor that faces down all
// the same (a mirrored model's, with normals made from its order) is ground when there is room
// for a person above it, and an underside when there is not (a second slab a metre over it).
TEST(WalkableSpaceTest, GroundFacesUpByItsVertexNormalsOrByTheRoomAboveIt) {
  struct Case {
    const char* what;
    bool reversed, normalsUp, covered;
    float height;
  };
  const Case cases[] = {{"wound counter-clockwise", false, false, false, 0},
                        {"wound clockwise, vertex normals up", true, true, false, 0},
                        {"wound clockwise, vertex normals as wound", true, false, false, 0},
                        {"wound clockwise under a slab a metre over it", true, false, true, 1.2f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Level level;
    std::vector<Quad> top{Level::Box({0, -0.2f, 0}, {6, 0, 6})[0]};
    std::vector<Quad> rest = Level::Box({0, -0.2f, 0}, {6, 0, 6});
    rest.erase(rest.begin());
    if (c.reversed) {
      for (Quad& q : top) std::reverse(q.begin(), q.end());
      for (Quad& q : rest) std::reverse(q.begin(), q.end());
    }
    const TAffineVector up{0, 1, 0};
    level.Add(top, c.normalsUp ? &up : nullptr);
    level.Add(rest);
    if (c.covered) level.AddBox({0, 1, 0}, {6, 1.2f, 6});
    const WalkableSpace space = WalkableSpace::Build(level.Build());
    ASSERT_EQ(space.Regions().size(), 1u);
    EXPECT_NEAR(space.Regions()[0].height, c.height, 0.03f);
    if (c.covered) continue;
    // Its sides are drops: the feet keep half the body's radius from them.
    EXPECT_NEAR(space.Regions()[0].area, 5.6f * 5.6f, 1.5f);
  }
}

TEST(WalkableSpaceTest, ARoofWithinTheCoverHeightCoversTheGround) {
  struct Case {
    float roof;  // 0: none
    bool covered;
  };
  for (const Case c : {Case{0, false}, Case{3, true}, Case{WalkableSpace::kCoverHeight + 1, false}}) {
    SCOPED_TRACE(c.roof);
    Level level;
    AddRoomFloor(level);
    if (c.roof > 0) level.AddBox({-1, c.roof, -1}, {11, c.roof + 0.2f, 11});
    const WalkableSpace space = WalkableSpace::Build(level.Build());
    const WalkablePlace floor = PlaceAt(space, 5, 0, 5);
    ASSERT_GE(floor.region, 0);
    const WalkableRegion& room = space.Regions()[static_cast<std::size_t>(floor.region)];
    EXPECT_EQ(room.Covered(), c.covered);
    EXPECT_FLOAT_EQ(room.coveredArea, c.covered ? room.area : 0);
    for (const WalkablePolygon& polygon : space.Polygons()) {
      if (polygon.centre.region == floor.region) {
        EXPECT_EQ(polygon.covered, c.covered);
      }
    }
  }
}

TEST(WalkableSpaceTest, DistancesToTheEdgeAndAlongTheGround) {
  Level level;
  const WalkableSpace space = BuildSpace(
      [](Level& l) {
        l.AddFloor();
        l.AddBox({3, 0, -5}, {3.2f, 3, 5});
      },
      level);
  const Walker walker(level.Build());
  const WalkablePlace centre = PlaceAt(space, 0, 0, 0);
  const float eroded = 0.35f;  // from a wall: the radius and a cell
  const float rim = 0.2f;      // from a drop: the feet's margin and the ledge cell
  EXPECT_NEAR(space.DistanceToEdge(centre, 100), 3 - eroded, 0.06f);
  EXPECT_FLOAT_EQ(space.DistanceToEdge(centre, 1), 1);
  EXPECT_NEAR(space.WalkableDistance(centre, {1, 0, 0}, 100), 3 - eroded, 0.06f);
  EXPECT_NEAR(space.WalkableDistance(centre, {-1, 5, 0}, 100), 20 - rim, 0.06f) << "a level direction";
  EXPECT_FLOAT_EQ(space.WalkableDistance(centre, {0, 0, 1}, 4), 4);
  EXPECT_FLOAT_EQ(space.WalkableDistance(centre, {0, 0, 0}, 4), 0);

  // Round the wall's end.
  const std::vector<TAffineVector> path = space.Path(centre, PlaceAt(space, 6, 0, 0));
  ASSERT_GE(path.size(), 3u);
  EXPECT_NEAR(path.back().x, 6, 0.01f);
  EXPECT_GT(std::fabs(path[1].z), 5);
  ExpectClearPath(space, walker, path);

  WalkablePlace far;
  EXPECT_FALSE(space.Nearest({0, 10, 0}, 1, 1, far));
  EXPECT_FALSE(space.Nearest({30, 0, 0}, 1, 1, far));
  EXPECT_TRUE(space.Nearest({0, 1.5f, 0}, 1, 2, far));
  EXPECT_NEAR(far.point.y, 0, 0.03f);
  EXPECT_EQ(far.region, 0);
  EXPECT_NE(far.polygon, 0u);
}

// A floor larger than a tile is one region across its tiles, and a path crosses them.
TEST(WalkableSpaceTest, AFloorOfManyTilesIsOneRegion) {
  Level level;
  level.AddBox({0, -0.2f, 0}, {40, 0, 40});
  level.AddBox({19.9f, 0, 0}, {20.1f, 3, 30});
  const WalkableSpace space = WalkableSpace::Build(level.Build());
  const Walker walker(level.Build());
  ASSERT_EQ(space.Regions().size(), 1u);
  // The floor's edges are drops (0.2 kept from them), the wall erodes the body's width round it.
  EXPECT_NEAR(space.Regions()[0].area, 39.6f * 39.6f - 30 * 0.9f, 15.0f);
  const std::vector<TAffineVector> path = space.Path(PlaceAt(space, 5, 0, 5), PlaceAt(space, 35, 0, 5));
  ASSERT_GE(path.size(), 3u);
  EXPECT_TRUE(std::any_of(path.begin(), path.end(), [](const TAffineVector& p) { return p.z > 30; })) << "round the wall's end";
  ExpectClearPath(space, walker, path);
}

TEST(WalkableSpaceTest, TellsWhyTwoRoomsAreApart) {
  struct Case {
    const char* what;
    std::function<void(Level&)> make;
    float farHeight;  // of the second place, at x 7.5
    WalkableSpace::Apart why;
  };
  const Case cases[] = {
      {"a door 0.45 wide", [](Level& l) {
         AddRoomFloor(l);
         AddWallWithOpening(l, 0.45f, 2.0f);
       }, 0, WalkableSpace::apNarrowPassage},
      {"a terrace 0.5 high",
       [](Level& l) {
         AddRoomFloor(l);
         l.AddBox({5, 0, 0}, {10, 0.5f, 10});
       },
       0.5f, WalkableSpace::apHighStep},
      {"a passage 1.4 high", [](Level& l) {
         AddRoomFloor(l);
         AddWallWithOpening(l, 1.0f, 1.4f);
       }, 0, WalkableSpace::apLowHeadroom},
      {"a solid wall", [](Level& l) {
         AddRoomFloor(l);
         AddWallWithOpening(l, 0, 0);
       }, 0, WalkableSpace::apUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Level level;
    const WalkableSpace space = BuildSpace(c.make, level);
    const WalkablePlace a = PlaceAt(space, 2.5f, 0, 5), b = PlaceAt(space, 7.5f, c.farHeight, 5);
    ASSERT_NE(a.region, b.region);
    EXPECT_EQ(space.WhyApart(level.Build(), a.region, b.region), c.why);
    EXPECT_EQ(space.WhyApart(level.Build(), b.region, a.region), c.why);
  }
}

}  // namespace
}  // namespace paseo

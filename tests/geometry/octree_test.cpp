#include "geometry/octree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <functional>
#include <span>
#include <tuple>
#include <vector>

#include "geometry/box_tests.h"
#include "geometry/geometry_oracles.h"
#include "geometry/triangle_tests.h"
#include "models/base_mesh.h"

namespace paseo {
namespace {

using test::GeometryRandom;
using test::Triangle;

// Flattens the triangles into three corners each, in order, the layout BuildOctree takes.
TAffineVectorList Corners(std::initializer_list<Triangle> triangles) {
  TAffineVectorList list;
  for (const Triangle& t : triangles)
    for (const TAffineVector& p : t) list.Add(p);
  return list;
}

// The leaves that the plain rule reaches, in the walk's order.
void PlainlyReached(const TOctree& octree, const TOctreeNode& cell, const Triangle& t,
                    std::vector<const TOctreeNode*>& out) {
  // A rejected cell ends the walk for everything below it, so a leaf is listed only if each of its
  // ancestors passes the rule too.
  if (!TOctree::TriangleReachesCellPlainly(cell, t[0], t[1], t[2])) return;
  if (cell.IsLeaf()) {
    out.push_back(&cell);
    return;
  }
  // Children are visited from 0 to 7. The tests compare whole lists, so this order is part of the
  // expected result.
  for (int i = 0; i < 8; ++i) PlainlyReached(octree, octree.Child(cell, i), t, out);
}

// Copies the span into a vector, since spans have no == for the tests to compare with.
std::vector<std::int32_t> Offsets(const TOctree& octree, const TOctreeNode& cell) {
  const std::span<const std::int32_t> offsets = octree.TriangleOffsets(cell);
  return {offsets.begin(), offsets.end()};
}

// The query leaves its result inside the octree, to be read through ReachedCells. The copy lets a
// test keep it past the next query.
std::vector<const TOctreeNode*> Reached(TOctree& octree, const Triangle& t) {
  octree.CellsReachedBy(t[0], t[1], t[2]);
  return {octree.ReachedCells().begin(), octree.ReachedCells().end()};
}

// Counts the cell itself as well as all below it, so a root with eight leaves gives 9.
int CountCells(const TOctree& octree, const TOctreeNode& cell) {
  int n = 1;
  if (!cell.IsLeaf())
    for (int i = 0; i < 8; ++i) n += CountCells(octree, octree.Child(cell, i));
  return n;
}

// Two units wide, so the first split falls on 1, which floats hold exactly; the cases below can
// touch it precisely.
const TAffineVector kMin{0, 0, 0}, kMax{2, 2, 2};

TEST(Octree, DepthZeroIsOneLeafHoldingWhatTouchesTheBox) {
  TOctree octree;
  const TAffineVectorList corners = Corners({
      {TAffineVector{0.5f, 0.5f, 0.5f}, {1, 0.5f, 0.5f}, {0.5f, 1, 0.5f}},  // inside
      {TAffineVector{2, 1, 1}, {3, 1, 1}, {3, 2, 1}},                       // a corner on the face x = 2
      {TAffineVector{-1, 1, -1}, {3, 1, -1}, {1, 1, 3}},                    // through the box, corners outside
      {TAffineVector{2.01f, 1, 1}, {3, 1, 1}, {3, 2, 1}},                   // outside
  });
  octree.BuildOctree(kMin, kMax, 0, corners);
  ASSERT_NE(octree.RootCell(), nullptr);
  EXPECT_TRUE(octree.RootCell()->IsLeaf());
  // The fourth triangle would have offset 9, but it starts 0.01 beyond the face x = 2 and is left
  // out. The second only touches that face and is kept.
  EXPECT_EQ(Offsets(octree, *octree.RootCell()), (std::vector<std::int32_t>{0, 3, 6}));
  // The full corner list is kept, including the triangle that no leaf holds, so offsets stay valid
  // as indices into it.
  EXPECT_EQ(octree.TriangleCorners(), corners);
  octree.ClearOctree();
  EXPECT_EQ(octree.RootCell(), nullptr);
  EXPECT_EQ(octree.TriangleCorners().Count(), 0);
}

TEST(Octree, DepthOnePlacesTrianglesInTheChildOrder) {
  TOctree octree;
  // Queries for reached cells depend on the cells alone, so no triangles are needed here.
  octree.BuildOctree(kMin, kMax, 1, Corners({}));
  const TOctreeNode& root = *octree.RootCell();
  // The child order on the halves: x lower/upper alternating, y upper for the first four, z
  // upper for 0, 1, 4, 5.
  EXPECT_EQ(octree.Child(root, 0).CellMin, (TAffineVector{0, 1, 1}));
  // Child 3 is upper in x, upper in y and lower in z. With the halves meeting at 1, its least
  // corner is (1, 1, 0).
  EXPECT_EQ(octree.Child(root, 3).CellMin, (TAffineVector{1, 1, 0}));
  EXPECT_EQ(octree.Child(root, 6).CellMax, (TAffineVector{1, 1, 1}));
  EXPECT_EQ(octree.Child(root, 7).CellMin, (TAffineVector{1, 0, 0}));
  EXPECT_EQ(octree.Child(root, 5).CellMax, (TAffineVector{2, 1, 2}));

  // Turns the reached cells back into child numbers by comparing addresses, keeping the order in
  // which the walk found them. At depth one each child is a leaf.
  const auto leaves = [&](const Triangle& t) {
    std::vector<int> children;
    for (const TOctreeNode* cell : Reached(octree, t))
      for (int i = 0; i < 8; ++i)
        if (&octree.Child(root, i) == cell) children.push_back(i);
    return children;
  };
  EXPECT_EQ(leaves({TAffineVector{0.2f, 0.2f, 0.2f}, {0.8f, 0.3f, 0.2f}, {0.3f, 0.8f, 0.7f}}), (std::vector<int>{6}));
  // Across the midplane x = 1: both x halves of the lower y, lower z quarter.
  EXPECT_EQ(leaves({TAffineVector{0.5f, 0.2f, 0.2f}, {1.5f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.5f}}), (std::vector<int>{6, 7}));
  // A corner on the centre point touches all eight.
  EXPECT_EQ(leaves({TAffineVector{1, 1, 1}, {0.5f, 0.5f, 0.5f}, {0.6f, 0.5f, 0.5f}}),
            (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  // A corner on the face between children 6 and 7 (x = 1), the rest in 6.
  EXPECT_EQ(leaves({TAffineVector{1, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.6f, 0.2f, 0.5f}}), (std::vector<int>{6, 7}));
  // This triangle misses the root's box, so not even the root is passed.
  EXPECT_TRUE(leaves({TAffineVector{3, 3, 3}, {4, 3, 3}, {3, 4, 3}}).empty());
}

TEST(Octree, FillStoresOffsetsInEveryReachedLeaf) {
  TOctree octree;
  const TAffineVectorList corners = Corners({
      {TAffineVector{0.2f, 0.2f, 0.2f}, {0.8f, 0.3f, 0.2f}, {0.3f, 0.8f, 0.7f}},
      {TAffineVector{0.5f, 0.2f, 0.2f}, {1.5f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.5f}},
      {TAffineVector{5, 5, 5}, {6, 5, 5}, {5, 6, 5}},
  });
  octree.BuildOctree(kMin, kMax, 1, corners);
  const TOctreeNode& root = *octree.RootCell();
  EXPECT_TRUE(octree.TriangleOffsets(root).empty());  // only leaves hold triangles
  EXPECT_EQ(Offsets(octree, octree.Child(root, 6)), (std::vector<std::int32_t>{0, 3}));
  EXPECT_EQ(Offsets(octree, octree.Child(root, 7)), (std::vector<std::int32_t>{3}));
  for (int i : {0, 1, 2, 3, 4, 5}) EXPECT_TRUE(octree.TriangleOffsets(octree.Child(root, i)).empty());
  // Offset 0 is stored once and offset 3 twice, as its triangle spans x from 0.5 to 1.5. The
  // triangle at 5 is outside and stored nowhere.
  EXPECT_EQ(octree.AllOffsets().size(), 3u);
}

TEST(Octree, SubdivisionIsCompleteAndBounded) {
  TOctree octree;
  octree.BuildOctree(kMin, kMax, 3, Corners({}));
  // The root plus 8 + 64 + 512 cells: the tree is split fully even though it holds no triangle.
  EXPECT_EQ(CountCells(octree, *octree.RootCell()), 1 + 584);
  EXPECT_EQ(octree.Cells().size(), 1u + 584u);  // every cell in the one array
  EXPECT_EQ(octree.MaxDepth(), 3);
  EXPECT_THROW(octree.BuildOctree(kMin, kMax, kMaxOctreeDepth + 1, Corners({})), EAssertionFailed);
  // A negative depth acts as depth 0, and building again replaces the earlier tree.
  octree.BuildOctree(kMin, kMax, -2, Corners({}));
  EXPECT_TRUE(octree.RootCell()->IsLeaf());
}

// The walk's face-plane shortcut must reach exactly the leaves of the plain rule: on random
// triangles, on triangles whose corners sit on the cell grid (in faces, along edges, on
// corners), on tiny and sliver triangles (whose 1e-6 band is wide) and on degenerate ones.
TEST(Octree, ShortcutReachesTheCellsOfThePlainRule) {
  TOctree octree;
  // Each side is 4 long and is halved three times, so the leaves are cubes of 0.5 with corners on
  // multiples of 0.5.
  octree.BuildOctree({-1, -2, 0}, {3, 2, 4}, 3, Corners({}));
  GeometryRandom random(21);
  // Picks a point on the corners of the leaf grid, from one step before the box to one step past
  // it: x runs from -1.5 to 3.5. These values are exact in float, so the points lie truly on cell
  // faces.
  const auto onGrid = [&] {
    return TAffineVector{-1 + 0.5f * static_cast<float>(random.Integer(-1, 9)),
                         -2 + 0.5f * static_cast<float>(random.Integer(-1, 9)),
                         0.5f * static_cast<float>(random.Integer(-1, 9))};
  };
  int reachedSomething = 0;
  for (int n = 0; n < 6000; ++n) {
    Triangle t;
    // Each of the six kinds of triangle gets 1000 turns.
    switch (n % 6) {
      case 0: t = random.TriangleIn(-2, 5); break;
      case 1: t = random.SmallTriangle(-1, 4, 0.3f); break;
      case 2: t = {onGrid(), onGrid(), onGrid()}; break;
      case 3: {  // two corners on the grid, one anywhere
        t = {onGrid(), onGrid(), random.Point(-1, 4)};
        break;
      }
      case 4: t = random.SmallTriangle(-1, 4, 1e-4f); break;
      default: {  // a sliver: the third corner almost on the line of the first two
        const TAffineVector a = random.Point(-1, 4), b = random.Point(-1, 4);
        // The third corner is 0.3 of the way along the first edge, moved by at most 1e-5 on each
        // axis.
        t = {a, b, Lerp(a, b, 0.3f) + random.Point(-1e-5f, 1e-5f)};
      }
    }
    std::vector<const TOctreeNode*> plain;
    PlainlyReached(octree, *octree.RootCell(), t, plain);
    // Both lists point into the same octree, so equality means the same leaves in the same order.
    ASSERT_EQ(Reached(octree, t), plain) << "triangle " << n;
    if (!plain.empty()) ++reachedSomething;
  }
  // More than half of the triangles must reach a leaf, or the comparison would mostly be between
  // empty lists.
  EXPECT_GT(reachedSomething, 3000);
}

// The fill by the plain rule, written simply: each triangle (corners k, k + 2, k + 1) walked
// down from the root through TriangleReachesCellPlainly, its offset appended to every leaf it
// reaches. The octree's own build, with its shortcuts and its one array of offsets, must store
// exactly these offsets in exactly these leaves.
std::vector<std::vector<std::int32_t>> PlainFill(const TOctree& octree, const TAffineVectorList& corners) {
  // One list per cell, indexed by the cell's place in Cells(). Lists of inner cells stay empty,
  // which is also what the octree must report for them.
  std::vector<std::vector<std::int32_t>> stored(octree.Cells().size());
  for (int k = 0; k + 2 < corners.Count(); k += 3) {
    std::vector<const TOctreeNode*> leaves;
    // The corner order matters: rounding can differ between orders and tip a triangle that lies at
    // the very edge of the tolerance.
    PlainlyReached(octree, *octree.RootCell(), {corners[k], corners[k + 2], corners[k + 1]}, leaves);
    // All cells are in one array, so subtracting its start from a leaf's address gives the index.
    // As k rises, the offsets in each list ascend.
    for (const TOctreeNode* leaf : leaves) stored[static_cast<std::size_t>(leaf - octree.Cells().data())].push_back(k);
  }
  return stored;
}

TEST(Octree, BuildStoresWhatThePlainRuleStores) {
  GeometryRandom random(27);
  struct Mesh {
    const char* name;
    // The box handed to the octree. It need not enclose the triangles, and in several meshes some
    // stick out.
    TAffineVector min, max;
    std::vector<Triangle> triangles;
  };
  std::vector<Mesh> meshes;
  // A crate: two triangles per face of its own box, and a few across it.
  {
    Mesh crate{"crate", {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, {}};
    for (int axis = 0; axis < 3; ++axis)
      for (const float side : {0.0f, 1.0f}) {
        // Fixes one axis at side and puts u and v on the next two in cyclic order, then shifts the
        // unit cube onto the crate's box. With axis 1, side 1, u = 0 and v = 1 the result is (0.5,
        // 1, -0.5).
        const auto corner = [&](float u, float v) {
          TAffineVector p;
          p[axis] = side;
          p[(axis + 1) % 3] = u;
          p[(axis + 2) % 3] = v;
          return TAffineVector{p.x - 0.5f, p.y, p.z - 0.5f};
        };
        crate.triangles.push_back({corner(0, 0), corner(1, 0), corner(1, 1)});
        crate.triangles.push_back({corner(0, 0), corner(1, 1), corner(0, 1)});
      }
    // The centres have y between -0.5 and 0.5 while the crate starts at y = 0, so part of them
    // lies below it.
    for (int n = 0; n < 30; ++n) crate.triangles.push_back(random.SmallTriangle(-0.5f, 0.5f, 0.4f));
    meshes.push_back(crate);
  }
  // A floor without height (its cells are flat), a tiny model (whose 1e-6 band is wide
  // against its cells), and a large one far from the origin.
  {
    // Halving a height of 0 gives 0 again, so the upper and lower children occupy the same flat
    // space and both must receive the triangles.
    Mesh floor{"flat floor", {0, 0, 0}, {10, 0, 10}, {}};
    for (int i = 0; i < 10; ++i)
      for (int j = 0; j < 10; ++j) {
        const float x = float(i), z = float(j);
        floor.triangles.push_back({TAffineVector{x, 0, z}, {x + 1, 0, z}, {x + 1, 0, z + 1}});
        floor.triangles.push_back({TAffineVector{x, 0, z}, {x + 1, 0, z + 1}, {x, 0, z + 1}});
      }
    meshes.push_back(floor);
  }
  // The tiny box is 0.01 wide, with leaves of 0.00125. The large one is 500 wide at 10000, where
  // neighbouring floats are about 0.001 apart.
  for (const auto& [name, scale, offset] : {std::tuple{"tiny", 1e-3f, 0.0f}, std::tuple{"large, far", 50.0f, 1e4f}}) {
    Mesh mesh{name, {offset, offset, offset}, {offset + 10 * scale, offset + 10 * scale, offset + 10 * scale}, {}};
    for (int n = 0; n < 300; ++n) {
      // A third of the triangles span the whole range, a third are about a tenth of the box and a
      // third are specks. The range -1..11 reaches past the box, which covers 0..10 before
      // scaling.
      Triangle t = n % 3 == 0 ? random.TriangleIn(-1, 11) : random.SmallTriangle(-1, 11, n % 3 == 1 ? 1.0f : 1e-3f);
      if (n % 10 == 0) t[2] = Lerp(t[0], t[1], 0.25f);  // no area
      // The same scale and shift as the box, applied after the triangle's shape is settled.
      for (TAffineVector& p : t) p = p * scale + TAffineVector{offset, offset, offset};
      mesh.triangles.push_back(t);
    }
    meshes.push_back(mesh);
  }
  // A smooth hill of 5,000 triangles, enough to be filled on several threads where the machine
  // has them: the runs must come back as one walk would store them.
  {
    Mesh hill{"hill", {0, 0, 0}, {50, 8, 50}, {}};
    // A corner depends only on its grid place, so neighbouring triangles share exactly equal
    // corners. The height stays within 4 - 4 and 4 + 4, the box's 0..8.
    const auto at = [](int i, int j) {
      const float x = float(i), z = float(j);
      return TAffineVector{x, 4 + 4 * std::sin(x / 8) * std::cos(z / 11), z};
    };
    for (int i = 0; i < 50; ++i)
      for (int j = 0; j < 50; ++j) {
        hill.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
        hill.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
      }
    meshes.push_back(hill);
  }
  {
    Mesh odd{"non-finite corners", {0, 0, 0}, {4, 4, 4}, {}};
    // Comparisons with NaN are false, and an infinite coordinate can turn into NaN during a
    // projection. Whatever the plain rule then decides, the build must decide too.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    odd.triangles.push_back({TAffineVector{1, 1, 1}, {inf, 1, 1}, {1, 2, 1}});
    odd.triangles.push_back({TAffineVector{1, 1, 1}, {2, nan, 1}, {1, 2, 1}});
    odd.triangles.push_back({TAffineVector{-inf, 2, 2}, {inf, 2, 2}, {2, 3, 2}});
    meshes.push_back(odd);
  }
  for (const Mesh& mesh : meshes) {
    SCOPED_TRACE(mesh.name);
    TAffineVectorList corners;
    for (const Triangle& t : mesh.triangles)
      for (const TAffineVector& p : t) corners.Add(p);
    TOctree octree;
    octree.BuildOctree(mesh.min, mesh.max, 3, corners);
    const std::vector<std::vector<std::int32_t>> expected = PlainFill(octree, corners);
    std::size_t total = 0;
    for (std::size_t i = 0; i < octree.Cells().size(); ++i) {
      // Inner cells are compared as well, so an offset stored above the leaves would fail here.
      ASSERT_EQ(Offsets(octree, octree.Cells()[i]), expected[i]) << "cell " << i;
      total += expected[i].size();
    }
    // Catches entries in the shared array that belong to no cell, which comparing cell by cell
    // cannot see.
    EXPECT_EQ(octree.AllOffsets().size(), total);
    // Guards against both sides agreeing on nothing. For the three non-finite triangles 3 / 2 is
    // 1, so at least two entries must be stored.
    EXPECT_GT(total, mesh.triangles.size() / 2);
  }
}

TEST(BoxRecipes, CarryBoxIsTransformBoxBitForBit) {
  GeometryRandom random(25);
  const float specials[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                            1e30f, -1e-30f};
  for (int n = 0; n < 5000; ++n) {
    TMatrix m = CreateRotationMatrix(random.Point(-1, 1), random.Uniform(0, 6)) *
                CreateScaleMatrix(random.Point(-3, 3)) * CreateTranslationMatrix(random.Point(-100, 100));
    TAABB box{random.Point(-5, 0), random.Point(0, 5)};
    // One round in ten puts a special value into the matrix, and another one in ten into the box's
    // upper corner; the other rounds use ordinary numbers.
    if (n % 10 == 0) m.m[random.Integer(0, 3)][random.Integer(0, 2)] = specials[random.Integer(0, 5)];
    if (n % 10 == 5) box.max[random.Integer(0, 2)] = specials[random.Integer(0, 5)];
    const TAABB expected = TransformBox(box, m), actual = CarryBox(box, m);
    // Compares bytes because == would accept -0 for 0 and reject two identical NaNs.
    ASSERT_EQ(std::memcmp(&expected, &actual, sizeof expected), 0) << n;
  }
}

// Separation of two boxes along their best axis, in double: box1 carried into frame 2 by m12,
// against box2; positive when apart by that much.
double BoxSeparation(const TAABB& box1, const TAABB& box2, const TMatrix& m12) {
  std::vector<std::array<double, 3>> p1, p2;
  for (int i = 0; i < 8; ++i) {
    const TAffineVector c = BoxCorner(box1.min, box1.max, i);
    std::array<double, 3> q{};
    // Points are row vectors: the first three rows of the matrix turn and scale, and the last row
    // moves.
    for (int j = 0; j < 3; ++j)
      q[static_cast<std::size_t>(j)] = double(c.x) * m12.m[0][j] + double(c.y) * m12.m[1][j] +
                                       double(c.z) * m12.m[2][j] + m12.m[3][j];
    p1.push_back(q);
    const TAffineVector d = BoxCorner(box2.min, box2.max, i);
    p2.push_back({d.x, d.y, d.z});
  }
  // The axes of frame 2 come first, then the rows of m12, which are box1's axes seen in frame 2.
  // The nine crossings of one with the other bring the total to 15.
  std::vector<std::array<double, 3>> axes = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int r = 0; r < 3; ++r) axes.push_back({m12.m[r][0], m12.m[r][1], m12.m[r][2]});
  for (int a = 0; a < 3; ++a)
    for (int b = 3; b < 6; ++b) {
      const auto& u = axes[static_cast<std::size_t>(a)];
      const auto& v = axes[static_cast<std::size_t>(b)];
      axes.push_back({u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]});
    }
  double best = -1e300;
  for (const auto& axis : axes) {
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // Parallel edges cross to a zero vector. Nothing is lost by skipping it, as the face axes
    // already cover that case.
    if (length < 1e-9) continue;
    double lo1 = 1e300, hi1 = -1e300, lo2 = 1e300, hi2 = -1e300;
    for (int i = 0; i < 8; ++i) {
      const auto& q1 = p1[static_cast<std::size_t>(i)];
      const auto& q2 = p2[static_cast<std::size_t>(i)];
      const double s1 = (q1[0] * axis[0] + q1[1] * axis[1] + q1[2] * axis[2]) / length;
      const double s2 = (q2[0] * axis[0] + q2[1] * axis[1] + q2[2] * axis[2]) / length;
      lo1 = std::min(lo1, s1);
      hi1 = std::max(hi1, s1);
      lo2 = std::min(lo2, s2);
      hi2 = std::max(hi2, s2);
    }
    // The widest gap decides: one axis with a positive gap is enough to separate the boxes, and a
    // negative result means that none does.
    best = std::max(best, std::max(lo2 - hi1, lo1 - hi2));
  }
  return best;
}

TEST(BoxRecipes, OrientedBoxesAgreeWithSeparatingAxes) {
  // Boxes of every proportion (bars, plates, cubes), turned and placed at random; both orders.
  GeometryRandom random(26);
  int hits = 0, misses = 0;
  for (int n = 0; n < 20000; ++n) {
    // One side in three is thin, at most 0.2, which is how bars and plates arise among the cubes.
    const auto side = [&] { return random.Integer(0, 2) == 0 ? random.Uniform(0.05f, 0.2f) : random.Uniform(0.2f, 3); };
    const TAffineVector h1{side(), side(), side()}, h2{side(), side(), side()};
    const TAABB box1{-h1 + random.Point(-0.5f, 0.5f), h1}, box2{-h2, h2 + random.Point(-0.5f, 0.5f)};
    const TMatrix m12 =
        CreateRotationMatrix(random.Point(-1, 1), random.Uniform(0, 6)) * CreateTranslationMatrix(random.Point(-3, 3));
    const TMatrix m21 = InvertMatrix(m12);
    const double separation = BoxSeparation(box1, box2, m12);
    // Within 1e-4 of touching, float rounding may rightly fall either way, so those pairs are not
    // judged.
    if (std::fabs(separation) < 1e-4) continue;
    const bool expected = separation < 0;
    (expected ? hits : misses)++;
    ASSERT_EQ(OrientedBoxesOverlap(box1, box2, m12, m21), expected) << n;
    // Swapping the boxes means swapping the matrices too, since the first matrix carries the first
    // box into the second one's frame.
    ASSERT_EQ(OrientedBoxesOverlap(box2, box1, m21, m12), expected) << n;
  }
  // Both answers must occur often, so that a function returning a constant could not pass.
  EXPECT_GT(hits, 3000);
  EXPECT_GT(misses, 3000);
}

TEST(Octree, CandidatesAreAscendingUniqueAndCoverEveryTouchingTriangle) {
  GeometryRandom random(22);
  TAffineVectorList corners;
  for (int n = 0; n < 400; ++n)
    for (const TAffineVector& p : random.SmallTriangle(0, 10, 0.8f)) corners.Add(p);
  TOctree octree;
  octree.BuildOctree({0, 0, 0}, {10, 10, 10}, 3, corners);
  for (int q = 0; q < 200; ++q) {
    // A small box turned and placed somewhere in the mesh.
    const TMatrix frameToMesh =
        CreateRotationMatrix(random.Point(-1, 1), random.Uniform(0, 3)) * CreateTranslationMatrix(random.Point(1, 9));
    const TMatrix meshToFrame = InvertMatrix(frameToMesh);
    const float h = random.Uniform(0.1f, 0.5f);
    const TAABB box{{-h, -h, -h}, {h, h, h}};
    const std::vector<std::int32_t> offsets = octree.CandidateOffsetsInBox(box, frameToMesh, meshToFrame);
    ASSERT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
    // Finds equal neighbours only, which proves there are no duplicates because the order was
    // checked just before.
    ASSERT_TRUE(std::adjacent_find(offsets.begin(), offsets.end()) == offsets.end());
    for (int k = 0; k < corners.Count(); k += 3) {
      // The triangle is brought into the box's own frame, where the box is aligned with the axes.
      const bool touches = TriangleBoxOverlap(TransformPoint(corners[k], meshToFrame),
                                              TransformPoint(corners[k + 1], meshToFrame),
                                              TransformPoint(corners[k + 2], meshToFrame), box);
      // Checked in one direction only: candidates may include triangles that miss the box, but
      // must not leave out one that touches it.
      if (touches) {
        ASSERT_TRUE(std::binary_search(offsets.begin(), offsets.end(), k)) << "query " << q << " triangle " << k;
      }
    }
    const TAffineVectorList points = octree.CandidateTrianglesInBox(box, frameToMesh, meshToFrame);
    ASSERT_EQ(points.Count(), static_cast<int>(offsets.size()) * 3);
    // Triangle i of the point list must belong to offset i. Its middle corner is compared, at
    // offset + 1.
    for (std::size_t i = 0; i < offsets.size(); ++i) ASSERT_EQ(points[static_cast<int>(i) * 3 + 1], corners[offsets[i] + 1]);
  }
}

// A freeform of random small triangles in 0 .. 10, one mesh object per half.
void FillRandomMesh(TFreeForm& mesh, GeometryRandom& random, int triangles) {
  for (int part = 0; part < 2; ++part) {
    TMeshObject& object = TMeshObject::CreateAttached(mesh.MeshObjects);
    // Each half gets triangles / 2, so the count passed in should be even to be met exactly.
    for (int n = 0; n < triangles / 2; ++n)
      for (const TAffineVector& p : random.SmallTriangle(0, 10, 0.8f)) object.Positions.Add(p);
  }
  // The positions were added directly to the objects, so the mesh is told once they are complete,
  // before its extents or octree are asked for.
  mesh.NotifyStructureChanged();
}

TEST(FreeFormOctree, QueriesNeedAnOctree) {
  TFreeForm mesh;
  const char* message = "Octree must have been prepared and setup before use.";
  try {
    // Reaching the FAIL below means that no exception came. The try block is used because the
    // message is checked too, not just the type.
    mesh.MeshTriangleIntersect({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), message);
  }
  EXPECT_THROW(mesh.MeshBoxIntersect({{0, 0, 0}, {1, 1, 1}}, IdentityMatrix(), IdentityMatrix()), Exception);
  // An empty mesh builds an octree with nothing in it.
  mesh.BuildTriangleOctree(3);
  ASSERT_NE(mesh.Octree(), nullptr);
  // The box spans two million units, so a false here can only come from the octree having no
  // triangles.
  EXPECT_FALSE(mesh.MeshBoxIntersect({{-1e6f, -1e6f, -1e6f}, {1e6f, 1e6f, 1e6f}}, IdentityMatrix(), IdentityMatrix()));
  EXPECT_FALSE(mesh.MeshTriangleIntersect({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
}

TEST(FreeFormOctree, BuildTakesEveryTriangleOverTheMeshExtents) {
  GeometryRandom random(23);
  TFreeForm mesh;
  FillRandomMesh(mesh, random, 100);
  mesh.BuildTriangleOctree(2);
  const TOctree& octree = *mesh.Octree();
  TAffineVector min, max;
  mesh.MeshExtents(min, max);
  // Compared exactly: the octree must take the mesh's extents as they are, without any margin.
  EXPECT_EQ(octree.WorldMin(), min);
  EXPECT_EQ(octree.WorldMax(), max);
  EXPECT_EQ(octree.MaxDepth(), 2);
  EXPECT_EQ(octree.TriangleCorners().Count(), 300);
  // Every triangle lies in the box, so every one is stored somewhere.
  std::vector<bool> stored(100, false);
  // Dividing an offset by 3 gives the triangle's number, so 297 marks the last one, 99. A triangle
  // may be stored in several leaves, hence a flag for each and not a count.
  for (const TOctreeNode& cell : octree.Cells())
    for (const std::int32_t k : octree.TriangleOffsets(cell)) stored[static_cast<std::size_t>(k / 3)] = true;
  EXPECT_TRUE(std::all_of(stored.begin(), stored.end(), [](bool b) { return b; }));
}

TEST(FreeFormOctree, OneAskedForIsTheOneABuildMakes) {
  GeometryRandom random(25);
  TFreeForm built, asked;
  FillRandomMesh(built, random, 200);
  random = GeometryRandom(25);
  FillRandomMesh(asked, random, 200);
  built.BuildTriangleOctree(3);
  // An octree built earlier of another depth goes: the one asked for replaces it.
  asked.BuildTriangleOctree(1);
  asked.RequestTriangleOctree(3);
  // The first query builds it; the octree is then the one a build makes, cell by cell.
  const TAABB box{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
  const TMatrix at = CreateTranslationMatrix({5, 5, 5});
  EXPECT_EQ(asked.MeshBoxIntersect(box, at, InvertMatrix(at)), built.MeshBoxIntersect(box, at, InvertMatrix(at)));
  const TOctree& a = *asked.Octree();
  const TOctree& b = *built.Octree();
  EXPECT_EQ(a.MaxDepth(), 3);
  EXPECT_EQ(a.WorldMin(), b.WorldMin());
  EXPECT_EQ(a.WorldMax(), b.WorldMax());
  ASSERT_EQ(a.Cells().size(), b.Cells().size());
  for (std::size_t c = 0; c < a.Cells().size(); ++c) {
    const auto ta = a.TriangleOffsets(a.Cells()[c]);
    const auto tb = b.TriangleOffsets(b.Cells()[c]);
    ASSERT_TRUE(std::equal(ta.begin(), ta.end(), tb.begin(), tb.end())) << "cell " << c;
  }
  // Asked for on a mesh nobody queries, it is seen as soon as anyone looks.
  TFreeForm idle;
  idle.RequestTriangleOctree(2);
  ASSERT_NE(idle.Octree(), nullptr);
  EXPECT_EQ(idle.Octree()->MaxDepth(), 2);
}

TEST(FreeFormOctree, MeshQueriesAgreeWithBruteForce) {
  GeometryRandom random(24);
  TFreeForm mesh;
  FillRandomMesh(mesh, random, 600);
  // Moved, turned and stretched along one axis, so a query that mixed up world and mesh
  // coordinates, or the two matrices, would give different answers.
  mesh.SetPosition({5, -3, 2});
  mesh.SetDirection({1, 0, 1});
  mesh.SetScale({1, 2, 1});
  mesh.BuildTriangleOctree(3);
  const TMatrix world = mesh.WorldMatrix(), inverse = mesh.InverseWorldMatrix();
  const TAffineVectorList& corners = mesh.Octree()->TriangleCorners();
  int boxHits = 0, triangleHits = 0;
  for (int q = 0; q < 300; ++q) {
    // A small turned box somewhere over the mesh, given by its matrix into the world.
    const TAffineVector centre = TransformPoint(random.Point(0, 10), world);
    const TMatrix boxMatrix =
        CreateRotationMatrix(random.Point(-1, 1), random.Uniform(0, 3)) * CreateTranslationMatrix(centre);
    const TMatrix inverseBox = InvertMatrix(boxMatrix);
    const float h = random.Uniform(0.05f, 0.4f);
    const TAABB box{{-h, -h, -h}, {h, h, h}};
    // With row vectors the left matrix acts first: from the mesh into the world, then from the
    // world into the box's frame.
    const TMatrix meshToFrame = world * inverseBox;
    bool expected = false;
    // The search stops at the first touching triangle, as the query only says whether there is
    // one.
    for (int k = 0; k < corners.Count() && !expected; k += 3)
      expected = TriangleBoxOverlap(TransformPoint(corners[k], meshToFrame), TransformPoint(corners[k + 1], meshToFrame),
                                    TransformPoint(corners[k + 2], meshToFrame), box);
    ASSERT_EQ(mesh.MeshBoxIntersect(box, boxMatrix, inverseBox), expected) << "box " << q;
    boxHits += expected;

    // A small world triangle near the mesh, against every stored triangle.
    const Triangle t = random.SmallTriangle(0, 10, 0.6f);
    const Triangle w{TransformPoint(t[0], world), TransformPoint(t[1], world), TransformPoint(t[2], world)};
    // Taken back from the world corners instead of reusing t, so the reference includes the
    // rounding of the trip out and back.
    const Triangle local{TransformPoint(w[0], inverse), TransformPoint(w[1], inverse), TransformPoint(w[2], inverse)};
    bool hit = false;
    for (int k = 0; k < corners.Count() && !hit; k += 3)
      hit = TrianglesIntersect(local[0], local[1], local[2], corners[k + 2], corners[k + 1], corners[k]);
    ASSERT_EQ(mesh.MeshTriangleIntersect(w[0], w[1], w[2]), hit) << "triangle " << q;
    triangleHits += hit;
  }
  // At least about one query in ten must hit, for boxes and triangles alike, or agreement would
  // say little about hits.
  EXPECT_GT(boxHits, 30);
  EXPECT_GT(triangleHits, 30);
}

}  // namespace
}  // namespace paseo

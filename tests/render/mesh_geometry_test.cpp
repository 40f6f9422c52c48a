#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "models/face_groups.h"
#include "models/mesh_object.h"
#include "models/mesh_object_list.h"
#include "render/mesh_clusters.h"
#include "render/mesh_geometry.h"

namespace paseo::test {
namespace {

using Slots = std::vector<std::uint32_t>;

TEST(CornerSlotsTest, EachPrimitiveExpandsIntoTriangles) {
  struct Case {
    TFaceGroupPrimitive primitive;
    int n;
    Slots expected;
  };
  // Items that do not complete a primitive are dropped: 7 list items give two triangles and 6 quad
  // items one quad. In a strip the odd triangles run backwards to keep the same facing, so slots
  // 1, 2, 3 come out as 3, 2, 1. A quad is split along its 0-2 diagonal. A value outside the
  // enumeration gives no corners.
  const Case cases[] = {
      {fgpTriangleList, 7, {0, 1, 2, 3, 4, 5}},
      {fgpTriangleListAlt, 3, {0, 1, 2}},
      {fgpTriangleStrip, 5, {0, 1, 2, 3, 2, 1, 2, 3, 4}},
      {fgpTriangleFan, 5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
      {fgpQuadList, 6, {0, 1, 2, 0, 2, 3}},
      {fgpQuadList, 8, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
      {fgpTriangleFan, 2, {}},
      {static_cast<TFaceGroupPrimitive>(9), 6, {}},
  };
  for (const Case& c : cases) {
    Slots out;
    AppendCornerSlots(c.primitive, c.n, out);
    EXPECT_EQ(out, c.expected) << "primitive " << int(c.primitive) << ", n " << c.n;
  }
}

class MeshGeometryTest : public ::testing::Test {
protected:
  TMeshObjectList model;
  // The model must be declared first, since this initialiser attaches the object to it.
  TMeshObject& mo = TMeshObject::CreateAttached(model);
  MeshGeometry geometry;

  void AddPositions(int n) {
    for (int i = 0; i < n; ++i) mo.Positions.Add({static_cast<float>(i), 0, 0});
  }
};

TEST_F(MeshGeometryTest, TriangleListAndStripLayoutsDrawTheObjectsOwnLists) {
  AddPositions(5);
  mo.Layout = mlTriangleList;
  BuildMeshGeometry(mo, geometry);
  EXPECT_EQ(geometry.data.indices, (Slots{0, 1, 2}));
  ASSERT_EQ(geometry.ranges.size(), 1u);
  EXPECT_EQ(geometry.ranges[0].group, nullptr);
  mo.Layout = mlTriangleStrip;
  // The same geometry object is filled again, so the build has to replace the earlier indices and
  // not append to them.
  BuildMeshGeometry(mo, geometry);
  EXPECT_EQ(geometry.data.indices, (Slots{0, 1, 2, 3, 2, 1, 2, 3, 4}));
}

TEST_F(MeshGeometryTest, TrianglesReachingOutsideThePositionsAreLeftOut) {
  AddPositions(4);
  mo.Layout = mlFaceGroups;
  TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
  // Four triangles over positions 0 to 3: the second reads position 4 and the third reads -1, so
  // only the first and last stay.
  for (int i : {0, 1, 2, 1, 4, 2, -1, 0, 1, 1, 2, 3}) group.AddIndex(i);
  BuildMeshGeometry(mo, geometry);
  EXPECT_EQ(geometry.data.indices, (Slots{0, 1, 2, 1, 2, 3}));
  EXPECT_EQ(geometry.data.VertexCount(), 4u);
}

// Each range's box holds the positions its triangles read, and nothing of a triangle left
// out; a range without triangles has an empty box, which culling never drops.
TEST_F(MeshGeometryTest, RangesAndTheWholeCarryTheBoxesOfWhatTheyDraw) {
  // Position 3, at (5, 5, 5), is used by no triangle and must not widen a box, not even that of
  // the whole.
  for (const TAffineVector& p : {TAffineVector{0, 0, 0}, TAffineVector{1, 2, 0}, TAffineVector{0, 1, -1},
                                 TAffineVector{5, 5, 5}, TAffineVector{-4, 0, 3}, TAffineVector{-3, 1, 2}})
    mo.Positions.Add(p);
  mo.Layout = mlFaceGroups;
  TFGVertexIndexList& first = TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
  for (int i : {0, 1, 2, 0, 1, 9}) first.AddIndex(i);  // the second triangle leaves the positions
  TFGVertexIndexList& second = TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
  for (int i : {4, 5, 0}) second.AddIndex(i);
  // An empty group still gets a range, which keeps ranges and face groups in step; its minimum
  // lies above its maximum.
  TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
  BuildMeshGeometry(mo, geometry);
  ASSERT_EQ(geometry.ranges.size(), 3u);
  const auto box = [](const TAffineVector& lo, const TAffineVector& hi) {
    return std::array<float, 6>{lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
  };
  EXPECT_EQ(box(geometry.ranges[0].boundsMin, geometry.ranges[0].boundsMax), (std::array<float, 6>{0, 0, -1, 1, 2, 0}));
  EXPECT_EQ(box(geometry.ranges[1].boundsMin, geometry.ranges[1].boundsMax), (std::array<float, 6>{-4, 0, 0, 0, 1, 3}));
  EXPECT_GT(geometry.ranges[2].boundsMin.x, geometry.ranges[2].boundsMax.x);
  EXPECT_EQ(box(geometry.boundsMin, geometry.boundsMax), (std::array<float, 6>{-4, 0, -1, 1, 2, 3}));
}

// A big face group is drawn in clusters of compact pieces, each with its own box; a small one
// after it keeps its triangles in their order.
TEST_F(MeshGeometryTest, BigFaceGroupsAreCutIntoCompactClusters) {
  // A 200 x 40 grid of squares in the plane y = 0: 16,000 triangles, then one more triangle.
  constexpr int kColumns = 200, kRows = 40;
  for (int z = 0; z <= kRows; ++z)
    for (int x = 0; x <= kColumns; ++x) mo.Positions.Add({static_cast<float>(x), 0, static_cast<float>(z)});
  mo.Layout = mlFaceGroups;
  auto& big = TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
  for (int z = 0; z < kRows; ++z)
    for (int x = 0; x < kColumns; ++x) {
      const int v = z * (kColumns + 1) + x;
      for (const int k : {v, v + kColumns + 1, v + 1, v + 1, v + kColumns + 1, v + kColumns + 2}) big.PositionIndices.Add(k);
    }
  auto& small = TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
  for (const int k : {2, 1, 0}) small.PositionIndices.Add(k);
  BuildMeshGeometry(mo, geometry);

  const std::uint32_t triangles = kColumns * kRows * 2;
  ASSERT_EQ(geometry.ranges.size(), (triangles + kClusterTriangles - 1) / kClusterTriangles + 1);
  std::vector<std::array<std::uint32_t, 3>> drawn;
  float widest = 0;
  std::uint32_t next = 0;
  for (std::size_t r = 0; r + 1 < geometry.ranges.size(); ++r) {
    const MeshGeometry::Range& range = geometry.ranges[r];
    EXPECT_EQ(range.group, &big);
    EXPECT_EQ(range.firstIndex, next);
    EXPECT_LE(range.indexCount, kClusterTriangles * 3);
    next += range.indexCount;
    for (std::uint32_t k = range.firstIndex; k < range.firstIndex + range.indexCount; k += 3) {
      std::array<std::uint32_t, 3> t{geometry.data.indices[k], geometry.data.indices[k + 1], geometry.data.indices[k + 2]};
      for (const std::uint32_t v : t) {
        const TAffineVector& p = mo.Positions[static_cast<int>(v)];
        for (int a = 0; a < 3; ++a) {
          EXPECT_GE(p[a], range.boundsMin[a]);
          EXPECT_LE(p[a], range.boundsMax[a]);
        }
      }
      // The corners keep their turn (the rotation that starts at the smallest is compared).
      std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
      drawn.push_back(t);
    }
    widest = std::max(widest, range.boundsMax.x - range.boundsMin.x);
  }
  // Every triangle once, none lost, none twice.
  std::vector<std::array<std::uint32_t, 3>> given;
  for (int k = 0; k < big.PositionIndices.Count(); k += 3) {
    std::array<std::uint32_t, 3> t{static_cast<std::uint32_t>(big.PositionIndices[k]), static_cast<std::uint32_t>(big.PositionIndices[k + 1]),
                                   static_cast<std::uint32_t>(big.PositionIndices[k + 2])};
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    given.push_back(t);
  }
  std::sort(drawn.begin(), drawn.end());
  std::sort(given.begin(), given.end());
  EXPECT_EQ(drawn, given);
  // Compact: in the order given each cluster would be rows the whole grid wide.
  EXPECT_LT(widest, kColumns / 2) << widest;
  const MeshGeometry::Range& last = geometry.ranges.back();
  EXPECT_EQ(last.group, &small);
  EXPECT_EQ(std::vector<std::uint32_t>(geometry.data.indices.begin() + last.firstIndex, geometry.data.indices.end()),
            (Slots{2, 1, 0}));
}

TEST_F(MeshGeometryTest, OnlyListsWithOneItemPerPositionAreUsed) {
  AddPositions(3);
  // One normal is too few and two light-map points are too few, so the vertices get no normal
  // source and no light-map coordinates; the three colours match the three positions and are kept.
  mo.VertexNormals.Add({0, 0, 1});  // one normal for three positions
  mo.VertexColors.SetCount(3);
  mo.LightMapPoints.SetCount(2);
  mo.Layout = mlTriangleList;
  BuildMeshGeometry(mo, geometry);
  EXPECT_EQ(geometry.data.normalSource, (Slots(3, GeometryData::kNoSource)));
  EXPECT_EQ(geometry.data.colours.size(), 3u);
  EXPECT_TRUE(geometry.data.lightMapCoords.empty());
  EXPECT_TRUE(geometry.data.texCoords.empty());
}

TEST_F(MeshGeometryTest, CornerTexturePointsGiveEveryCornerItsOwnVertex) {
  AddPositions(3);
  mo.Layout = mlFaceGroups;
  TFGVertexIndexList& shared = TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
  for (int i : {0, 1, 2}) shared.AddIndex(i);
  TFGIndexTexCoordList& corners = TFGIndexTexCoordList::CreateAttached(mo.FaceGroupList);
  // The corners run through the positions backwards, so the three added vertices 3, 4 and 5 take
  // positions 2, 1 and 0. The first group goes on sharing vertices 0 to 2.
  corners.AddCorner(2, 0.5f, 0.25f);
  corners.AddCorner(1, 1, 0);
  corners.AddCorner(0, 0, 1);
  BuildMeshGeometry(mo, geometry);
  EXPECT_EQ(geometry.data.positionSource, (Slots{0, 1, 2, 2, 1, 0}));
  ASSERT_EQ(geometry.data.texCoords.size(), 6u);
  // The mesh object has no texture points: its own vertices read (0, 0).
  EXPECT_EQ(geometry.data.texCoords[0], (TTexPoint{0, 0}));
  EXPECT_EQ(geometry.data.texCoords[3], (TTexPoint{0.5f, 0.25f}));
  EXPECT_EQ(geometry.data.texCoords[5], (TTexPoint{0, 1}));
  ASSERT_EQ(geometry.ranges.size(), 2u);
  EXPECT_EQ(geometry.ranges[0].indexCount, 3u);
  EXPECT_EQ(geometry.ranges[1].firstIndex, 3u);
  EXPECT_EQ(geometry.data.indices, (Slots{0, 1, 2, 3, 4, 5}));
}

TEST_F(MeshGeometryTest, NormalAndTextureIndexListsAddressTheirOwnLists) {
  AddPositions(3);
  mo.VertexNormals.Add({1, 0, 0});  // normals indexed on their own: fewer than positions
  mo.TexturePoints.Add({0.1f, 0.2f, 0});
  mo.TexturePoints.Add({0.3f, 0.4f, 0});
  mo.TexturePoints.Add({0.5f, 0.6f, 0});
  mo.Layout = mlFaceGroups;
  TFGVertexNormalTexIndexList& group = TFGVertexNormalTexIndexList::CreateAttached(mo.FaceGroupList);
  for (int i : {0, 1, 2, 0, 1, 2}) group.AddIndex(i);
  // Index 5 lies outside the single normal, so the second triangle goes and adds no vertices. The
  // first three vertices are the mesh object's own, without a normal because one normal does not
  // match three positions; the group's first triangle adds vertices 3 to 5, which all read normal
  // 0.
  for (int i : {0, 0, 0, 0, 0, 5}) group.NormalIndexList.Add(i);  // the second triangle reaches past the normals
  BuildMeshGeometry(mo, geometry);
  EXPECT_EQ(geometry.data.positionSource, (Slots{0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(geometry.data.normalSource, (Slots{GeometryData::kNoSource, GeometryData::kNoSource,
                                               GeometryData::kNoSource, 0, 0, 0}));
  // An empty texture index list means the position indices serve.
  EXPECT_EQ(geometry.data.texCoords[4], (TTexPoint{0.3f, 0.4f}));
  EXPECT_EQ(geometry.data.indices, (Slots{3, 4, 5}));
}

}  // namespace
}  // namespace paseo::test

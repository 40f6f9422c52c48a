/*
 * Tests mesh objects in memory, without files: rebuilding normals, counting and collecting
 * triangles, bounds, clearing, ownership and shifting. Many meshes use numbered positions whose x
 * names their source, which lets expected corner orders be written as plain numbers. Triangles are
 * counted and collected at three levels, by an object's layout, by a face group's primitive and
 * over a whole list. The levels differ in how they treat leftover corners and output lists that
 * already hold data, and the expected values pin those differences.
 */
#include "models/mesh_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "models/mesh_fixtures.h"
#include "models/mesh_object_list.h"
#include "models/morphable_mesh_object.h"

namespace paseo {
namespace {

using test::AddTriangleObject;

constexpr float kInf = std::numeric_limits<float>::infinity();

void ExpectNear(const TAffineVector& expected, const TAffineVector& actual) {
  EXPECT_NEAR(expected.x, actual.x, 1e-6f);
  EXPECT_NEAR(expected.y, actual.y, 1e-6f);
  EXPECT_NEAR(expected.z, actual.z, 1e-6f);
}

// Keeps x alone. For lists made by FillNumbered this gives the source position numbers, but a
// wrong y or z goes unnoticed.
std::vector<float> Xs(const TAffineVectorList& list) {
  std::vector<float> xs;
  for (const TAffineVector& v : list) xs.push_back(v.x);
  return xs;
}

// Positions (i, 10 i, 0), so that a corner's x names the position it came from.
void FillNumbered(TAffineVectorList& list, int n) {
  for (int i = 0; i < n; ++i) list.Add({static_cast<float>(i), 10.0f * static_cast<float>(i), 0});
}

TEST(RebuildNormalsTest, TriangleListGivesUnitFaceNormalsAndZeroForUnusedPositions) {
  TMeshObject mesh;
  mesh.Positions.Add({0, 0, 0});
  mesh.Positions.Add({1, 0, 0});
  mesh.Positions.Add({0, 1, 0});
  mesh.Positions.Add({5, 5, 5});  // used by no triangle
  TIntegerList indices;
  indices.AddSerie(0, 3);
  indices.Add(0);  // an incomplete triangle is ignored
  // Four indices make 4 / 3 = 1 triangle. The result has one normal per position, not per index,
  // so position 3 gets an entry though no index refers to it.
  mesh.RebuildNormals(indices, mlTriangleList);
  ASSERT_EQ(mesh.VertexNormals.Count(), 4);
  for (int i = 0; i < 3; ++i) ExpectNear({0, 0, 1}, mesh.VertexNormals[i]);
  EXPECT_EQ(mesh.VertexNormals[3], (TAffineVector{0, 0, 0}));
}

TEST(RebuildNormalsTest, StripSwapsTheCornersOfOddTriangles) {
  TMeshObject mesh;
  mesh.Positions.Add({0, 0, 0});
  mesh.Positions.Add({1, 0, 0});
  mesh.Positions.Add({0, 1, 0});
  mesh.Positions.Add({1, 1, 1});
  TIntegerList indices;
  indices.AddSerie(0, 4);
  mesh.RebuildNormals(indices, mlTriangleStrip);
  // Triangles (0, 1, 2) with normal +z and (1, 3, 2) with normal (-1, -1, 1) / sqrt 3.
  const float r = 1.0f / std::sqrt(3.0f);
  // The unit normals of both faces are added with equal weight. Before scaling, the second cross
  // product has length sqrt 3 against 1 for the first, so adding unscaled products would give
  // other results at positions 1 and 2.
  const TAffineVector second{-r, -r, r};
  ExpectNear({0, 0, 1}, mesh.VertexNormals[0]);
  ExpectNear(Normalized(TAffineVector{0, 0, 1} + second), mesh.VertexNormals[1]);
  ExpectNear(Normalized(TAffineVector{0, 0, 1} + second), mesh.VertexNormals[2]);
  ExpectNear(second, mesh.VertexNormals[3]);
}

TEST(RebuildNormalsTest, DegenerateTrianglesGiveZeroNormalsNotNaN) {
  TMeshObject mesh;
  // Two equal corners make a cross product of length zero; dividing by that length would give NaN.
  mesh.Positions.Add({1, 1, 1});
  mesh.Positions.Add({1, 1, 1});
  mesh.Positions.Add({2, 2, 2});
  TIntegerList indices;
  indices.AddSerie(0, 3);
  mesh.RebuildNormals(indices, mlTriangleList);
  for (const TAffineVector& n : mesh.VertexNormals) EXPECT_EQ(n, (TAffineVector{0, 0, 0}));
}

TEST(RebuildNormalsTest, OtherLayoutFailsAfterClearingTheNormals) {
  TMeshObject mesh;
  FillNumbered(mesh.Positions, 3);
  mesh.VertexNormals.Add({1, 0, 0});
  TIntegerList indices;
  indices.AddSerie(0, 3);
  EXPECT_THROW(mesh.RebuildNormals(indices, mlFaceGroups), EAssertionFailed);
  // The old normal (1, 0, 0) is gone: three zeros are in place before the layout is rejected, so a
  // failed call does not preserve earlier normals.
  ASSERT_EQ(mesh.VertexNormals.Count(), 3);
  EXPECT_EQ(mesh.VertexNormals[0], (TAffineVector{0, 0, 0}));
}

TEST(RebuildNormalsTest, IndicesOutsideThePositionsFailUnlessNoTriangleReadsThem) {
  TMeshObject mesh;
  FillNumbered(mesh.Positions, 3);
  // An index is checked only if a triangle reads it. Four indices make one list triangle, which
  // leaves the 9 unread, but two strip triangles, and the second reads it. Two strip indices make
  // no triangle.
  const struct {
    std::vector<std::int32_t> indices;
    TMeshLayout layout;
    bool fails;
  } cases[] = {
      {{0, 1, 3}, mlTriangleList, true},   {{0, -1, 2}, mlTriangleList, true},
      {{0, 1, 2, 9}, mlTriangleList, false}, {{0, 1, 2, 9}, mlTriangleStrip, true},
      {{9, 9}, mlTriangleStrip, false},
  };
  for (const auto& c : cases) {
    TIntegerList indices;
    for (const std::int32_t i : c.indices) indices.Add(i);
    if (c.fails) {
      EXPECT_THROW(mesh.RebuildNormals(indices, c.layout), EAssertionFailed) << c.indices.size();
    } else {
      EXPECT_NO_THROW(mesh.RebuildNormals(indices, c.layout)) << c.indices.size();
    }
  }
}

TEST(CountTrianglesTest, ByLayout) {
  struct Case {
    TMeshLayout layout;
    int positions;
    int expected;
  };
  // 7 / 3 gives 2 whole triangles. A strip of n positions has n - 2, held at 0 rather than -1 for
  // a single position. The face group layout ignores the nine positions and counts groups, of
  // which there are none.
  for (const Case& c : {Case{mlTriangleList, 7, 2}, Case{mlTriangleStrip, 5, 3}, Case{mlTriangleStrip, 1, 0},
                        Case{mlFaceGroups, 9, 0}}) {
    TMeshObject mesh;
    mesh.Layout = c.layout;
    FillNumbered(mesh.Positions, c.positions);
    EXPECT_EQ(mesh.CountTriangles(), c.expected) << MeshLayoutName(c.layout) << " " << c.positions;
  }
  TMeshObject mesh;
  mesh.Layout = static_cast<TMeshLayout>(7);
  EXPECT_THROW(mesh.CountTriangles(), EAssertionFailed);
}

TEST(CountTrianglesTest, ByPrimitiveAndSummedOverFaceGroups) {
  struct Case {
    TFaceGroupPrimitive primitive;
    int indices;
    int expected;
  };
  // Strips and fans give n - 2. Quad indices count as n / 2, so 8 give 4 and 6 give 3, while
  // collecting corners from 6 quad indices yields the 2 triangles of the one whole quad. The count
  // is therefore no exact measure of the collected corners.
  const Case cases[] = {{fgpTriangleList, 7, 2}, {fgpTriangleListAlt, 6, 2}, {fgpTriangleStrip, 6, 4},
                        {fgpTriangleStrip, 1, 0}, {fgpTriangleFan, 5, 3},   {fgpQuadList, 6, 3},
                        {fgpQuadList, 8, 4}};
  // The mesh has no positions, which does not matter here: counting uses the number of indices,
  // not their values.
  TMeshObject mesh;
  mesh.Layout = mlFaceGroups;
  int total = 0;
  for (const Case& c : cases) {
    TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(mesh.FaceGroupList);
    group.Primitive = c.primitive;
    group.PositionIndices.AddSerie(0, c.indices);
    EXPECT_EQ(group.CountTriangles(), c.expected) << FaceGroupPrimitiveName(c.primitive) << " " << c.indices;
    total += c.expected;
  }
  EXPECT_EQ(mesh.CountTriangles(), total);
  TFGVertexIndexList bad;
  bad.Primitive = static_cast<TFaceGroupPrimitive>(5);
  EXPECT_THROW(bad.CountTriangles(), EAssertionFailed);
}

TEST(CollectTrianglesTest, TriangleListCopiesWholeTrianglesAndReplacesTheOutLists) {
  TMeshObject mesh;
  FillNumbered(mesh.Positions, 6);
  FillNumbered(mesh.TexturePoints, 2);
  TAffineVectorList tex, normals;
  // Filled in advance to show that a triangle-list object overwrites the out lists. The two
  // texture points are copied as they are, though there are six corners.
  tex.Add({9, 9, 9});
  normals.Add({9, 9, 9});
  EXPECT_EQ(Xs(*mesh.CollectTriangles(&tex, &normals)), (std::vector<float>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(tex == mesh.TexturePoints);
  EXPECT_EQ(normals.Count(), 0);

  // With seven positions, which is not a multiple of three, no corner is collected at all, not
  // even the two whole triangles. The texture points are still copied.
  mesh.Positions.Add({7, 7, 7});
  EXPECT_EQ(mesh.CollectTriangles(&tex, nullptr)->Count(), 0);
  EXPECT_TRUE(tex == mesh.TexturePoints);
}

TEST(CollectTrianglesTest, TriangleStripExpandsEveryListAndAppends) {
  TMeshObject mesh;
  mesh.Layout = mlTriangleStrip;
  FillNumbered(mesh.Positions, 4);
  FillNumbered(mesh.VertexNormals, 4);
  TAffineVectorList tex, normals;
  // A strip keeps what the out list held and adds behind it, unlike the triangle list above. Its
  // second triangle comes out as 3, 2, 1, reversed to keep the winding of the first.
  normals.Add({-1, 0, 0});
  EXPECT_EQ(Xs(*mesh.CollectTriangles(&tex, &normals)), (std::vector<float>{0, 1, 2, 3, 2, 1}));
  EXPECT_EQ(tex.Count(), 0);  // no texture points: nothing to expand
  EXPECT_EQ(Xs(normals), (std::vector<float>{-1, 0, 1, 2, 3, 2, 1}));
}

TEST(CollectTrianglesTest, FaceGroupCornersByPrimitive) {
  struct Case {
    TFaceGroupPrimitive primitive;
    std::vector<float> corners;  // position numbers of the corners, for indices 5, 4, ..., 0
  };
  // Odd strip triangles are reversed: the second covers indices 4, 3, 2 and comes out as 2, 3, 4.
  // A fan repeats its first corner, 5, in each triangle. The quad 5, 4, 3, 2 splits into (5, 4, 3)
  // and (5, 3, 2), and the two indices left over are dropped.
  const Case cases[] = {
      {fgpTriangleList, {5, 4, 3, 2, 1, 0}},
      {fgpTriangleListAlt, {5, 4, 3, 2, 1, 0}},
      {fgpTriangleStrip, {5, 4, 3, 2, 3, 4, 3, 2, 1, 0, 1, 2}},
      {fgpTriangleFan, {5, 4, 3, 5, 3, 2, 5, 2, 1, 5, 1, 0}},
      {fgpQuadList, {5, 4, 3, 5, 3, 2}},  // whole quads only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FaceGroupPrimitiveName(c.primitive));
    TMeshObject mesh;
    mesh.Layout = mlFaceGroups;
    FillNumbered(mesh.Positions, 6);
    FillNumbered(mesh.VertexNormals, 6);
    TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(mesh.FaceGroupList);
    group.Primitive = c.primitive;
    for (int i = 5; i >= 0; --i) group.AddIndex(i);
    TAffineVectorList tex, normals;
    const auto corners = mesh.CollectTriangles(&tex, &normals);
    EXPECT_EQ(Xs(*corners), c.corners);
    EXPECT_EQ(Xs(normals), c.corners);
    // No texture points: zeros, one per corner, so the lists stay parallel.
    ASSERT_EQ(tex.Count(), static_cast<int>(c.corners.size()));
    EXPECT_EQ(tex[0], (TAffineVector{0, 0, 0}));
  }
}

TEST(CollectTrianglesTest, FewerThanThreeIndicesGiveNothingAndBadValuesFail) {
  TMeshObject mesh;
  mesh.Layout = mlFaceGroups;
  FillNumbered(mesh.Positions, 3);
  TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(mesh.FaceGroupList);
  group.AddIndex(0);
  group.AddIndex(1);
  // With two indices the unknown primitive goes unnoticed, because the group gives nothing before
  // it is looked at; the third index makes the same value fail.
  group.Primitive = static_cast<TFaceGroupPrimitive>(9);
  EXPECT_EQ(mesh.CollectTriangles(nullptr, nullptr)->Count(), 0);
  group.AddIndex(2);
  EXPECT_THROW(mesh.CollectTriangles(nullptr, nullptr), EAssertionFailed);
  group.Primitive = fgpTriangleList;
  group.PositionIndices[2] = 3;  // past the positions: checked, never read
  EXPECT_THROW(mesh.CollectTriangles(nullptr, nullptr), EAssertionFailed);
  mesh.Layout = static_cast<TMeshLayout>(3);
  EXPECT_THROW(mesh.CollectTriangles(nullptr, nullptr), EAssertionFailed);
}

TEST(CollectTrianglesTest, NormalTexIndexListUsesItsOwnIndexLists) {
  TMeshObject mesh;
  mesh.Layout = mlFaceGroups;
  FillNumbered(mesh.Positions, 3);
  FillNumbered(mesh.TexturePoints, 6);
  FillNumbered(mesh.VertexNormals, 6);
  TFGVertexNormalTexIndexList& group = TFGVertexNormalTexIndexList::CreateAttached(mesh.FaceGroupList);
  // The ranges start at 0, 3 and 1, so a list looked up through the wrong indices gives wrong x
  // values.
  group.PositionIndices.AddSerie(0, 3);
  group.TexturePointIndexList.AddSerie(3, 3);
  group.NormalIndexList.AddSerie(1, 3);
  TAffineVectorList tex, normals;
  EXPECT_EQ(Xs(*mesh.CollectTriangles(&tex, &normals)), (std::vector<float>{0, 1, 2}));
  EXPECT_EQ(Xs(tex), (std::vector<float>{3, 4, 5}));
  EXPECT_EQ(Xs(normals), (std::vector<float>{1, 2, 3}));
}

TEST(CollectTrianglesTest, IndexTexCoordListTakesCornerTexturePointsInCornerOrder) {
  struct Case {
    TFaceGroupPrimitive primitive;
    std::vector<float> texture;  // s of the corner texture points, corner i having s = i
  };
  const Case cases[] = {{fgpTriangleList, {0, 1, 2}},
                        {fgpTriangleStrip, {0, 1, 2, 3, 2, 1}},
                        {fgpTriangleFan, {0, 1, 2, 0, 2, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(FaceGroupPrimitiveName(c.primitive));
    TMeshObject mesh;
    mesh.Layout = mlFaceGroups;
    FillNumbered(mesh.Positions, 4);
    TFGIndexTexCoordList& group = TFGIndexTexCoordList::CreateAttached(mesh.FaceGroupList);
    group.Primitive = c.primitive;
    // Position indices run 3, 2, 1, 0 against corner numbers 0 to 3. Looking texture points up by
    // position index would give 3, 2, 1 for the first triangle instead of 0, 1, 2.
    for (int i = 0; i < 4; ++i) group.AddCorner(3 - i, static_cast<float>(i), 0.5f);
    TAffineVectorList tex;
    mesh.CollectTriangles(&tex, nullptr);
    EXPECT_EQ(Xs(tex), c.texture);
    EXPECT_EQ(tex[0], (TAffineVector{0, 0.5f, 0}));
  }
  TMeshObject mesh;
  FillNumbered(mesh.Positions, 4);
  TFGIndexTexCoordList& quads = TFGIndexTexCoordList::CreateAttached(mesh.FaceGroupList);
  quads.Primitive = fgpQuadList;
  for (int i = 0; i < 4; ++i) quads.AddCorner(i, 0, 0);
  TAffineVectorList tex;
  // This kind of group refuses quads even with four complete corners.
  EXPECT_THROW(quads.CollectTriangles(nullptr, &tex, nullptr), EAssertionFailed);
  TAffineVectorList positions;  // the same answer when texture points are not asked for
  EXPECT_THROW(quads.CollectTriangles(&positions, nullptr, nullptr), EAssertionFailed);
}

TEST(CollectTrianglesTest, CollectAllTrianglesAppendsEveryObjectShownOrNot) {
  TMeshObjectList list;
  TMeshObject& first = AddTriangleObject(list, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  FillNumbered(first.TexturePoints, 3);
  TMeshObject& hidden = AddTriangleObject(list, {{3, 0, 0}, {4, 0, 0}, {5, 0, 0}});
  hidden.IsShown = false;
  FillNumbered(hidden.TexturePoints, 3);
  TAffineVectorList tex;
  // The list appends, although a single triangle-list object replaces its out list: the -1 stays
  // in front and each object adds its 0, 1, 2.
  tex.Add({-1, 0, 0});
  const auto corners = list.CollectAllTriangles(&tex, nullptr);
  EXPECT_EQ(Xs(*corners), (std::vector<float>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Xs(tex), (std::vector<float>{-1, 0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(list.CountTriangles(), 2);
}

TEST(BoundsTest, EmptyObjectAndEmptyListHaveTheirOwnSentinels) {
  TMeshObject mesh;
  TAffineVector min, max;
  mesh.GetBounds(min, max);
  EXPECT_EQ(min, (TAffineVector{kInf, kInf, kInf}));
  EXPECT_EQ(max, (TAffineVector{-kInf, -kInf, -kInf}));
  TMeshObjectList list;
  // The infinite bounds of this empty object do not show in the list's result, since the smaller
  // of 1e30 and infinity is 1e30. Code that tests for empty bounds has to know which of the two
  // calls made them.
  TMeshObject::CreateAttached(list);
  list.GetBounds(min, max);
  EXPECT_EQ(min, (TAffineVector{1e30f, 1e30f, 1e30f}));
  EXPECT_EQ(max, (TAffineVector{-1e30f, -1e30f, -1e30f}));
}

TEST(BoundsTest, ListMergesEveryObjectAndHoldsPointIncludesTheFaces) {
  TMeshObjectList list;
  AddTriangleObject(list, {{-1, 2, 0}, {3, -4, 1}});
  TMeshObject& hidden = AddTriangleObject(list, {{0, 0, 9}});
  hidden.IsShown = false;
  TAffineVector min, max;
  // z reaches 9 only through the hidden object, so bounds do not depend on visibility.
  list.GetBounds(min, max);
  EXPECT_EQ(min, (TAffineVector{-1, -4, 0}));
  EXPECT_EQ(max, (TAffineVector{3, 2, 9}));
  // The point test uses this object's own box, (-1, -4, 0) to (3, 2, 1), so (3, 2, 1) is a corner
  // of it and counts as inside.
  const TMeshObject& first = *list.ItemAt(0);
  EXPECT_TRUE(first.HoldsPoint({3, 2, 1}));
  EXPECT_TRUE(first.HoldsPoint({0, 0, 0.5f}));
  EXPECT_FALSE(first.HoldsPoint({0, 0, 1.01f}));
}

TEST(MeshObjectTest, ClearGeometryKeepsNameLayoutAndExtraSets) {
  TMeshObjectList list;
  test::FillEveryKind(list);
  // Index 1 here and index 2 below depend on the order in which FillEveryKind adds its objects.
  TMeshObject& groups = *list.ItemAt(1);
  groups.ClearGeometry();
  EXPECT_EQ(groups.MeshName, "groups");
  EXPECT_EQ(groups.Layout, mlFaceGroups);
  EXPECT_EQ(groups.Positions.Count() + groups.VertexNormals.Count() + groups.TexturePoints.Count() +
                groups.LightMapPoints.Count() + groups.VertexColors.Count() + groups.FaceGroupList.Count(),
            0);
  ASSERT_EQ(groups.ExtraTextureSetCount(), 2);
  EXPECT_EQ(groups.ExtraTexturePoints(1).Count(), 0);
  auto& morph = dynamic_cast<TMorphableMeshObject&>(*list.ItemAt(2));
  morph.ClearGeometry();
  EXPECT_EQ(morph.TargetList.Count(), 0);
}

TEST(MeshObjectTest, AttachAndDetachKeepOwnersInStep) {
  TMeshObjectList list;
  TMeshObject& a = TMeshObject::CreateAttached(list);
  TMorphableMeshObject& b = TMorphableMeshObject::CreateAttached(list);
  EXPECT_EQ(a.OwnerList(), &list);
  EXPECT_EQ(list.ItemAt(1), &b);
  // The returned pointer now owns the object, so the reference a stays usable, and b moves down to
  // index 0.
  std::unique_ptr<TMeshObject> detached = list.Detach(a);
  EXPECT_EQ(detached.get(), &a);
  EXPECT_EQ(a.OwnerList(), nullptr);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.ItemAt(0), &b);
  list.Attach(std::move(detached));
  EXPECT_EQ(a.OwnerList(), &list);

  TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(a.FaceGroupList);
  EXPECT_EQ(group.OwnerMesh(), &a);
  EXPECT_EQ(group.LightMapSlot, -1);
  TMeshMorphTarget& target = TMeshMorphTarget::CreateAttached(b.TargetList);
  EXPECT_EQ(target.OwnerList(), &b.TargetList);
  EXPECT_EQ(b.TargetList.OwnerMesh(), &b);
  // A loose group has no mesh to take positions from, so collecting fails an assertion even though
  // the group has no indices.
  std::unique_ptr<TFaceGroup> loose = a.FaceGroupList.Detach(group);
  EXPECT_EQ(loose->OwnerMesh(), nullptr);
  EXPECT_THROW(loose->CollectTriangles(nullptr, nullptr, nullptr), EAssertionFailed);

  list.ClearAll();
  EXPECT_EQ(list.Count(), 0);
}

TEST(MeshObjectTest, AuxSetIndicesRefuseNegativeValues) {
  TMeshObject mesh;
  EXPECT_EQ(mesh.AuxSetIndexA(), 2);
  EXPECT_EQ(mesh.AuxSetIndexB(), 1);
  EXPECT_THROW(mesh.SetAuxSetIndexA(-1), EAssertionFailed);
  EXPECT_THROW(mesh.SetAuxSetIndexB(-1), EAssertionFailed);
  // A refused value leaves the old one in place.
  EXPECT_EQ(mesh.AuxSetIndexA(), 2);
}

TEST(MeshObjectTest, CentroidSumAndShiftCoverMorphTargets) {
  TMeshObjectList list;
  AddTriangleObject(list, {{1, 2, 3}, {3, 2, 1}});
  TMorphableMeshObject& morph = TMorphableMeshObject::CreateAttached(list);
  morph.Positions.Add({0, 0, 0});
  TMeshMorphTarget::CreateAttached(morph.TargetList).Positions.Add({5, 5, 5});
  TAffineVector sum;
  int count = 0;
  // Sum and count carry over from object to object: x adds up as 1 + 3 + 0 = 4 over three
  // positions. The morph target's (5, 5, 5) is left out of the sum, while ShiftAllBy does move it,
  // to (6, 5, 4).
  for (int i = 0; i < list.Count(); ++i) list.ItemAt(i)->AddToCentroidSum(sum, count);
  EXPECT_EQ(sum, (TAffineVector{4, 4, 4}));
  EXPECT_EQ(count, 3);
  list.ShiftAllBy({1, 0, -1});
  EXPECT_EQ(list.ItemAt(0)->Positions[1], (TAffineVector{4, 2, 0}));
  EXPECT_EQ(morph.Positions[0], (TAffineVector{1, 0, -1}));
  EXPECT_EQ(morph.TargetList.ItemAt(0)->Positions[0], (TAffineVector{6, 5, 4}));
}

}  // namespace
}  // namespace paseo

#include "models/morphable_mesh_object.h"

#include <gtest/gtest.h>

#include <cmath>

#include "models/mesh_fixtures.h"
#include "models/mesh_object_list.h"

namespace paseo {
namespace {

// Two targets of two vertices; the normals are deliberately not unit length.
void AddTwoTargets(TMorphableMeshObject& mesh) {
  TMeshMorphTarget& a = TMeshMorphTarget::CreateAttached(mesh.TargetList);
  a.Positions.Add({0, 0, 0});
  a.Positions.Add({2, 4, 6});
  a.VertexNormals.Add({2, 0, 0});
  a.VertexNormals.Add({0, 3, 0});
  TMeshMorphTarget& b = TMeshMorphTarget::CreateAttached(mesh.TargetList);
  b.Positions.Add({10, 0, 0});
  b.Positions.Add({4, 8, 12});
  b.VertexNormals.Add({0, 2, 0});
  b.VertexNormals.Add({0, 3, 0});
}

TEST(ApplyTargetTest, IndexZeroWithoutTargetsDoesNothingOtherwiseIndicesAreChecked) {
  TMorphableMeshObject mesh;
  mesh.Positions.Add({1, 1, 1});
  mesh.ApplyTarget(0);
  EXPECT_EQ(mesh.Positions.Count(), 1);
  TMeshMorphTarget::CreateAttached(mesh.TargetList).Positions.Add({2, 2, 2});
  EXPECT_THROW(mesh.ApplyTarget(1), EAssertionFailed);
  EXPECT_THROW(mesh.ApplyTarget(-1), EAssertionFailed);
  EXPECT_THROW(mesh.BlendTargets(0, -1, 0.5f), EAssertionFailed);
  EXPECT_EQ(mesh.Positions[0], (TAffineVector{1, 1, 1}));
}

TEST(ApplyTargetTest, TargetWithoutNormalsLeavesTheNormals) {
  TMorphableMeshObject mesh;
  mesh.VertexNormals.Add({0, 0, 1});
  TMeshMorphTarget& a = TMeshMorphTarget::CreateAttached(mesh.TargetList);
  a.Positions.Add({1, 2, 3});
  TMeshMorphTarget& b = TMeshMorphTarget::CreateAttached(mesh.TargetList);
  b.Positions.Add({3, 2, 1});
  mesh.ApplyTarget(1);
  EXPECT_EQ(mesh.Positions[0], (TAffineVector{3, 2, 1}));
  mesh.BlendTargets(0, 1, 0.5f);
  EXPECT_EQ(mesh.Positions[0], (TAffineVector{2, 2, 2}));
  ASSERT_EQ(mesh.VertexNormals.Count(), 1);
  EXPECT_EQ(mesh.VertexNormals[0], (TAffineVector{0, 0, 1}));
}

TEST(BlendTargetsTest, EndpointsCopyExactlyWithoutNormalising) {
  TMorphableMeshObject mesh;
  AddTwoTargets(mesh);
  mesh.BlendTargets(0, 1, 0.0f);
  EXPECT_TRUE(mesh.Positions == mesh.TargetList.ItemAt(0)->Positions);
  EXPECT_EQ(mesh.VertexNormals[0], (TAffineVector{2, 0, 0}));
  mesh.BlendTargets(0, 1, 1.0f);
  EXPECT_TRUE(mesh.Positions == mesh.TargetList.ItemAt(1)->Positions);
  EXPECT_EQ(mesh.VertexNormals[0], (TAffineVector{0, 2, 0}));
}

TEST(BlendTargetsTest, MidpointHasUnitNormalsAndFactorsBeyondOneExtrapolate) {
  TMorphableMeshObject mesh;
  AddTwoTargets(mesh);
  mesh.BlendTargets(0, 1, 0.5f);
  EXPECT_EQ(mesh.Positions[0], (TAffineVector{5, 0, 0}));
  EXPECT_EQ(mesh.Positions[1], (TAffineVector{3, 6, 9}));
  const float r = 1.0f / std::sqrt(2.0f);
  EXPECT_NEAR(mesh.VertexNormals[0].x, r, 1e-6f);
  EXPECT_NEAR(mesh.VertexNormals[0].y, r, 1e-6f);
  EXPECT_EQ(mesh.VertexNormals[1], (TAffineVector{0, 1, 0}));
  mesh.BlendTargets(0, 1, 1.5f);
  EXPECT_EQ(mesh.Positions[0], (TAffineVector{15, 0, 0}));
  EXPECT_EQ(mesh.Positions[1], (TAffineVector{5, 10, 15}));
}

TEST(BlendTargetsTest, DifferentPositionCountsFailAndChangeNothing) {
  TMorphableMeshObject mesh;
  AddTwoTargets(mesh);
  mesh.TargetList.ItemAt(1)->Positions.Add({0, 0, 0});
  mesh.ApplyTarget(0);
  EXPECT_THROW(mesh.BlendTargets(0, 1, 0.5f), EAssertionFailed);
  EXPECT_TRUE(mesh.Positions == mesh.TargetList.ItemAt(0)->Positions);
}

TEST(BlendTargetsTest, RepeatedBlendsWriteInPlace) {
  TMorphableMeshObject mesh;
  AddTwoTargets(mesh);
  mesh.BlendTargets(0, 1, 0.25f);
  const TAffineVector* positions = mesh.Positions.Data();
  const TAffineVector* normals = mesh.VertexNormals.Data();
  for (const float t : {0.0f, 0.5f, 1.0f, 0.75f}) {
    mesh.BlendTargets(0, 1, t);
    EXPECT_EQ(mesh.Positions.Data(), positions);
    EXPECT_EQ(mesh.VertexNormals.Data(), normals);
  }
}

TEST(MorphListTest, CommonTargetCountAndPerObjectOperationsSkipPlainObjects) {
  TMeshObjectList list;
  test::AddTriangleObject(list, {{7, 7, 7}});
  EXPECT_EQ(list.CommonTargetCount(), 0);
  TMorphableMeshObject& ten = TMorphableMeshObject::CreateAttached(list);
  TMorphableMeshObject& eight = TMorphableMeshObject::CreateAttached(list);
  for (int i = 0; i < 10; ++i) TMeshMorphTarget::CreateAttached(ten.TargetList).Positions.Add({float(i), 0, 0});
  for (int i = 0; i < 8; ++i) TMeshMorphTarget::CreateAttached(eight.TargetList).Positions.Add({0, float(i), 0});
  EXPECT_EQ(list.CommonTargetCount(), 8);
  list.ApplyTargetAll(3);
  EXPECT_EQ(ten.Positions[0], (TAffineVector{3, 0, 0}));
  EXPECT_EQ(eight.Positions[0], (TAffineVector{0, 3, 0}));
  list.BlendTargetsAll(2, 4, 0.5f);
  EXPECT_EQ(ten.Positions[0], (TAffineVector{3, 0, 0}));
  EXPECT_EQ(list.ItemAt(0)->Positions[0], (TAffineVector{7, 7, 7}));
}

TEST(SkeletonMeshObjectTest, ResizingKeepsTheOverlappingWeights) {
  TSkeletonMeshObject mesh;
  mesh.SetWeightTableSize(2, 3);
  mesh.VertexBoneWeight(1, 2) = {7, 0.5f};
  mesh.VertexBoneWeight(0, 0) = {1, 1.0f};
  mesh.SetWeightTableSize(3, 2);
  EXPECT_EQ(mesh.VertexBoneWeight(0, 0), (TVertexBoneWeight{1, 1.0f}));
  EXPECT_EQ(mesh.VertexBoneWeight(2, 1), (TVertexBoneWeight{}));
  EXPECT_THROW(mesh.VertexBoneWeight(1, 2), EAssertionFailed);
  mesh.SetWeightTableSize(3, 3);
  EXPECT_EQ(mesh.VertexBoneWeight(1, 2), (TVertexBoneWeight{}));
}

}  // namespace
}  // namespace paseo

#include <gtest/gtest.h>

#include <array>
#include <map>

#include "maker/level_pieces.h"

namespace paseo {
namespace {

// A mesh object of triangles given by their corners, each corner its own vertex (as the 3DS
// reader makes flat faces), one face group per material.
std::unique_ptr<TMeshObject> Triangles(const std::vector<std::pair<std::string, std::array<TAffineVector, 3>>>& faces) {
  auto mesh = std::make_unique<TMeshObject>();
  mesh->MeshName = "Malla";
  mesh->Layout = mlFaceGroups;
  std::map<std::string, TFGVertexIndexList*> groups;
  for (const auto& [material, corners] : faces) {
    TFGVertexIndexList*& group = groups[material];
    if (group == nullptr) {
      group = &TFGVertexIndexList::CreateAttached(mesh->FaceGroupList);
      group->MaterialKey = material;
    }
    for (const TAffineVector& corner : corners) {
      mesh->VertexNormals.Add({0, 1, 0});
      group->AddIndex(mesh->Positions.Add(corner));
    }
  }
  return mesh;
}

TEST(LevelPiecesTest, TrianglesSharingAnEdgeAreOnePiece) {
  // A quad of two triangles (copies of the shared vertices), one triangle touching it at a
  // corner only, and one apart.
  const auto mesh = Triangles({{"A", {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}}},
                               {"B", {{{0, 0, 0}, {1, 0, 1}, {0, 0, 1}}}},
                               {"A", {{{1, 0, 1}, {2, 0, 1}, {2, 0, 2}}}},
                               {"A", {{{5, 0, 5}, {6, 0, 5}, {5, 0, 6}}}}});
  const auto parts = SplitIntoParts(*mesh);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0]->MeshName, "Malla_1");
  EXPECT_EQ(parts[0]->CountTriangles(), 2);
  EXPECT_EQ(parts[0]->Positions.Count(), 6);
  EXPECT_EQ(parts[0]->VertexNormals.Count(), 6);
  ASSERT_EQ(parts[0]->FaceGroupList.Count(), 2);
  EXPECT_EQ(parts[0]->FaceGroupList.ItemAt(0)->MaterialKey, "A");
  EXPECT_EQ(parts[0]->FaceGroupList.ItemAt(1)->MaterialKey, "B");
  ASSERT_EQ(parts[2]->FaceGroupList.Count(), 1);
  EXPECT_EQ(parts[2]->FaceGroupList.ItemAt(0)->MaterialKey, "A");
  EXPECT_EQ(parts[2]->Positions[0], (TAffineVector{5, 0, 5}));

  const auto boxes = PartBoxes(*mesh);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].min, (TAffineVector{0, 0, 0}));
  EXPECT_EQ(boxes[0].max, (TAffineVector{1, 0, 1}));
  EXPECT_EQ(boxes[2].max, (TAffineVector{6, 0, 6}));
}

// Indexed meshes (PLY, STL once its corners are merged) share a vertex between pieces that touch
// at a corner: each part gets its own copy, and every part's indices stay inside its vertices.
TEST(LevelPiecesTest, AVertexSharedByTwoPiecesGoesToBoth) {
  auto mesh = std::make_unique<TMeshObject>();
  mesh->MeshName = "Malla";
  mesh->Layout = mlFaceGroups;
  for (const TAffineVector& p : {TAffineVector{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {2, 0, 1}, {2, 0, 2}}) {
    mesh->Positions.Add(p);
    mesh->VertexNormals.Add({0, 1, 0});
  }
  auto& group = TFGVertexIndexList::CreateAttached(mesh->FaceGroupList);
  for (const int i : {0, 1, 2, 2, 3, 4}) group.AddIndex(i);  // vertex 2 in both triangles
  const auto parts = SplitIntoParts(*mesh);
  ASSERT_EQ(parts.size(), 2u);
  for (const auto& part : parts) {
    EXPECT_NO_THROW(part->CheckIndices());
    EXPECT_EQ(part->Positions.Count(), 3);
    EXPECT_EQ(part->VertexNormals.Count(), 3);
  }
  EXPECT_EQ(parts[1]->Positions[0], (TAffineVector{1, 0, 1}));
}

TEST(LevelPiecesTest, AnEdgeOfFourTrianglesJoinsNothing) {
  // Two folded sheets meeting along the edge x = 1, z = 0..1 (two walls touching at a corner):
  // each sheet stays one piece, the two stay apart.
  const auto mesh = Triangles({{"A", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}}},
                               {"A", {{{1, 0, 0}, {1, 0, 1}, {0, 0, 1}}}},
                               {"A", {{{1, 0, 0}, {1, 1, 0}, {1, 0, 1}}}},
                               {"A", {{{1, 0, 0}, {1, 0, 1}, {2, 0, 0}}}},
                               {"A", {{{1, 0, 1}, {2, 0, 1}, {2, 0, 0}}}},
                               {"A", {{{1, 0, 0}, {1, -1, 0}, {1, 0, 1}}}}});
  const auto parts = SplitIntoParts(*mesh);
  EXPECT_EQ(parts.size(), 4u);
}

TEST(LevelPiecesTest, MinusZeroAndZeroAreOnePosition) {
  const auto mesh = Triangles({{"A", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}}}, {"A", {{{-0.0f, 0, 0}, {0, 0, 1}, {-1, 0, 0}}}}});
  EXPECT_EQ(SplitIntoParts(*mesh).size(), 1u);
}

TEST(LevelPiecesTest, OtherLayoutsBecomeIndexedTriangles) {
  auto strip = std::make_unique<TMeshObject>();
  strip->Layout = mlTriangleStrip;
  for (const TAffineVector& p : {TAffineVector{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}) strip->Positions.Add(p);
  const auto indexed = AsIndexedTriangles(std::move(strip));
  EXPECT_EQ(indexed->Layout, mlFaceGroups);
  EXPECT_EQ(indexed->CountTriangles(), 2);
  ASSERT_EQ(indexed->FaceGroupList.Count(), 1);
  EXPECT_EQ(SplitIntoParts(*indexed).size(), 1u);

  // The 3DS reader's own form is kept as it is.
  auto plain = Triangles({{"A", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}}}});
  TMeshObject* before = plain.get();
  EXPECT_EQ(AsIndexedTriangles(std::move(plain)).get(), before);
}

}  // namespace
}  // namespace paseo

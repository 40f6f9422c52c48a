/*
 * Writes small MD2 models to memory, loads them back through LoadModelStream and checks what comes
 * out: one morph target per frame, a face group with reversed corners, rebuilt normals and, on an
 * actor, animations cut from the frame names. The fixture's helpers do the loading and fetch the
 * single mesh object. The modules are registered once, before the first test, because the loads
 * depend on them. Some tests load twice into one actor to see that nothing of the earlier model
 * stays behind.
 */
#include "formats/md2/md2_vector_file.h"

#include <gtest/gtest.h>

#include <random>

#include "md2_fixtures.h"
#include "models/actor.h"
#include "models/model_formats.h"
#include "models/models_startup.h"
#include "models/morphable_mesh_object.h"
#include "platform/core/exceptions.h"
#include "support/reference_normals.h"
#include "support/vector_expect.h"

namespace paseo {
namespace {

class MD2VectorFileTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    RegisterModelsModule();
    RegisterMD2Module();
  }

  // The bytes come from the stream; the name is just a label with the extension, and no such file
  // is written.
  static void Load(TBaseMesh& mesh, const MD2Model& model) {
    TMemoryStream stream(WriteMD2(model));
    mesh.LoadModelStream("model.md2", stream);
  }

  // The reference points into the mesh, so fetch it again after another Load, which replaces the
  // mesh objects.
  static TMorphableMeshObject& OnlyObject(const TBaseMesh& mesh) {
    EXPECT_EQ(mesh.MeshObjects.Count(), 1);
    auto* object = dynamic_cast<TMorphableMeshObject*>(mesh.MeshObjects.ItemAt(0));
    EXPECT_NE(object, nullptr);
    return *object;
  }

  // Expected entries are name, start frame and end frame, the end inclusive. The count is asserted
  // first because the loop indexes expected by the actor's animation number.
  static void ExpectAnimations(const TActor& actor, const std::vector<std::tuple<std::string, int, int>>& expected) {
    ASSERT_EQ(actor.Animations().Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < actor.Animations().Count(); ++i) {
      const TActorAnimation& a = actor.Animations().ItemAt(i);
      EXPECT_EQ(a.Name, std::get<0>(expected[static_cast<std::size_t>(i)]));
      EXPECT_EQ(a.StartFrame(), std::get<1>(expected[static_cast<std::size_t>(i)])) << a.Name;
      EXPECT_EQ(a.EndFrame(), std::get<2>(expected[static_cast<std::size_t>(i)])) << a.Name;
      EXPECT_EQ(a.Reference(), aarMorph);
    }
  }

  // Numbers start at 1 and have no leading zeros: Frames("run", 3) gives run1, run2, run3.
  static std::vector<std::string> Frames(const std::string& prefix, int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back(prefix + std::to_string(i));
    return names;
  }
};

TEST_F(MD2VectorFileTest, RegisteredForMD2) {
  // The extension is looked up without a dot and in capitals, while Load uses a lower-case one.
  const TVectorFileClass* reader = ModelFormats().FindByExtension("MD2");
  ASSERT_NE(reader, nullptr);
  EXPECT_STREQ(reader->ClassName, "TMD2VectorFile");
  EXPECT_EQ(reader->Capabilities, dfcRead);
}

TEST_F(MD2VectorFileTest, OneTargetPerFrameWithRebuiltNormalsAndFinalCapacities) {
  std::vector<std::string> names;
  // The names run from stand100 to stand297, and the 198 frame numbers still fit the byte that the
  // fixture stores as z.
  for (int f = 0; f < 198; ++f) names.push_back("stand" + std::to_string(100 + f));
  TActor actor;
  Load(actor, test::NamedFramesModel(names));
  TMorphableMeshObject& mesh = OnlyObject(actor);
  EXPECT_EQ(mesh.MeshName, "");
  EXPECT_EQ(mesh.Layout, mlFaceGroups);
  EXPECT_TRUE(mesh.TexturePoints.Empty());
  ASSERT_EQ(mesh.TargetList.Count(), 198);
  // Capacity equal to count means the lists hold no spare room once the load is done, here and for
  // the positions below.
  EXPECT_EQ(mesh.TargetList.Capacity(), 198);
  EXPECT_EQ(mesh.TargetList.ItemAt(0)->MeshName, "Frame0");
  EXPECT_EQ(mesh.TargetList.ItemAt(197)->MeshName, "Frame197");
  for (int f = 0; f < 198; ++f) {
    const TMeshMorphTarget& target = *mesh.TargetList.ItemAt(f);
    ASSERT_EQ(target.Positions.Count(), 3);
    EXPECT_EQ(target.Positions.Capacity(), 3);
    EXPECT_EQ(target.Positions[1], (TAffineVector{1, 0, static_cast<float>(f)}));
    // The stored corners are reversed, so the face normal points down z.
    ASSERT_EQ(target.VertexNormals.Count(), 3);
    // With the corners stored as 2, 1, 0 the edges from the first are (1, -1, 0) and (0, -1, 0),
    // whose cross product is (0, 0, -1).
    test::ExpectNear(target.VertexNormals[2], {0, 0, -1});
  }
  // The mesh object itself starts out in the shape of frame 0.
  EXPECT_EQ(mesh.Positions, mesh.TargetList.ItemAt(0)->Positions);
  EXPECT_EQ(mesh.VertexNormals, mesh.TargetList.ItemAt(0)->VertexNormals);
  EXPECT_EQ(actor.FrameCount(), 198);
  EXPECT_EQ(actor.EndFrame(), 197);
}

// Normals of every frame as RebuildNormals gives them one frame at a time, bit for bit: on a
// model whose triangles share vertices, repeat a vertex or have no area, over a number of frames
// that leaves some over after whole registers.
TEST_F(MD2VectorFileTest, NormalsOfEveryFrameAreTheOneAtATimeRulesBitForBit) {
  // A fixed seed gives the same model on each run, so a failing frame can be looked at again.
  std::mt19937 random(41);
  // The vertex range must match the 60 vertices packed into each frame below; a larger index would
  // point outside the frame.
  std::uniform_int_distribution<int> vertex(0, 59), byte(0, 255), small(0, 3);
  MD2Model model;
  model.texCoords = {{0, 0}};
  for (int t = 0; t < 150; ++t) {
    MD2Triangle triangle;
    for (auto& v : triangle.vertices) v = static_cast<std::int16_t>(vertex(random));
    // Triangles 0, 10, 20 and so on up to 140 name one vertex twice, so at least 15 of the 150
    // have no area in any frame.
    if (t % 10 == 0) triangle.vertices[1] = triangle.vertices[0];
    model.triangles.push_back(triangle);
  }
  // 37 frames leave one over in groups of four and five over in groups of eight.
  for (int f = 0; f < 37; ++f) {
    MD2Frame frame;
    frame.name = "walk" + std::to_string(f);
    // These scales have no exact binary form, so the positions carry rounding, and arithmetic done
    // in another order can show up in the bits of the normals.
    frame.scale = {0.37f, 0.11f, 1.3f};
    frame.translate = {-20.5f, 3, 0.25f};
    for (int v = 0; v < 60; ++v) {
      // Some frames on a coarse grid, where flat and zero-area triangles are common.
      const auto c = [&] { return static_cast<std::uint8_t>(f % 3 == 0 ? 64 * small(random) : byte(random)); };
      // On the coarse grid a coordinate is 0, 64, 128 or 192. The braces fix the order of the
      // three calls, left to right, which keeps the random sequence the same.
      frame.packed.push_back({c(), c(), c()});
    }
    model.frames.push_back(frame);
  }
  TActor actor;
  Load(actor, model);
  const TMorphableMeshObject& mesh = OnlyObject(actor);
  const auto& group = dynamic_cast<const TFGVertexIndexList&>(*mesh.FaceGroupList.ItemAt(0));
  ASSERT_EQ(mesh.TargetList.Count(), 37);
  for (int f = 0; f < 37; ++f) {
    const TMeshMorphTarget& target = *mesh.TargetList.ItemAt(f);
    // Bits are compared, not values within a tolerance, so even a last-digit difference from the
    // reference fails.
    ASSERT_TRUE(test::SameBits(target.VertexNormals,
                               test::ReferenceVertexNormals(target.Positions, group.PositionIndices, mlTriangleList)))
        << "frame " << f;
  }
}

TEST_F(MD2VectorFileTest, OneFaceGroupWithATexturePointPerCorner) {
  TActor actor;
  Load(actor, test::NamedFramesModel({"stand1"}));
  TMorphableMeshObject& mesh = OnlyObject(actor);
  ASSERT_EQ(mesh.FaceGroupList.Count(), 1);
  auto* group = dynamic_cast<TFGIndexTexCoordList*>(mesh.FaceGroupList.ItemAt(0));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->MaterialKey, "");
  EXPECT_EQ(group->LightMapSlot, -1);
  EXPECT_EQ(group->Primitive, fgpTriangleList);
  ASSERT_EQ(group->PositionIndices.Count(), 3);
  // The corners are stored back to front: the file's 0, 1, 2 becomes 2, 1, 0.
  EXPECT_EQ(group->PositionIndices[0], 2);
  EXPECT_EQ(group->PositionIndices[2], 0);
  EXPECT_EQ(group->PositionIndices.Capacity(), 3);
  EXPECT_EQ(group->CornerTexturePoints.Capacity(), 3);
  // The file's first corner, at (64, 32) on a 128 x 128 skin, is the last, with t negated.
  EXPECT_EQ(group->CornerTexturePoints[2], (TAffineVector{0.5f, -0.25f, 0}));
  // The file's last corner, at (128, 128), comes first: 128 / 128 is 1, and t turns into -1.
  EXPECT_EQ(group->CornerTexturePoints[0], (TAffineVector{1, -1, 0}));
}

TEST_F(MD2VectorFileTest, AnActorGetsOneAnimationPerName) {
  std::vector<std::string> names;
  // 40, 6 and 8 frames laid end to end put run at 40 to 45 and attack at 46 to 53.
  for (const auto& part : {Frames("stand", 40), Frames("run", 6), Frames("attack", 8)})
    names.insert(names.end(), part.begin(), part.end());
  TActor actor;
  Load(actor, test::NamedFramesModel(names));
  ExpectAnimations(actor, {{"stand", 0, 39}, {"run", 40, 45}, {"attack", 46, 53}});
  actor.PlayAnimation("run", false);
  EXPECT_EQ(actor.CurrentFrame(), 40);
  EXPECT_EQ(actor.CurrentAnimationName(), "run");

  // A name that comes back does not open a second animation. Here a2 is frame 2, but a already
  // exists, so the frame extends b, which ends up as 1 to 2.
  Load(actor, test::NamedFramesModel({"a1", "b1", "a2"}));
  ExpectAnimations(actor, {{"a", 0, 0}, {"b", 1, 2}});
  EXPECT_EQ(OnlyObject(actor).TargetList.Count(), 3);  // the second load replaced the first
}

// Morph targets do not depend on the mesh being an actor: both classes must read the same bytes
// into equal positions.
TEST_F(MD2VectorFileTest, AFreeformGetsTheSameModel) {
  const MD2Model model = test::NamedFramesModel({"run1", "run2"});
  TActor actor;
  TFreeForm freeform;
  Load(actor, model);
  Load(freeform, model);
  const TMorphableMeshObject& a = OnlyObject(actor);
  const TMorphableMeshObject& b = OnlyObject(freeform);
  ASSERT_EQ(b.TargetList.Count(), a.TargetList.Count());
  for (int f = 0; f < a.TargetList.Count(); ++f)
    EXPECT_EQ(b.TargetList.ItemAt(f)->Positions, a.TargetList.ItemAt(f)->Positions);
  EXPECT_EQ(b.Positions, a.Positions);
}

TEST_F(MD2VectorFileTest, NoFramesGivesAFaceGroupButNoTargets) {
  TActor actor;
  // The first load fills the actor, so the zero counts after the second also show that the old
  // targets and animations are gone.
  Load(actor, test::NamedFramesModel({"run1"}));
  Load(actor, test::NamedFramesModel({}));
  TMorphableMeshObject& mesh = OnlyObject(actor);
  EXPECT_EQ(mesh.FaceGroupList.Count(), 1);
  EXPECT_EQ(mesh.TargetList.Count(), 0);
  EXPECT_TRUE(mesh.Positions.Empty());
  EXPECT_EQ(actor.Animations().Count(), 0);
  EXPECT_EQ(actor.FrameCount(), 0);
}

TEST_F(MD2VectorFileTest, ADamagedFileCreatesNoMeshObject) {
  TActor actor;
  // Loading a good model first means that the counts of 0 at the end show two things: the old
  // model was cleared, and the failed load left no half-built object.
  Load(actor, test::NamedFramesModel({"run1", "run2"}));
  std::string bytes = WriteMD2(test::NamedFramesModel({"run1", "run2"}));
  // One missing byte at the end is enough to make the read fail.
  bytes.resize(bytes.size() - 1);
  TMemoryStream stream(bytes);
  EXPECT_THROW(actor.LoadModelStream("model.md2", stream), EReadError);
  EXPECT_EQ(actor.MeshObjects.Count(), 0);
  EXPECT_EQ(actor.Animations().Count(), 0);
}

}  // namespace
}  // namespace paseo

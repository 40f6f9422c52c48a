/*
 * Loads installed Quake II models into actors and holds the result against independent answers:
 * the face count from Assimp, frame ranges that must join without gaps, and reference normals
 * compared by bits. Each test registers the models and MD2 modules itself before loading, so it
 * can run alone or in any order. The mesh object and face group are reached by casting to a
 * reference, which throws if the type is another one.
 */
#include <gtest/gtest.h>

#include <set>

#include "formats/md2/md2_vector_file.h"
#include "models/actor.h"
#include "models/models_startup.h"
#include "models/morphable_mesh_object.h"
#include "support/real_files.h"
#include "support/reference_normals.h"

namespace paseo {
namespace {

// The Quake II models of Debian's gambas3-examples (installed by scripts/deps).
const char* const kFolder = "/usr/share/doc/gambas3-examples/examples/OpenGL/Md2Model";

std::vector<std::string> RealFiles() { return FilesWithExtension({kFolder}, ".md2"); }

TEST(MD2RealFilesTest, EveryFileLoadsIntoAnActor) {
  RegisterModelsModule();
  RegisterMD2Module();
  const std::vector<std::string> files = RealFiles();
  // Without this check an empty folder would pass the loop below without testing a model.
  ASSERT_GE(files.size(), 7u) << "gambas3-examples is not installed";
  // Names are gathered across the files, so an animation has to turn up in just one of them.
  std::set<std::string> seen;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    TActor actor;
    actor.LoadModelFile(file);
    ASSERT_EQ(actor.MeshObjects.Count(), 1);
    const auto& mesh = dynamic_cast<const TMorphableMeshObject&>(*actor.MeshObjects.ItemAt(0));
    EXPECT_GT(mesh.TargetList.Count(), 0);
    EXPECT_EQ(actor.FrameCount(), mesh.TargetList.Count());
    EXPECT_EQ(mesh.Positions, mesh.TargetList.ItemAt(0)->Positions);
    EXPECT_EQ(actor.MeshObjects.CountTriangles(), AssimpFaceCount(file));
    // The animations tile the frames in order.
    ASSERT_GT(actor.Animations().Count(), 0);
    // The first frame not yet covered. An animation over 0 to 39 moves it to 40, where the
    // following one must start; ending at FrameCount shows that no frame is left over.
    int next = 0;
    for (int i = 0; i < actor.Animations().Count(); ++i) {
      const TActorAnimation& a = actor.Animations().ItemAt(i);
      EXPECT_EQ(a.StartFrame(), next) << a.Name;
      EXPECT_GE(a.EndFrame(), a.StartFrame()) << a.Name;
      next = a.EndFrame() + 1;
      seen.insert(a.Name);
    }
    EXPECT_EQ(next, actor.FrameCount());
  }
  for (const char* name : {"stand", "run", "attack", "pain"}) EXPECT_TRUE(seen.count(name)) << name;
}

TEST(MD2RealFilesTest, KnightHasTheQuakeAnimations) {
  RegisterModelsModule();
  RegisterMD2Module();
  TActor actor;
  actor.LoadModelFile(std::string(kFolder) + "/knight.md2");
  EXPECT_EQ(actor.FrameCount(), 198);
  const TActorAnimation* stand = actor.Animations().FindByName("stand");
  const TActorAnimation* run = actor.Animations().FindByName("run");
  ASSERT_NE(stand, nullptr);
  ASSERT_NE(run, nullptr);
  // End frames are inclusive: 0 to 39 is 40 frames, and 40 to 45 is six.
  EXPECT_EQ(stand->StartFrame(), 0);
  EXPECT_EQ(stand->EndFrame(), 39);
  EXPECT_EQ(run->StartFrame(), 40);
  EXPECT_EQ(run->EndFrame(), 45);
}

// Every frame's normals are those of the one-frame-at-a-time rule, bit for bit.
TEST(MD2RealFilesTest, NormalsOfEveryFrameAreTheOneAtATimeRulesBitForBit) {
  RegisterModelsModule();
  RegisterMD2Module();
  for (const std::string& file : RealFiles()) {
    SCOPED_TRACE(file);
    TActor actor;
    actor.LoadModelFile(file);
    const auto& mesh = dynamic_cast<const TMorphableMeshObject&>(*actor.MeshObjects.ItemAt(0));
    const auto& group = dynamic_cast<const TFGVertexIndexList&>(*mesh.FaceGroupList.ItemAt(0));
    // The frames share one triangle list, so the same indices go with each target's own positions.
    for (int f = 0; f < mesh.TargetList.Count(); ++f) {
      const TMeshMorphTarget& target = *mesh.TargetList.ItemAt(f);
      ASSERT_TRUE(test::SameBits(target.VertexNormals,
                                 test::ReferenceVertexNormals(target.Positions, group.PositionIndices, mlTriangleList)))
          << "frame " << f;
    }
  }
}

}  // namespace
}  // namespace paseo

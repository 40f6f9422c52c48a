/*
 * Checks how TFreeForm loads a model and keeps its derived data current: scaling, centering,
 * extents, resolved materials and scene settings. A load picks a reader by the name's extension,
 * empties the mesh, lets the reader fill the owner's MeshObjects and then applies auto scaling and
 * centering. Most tests use a probe reader whose callback builds the model in code, so the stream
 * stays empty. That callback is static state shared by all tests, and SetUp sets it afresh before
 * each one.
 */
#include "models/base_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "models/mesh_fixtures.h"
#include "models/model_formats.h"
#include "models/models_startup.h"
#include "platform/materials/material_library.h"
#include "platform/scene/component_resolver.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_properties.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

// A reader whose behaviour each test sets, registered for the extension "probe".
class TProbeReader : public TVectorFile {
  // Supplies the Class() that the suite registers for the extension.
  PASEO_VECTOR_FILE_CLASS(TProbeReader, dfcRead)

public:
  using TVectorFile::TVectorFile;
  // Static because the load creates the reader itself, so a test never holds the instance. An
  // empty std::function throws when called, so it must be set before any probe load.
  static inline std::function<void(TProbeReader&, TStream&)> onRead;
  void ReadModelStream(TStream& stream) override { onRead(*this, stream); }
};

class BaseMeshTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    RegisterModelsModule();
    RegisterModelFormat("probe", "probe", TProbeReader::Class());
  }
  // Besides giving a default model, this replaces the previous test's callback, which may hold
  // references to locals that no longer exist.
  void SetUp() override {
    TProbeReader::onRead = [](TProbeReader& reader, TStream&) {
      TMeshObject& mesh = TMeshObject::CreateAttached(reader.Owner().MeshObjects);
      mesh.Positions.Add({0, 0, 0});
      // Extents that differ by axis, with a negative z, show mixed-up axes: the centre is (2, 1,
      // -1).
      mesh.Positions.Add({4, 2, -2});
    };
  }

  TMemoryStream stream_;
};

TEST_F(BaseMeshTest, NativeFileSavedAndLoadedGivesTheSameModel) {
  test::TempDir dir;
  TFreeForm original;
  test::FillEveryKind(original.MeshObjects);
  original.SaveModelFile(dir.File("model.glsm"));
  TFreeForm loaded;
  // Only a change of the revision is expected, not a particular number.
  const std::uint64_t before = loaded.StructureRevision();
  loaded.LoadModelFile(dir.File("model.glsm"));
  test::ExpectSameModel(original.MeshObjects, loaded.MeshObjects);
  // Loading must leave the object list tied to the mesh that owns it.
  EXPECT_EQ(loaded.MeshObjects.OwnerMesh(), &loaded);
  EXPECT_NE(loaded.StructureRevision(), before);
}

TEST_F(BaseMeshTest, ReaderSeesAnEmptyMeshItsNameAndOrientationInsideASceneHold) {
  TScene scene;
  TFreeForm& mesh = scene.Objects().AddNewChild<TFreeForm>();
  mesh.SetNormalsOrientation(mnoInvert);
  // Gives the mesh something to lose: a count of 0 inside the reader shows that emptying comes
  // before reading.
  TMeshObject::CreateAttached(mesh.MeshObjects);
  // Without this flag the expectations inside the callback would go unnoticed if the reader never
  // ran.
  bool ran = false;
  TProbeReader::onRead = [&](TProbeReader& reader, TStream&) {
    ran = true;
    EXPECT_EQ(&reader.Owner(), &mesh);
    // The extension matches in any letter case, while the reader gets the name exactly as passed.
    EXPECT_EQ(reader.SourceName(), "dir/Model.PROBE");
    EXPECT_EQ(reader.NormalsOrientation(), mnoInvert);
    EXPECT_EQ(mesh.MeshObjects.Count(), 0);
    EXPECT_TRUE(scene.IsUpdating());
  };
  mesh.LoadModelStream("dir/Model.PROBE", stream_);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(scene.IsUpdating());
}

TEST_F(BaseMeshTest, EmptyNameLeavesTheMeshAsItWas) {
  TFreeForm mesh;
  TMeshObject::CreateAttached(mesh.MeshObjects);
  // An empty name returns before the mesh is emptied, so the object added above survives both
  // calls.
  mesh.LoadModelFile("");
  mesh.LoadModelStream("", stream_);
  EXPECT_EQ(mesh.MeshObjects.Count(), 1);
}

TEST_F(BaseMeshTest, MissingFileFailsBeforeTouchingTheMesh) {
  test::TempDir dir;
  TFreeForm mesh;
  TMeshObject::CreateAttached(mesh.MeshObjects);
  const std::string name = dir.File("none.glsm");
  // Caught by hand because the message is checked too; ADD_FAILURE covers a load that does not
  // throw.
  try {
    mesh.LoadModelFile(name);
    ADD_FAILURE() << "loaded";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "File not found: \"" + name + "\"");
  }
  // The file is opened before the mesh is emptied, so a failed opening loses nothing.
  EXPECT_EQ(mesh.MeshObjects.Count(), 1);
}

TEST_F(BaseMeshTest, UnknownExtensionEmptiesTheMesh) {
  test::TempDir dir;
  TFreeForm mesh;
  TMeshObject::CreateAttached(mesh.MeshObjects);
  // The file has to exist, so that the load gets past opening and fails on choosing a reader. By
  // then the mesh is already empty, unlike with a missing file.
  const std::string name = dir.Write("scene.Obj", "x");
  try {
    mesh.LoadModelFile(name);
    ADD_FAILURE() << "loaded";
  } catch (const EInvalidVectorFile& e) {
    // The extension is quoted as written, Obj, and in upper case within the suggested unit name.
    EXPECT_EQ(std::string(e.what()),
              "Unknown file extension (Obj), maybe you forgot to add the support unit to your uses? (FileOBJ?)");
  }
  EXPECT_EQ(mesh.MeshObjects.Count(), 0);
  EXPECT_THROW(mesh.LoadModelFile(dir.Write("noextension", "x")), EInvalidVectorFile);
}

TEST_F(BaseMeshTest, ReaderErrorKeepsWhatWasReadUnscaledAndReleasesTheScene) {
  TScene scene;
  TFreeForm& mesh = scene.Objects().AddNewChild<TFreeForm>();
  // Both settings would show on the vertex at x = 3: scaling would make it 6 and centering 0.
  // Finding 3 proves that neither ran after the error.
  mesh.SetAutoScaling({2, 2, 2, 1});
  mesh.SetAutoCentering(macCenterX);
  // Fills the cache before the load, so the last check can show that a failed load drops it too.
  const TVector cachedBefore = mesh.UnscaledHalfExtents();
  TProbeReader::onRead = [](TProbeReader& reader, TStream&) {
    TMeshObject::CreateAttached(reader.Owner().MeshObjects).Positions.Add({3, 0, 0});
    throw EReadError("broken");
  };
  EXPECT_THROW(mesh.LoadModelStream("a.probe", stream_), EReadError);
  ASSERT_EQ(mesh.MeshObjects.Count(), 1);
  EXPECT_EQ(mesh.MeshObjects.ItemAt(0)->Positions[0], (TAffineVector{3, 0, 0}));
  EXPECT_FALSE(scene.IsUpdating());
  // The cached extents were those of the empty model before; they follow what is there now.
  EXPECT_EQ(cachedBefore.x, 1e30f);
  EXPECT_EQ(mesh.UnscaledHalfExtents().x, 3);
}

TEST_F(BaseMeshTest, AutoScalingScalesOwnPositionsOnly) {
  TFreeForm mesh;
  mesh.SetAutoScaling({2, 1, 1, 1});
  TProbeReader::onRead = [](TProbeReader& reader, TStream&) {
    TMorphableMeshObject& morph = TMorphableMeshObject::CreateAttached(reader.Owner().MeshObjects);
    morph.Positions.Add({1, 1, 1});
    morph.VertexNormals.Add({1, 0, 0});
    TMeshMorphTarget::CreateAttached(morph.TargetList).Positions.Add({1, 1, 1});
  };
  mesh.LoadModelStream("a.probe", stream_);
  const auto& morph = dynamic_cast<const TMorphableMeshObject&>(*mesh.MeshObjects.ItemAt(0));
  // Only x doubles, from 1 to 2. The normal and the morph target keep their values, so the mesh
  // and its targets differ in scale after such a load.
  EXPECT_EQ(morph.Positions[0], (TAffineVector{2, 1, 1}));
  EXPECT_EQ(morph.VertexNormals[0], (TAffineVector{1, 0, 0}));
  EXPECT_EQ(morph.TargetList.ItemAt(0)->Positions[0], (TAffineVector{1, 1, 1}));
}

TEST_F(BaseMeshTest, AutoCenteringByAxisOrByBarycenter) {
  struct Case {
    TMeshAutoCenterings centering;
    TAffineVector firstPosition;  // the model is (0, 0, 0) and (4, 2, -2)
  };
  // Centering subtracts the centre (2, 1, -1) on the chosen axes, so z moves by +1. With
  // macUseBarycenter all three axes move, although only X is flagged. The mean of two points is
  // also the centre of their box, so the moved y is what tells the two ways apart.
  const Case cases[] = {
      {0, {0, 0, 0}},
      {macCenterY, {0, -1, 0}},
      {macCenterX | macCenterZ, {-2, 0, 1}},
      {macCenterX | macUseBarycenter, {-2, -1, 1}},
  };
  for (const Case& c : cases) {
    // A new mesh for each case, as the settings of the last one would otherwise carry over.
    TFreeForm mesh;
    mesh.SetAutoCentering(c.centering);
    mesh.LoadModelStream("a.probe", stream_);
    EXPECT_EQ(mesh.MeshObjects.ItemAt(0)->Positions[0], c.firstPosition) << int(c.centering);
  }
}

TEST_F(BaseMeshTest, CenteringAModelWithoutPositionsLeavesItsTargetsFinite) {
  TFreeForm mesh;
  mesh.SetAutoCentering(macCenterX | macCenterY | macCenterZ);
  // The mesh has a target but no positions of its own. Its extents are then +infinity and
  // -infinity, whose midpoint is NaN, and that must not reach the target as an offset.
  TProbeReader::onRead = [](TProbeReader& reader, TStream&) {
    TMorphableMeshObject& morph = TMorphableMeshObject::CreateAttached(reader.Owner().MeshObjects);
    TMeshMorphTarget::CreateAttached(morph.TargetList).Positions.Add({1, 2, 3});
  };
  mesh.LoadModelStream("a.probe", stream_);
  const auto& morph = dynamic_cast<const TMorphableMeshObject&>(*mesh.MeshObjects.ItemAt(0));
  EXPECT_EQ(morph.TargetList.ItemAt(0)->Positions[0], (TAffineVector{1, 2, 3}));
}

TEST_F(BaseMeshTest, ExtentsBarycenterAndCachedHalfExtents) {
  TFreeForm mesh;
  TAffineVector min, max;
  mesh.MeshExtents(min, max);
  EXPECT_EQ(min.x, std::numeric_limits<float>::infinity());
  EXPECT_EQ(max.z, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(mesh.MeshBarycenter(), (TAffineVector{0, 0, 0}));
  // The half extents of an empty model are a large finite number, not the infinity that
  // MeshExtents gives.
  EXPECT_EQ(mesh.UnscaledHalfExtents(), (TVector{1e30f, 1e30f, 1e30f, 0}));

  mesh.LoadModelStream("a.probe", stream_);
  mesh.MeshExtents(min, max);
  EXPECT_EQ(min, (TAffineVector{0, 0, -2}));
  EXPECT_EQ(max, (TAffineVector{4, 2, 0}));
  EXPECT_EQ(mesh.MeshBarycenter(), (TAffineVector{2, 1, -1}));
  // Measured from the origin, as the largest absolute coordinate of each axis, not as half the
  // box: x gives 4 rather than 2, and z gives 2 from -2.
  EXPECT_EQ(mesh.UnscaledHalfExtents(), (TVector{4, 2, 2, 0}));
  // Adding to the list directly tells the mesh nothing, so the cache stays until
  // NotifyStructureChanged. Then -9 counts as 9.
  mesh.MeshObjects.ItemAt(0)->Positions.Add({-9, 0, 0});
  EXPECT_EQ(mesh.UnscaledHalfExtents().x, 4);  // cached
  mesh.NotifyStructureChanged();
  EXPECT_EQ(mesh.UnscaledHalfExtents().x, 9);
}

// Adds a library with one material, "Stone", and a mesh object with three face groups: one key
// that matches, one that differs only in letter case and one that is empty.
class MeshMaterialsTest : public BaseMeshTest {
protected:
  void SetUp() override {
    // Needed for the probe callback, since one of these tests also loads through it.
    BaseMeshTest::SetUp();
    library_.Materials().Add().SetName("Stone");
    TMeshObject& object = TMeshObject::CreateAttached(mesh_.MeshObjects);
    for (const char* key : {"Stone", "stone", ""})
      TFGVertexIndexList::CreateAttached(object.FaceGroupList).MaterialKey = key;
  }
  // Null until ResolveMeshMaterials has run, and for a key without a match.
  TLibMaterial* Resolved(int group) { return mesh_.MeshObjects.ItemAt(0)->FaceGroupList.ItemAt(group)->ResolvedMaterial(); }

  // Declared before the mesh that points to it, so it is destroyed after the mesh.
  TMaterialLibrary library_;
  TFreeForm mesh_;
};

TEST_F(MeshMaterialsTest, ResolvedLazilyByExactNameAndForgottenOnChanges) {
  EXPECT_FALSE(mesh_.ResolveMeshMaterials());  // no library
  mesh_.SetMaterialLibrary(&library_);
  // Setting the library resolves nothing yet; that waits for ResolveMeshMaterials.
  EXPECT_EQ(Resolved(0), nullptr);
  EXPECT_TRUE(mesh_.ResolveMeshMaterials());
  EXPECT_EQ(Resolved(0), &library_.Materials()[0]);
  // Material names must match in letter case, unlike the names of scene objects.
  EXPECT_EQ(Resolved(1), nullptr);
  EXPECT_EQ(Resolved(2), nullptr);

  mesh_.NotifyStructureChanged();
  EXPECT_EQ(Resolved(0), nullptr);
  EXPECT_FALSE(mesh_.MaterialsResolved());
  mesh_.ResolveMeshMaterials();
  // Switching mesh materials off forgets the results, and resolving then answers false although
  // the library is still set.
  mesh_.SetUseMeshMaterials(false);
  EXPECT_EQ(Resolved(0), nullptr);
  EXPECT_FALSE(mesh_.ResolveMeshMaterials());
  mesh_.SetUseMeshMaterials(true);
  mesh_.ResolveMeshMaterials();
  mesh_.SetMaterialLibrary(nullptr);
  EXPECT_EQ(Resolved(0), nullptr);
}

TEST_F(MeshMaterialsTest, ReloadedLibraryIsResolvedAgainInsteadOfLeftDangling) {
  mesh_.SetMaterialLibrary(&library_);
  mesh_.ResolveMeshMaterials();
  // Frees the material that group 0 points to, without the test telling the mesh.
  library_.Materials().Clear();
  // Moves the new "Stone" to index 1, so keeping the old index would give the wrong material.
  library_.Materials().Add().SetName("Other");
  library_.Materials().Add().SetName("Stone");
  EXPECT_TRUE(mesh_.ResolveMeshMaterials());
  EXPECT_EQ(Resolved(0), &library_.Materials()[1]);
}

TEST_F(MeshMaterialsTest, ClearAllForgetsEveryResolvedMaterial) {
  mesh_.SetMaterialLibrary(&library_);
  mesh_.ResolveMeshMaterials();
  TFaceGroup* group = mesh_.MeshObjects.ItemAt(0)->FaceGroupList.ItemAt(0);
  ASSERT_NE(group->ResolvedMaterial(), nullptr);
  mesh_.MeshObjects.ItemAt(0)->FaceGroupList.ForgetMaterials();
  EXPECT_EQ(group->ResolvedMaterial(), nullptr);
  // The load destroys the old face groups, so the pointer taken above must not be used after this;
  // only the mesh's own state is checked.
  mesh_.LoadModelStream("a.probe", stream_);  // clears the model
  EXPECT_FALSE(mesh_.MaterialsResolved());
}

TEST_F(BaseMeshTest, SceneFileCarriesTheSettingsAndLibraries) {
  TMaterialLibrary library;
  TComponentResolver components;
  // A scene file stores the library by name, and the resolver turns that name into the pointer.
  // Each scene needs the resolver before it loads, the copy below included.
  components.Register("MaterialLibrary1", &library);
  TScene scene;
  scene.SetComponentResolver(&components);
  // The header of an empty scene file, with one object put in.
  const std::string header = TScene().SaveSceneText();
  // Works on a fresh copy of the header each time, so the later failing case starts from an empty
  // scene again.
  const auto withObject = [&](const std::string& object) {
    std::string text = header;
    const std::size_t at = text.find("[]");
    return text.replace(at, 2, "[" + object + "]");
  };
  scene.LoadSceneText(withObject(R"({"class": "TFreeForm", "name": "Level",
      "materialLibrary": "MaterialLibrary1", "useMeshMaterials": false, "normalsOrientation": "mnoInvert",
      "autoCentering": ["macCenterX", "macUseBarycenter"], "autoScaling": [2, 3, 4, 1]})"),
                      "level.json");
  auto* level = dynamic_cast<TFreeForm*>(scene.FindSceneObject("level"));
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->MaterialLibrary(), &library);
  EXPECT_FALSE(level->UseMeshMaterials());
  EXPECT_EQ(level->NormalsOrientation(), mnoInvert);
  EXPECT_EQ(level->AutoCentering(), macCenterX | macUseBarycenter);
  EXPECT_EQ(level->AutoScaling(), (TVector{2, 3, 4, 1}));

  TScene copy;
  copy.SetComponentResolver(&components);
  copy.LoadSceneText(scene.SaveSceneText(), "copy.json");
  auto* again = dynamic_cast<TFreeForm*>(copy.FindSceneObject("Level"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->MaterialLibrary(), &library);
  // The flags are written by name, so the set survives being saved and read back.
  EXPECT_EQ(again->AutoCentering(), macCenterX | macUseBarycenter);

  // A misspelt flag must fail the load instead of being dropped from the set.
  EXPECT_THROW(copy.LoadSceneText(withObject(R"({"class": "TFreeForm", "autoCentering": ["macCentreX"]})"), "bad.json"),
               ESceneFileError);
}

}  // namespace
}  // namespace paseo

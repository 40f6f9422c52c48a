/*
 * Writes 3DS scenes, opens them and checks which named objects count as meshes and what is decoded
 * from their chunks. Ordinary meshes go through the description writer; unusual layouts are
 * written chunk by chunk, with callbacks that fill the mesh and the object around it. Counting and
 * decoding are separate steps, so an object can be counted as a mesh and still be rejected when
 * its record is asked for. A decoded record stays with the file and is handed out again on later
 * calls.
 */
#include "formats/3ds/meshes_3ds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "formats/3ds/file_3ds_fixtures.h"

namespace paseo {
namespace {

using test::OpenFile3DS;
using test::TriangleMesh;

TEST(Meshes3DS, LightsAreNotMeshesAndHiddenMeshesCount) {
  Mesh3DSDescription hidden = TriangleMesh("hidden");
  hidden.hidden = true;
  ChunkWriter3DS w;
  w.Begin(ckSceneFile);
  w.Begin(ckEditorData);
  // The lamp is the first named object, yet index 0 below is the hidden mesh: mesh indices skip
  // objects that hold no mesh.
  w.Begin(ckNamedObject);
  w.Bytes().ZString("lamp");
  w.Begin(ckLight);
  w.Bytes().Point({1, 2, 3});
  w.End();
  w.End();
  WriteMesh3DS(w, hidden);
  w.End();
  w.End();
  OpenFile3DS f(w.Finish());
  ASSERT_EQ(f.file.Objects().MeshCount(), 1);
  const TMesh3DS* mesh = f.file.Objects().MeshAt(0);
  EXPECT_EQ(mesh->Name, "hidden");
  EXPECT_TRUE(mesh->Hidden);
  EXPECT_FALSE(mesh->Frozen);
}

TEST(Meshes3DS, DecodesEveryPartOfATriangleMesh) {
  Mesh3DSDescription mesh = TriangleMesh("box");
  mesh.texCoords = {{0, 0}, {1, 0}, {0, 1}};
  mesh.faces = {{0, 1, 2}, {2, 1, 0}};
  mesh.smoothing = {1, 2};
  // The two names differ only in letter case and both groups claim face 0; they must stay two
  // groups, each with its own spelling and face order.
  mesh.groups = {{"Red", {0}}, {"red", {1, 0}}};
  // The offset stands in the last three of the twelve floats, so LocalMatrix[9] is its x, 5.
  mesh.matrix = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7};
  ChunkWriter3DS w;
  w.Begin(ckSceneFile);
  w.Begin(ckEditorData);
  WriteMesh3DS(w, mesh);
  w.End();
  w.End();
  OpenFile3DS f(w.Finish());
  TMesh3DS* m = f.file.Objects().MeshAt(0);
  EXPECT_EQ(m->VertexCount, 3);
  EXPECT_EQ(m->Vertices[2], (TAffineVector{0, 1, 0}));
  EXPECT_EQ(m->TexCoordCount, 3);
  EXPECT_EQ(m->TexCoords[1].U, 1.0f);
  ASSERT_EQ(m->FaceCount, 2);
  EXPECT_EQ(m->Faces[1].V1, 2);
  EXPECT_EQ(m->Faces[1].Flag, 7);
  EXPECT_EQ(m->Smoothing, (std::vector<std::uint32_t>{1, 2}));
  ASSERT_EQ(m->MaterialGroupCount, 2);
  EXPECT_EQ(m->MaterialGroups[1].MaterialName, "red");
  EXPECT_EQ(m->MaterialGroups[1].FaceIndexCount, 2);
  EXPECT_EQ(m->MaterialGroups[1].FaceIndices, (std::vector<std::uint16_t>{1, 0}));
  EXPECT_EQ(m->LocalMatrix[9], 5.0f);
  EXPECT_FALSE(m->HasBoxMap);
  EXPECT_FALSE(m->HasMapInfo);
  EXPECT_EQ(m->MapTileX, 1.0f);
  // Decoded once: the same record again, and the array chunks' data released.
  EXPECT_EQ(f.file.Objects().MeshAt(0), m);
  EXPECT_EQ(FindChunk(f.file.Database.TopChunk, ckMeshVertices)->Data, nullptr);
}

TEST(Meshes3DS, FacesWithoutChildrenHaveNoGroupsSmoothingOrBoxMap) {
  OpenFile3DS f(Write3DSFile({.meshes = {TriangleMesh("t")}}));
  const TMesh3DS* m = f.file.Objects().MeshAt(0);
  EXPECT_EQ(m->MaterialGroupCount, 0);
  EXPECT_TRUE(m->MaterialGroups.empty());
  EXPECT_FALSE(m->HasSmoothing);
  EXPECT_FALSE(m->HasBoxMap);
}

// A scene file of one named object "n": its triangle mesh holds what meshChunks writes, and
// the object itself, after the mesh, what objectChunks writes.
std::string NamedObjectFile(const std::function<void(ChunkWriter3DS&)>& meshChunks,
                            const std::function<void(ChunkWriter3DS&)>& objectChunks = {}) {
  ChunkWriter3DS w;
  w.Begin(ckSceneFile);
  w.Begin(ckEditorData);
  w.Begin(ckNamedObject);
  w.Bytes().ZString("n");
  w.Begin(ckTriangleMesh);
  meshChunks(w);
  w.End();
  // The default argument is an empty function, and calling one throws std::bad_function_call.
  if (objectChunks) objectChunks(w);
  w.End();
  w.End();
  w.End();
  return w.Finish();
}

// A face list without faces, holding a box map of the names a to f.
void BoxMappedFaces(ChunkWriter3DS& w) {
  w.Begin(ckMeshFaces);
  // The face count must come before any child chunk, even when it is 0, because the children start
  // after the face array.
  w.Bytes().U16(0);
  w.Begin(ckFaceBoxMap);
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) w.Bytes().ZString(name);
  w.End();
  w.End();
}

TEST(Meshes3DS, BoxMapMapInfoAndFlags) {
  OpenFile3DS f(NamedObjectFile(
      [](ChunkWriter3DS& w) {
        ByteWriter& b = w.Bytes();
        BoxMappedFaces(w);
        w.Begin(ckMeshMapInfo);
        b.U16(2);
        // Each float holds its own position, so a checked value tells which slot a field was read
        // from: MapTileY comes from slot 1, MapIconScale from 5 and MapCylinderHeight from the
        // last, 20.
        for (int i = 0; i < 21; ++i) b.F32(static_cast<float>(i));
        w.End();
        w.Begin(ckMeshColor);
        b.U8(9);
        w.End();
      },
      [](ChunkWriter3DS& w) {
        // These flags have no data: being present in the named object, beside the mesh and not
        // inside it, is what sets them.
        w.Empty(ckObjectFrozen);
        w.Empty(ckObjectMatte);
      }));
  const TMesh3DS* m = f.file.Objects().MeshAt(0);
  EXPECT_TRUE(m->HasBoxMap);
  EXPECT_EQ(m->BoxMap[5], "f");
  EXPECT_TRUE(m->HasMapInfo);
  EXPECT_EQ(m->MapType, 2);
  EXPECT_EQ(m->MapTileY, 1.0f);
  EXPECT_EQ(m->MapIconScale, 5.0f);
  EXPECT_EQ(m->MapCylinderHeight, 20.0f);
  EXPECT_EQ(m->MeshColor, 9);
  EXPECT_TRUE(m->Frozen);
  EXPECT_TRUE(m->Matte);
  EXPECT_FALSE(m->Hidden);
}

TEST(Meshes3DS, ASecondFaceListDropsTheFirstOnesBoxMap) {
  // Groups, smoothing words and the box map all hang from a face list: a later list without
  // them leaves none of the earlier one's behind.
  OpenFile3DS f(NamedObjectFile([](ChunkWriter3DS& w) {
    BoxMappedFaces(w);
    w.Begin(ckMeshFaces);
    w.Bytes().U16(0);
    w.End();
  }));
  const TMesh3DS* m = f.file.Objects().MeshAt(0);
  EXPECT_FALSE(m->HasBoxMap);
  // The names must be emptied too, not just the flag, or "a" to "f" would linger in the record.
  EXPECT_EQ(m->BoxMap[0], "");
  EXPECT_EQ(m->BoxMap[5], "");
}

TEST(Meshes3DS, TriangleMeshDeeperThanTheNamedObjectIsTheWrongObject) {
  ChunkWriter3DS w;
  w.Begin(ckSceneFile);
  w.Begin(ckEditorData);
  w.Begin(ckNamedObject);
  w.Bytes().ZString("wrapped");
  w.Begin(ckKeyframeData);  // any container
  w.Empty(ckTriangleMesh);
  w.End();
  w.End();
  w.End();
  w.End();
  OpenFile3DS f(w.Finish());
  // The count finds the triangle mesh at any depth tried here, but MeshAt accepts it only as a
  // direct child of the named object.
  ASSERT_EQ(f.file.Objects().MeshCount(), 1);
  try {
    f.file.Objects().MeshAt(0);
    ADD_FAILURE();
  } catch (const E3DSError& e) {
    EXPECT_EQ(std::string(e.what()),
              "The Name passed to the functions exists but is not the type of object asked for.\rFor example "
              "asking for a mesh object with the GetCameraByName3DS function.");
  }
}

TEST(Meshes3DS, IndexPastTheMeshesLeavesTheRecordZeroFilled) {
  OpenFile3DS f(Write3DSFile({.meshes = {TriangleMesh("t")}}));
  TMesh3DS mesh;
  // A leftover name shows that the call overwrites the record even when it finds no mesh.
  mesh.Name = "stale";
  GetMeshByIndex3DS(f.file, 1, mesh);
  EXPECT_EQ(mesh.Name, "");
  // Zero-filled is not the same as default: a decoded mesh without map info has a tile of 1, this
  // record has 0.
  EXPECT_EQ(mesh.MapTileX, 0.0f);
  EXPECT_EQ(mesh.MapMatrix[0], 0.0f);
  EXPECT_EQ(mesh.VertexCount, 0);
  EXPECT_THROW(f.file.Objects().MeshAt(1), EAssertionFailed);
}

}  // namespace
}  // namespace paseo

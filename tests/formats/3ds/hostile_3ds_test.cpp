#include <gtest/gtest.h>

#include "formats/3ds/file_3ds_fixtures.h"
#include "formats/3ds/vector_file_3ds.h"
#include "models/base_mesh.h"
#include "platform/materials/material_library.h"

namespace paseo {
namespace {

using test::OpenFile3DS;
using test::TriangleMesh;

void Load(TBaseMesh& mesh, const std::string& bytes) {
  static const bool registered = [] {
    Register3DSModule();
    return true;
  }();
  (void)registered;
  TMemoryStream stream(bytes);
  mesh.LoadModelStream("hostile.3ds", stream);
}

// A small scene with everything the reader decodes: materials with maps, a mesh with texture
// coordinates, smoothing and two material groups.
std::string SmallScene() {
  Mesh3DSDescription mesh;
  mesh.name = "quad";
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  mesh.texCoords = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  mesh.faces = {{0, 1, 2}, {1, 3, 2}};
  mesh.smoothing = {1, 2};
  mesh.groups = {{"A", {0}}, {"B", {1}}};
  return Write3DSFile({.materials = {{.name = "A", .textureFile = "a.bmp"}, {.name = "B"}}, .meshes = {mesh}});
}

TEST(Hostile3DS, EveryPrefixFails) {
  const std::string whole = SmallScene();
  for (std::size_t size = 0; size < whole.size(); ++size) {
    TMaterialLibrary library;
    TFreeForm mesh;
    mesh.SetMaterialLibrary(&library);
    mesh.SetIgnoreTextureErrors(true);
    // A truncated file fails with the stream's own read error.
    try {
      Load(mesh, whole.substr(0, size));
      ADD_FAILURE() << size << " bytes loaded";
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), "Stream read error: the data ends early") << size;
    }
  }
}

TEST(Hostile3DS, FlippedBytesFailCleanlyOrLoad) {
  const std::string whole = SmallScene();
  int undefinedMaterials = 0;
  for (std::size_t at = 0; at < whole.size(); ++at) {
    for (const unsigned char mask : {0x01, 0x80, 0xFF}) {
      std::string bytes = whole;
      bytes[at] = static_cast<char>(bytes[at] ^ mask);
      TMaterialLibrary library;
      TFreeForm mesh;
      mesh.SetMaterialLibrary(&library);
      mesh.SetIgnoreTextureErrors(true);
      try {
        Load(mesh, bytes);
      } catch (const E3DSError&) {
      } catch (const EReadError&) {
      } catch (const EAssertionFailed& e) {
        // A material group that names no material of the file: the defined failure.
        EXPECT_NE(std::string(e.what()).find("is not defined in the file: the file is damaged"), std::string::npos) << at;
        EXPECT_EQ(e.Kind(), pkDamaged) << at;
        ++undefinedMaterials;
      }
    }
  }
  // Flips in a material group's name are among them.
  EXPECT_GT(undefinedMaterials, 0);
}

// Builds a scene file around one chunk whose length field the test sets by hand.
std::string WithRawChunk(std::uint16_t id, std::uint32_t length, std::size_t dataBytes) {
  ChunkWriter3DS w;
  ByteWriter& b = w.Bytes();
  w.Begin(ckSceneFile);
  w.Begin(ckEditorData);
  b.U16(id);
  b.U32(length);
  for (std::size_t i = 0; i < dataBytes; ++i) b.U8(0);
  w.End();
  w.End();
  return w.Finish();
}

TEST(Hostile3DS, BrokenChunkLengthsAreInvalidChunks) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  ChunkWriter3DS faces;
  faces.Begin(ckSceneFile);
  faces.Begin(ckMeshFaces);
  faces.Bytes().U16(100);  // 800 bytes of faces in a chunk of 8
  faces.End();
  faces.End();
  ChunkWriter3DS matrix;
  matrix.Begin(ckSceneFile);
  matrix.Begin(ckMeshMatrix);
  matrix.Bytes().F32(1);  // a 48-byte prefix in a chunk of 4 data bytes
  matrix.End();
  matrix.End();
  const Case cases[] = {
      {"length 0", WithRawChunk(0x1234, 0, 0)},
      {"length 5", WithRawChunk(0x1234, 5, 0)},
      {"past the parent", WithRawChunk(0x1234, 12, 4)},
      {"header cut by the parent's end", WithRawChunk(0x1234, 6, 0).substr(0, 0) + [] {
         ChunkWriter3DS w;
         w.Begin(ckSceneFile);
         w.Bytes().U16(0x1234);
         w.Bytes().U8(0);
         w.End();
         return w.Finish();
       }()},
      {"face prefix past the chunk", faces.Finish()},
      {"fixed prefix past the chunk", matrix.Finish()},
  };
  for (const Case& c : cases) {
    try {
      OpenFile3DS f(c.bytes);
      ADD_FAILURE() << c.what;
    } catch (const E3DSError& e) {
      EXPECT_STREQ(e.what(), kInvalidChunkText3DS) << c.what;
    }
  }
}

TEST(Hostile3DS, RootLongerThanTheStreamIsAReadError) {
  std::string bytes = Write3DSFile({.meshes = {TriangleMesh("t")}});
  bytes[2] = static_cast<char>(bytes[2] + 1);
  try {
    OpenFile3DS f(bytes);
    ADD_FAILURE() << "opened";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Stream read error: the data ends early");
  }
  // Bytes after the root chunk are not part of the file.
  OpenFile3DS tail(Write3DSFile({.meshes = {TriangleMesh("t")}}) + "junk");
  EXPECT_EQ(tail.file.Objects().MeshCount(), 1);
}

TEST(Hostile3DS, ArraysLongerThanTheirChunkAreInvalid) {
  ChunkWriter3DS w;
  ByteWriter& b = w.Bytes();
  w.Begin(ckSceneFile);
  w.Begin(ckEditorData);
  w.Begin(ckNamedObject);
  b.ZString("m");
  w.Begin(ckTriangleMesh);
  w.Begin(ckMeshVertices);
  b.U16(1000);  // one point stored
  b.Point({1, 2, 3});
  w.End();
  w.End();
  w.End();
  w.End();
  w.End();
  OpenFile3DS f(w.Finish());
  EXPECT_THROW(f.file.Objects().MeshAt(0), E3DSError);
}

TEST(Hostile3DS, StringsWithoutZeroEndWithTheirChunk) {
  ChunkWriter3DS w;
  ByteWriter& b = w.Bytes();
  w.Begin(ckSceneFile);
  w.Begin(ckEditorData);
  w.Begin(ckMaterialEntry);
  w.Begin(ckMaterialName);
  b.Bytes("Unended", 7);
  w.End();
  w.End();
  w.Begin(ckNamedObject);
  b.Bytes("no zero", 7);
  w.End();
  w.End();
  w.End();
  OpenFile3DS f(w.Finish());
  f.file.UpdateObjectIndex();
  EXPECT_EQ(f.file.Database.ObjectIndex->Entries.at(0).Name, "no zero");
  ASSERT_NE(f.file.Materials().FindMaterial("unended"), nullptr);
}

TEST(Hostile3DS, ShortListsAndIndicesOutOfRange) {
  Mesh3DSDescription m;
  m.name = "ragged";
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  m.texCoords = {{0.5f, 0.5f}};                        // one pair for four vertices
  m.faces = {{0, 1, 2}, {1, 3, 2}, {0, 1, 9}, {2, 1, 3}};  // face 2 names vertex 9
  m.smoothing = {1};                                    // one word for four faces
  m.groups = {{"M", {3, 2, 700, 0}}};                   // face 700 does not exist
  TFreeForm mesh;
  Load(mesh, Write3DSFile({.materials = {{.name = "M"}}, .meshes = {m}}));
  const TMeshObject& mo = *mesh.MeshObjects.ItemAt(0);
  // Texture points missing at the end are (0, 0); faces past the smoothing words are flat.
  EXPECT_EQ(mo.TexturePoints[0], (TAffineVector{0.5f, 0.5f, 0}));
  EXPECT_EQ(mo.TexturePoints[3], (TAffineVector{0, 0, 0}));
  const auto& group = *dynamic_cast<const TFGVertexIndexList*>(mo.FaceGroupList.ItemAt(0));
  const std::vector<std::int32_t> corners(group.PositionIndices.begin(), group.PositionIndices.end());
  // Faces 1 and 3 have no smoothing word: flat, with copies 4, 5 and 6, 7, 8 of vertices
  // already used; faces 2 and 700 are left out.
  EXPECT_EQ(corners, (std::vector<std::int32_t>{6, 7, 8, 0, 1, 2}));
  EXPECT_EQ(mo.Positions.Count(), 9);
  EXPECT_EQ(mo.TexturePoints.Count(), 9);
}

}  // namespace
}  // namespace paseo

/*
 * Checks how a chunk stream becomes a tree of nodes, how a node's data is decoded on request, and
 * how counts, indexes and by-index lookups are derived from the tree. The tests write bytes with a
 * ChunkWriter3DS, where Begin and End bracket one chunk, or with Write3DSFile, and open them
 * through OpenFile3DS. Opening builds the tree; ChunkValue3DS can read a node only after
 * ReadChunkData has filled its Data. The object and material indexes are built later and carry
 * stale flags, which opening a stream sets.
 */
#include "formats/3ds/chunk_database_3ds.h"

#include <gtest/gtest.h>

#include <memory>

#include "formats/3ds/file_3ds_fixtures.h"

namespace paseo {
namespace {

using test::ChildIds;
using test::OpenFile3DS;

TEST(ChunkDatabase3DS, UnknownFirstChunkIsALoneRoot) {
  ChunkWriter3DS w;
  w.Begin(0x1234);
  // The payload has the form of a chunk, so a walk that descended into a root of unknown id would
  // give it a child.
  w.U32(0x3D3D, 7);
  w.End();
  OpenFile3DS f(w.Finish());
  ASSERT_NE(f.file.Database.TopChunk, nullptr);
  EXPECT_EQ(f.file.Database.TopChunk->Id, 0x1234);
  EXPECT_EQ(f.file.Database.TopChunk->FirstChild, nullptr);
  EXPECT_EQ(GetMeshCount3DS(f.file), 0);
  EXPECT_EQ(GetMaterialCount3DS(f.file), 0);
  EXPECT_EQ(f.file.Objects().MeshCount(), 0);
  EXPECT_EQ(f.file.Materials().MaterialCount(), 0);
}

TEST(ChunkDatabase3DS, SceneWithoutEditorDataHasNoMeshesOrMaterials) {
  ChunkWriter3DS w;
  w.Begin(ckSceneFile);
  w.U32(ckFormatVersion, 3);
  w.Begin(ckKeyframeData);
  w.End();
  w.End();
  OpenFile3DS f(w.Finish());
  EXPECT_EQ(ChildIds(f.file.Database.TopChunk), "0002,b000");
  EXPECT_EQ(GetMeshCount3DS(f.file), 0);
  EXPECT_EQ(GetMaterialCount3DS(f.file), 0);
  // Both flags are still set after the counts above: with no editor data the count functions
  // answer 0 without building an index.
  EXPECT_TRUE(f.file.Database.ObjectIndexStale);
  EXPECT_TRUE(f.file.Database.MaterialIndexStale);
}

TEST(ChunkDatabase3DS, UnlistedChunkHasNoChildrenAndTheWalkGoesOn) {
  ChunkWriter3DS w;
  w.Begin(ckSceneFile);
  w.Begin(0x1234);
  w.U32(ckEditorData, 0);  // looks like a child but is the unlisted chunk's data
  w.End();
  w.Begin(ckEditorData);
  w.End();
  w.End();
  OpenFile3DS f(w.Finish());
  const TChunkNode3DS* root = f.file.Database.TopChunk;
  EXPECT_EQ(ChildIds(root), "1234,3d3d");
  EXPECT_EQ(root->FirstChild->FirstChild, nullptr);
  // A chunk header is 6 bytes, a 16-bit id and a 32-bit length, so the root's first child starts
  // at offset 6. Its length counts its own header: 6 + (6 + 4) for the chunk-like data inside
  // makes 16.
  EXPECT_EQ(root->FirstChild->Offset, 6u);
  EXPECT_EQ(root->FirstChild->Length, 16u);
}

TEST(ChunkDatabase3DS, ExtendedDataEntries) {
  // A non-extended id ends the entry's walk; an extended chunk running past the entry is
  // dropped and the walk resumes just after its header.
  ChunkWriter3DS w;
  ByteWriter& b = w.Bytes();
  w.Begin(ckSceneFile);
  w.Begin(ckExtEntry);
  w.String(ckExtName, "a");
  w.String(0x8010, "stop");
  w.String(ckExtText, "never walked");
  w.End();
  w.Begin(ckExtEntry);
  b.U16(ckExtText);
  // The length 1000 reaches far beyond the entry. Only these 6 header bytes are skipped, so the
  // name "b" that follows directly is still found as the entry's single child.
  b.U32(1000);
  w.String(ckExtName, "b");
  w.End();
  w.End();
  OpenFile3DS f(w.Finish());
  const TChunkNode3DS* first = f.file.Database.TopChunk->FirstChild;
  EXPECT_EQ(ChildIds(f.file.Database.TopChunk), "8001,8001");
  EXPECT_EQ(ChildIds(first), "8002");
  EXPECT_EQ(ChildIds(first->Next), "8002");
  // The value has to be decoded before ChunkValue3DS reads it, and it shows that the surviving
  // child is the chunk written after the broken header.
  f.file.ReadChunkData(first->Next->FirstChild);
  EXPECT_EQ(ChunkValue3DS<std::string>(first->Next->FirstChild), "b");
}

TEST(ChunkDatabase3DS, InsideAnEntryTheIdDecidesFirst) {
  // Another id ends the entry whatever its length says, a length below the header's or one
  // whose header the entry cuts; only an extended chunk's length is then looked at.
  const struct {
    const char* what;
    std::uint16_t id;
    std::uint32_t length;
    bool cut;  // the entry ends 4 bytes into the header
  } cases[] = {
      {"another id of length 0", 0x8010, 0, false},
      {"another id of length 5", 0xA000, 5, false},
      {"another id cut by the entry", 0x4000, 6, true},
      {"an extended id cut by the entry", ckExtText, 6, true},
  };
  for (const auto& c : cases) {
    ChunkWriter3DS w;
    ByteWriter& b = w.Bytes();
    w.Begin(ckSceneFile);
    w.Begin(ckExtEntry);
    w.String(ckExtName, "a");
    b.U16(c.id);
    if (c.cut) {
      // Half of the length field; its other half is the next chunk's id, outside the entry.
      b.U16(static_cast<std::uint16_t>(c.length));
      w.End();
    } else {
      b.U32(c.length);
      w.End();
    }
    // This chunk lies outside the entry, as a second child of the root. It shows that the walk
    // resumes at the entry's end and not at a place computed from the odd length.
    w.String(ckExtName, "after");
    w.End();
    std::string bytes = w.Finish();
    // The pointer lets the file be constructed inside ASSERT_NO_THROW and still be there for the
    // checks after it.
    std::unique_ptr<OpenFile3DS> f;
    ASSERT_NO_THROW(f = std::make_unique<OpenFile3DS>(bytes)) << c.what;
    const TChunkNode3DS* entry = f->file.Database.TopChunk->FirstChild;
    EXPECT_EQ(ChildIds(entry), "8002") << c.what;
    // The walk goes on with the chunk after the entry.
    EXPECT_EQ(ChildIds(f->file.Database.TopChunk), "8001,8002") << c.what;
  }
  // An extended id of a length below its header's is broken whatever the entry's rule.
  ChunkWriter3DS w;
  ByteWriter& b = w.Bytes();
  w.Begin(ckSceneFile);
  w.Begin(ckExtEntry);
  b.U16(ckExtText);
  // The length 3 cannot even cover the 6-byte header. Unlike a length that is too long, which is
  // dropped quietly, this makes opening the file throw.
  b.U32(3);
  w.End();
  w.End();
  EXPECT_THROW(OpenFile3DS f(w.Finish()), E3DSError);
}

TEST(ChunkDatabase3DS, DecodedDataIsCachedUntilReleased) {
  ChunkWriter3DS w;
  w.Begin(ckSceneFile);
  w.F32(ckGlobalScale, 2.5f);
  w.End();
  OpenFile3DS f(w.Finish());
  TChunkNode3DS* scale = f.file.Database.TopChunk->FirstChild;
  EXPECT_EQ(scale->Data, nullptr);
  f.file.ReadChunkData(scale);
  const TChunkData3DS* first = scale->Data.get();
  f.file.ReadChunkData(scale);
  // The same address means that the second read kept the decoded object. The pointer is good only
  // until ReleaseChunkData, which is why it is not used after the release below.
  EXPECT_EQ(scale->Data.get(), first);
  EXPECT_EQ(ChunkValue3DS<float>(scale), 2.5f);
  f.file.ReleaseChunkData(scale);
  EXPECT_EQ(scale->Data, nullptr);
  // A second release finds Data already null and must be harmless; the read after it decodes the
  // value again from the stream.
  f.file.ReleaseChunkData(scale);
  f.file.ReadChunkData(scale);
  EXPECT_EQ(ChunkValue3DS<float>(scale), 2.5f);
}

TEST(ChunkDatabase3DS, UnlistedChunksDecodeToTheirBytes) {
  ChunkWriter3DS w;
  w.Begin(ckSceneFile);
  w.Empty(0x1234);
  w.U32(0x1235, 0x04030201);
  w.End();
  OpenFile3DS f(w.Finish());
  TChunkNode3DS* empty = f.file.Database.TopChunk->FirstChild;
  f.file.ReadChunkData(empty);
  // A chunk with no payload leaves Data null even after a read, so ChunkValue3DS is not called on
  // it.
  EXPECT_EQ(empty->Data, nullptr);
  f.file.ReadChunkData(empty->Next);
  // Multi-byte values are stored low byte first, so 0x04030201 comes back as 1, 2, 3, 4.
  EXPECT_EQ(ChunkValue3DS<TBlock3DS>(empty->Next).Bytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST(ChunkDatabase3DS, SmoothingWordCountIsSixteenBits) {
  ChunkWriter3DS w;
  w.Begin(ckSceneFile);
  w.Begin(ckFaceSmoothing);
  // 65537 words are one more than 16 bits can count: 65537 mod 65536 = 1, so just the first word,
  // 0 + 5, is decoded. Adding 5 keeps the stored value apart from its position.
  for (std::uint32_t i = 0; i < 65537; ++i) w.Bytes().U32(i + 5);
  w.End();
  w.End();
  OpenFile3DS f(w.Finish());
  TChunkNode3DS* smoothing = f.file.Database.TopChunk->FirstChild;
  f.file.ReadChunkData(smoothing);
  EXPECT_EQ(ChunkValue3DS<TSmoothing3DS>(smoothing).Items, (std::vector<std::uint32_t>{5}));
}

TEST(ChunkDatabase3DS, FindChunkSearchesDepthFirst) {
  ChunkWriter3DS w;
  w.Begin(ckSceneFile);
  w.Begin(ckEditorData);
  w.Begin(ckMaterialEntry);
  w.String(ckMaterialName, "deep");
  w.End();
  w.End();
  w.String(ckMaterialName, "shallow");
  w.End();
  OpenFile3DS f(w.Finish());
  TChunkNode3DS* root = f.file.Database.TopChunk;
  // The nested name comes first in depth-first order although the other one is nearer the root; a
  // search level by level would return "shallow".
  TChunkNode3DS* found = FindChunk(root, ckMaterialName);
  ASSERT_NE(found, nullptr);
  f.file.ReadChunkData(found);
  EXPECT_EQ(ChunkValue3DS<std::string>(found), "deep");
  EXPECT_EQ(FindChunk(root, ckMeshVertices), nullptr);
  EXPECT_EQ(FindChunk(nullptr, ckMaterialName), nullptr);
  // FindChunk stays inside the subtree it starts at; FindNextChunk follows the siblings.
  EXPECT_EQ(FindChunk(root->FirstChild->FirstChild->FirstChild, ckEditorData), nullptr);
  // The start node holds a matching chunk in its own subtree, yet the result is the sibling: the
  // search begins after the start node and does not enter it.
  EXPECT_EQ(FindNextChunk(root->FirstChild, ckMaterialName), root->FirstChild->Next);
}

TEST(ChunkDatabase3DS, OnlyTheFirstEditorDataAndItsFirstObjectRunAreIndexed) {
  ChunkWriter3DS w;
  w.Begin(ckSceneFile);
  w.Begin(ckEditorData);
  w.Begin(ckMaterialEntry);  // a named object nested elsewhere is the first one found
  WriteMesh3DS(w, test::TriangleMesh("nested"));
  w.End();
  WriteMesh3DS(w, test::TriangleMesh("outside the run"));
  w.End();
  w.Begin(ckEditorData);
  WriteMesh3DS(w, test::TriangleMesh("second editor data"));
  w.End();
  w.End();
  OpenFile3DS f(w.Finish());
  // The index takes the first named object in the first editor data, found depth first, and then
  // the objects that follow it as siblings. "nested" sits alone in the material entry, so the
  // object one level up is not part of that run.
  f.file.UpdateObjectIndex();
  ASSERT_EQ(f.file.Database.ObjectIndex->Count(), 1);
  EXPECT_EQ(f.file.Database.ObjectIndex->Entries[0].Name, "nested");
  EXPECT_EQ(GetMeshCount3DS(f.file), 1);
}

TEST(ChunkDatabase3DS, FaceChildrenFollowTheFaceArray) {
  Mesh3DSDescription mesh = test::TriangleMesh("m");
  mesh.faces = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};
  mesh.smoothing = {1, 1, 1};
  ChunkWriter3DS w;
  w.Begin(ckSceneFile);
  WriteMesh3DS(w, mesh);
  w.End();
  OpenFile3DS f(w.Finish());
  const TChunkNode3DS* faces = FindChunk(f.file.Database.TopChunk, ckMeshFaces);
  ASSERT_NE(faces->FirstChild, nullptr);
  EXPECT_EQ(faces->FirstChild->Id, ckFaceSmoothing);
  // The children start behind the 6-byte header, the 2-byte face count and the faces themselves: 3
  // faces of four 16-bit words each, 3 x 8 = 24 bytes. A wrong face size would place the first
  // child in the middle of the array.
  EXPECT_EQ(faces->FirstChild->Offset, faces->Offset + 6 + 2 + 24);
}

TEST(ChunkDatabase3DS, ByIndexLookupsCheckTheDatabase) {
  TFile3DS empty;
  // The inner catch checks the text and throws again, so that EXPECT_THROW can still check the
  // type.
  EXPECT_THROW(
      {
        try {
          GetMeshEntryByIndex3DS(empty, 0);
        } catch (const E3DSError& e) {
          EXPECT_STREQ(e.what(), "The database passed as an argument has not be created yet.");
          throw;
        }
      },
      E3DSError);

  ChunkWriter3DS w;
  w.Begin(ckMaterialLibraryFile);
  WriteMaterial3DS(w, {.name = "Only"});
  w.End();
  OpenFile3DS library(w.Finish());
  EXPECT_EQ(GetMaterialCount3DS(library.file), 1);
  // Asking a material library for its mesh count is allowed and gives 0, while fetching a mesh
  // entry by index from the same file throws.
  EXPECT_EQ(library.file.Objects().MeshCount(), 0);
  try {
    GetMeshEntryByIndex3DS(library.file, 0);
    ADD_FAILURE();
  } catch (const E3DSError& e) {
    EXPECT_STREQ(e.what(), "The database passed as an argument is the wrong kind of\rdatabase for this function.");
  }
  TMaterial3DS material;
  try {
    // The root is of the right kind here, so the index check is what fails: one material exists
    // and 5 is outside 0..0.
    GetMaterialByIndex3DS(library.file, 5, material);
    ADD_FAILURE();
  } catch (const E3DSError& e) {
    EXPECT_STREQ(e.what(), "Invalid index 5.");
  }
  GetMaterialByIndex3DS(library.file, 0, material);
  EXPECT_EQ(material.Name, "Only");
}

TEST(ChunkDatabase3DS, MaterialEntryWithoutNameIsIndexedUnderTheEmptyName) {
  ChunkWriter3DS w;
  w.Begin(ckSceneFile);
  w.Begin(ckEditorData);
  w.Begin(ckMaterialEntry);
  w.MaterialColor(ckMaterialDiffuse, 255, 0, 0);
  w.End();
  w.End();
  w.End();
  OpenFile3DS f(w.Finish());
  ASSERT_EQ(f.file.Materials().MaterialCount(), 1);
  const TMaterial3DS* material = f.file.Materials().FindMaterial("");
  ASSERT_NE(material, nullptr);
  // The entry has no name chunk but is still counted and decoded. Byte colours are scaled to 0..1,
  // so 255 becomes 1.
  EXPECT_EQ(material->Diffuse, (TColor3DS{1, 0, 0}));
}

TEST(ChunkDatabase3DS, KeyTracksDecodeTheirSplineValuesAndKeys) {
  ChunkWriter3DS w;
  ByteWriter& b = w.Bytes();
  w.Begin(ckSceneFile);
  w.Begin(ckTrackPosition);
  b.U16(0);
  b.U32(0);
  b.U32(0);
  // This is the number of keys, which must match the two keys written below. Each key is a frame,
  // a flag word, the spline values its flags announce and then the point.
  b.U32(2);
  b.U32(0);   // frame
  // 0x05 has bits 0 and 2 set, so two floats stand before the point. Continuity is not stored and
  // stays 0.
  b.U16(0x05);  // tension and bias follow
  b.F32(0.25f);
  b.F32(0.75f);
  b.Point({1, 2, 3});
  b.U32(10);
  // The flag word is 0, so the point follows at once. Reading spline floats regardless would shift
  // all the data behind it.
  b.U16(0);
  b.Point({4, 5, 6});
  w.End();
  w.End();
  OpenFile3DS f(w.Finish());
  TChunkNode3DS* track = f.file.Database.TopChunk->FirstChild;
  f.file.ReadChunkData(track);
  const TKeyTrack3DS& t = ChunkValue3DS<TKeyTrack3DS>(track);
  ASSERT_EQ(t.Keys.size(), 2u);
  EXPECT_EQ(t.Keys[0].Tension, 0.25f);
  EXPECT_EQ(t.Keys[0].Continuity, 0.0f);
  EXPECT_EQ(t.Keys[0].Bias, 0.75f);
  EXPECT_EQ(t.Keys[1].Time, 10u);
  EXPECT_EQ(t.Points, (std::vector<TAffineVector>{{1, 2, 3}, {4, 5, 6}}));
}

TEST(ChunkDatabase3DS, DeepNestingNeitherRecursesNorFails) {
  // One call per level at this depth could exhaust the stack. Opening, searching and, when f goes
  // out of scope, destroying the tree all have to cope with it.
  constexpr int depth = 100000;
  ChunkWriter3DS w;
  w.Begin(ckSceneFile);
  for (int i = 0; i < depth; ++i) w.Begin(ckEditorData);
  w.String(ckNamedObject, "bottom");
  for (int i = 0; i < depth; ++i) w.End();
  w.End();
  OpenFile3DS f(w.Finish());
  TChunkNode3DS* bottom = FindChunk(f.file.Database.TopChunk, ckNamedObject);
  ASSERT_NE(bottom, nullptr);
  // The object at the bottom has a name but no mesh inside, so it does not count as a mesh.
  EXPECT_EQ(GetMeshCount3DS(f.file), 0);
}

TEST(ChunkDatabase3DS, OpeningAgainForgetsTheOldTree) {
  Model3DSDescription model;
  model.meshes = {test::TriangleMesh("one")};
  OpenFile3DS f(Write3DSFile(model));
  ASSERT_EQ(f.file.Objects().MeshCount(), 1);
  EXPECT_EQ(f.file.Objects().MeshAt(0)->Name, "one");
  model.meshes = {test::TriangleMesh("a"), test::TriangleMesh("b")};
  TMemoryStream other(Write3DSFile(model));
  other.Seek(5, soBeginning);  // read from the start whatever the position
  f.file.OpenStream(other);
  // The index built for the first file must be marked stale, or Objects() would go on answering
  // from nodes of the replaced tree.
  EXPECT_TRUE(f.file.Database.ObjectIndexStale);
  ASSERT_EQ(f.file.Objects().MeshCount(), 2);
  EXPECT_EQ(f.file.Objects().MeshAt(1)->Name, "b");
}

}  // namespace
}  // namespace paseo

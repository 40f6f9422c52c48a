#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "models/list_archive.h"
#include "models/mesh_classes.h"
#include "models/mesh_fixtures.h"
#include "models/mesh_object_list.h"
#include "models/morphable_mesh_object.h"
#include "support/archive_writer.h"

namespace paseo {
namespace {

using test::ArchiveBytes;

class MeshArchiveTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterMeshClasses(); }
};

// Matches may overlap, as each search resumes one character after the last hit: "aa" occurs twice
// in "aaa". An empty needle would match at each position.
int Occurrences(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// Empty list records of each kind.
ArchiveBytes& EmptyVectors(ArchiveBytes& b, int itemSize = 12) { return b.Int(0).Int(0).Int(itemSize).Int(0); }

// One mesh object record written by hand, every field open to change.
struct MeshRecord {
  // 1 and 2 are the versions a default object is saved with. Lower values drop the fields they
  // lack; higher ones change only the number, so the record is otherwise well formed.
  int baseVersion = 1;
  int meshVersion = 2;
  std::string name = "a";
  std::function<void(ArchiveBytes&)> positions = [](ArchiveBytes& b) { EmptyVectors(b); };
  std::function<void(ArchiveBytes&)> faceGroups = [](ArchiveBytes& b) { b.Int(0).ListOpen().ListClose(); };
  int layout = 0;
  // Append writes a single option byte whatever this count says, so 2 makes count and data
  // disagree.
  int drawOptionsSize = 1;
  int extraSets = 0;
  int auxA = 2;
  int auxB = 1;

  // The order must match the reader: the stream names no field, so a value too many or too few
  // shifts what follows. The two versions gate separate fields, the base version the shown flag
  // and the mesh version the 8-byte list, the extra sets and the auxiliary indices.
  void Append(ArchiveBytes& b) const {
    b.Int(baseVersion).Text(name);
    positions(b);
    EmptyVectors(b);
    if (baseVersion >= 1) b.Bool(false);
    b.Int(meshVersion);
    EmptyVectors(b);
    // This record ends after the item size, while EmptyVectors adds one more integer, so the
    // helper does not fit here.
    if (meshVersion >= 1) b.Int(0).Int(0).Int(8);
    EmptyVectors(b, 16);
    faceGroups(b);
    b.Int(layout).Int(drawOptionsSize).Byte(1);
    if (meshVersion < 2) return;
    b.Int(extraSets);
    for (int i = 0; i < extraSets; ++i) EmptyVectors(b, 16);
    b.Int(auxA).Int(auxB);
  }
};

std::string ListOf(const std::string& className, const MeshRecord& record) {
  ArchiveBytes b;
  b.Int(0).ListOpen().Text(className);
  record.Append(b);
  b.ListClose();
  return b;
}

TEST_F(MeshArchiveTest, EveryClassLayoutAndPrimitiveReadsBackEqual) {
  TMeshObjectList original;
  test::FillEveryKind(original);
  const std::string bytes = original.SaveArchiveToString();
  TMeshObjectList copy;
  copy.LoadArchiveFromString(bytes);
  test::ExpectSameModel(original, copy);
  EXPECT_EQ(copy.SaveArchiveToString(), bytes);
}

// Pins the bytes without the reader, so a change made alike to writer and reader, which a round
// trip would miss, fails here.
TEST_F(MeshArchiveTest, DefaultMeshObjectIsWrittenFieldByField) {
  TMeshObjectList list;
  TMeshObject::CreateAttached(list).MeshName = "a";
  ArchiveBytes expected;
  expected.Int(0).ListOpen().Text("TMeshObject");
  expected.Int(1).Text("a");
  EmptyVectors(expected);
  EmptyVectors(expected);
  expected.Bool(true).Int(2);
  EmptyVectors(expected);
  expected.Int(0).Int(0).Int(8);
  EmptyVectors(expected, 16);
  expected.Int(0).ListOpen().ListClose().Int(0).Int(1).Byte(0).Int(0).Int(2).Int(1).ListClose();
  EXPECT_EQ(list.SaveArchiveToString(), expected.str());
}

TEST_F(MeshArchiveTest, ClassNameOnceThenItsIndex) {
  TMeshObjectList list;
  TMeshObject::CreateAttached(list).MeshName = "first";
  TMorphableMeshObject::CreateAttached(list);
  TMeshObject::CreateAttached(list).MeshName = "third";
  const std::string bytes = list.SaveArchiveToString();
  EXPECT_EQ(Occurrences(bytes, ArchiveBytes().Text("TMeshObject")), 1);
  EXPECT_EQ(Occurrences(bytes, ArchiveBytes().Text("TMorphableMeshObject")), 1);
  // The third record starts with the class index 0, then its version 1 and name.
  EXPECT_EQ(Occurrences(bytes, ArchiveBytes().Int(0).Int(1).Text("third")), 1);
  TMeshObjectList copy;
  copy.LoadArchiveFromString(bytes);
  EXPECT_STREQ(copy.ItemAt(2)->ClassName(), "TMeshObject");
  EXPECT_EQ(copy.ItemAt(2)->MeshName, "third");
}

// The writer picks the version by content: slot -1 gives version 0 without the field, slot 3 gives
// version 1 with the slot right after the material key.
TEST_F(MeshArchiveTest, FaceGroupVersionFollowsTheLightMapSlot) {
  TFGVertexIndexList group;
  group.MaterialKey = "m";
  group.Primitive = fgpTriangleFan;
  group.AddIndex(4);
  ArchiveBytes indices;
  indices.Int(0).Int(1).Int(4).U32(4);
  EXPECT_EQ(group.SaveArchiveToString(), ArchiveBytes().Int(0).Text("m").Int(0).Raw(indices.str()).Int(3).str());
  group.LightMapSlot = 3;
  const std::string withSlot = group.SaveArchiveToString();
  EXPECT_EQ(withSlot, ArchiveBytes().Int(1).Text("m").Int(3).Int(0).Raw(indices.str()).Int(3).str());
  TFGVertexIndexList copy;
  copy.LoadArchiveFromString(withSlot);
  EXPECT_EQ(copy.LightMapSlot, 3);
  // The copy still holds slot 3 from the load before, so -1 shows that a version 0 record resets
  // the field.
  copy.LoadArchiveFromString(ArchiveBytes().Int(0).Text("m").Int(0).Raw(indices.str()).Int(3));
  EXPECT_EQ(copy.LightMapSlot, -1);
}

TEST_F(MeshArchiveTest, OlderVersionsFillTheMissingFieldsWithDefaults) {
  struct Case {
    int baseVersion, meshVersion;
  };
  // The draw option byte 1 is in the record each time, but below mesh version 2 the auxiliary
  // indices are not, so 2 and 1 have to come from the defaults.
  for (const Case c : {Case{0, 0}, Case{0, 1}, Case{1, 1}}) {
    SCOPED_TRACE(std::to_string(c.baseVersion) + "/" + std::to_string(c.meshVersion));
    MeshRecord record;
    record.baseVersion = c.baseVersion;
    record.meshVersion = c.meshVersion;
    TMeshObjectList list;
    list.LoadArchiveFromString(ListOf("TMeshObject", record));
    ASSERT_EQ(list.Count(), 1);
    const TMeshObject& mesh = *list.ItemAt(0);
    EXPECT_EQ(mesh.IsShown, c.baseVersion == 0);  // version 1 stores false here
    EXPECT_EQ(mesh.DrawOptions, mdoGroupByMaterial);
    EXPECT_EQ(mesh.ExtraTextureSetCount(), 0);
    EXPECT_EQ(mesh.AuxSetIndexA(), 2);
    EXPECT_EQ(mesh.AuxSetIndexB(), 1);
  }
}

TEST_F(MeshArchiveTest, ListRecordsRoundTripAndEmptyOnesCarryTheirItemSize) {
  TMemoryStream stream;
  TBinaryWriter writer(stream);
  TIntegerList ints;
  ints.Add(-5);
  ints.Add(70000);
  TTexPointList tex;
  tex.Add({0.5f, -2});
  TVectorList colours;
  colours.Add({1, 2, 3, 4});
  TAffineVectorList empty;
  WriteListRecord(writer, ints);
  WriteListRecord(writer, tex);
  WriteListRecord(writer, colours);
  WriteListRecord(writer, empty);
  // The empty list is written last, so its record is the tail of the stream; item size 12 is
  // stored even for a count of 0.
  const std::string emptyBytes = ArchiveBytes().Int(0).Int(0).Int(12).Int(0);
  EXPECT_EQ(stream.AsString().substr(stream.AsString().size() - emptyBytes.size()), emptyBytes);
  // Writing left the position at the end. The reads must follow the order of the writes, because a
  // record does not name its list type.
  stream.SetPosition(0);
  TBinaryReader reader(stream);
  TIntegerList ints2;
  TTexPointList tex2;
  TVectorList colours2;
  TAffineVectorList empty2;
  // Without this item, a read that leaves the list untouched would pass the count check below.
  empty2.Add({1, 1, 1});
  ReadListRecord(reader, ints2);
  ReadListRecord(reader, tex2);
  ReadListRecord(reader, colours2);
  ReadListRecord(reader, empty2);
  EXPECT_TRUE(ints == ints2);
  EXPECT_TRUE(tex == tex2);
  EXPECT_TRUE(colours == colours2);
  EXPECT_EQ(empty2.Count(), 0);
}

TEST_F(MeshArchiveTest, HostileListRecordsAreRefusedBeforeAllocating) {
  struct Case {
    const char* what;
    std::function<void(ArchiveBytes&)> positions;
  };
  // Version, item count, item size, data and a closing integer, with one value wrong each time.
  // 0x7fffffff items of 12 bytes would need over 25 GB that the stream does not hold, so the count
  // has to be checked against the remaining bytes before memory is reserved.
  const Case cases[] = {
      {"item size", [](ArchiveBytes& b) { b.Int(0).Int(1).Int(16).U32(0).U32(0).U32(0).U32(0).Int(0); }},
      {"negative", [](ArchiveBytes& b) { b.Int(0).Int(-1).Int(12).Int(0); }},
      {"past the end", [](ArchiveBytes& b) { b.Int(0).Int(0x7fffffff).Int(12).Int(0); }},
      {"unknown archive version", [](ArchiveBytes& b) { b.Int(1).Int(0).Int(12).Int(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshRecord record;
    record.positions = c.positions;
    TMeshObjectList list;
    try {
      list.LoadArchiveFromString(ListOf("TMeshObject", record));
      ADD_FAILURE() << "accepted";
    } catch (const EFilerException& e) {
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    }
    EXPECT_EQ(list.Count(), 0);
  }
}

TEST_F(MeshArchiveTest, MalformedRecordsFailWithClearErrors) {
  const auto group = [](const char* className, int index) {
    return [=](ArchiveBytes& b) {
      b.Int(0).ListOpen().Text(className).Int(0).Text("").Int(0).Int(0).Int(1).Int(4).U32(static_cast<std::uint32_t>(index));
      b.Int(0).ListClose();
    };
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;  // a part of the message
  };
  MeshRecord badLayout;
  badLayout.layout = 3;
  MeshRecord badSize;
  badSize.drawOptionsSize = 2;
  MeshRecord badAux;
  badAux.auxB = -1;
  MeshRecord badVersion;
  badVersion.baseVersion = 2;
  MeshRecord badMeshVersion;
  badMeshVersion.meshVersion = 4;
  MeshRecord wrongGroup;
  wrongGroup.faceGroups = [](ArchiveBytes& b) {
    b.Int(0).ListOpen().Text("TPersistentObjectList").Int(0).ListOpen().ListClose().ListClose();
  };
  MeshRecord indexPastEnd;
  indexPastEnd.faceGroups = group("TFGVertexIndexList", 0);
  MeshRecord badPrimitive;
  badPrimitive.faceGroups = [](ArchiveBytes& b) {
    b.Int(0).ListOpen().Text("TFGVertexIndexList").Int(0).Text("").Int(0).Int(0).Int(0).Int(4).Int(9).ListClose();
  };
  const Case cases[] = {
      {"layout", ListOf("TMeshObject", badLayout), "TMeshObject: unknown layout 3"},
      {"draw options size", ListOf("TMeshObject", badSize), "TMeshObject: draw options take 2 bytes, expected 1"},
      {"negative aux index", ListOf("TMeshObject", badAux), "TMeshObject: negative auxiliary set index -1"},
      {"base version", ListOf("TMeshObject", badVersion), "TMeshObject : unknown archive version 2"},
      {"mesh version", ListOf("TMeshObject", badMeshVersion), "TMeshObject : unknown archive version 4"},
      {"morph target as mesh object", ListOf("TMeshMorphTarget", MeshRecord{}),
       "Class TMeshMorphTarget found where a mesh object is expected"},
      {"list as face group", ListOf("TMeshObject", wrongGroup),
       "Class TPersistentObjectList found where a face group is expected"},
      {"unregistered class", ListOf("TFreeForm", MeshRecord{}), "Class TFreeForm not found"},
      {"skeleton", ListOf("TSkeletonMeshObject", MeshRecord{}), "TSkeletonMeshObject cannot be used"},
      {"empty entry", ArchiveBytes().Int(0).ListOpen().Bool(false).Int(0).ListClose(),
       "Empty entry found where a mesh object is expected"},
      {"face group index", ListOf("TMeshObject", indexPastEnd), "position index 0 out of range"},
      {"primitive", ListOf("TMeshObject", badPrimitive), "TFGVertexIndexList: unknown primitive 9"},
      {"truncated", ListOf("TMeshObject", MeshRecord{}).substr(0, 30), "ends early"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMeshObjectList list;
    try {
      list.LoadArchiveFromString(c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const EAssertionFailed& e) {
      ADD_FAILURE() << "file data reached an assertion: " << e.what();
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(list.Count(), 0);
  }
}

// Only the errors the reader documents for bad data; an assertion or anything else fails.
bool DocumentedReadError(const std::function<void()>& read, std::string& unexpected) {
  // False means that read ended without an exception. An undocumented one also gives true and
  // leaves its text in unexpected, so a caller has to look at both.
  try {
    read();
    return false;
  } catch (const EFilerException&) {
    return true;
  } catch (const EAssertionFailed& e) {
    unexpected = e.what();
  } catch (const Exception& e) {
    if (std::string(e.what()) == "Broken ObjectList archive") return true;
    unexpected = e.what();
  }
  return true;
}

TEST_F(MeshArchiveTest, EveryPrefixAndEveryFlippedByteEndsInADocumentedError) {
  TMeshObjectList original;
  test::FillEveryKind(original);
  const std::string bytes = original.SaveArchiveToString();
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    std::string unexpected;
    TMeshObjectList list;
    EXPECT_TRUE(DocumentedReadError([&] { list.LoadArchiveFromString(bytes.substr(0, n)); }, unexpected))
        << "a prefix of " << n << " bytes was accepted";
    EXPECT_EQ(unexpected, "") << "prefix of " << n << " bytes";
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string flipped = bytes;
    // XOR with a nonzero value changes the byte whatever it was: 0x54 becomes 0xF1.
    flipped[at] = static_cast<char>(flipped[at] ^ 0xA5);
    std::string unexpected;
    TMeshObjectList list;
    // The result is not used, since a changed byte in a name or a float can still load; only an
    // undocumented error fails.
    DocumentedReadError([&] { list.LoadArchiveFromString(flipped); }, unexpected);
    EXPECT_EQ(unexpected, "") << "byte " << at << " flipped";
  }
}

TEST_F(MeshArchiveTest, ANegativeExtraSetCountReadsNoSetsAndGoesOn) {
  MeshRecord record;
  // Append writes -5 and no sets, so the auxiliary indices follow the count directly, and a reader
  // that expected set data would not find 2 and 1.
  record.extraSets = -5;
  TMeshObjectList list;
  list.LoadArchiveFromString(ListOf("TMeshObject", record));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.ItemAt(0)->ExtraTextureSetCount(), 0);
  EXPECT_EQ(list.ItemAt(0)->AuxSetIndexA(), 2);
  EXPECT_EQ(list.ItemAt(0)->AuxSetIndexB(), 1);
}

TEST_F(MeshArchiveTest, MorphTargetsOfDifferentLengthsAreRefused) {
  TMeshObjectList list;
  TMorphableMeshObject& mesh = TMorphableMeshObject::CreateAttached(list);
  TMeshMorphTarget::CreateAttached(mesh.TargetList).Positions.SetCount(3);
  TMeshMorphTarget::CreateAttached(mesh.TargetList).Positions.SetCount(3);
  TMeshMorphTarget::CreateAttached(mesh.TargetList).Positions.SetCount(2);
  TMeshObjectList copy;
  try {
    copy.LoadArchiveFromString(list.SaveArchiveToString());
    ADD_FAILURE() << "accepted";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "TMorphableMeshObject: morph target 2 has 2 positions, the first has 3");
  }
  EXPECT_EQ(copy.Count(), 0);

}

TEST_F(MeshArchiveTest, IndicesAreCheckedAgainstTheMorphTargetsToo) {
  TMeshObjectList list;
  TMorphableMeshObject& mesh = TMorphableMeshObject::CreateAttached(list);
  mesh.Layout = mlFaceGroups;
  for (int i = 0; i < 4; ++i) mesh.Positions.Add({float(i), 0, 0});
  TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(mesh.FaceGroupList);
  group.PositionIndices.AddSerie(1, 3);
  TMeshMorphTarget& target = TMeshMorphTarget::CreateAttached(mesh.TargetList);
  for (int i = 0; i < 4; ++i) target.Positions.Add({0, float(i), 0});
  TMeshObjectList copy;
  copy.LoadArchiveFromString(list.SaveArchiveToString());
  EXPECT_EQ(copy.Count(), 1);

  // A single target has no other to differ from, so this is not the length check of the test
  // above: index 3 fits the mesh's four positions but not the target's three.
  target.Positions.SetCount(3);  // applying it would leave index 3 dangling
  EXPECT_THROW(copy.LoadArchiveFromString(list.SaveArchiveToString()), EReadError);
  // The load before left one object, so 0 shows that loading empties the list even when it fails.
  EXPECT_EQ(copy.Count(), 0);
}

TEST_F(MeshArchiveTest, ObjectsReadBeforeAnErrorStay) {
  TMeshObjectList list;
  TMeshObject::CreateAttached(list).MeshName = "kept";
  TMeshObject& broken = TMeshObject::CreateAttached(list);
  broken.Layout = mlFaceGroups;
  TFGVertexIndexList::CreateAttached(broken.FaceGroupList).PositionIndices.AddSerie(0, 3);
  TMeshObject::CreateAttached(list).MeshName = "after";
  std::string bytes = list.SaveArchiveToString();
  TMeshObjectList copy;
  EXPECT_THROW(copy.LoadArchiveFromString(bytes), EReadError);  // the indices of the second
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_EQ(copy.ItemAt(0)->MeshName, "kept");

  bytes.resize(bytes.size() - 5);
  EXPECT_THROW(copy.LoadArchiveFromString(bytes), EReadError);  // ends in the third
  ASSERT_EQ(copy.Count(), 1);
}

TEST_F(MeshArchiveTest, SkeletonMeshObjectKeepsItsWeightsAndRefusesHostileCounts) {
  // Saved on its own, since a mesh object list refuses this class when it is read.
  TSkeletonMeshObject mesh;
  mesh.MeshName = "rig";
  mesh.SetWeightTableSize(2, 2);
  // Mirrored cells with different values would expose swapped subscripts.
  mesh.VertexBoneWeight(1, 0) = {-3, 0.25f};
  mesh.VertexBoneWeight(0, 1) = {9, 0.75f};
  TMeshMorphTarget::CreateAttached(mesh.TargetList).Positions.Add({1, 2, 3});
  const std::string bytes = mesh.SaveArchiveToString();
  TSkeletonMeshObject copy;
  copy.LoadArchiveFromString(bytes);
  EXPECT_EQ(copy.MeshName, "rig");
  EXPECT_EQ(copy.TargetList.Count(), 1);
  ASSERT_EQ(copy.WeightedVertexCount(), 2);
  ASSERT_EQ(copy.BonesPerVertex(), 2);
  EXPECT_EQ(copy.VertexBoneWeight(1, 0), (TVertexBoneWeight{-3, 0.25f}));
  EXPECT_EQ(copy.VertexBoneWeight(0, 1), (TVertexBoneWeight{9, 0.75f}));

  // The two counts are the last values before the raw rows: 2 and 2.
  const std::string tail = ArchiveBytes().Int(0).Int(2).Int(2).str();
  const std::size_t at = bytes.rfind(tail);
  ASSERT_NE(at, std::string::npos);
  // Each count is 2^30. Their product, 2^60, is 0 in 32-bit arithmetic and could pass for an empty
  // table, so multiplying first and checking afterwards would not be enough.
  const std::string hostile =
      bytes.substr(0, at) + ArchiveBytes().Int(0).Int(0x40000000).Int(0x40000000).str() + bytes.substr(at + tail.size());
  EXPECT_THROW(copy.LoadArchiveFromString(hostile), EReadError);
}

}  // namespace
}  // namespace paseo

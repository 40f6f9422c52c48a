/*
 * Checks the binary archive format for persistent objects from both sides: what saving writes, and
 * what loading accepts, rejects or leaves behind. Small local classes supply the archived objects,
 * and expected streams are built by hand with ArchiveBytes, so writer and reader are each held to
 * fixed bytes and not just to each other. The fixture registers classes by name first, because a
 * list finds the class of each stored item through that name. Later tests cover list operations,
 * signatures, cloning and files.
 */
#include "archive/persistent_object.h"

#include <gtest/gtest.h>

#include "archive/persistent_object_list.h"
#include "support/archive_writer.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

using test::ArchiveBytes;

// A small archivable class: version 0 stores a name and a number.
class TNamedValue : public TPersistentObject {
  PASEO_PERSISTENT_CLASS(TNamedValue)

public:
  std::string name;
  std::int32_t value = 0;

  void WriteArchive(TVirtualWriter* writer) override {
    TPersistentObject::WriteArchive(writer);
    writer->WriteInt(0);
    writer->WriteText(name);
    writer->WriteInt(value);
  }
  // Reads in exactly the order WriteArchive writes: base part, version, name, value. Values carry
  // no field names, so a changed order here needs the same change there.
  void ReadArchive(TVirtualReader* reader) override {
    TPersistentObject::ReadArchive(reader);
    const int version = reader->ReadInt();
    // Checked before any field is assigned, so an unknown version leaves name and value as they
    // were.
    if (version != 0) RaiseUnknownVersion(version);
    name = reader->ReadText();
    value = reader->ReadInt();
  }
};

class TFlag : public TPersistentObject {
  PASEO_PERSISTENT_CLASS(TFlag)

public:
  bool on = false;
  // Writes neither a version nor the base part, so a TFlag takes up a single bool in the expected
  // streams below.
  void WriteArchive(TVirtualWriter* writer) override { writer->WriteBool(on); }
  void ReadArchive(TVirtualReader* reader) override { on = reader->ReadBool(); }
};

class TSigned : public TNamedValue {
  PASEO_PERSISTENT_CLASS(TSigned)

public:
  // Only the signature differs from TNamedValue; the inherited body follows it in the archive.
  std::string ArchiveSignature() const override { return "SIG1"; }
};

class ArchiveTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    PersistentClasses().Register<TNamedValue>("TNamedValue");
    PersistentClasses().Register<TFlag>("TFlag");
  }
};

std::unique_ptr<TNamedValue> Named(const std::string& name, int value) {
  auto o = std::make_unique<TNamedValue>();
  o->name = name;
  o->value = value;
  return o;
}

TEST_F(ArchiveTest, ObjectListWritesEachClassNameOnceThenItsIndex) {
  TPersistentObjectList list;
  list.Add(Named("a", 1));
  list.Add(std::make_unique<TFlag>());
  list.Add(Named("b", 300));
  list.Add(nullptr);
  // The first Int(0) is the list's own version. In the third item, the first Int(0) is the index
  // of TNamedValue in the table of names already written and the second is that object's version.
  // The null item has no class name at all.
  const std::string expected = ArchiveBytes()
                                   .Int(0)
                                   .ListOpen()
                                   .Text("TNamedValue").Int(0).Text("a").Int(1)
                                   .Text("TFlag").Bool(false)
                                   .Int(0).Int(0).Text("b").Int(300)
                                   .Bool(false).Int(0)
                                   .ListClose();
  EXPECT_EQ(list.SaveArchiveToString(), expected);

  TPersistentObjectList back;
  // Loads the handwritten bytes, not the saved ones, so a mistake shared by writer and reader
  // cannot cancel out.
  back.LoadArchiveFromString(expected);
  ASSERT_EQ(back.Count(), 4);
  EXPECT_EQ(static_cast<TNamedValue*>(back[2])->name, "b");
  EXPECT_EQ(static_cast<TNamedValue*>(back[2])->value, 300);
  EXPECT_NE(dynamic_cast<TFlag*>(back[1]), nullptr);
  EXPECT_EQ(back[3], nullptr);
}

TEST_F(ArchiveTest, ObjectListReaderErrors) {
  struct Case {
    std::string bytes;
    std::string message;
  };
  // The streams stop right after the faulty value, so the reader has to report that value before
  // it notices the missing end. In the last case the class is found, but TFlag asks for a bool and
  // meets an int.
  const Case cases[] = {
      {ArchiveBytes().Int(1).ListOpen().ListClose(), "TPersistentObjectList : unknown archive version 1"},
      {ArchiveBytes().Int(0).ListOpen().Text("TNobody"), "Class TNobody not found"},
      {ArchiveBytes().Int(0).ListOpen().Byte(5), "Broken ObjectList archive"},
      {ArchiveBytes().Int(0).ListOpen().Int(0), "Broken ObjectList archive"},  // index into an empty table
      {ArchiveBytes().Int(0).ListOpen().Bool(true).Int(3), "Broken ObjectList archive"},
      {ArchiveBytes().Int(0).ListOpen().Text("TFlag").Int(1), "TBinaryReader, read type error"},
  };
  for (const Case& c : cases) {
    // A fresh list for each case keeps items from an earlier failed load out of the next one.
    TPersistentObjectList list;
    try {
      list.LoadArchiveFromString(c.bytes);
      ADD_FAILURE() << "no error, expected " << c.message;
    } catch (const Exception& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  TPersistentObjectList list;
  EXPECT_THROW(list.LoadArchiveFromString(ArchiveBytes().Int(1)), EFilerException);
  EXPECT_THROW(list.LoadArchiveFromString(ArchiveBytes().Int(0).ListOpen()), EReadError);  // never closed
}

TEST_F(ArchiveTest, ObjectsReadBeforeAnErrorStay) {
  TPersistentObjectList list;
  list.Add(Named("old", 0));
  // The TFlag is complete before Byte(99) breaks the load, so exactly one new object has been
  // added by then.
  EXPECT_THROW(list.LoadArchiveFromString(ArchiveBytes().Int(0).ListOpen().Text("TFlag").Bool(true).Byte(99)),
               Exception);
  ASSERT_EQ(list.Count(), 1);  // the old item went, the first new one stays
  EXPECT_TRUE(static_cast<TFlag*>(list[0])->on);
}

TEST_F(ArchiveTest, NestedListsAreReadAndHostileNestingIsRefused) {
  TPersistentObjectList outer;
  auto inner = std::make_unique<TPersistentObjectList>();
  inner->Add(Named("deep", 7));
  outer.Add(std::move(inner));
  TPersistentObjectList back;
  back.LoadArchiveFromString(outer.SaveArchiveToString());
  auto* innerBack = dynamic_cast<TPersistentObjectList*>(back[0]);
  ASSERT_NE(innerBack, nullptr);
  EXPECT_EQ(static_cast<TNamedValue*>(innerBack->Items(0))->name, "deep");

  ArchiveBytes deep;
  deep.Int(0).ListOpen();
  // Each round opens one more list inside the last and closes none. Recursing through all 100000
  // levels could exhaust the stack, which cannot be caught like an exception, so the load has to
  // end in EReadError.
  for (int i = 0; i < 100000; ++i) deep.Text("TPersistentObjectList").Int(0).ListOpen();
  TPersistentObjectList victim;
  EXPECT_THROW(victim.LoadArchiveFromString(deep), EReadError);
}

TEST_F(ArchiveTest, HandlerSeesEachNewObjectBeforeItReads) {
  TPersistentObjectList list;
  list.Add(Named("x", 1));
  list.Add(Named("y", 2));
  TMemoryStream stream(list.SaveArchiveToString());
  TBinaryReader reader(stream);
  TPersistentObjectList back;
  std::vector<std::string> seen;
  // Each entry joins the object's name and the owner's count. Had the first object been read
  // before the call, its entry would be "x0" instead of "0"; had it been added first, the entry
  // would end in 1.
  back.ReadArchiveWithHandler(&reader, [&](TPersistentObjectList& owner, TPersistentObject& object) {
    EXPECT_EQ(&owner, &back);
    seen.push_back(static_cast<TNamedValue&>(object).name + std::to_string(owner.Count()));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"0", "1"}));  // names not read yet; the count grows after
}

TEST_F(ArchiveTest, ListOperations) {
  TPersistentObjectList list;
  EXPECT_EQ(list.GrowthDelta(), 16);
  // Add returns the new item's index, and Items gives a plain pointer while the list keeps
  // ownership.
  auto* a = list.Items(list.Add(Named("a", 0)));
  EXPECT_EQ(list.Capacity(), 16);
  list.Add(Named("b", 0));
  auto* c = list.Items(list.Add(Named("c", 0)));
  // The order is now z, a, b, c, which puts a at index 1.
  list.Insert(0, Named("z", 0));
  EXPECT_EQ(list.IndexOf(a), 1);
  // Remove returns the index the item had, or -1 when it is not in the list. The gap closes,
  // leaving z, b, c.
  EXPECT_EQ(list.Remove(a), 1);
  EXPECT_EQ(list.Remove(a), -1);
  EXPECT_EQ(list.IndexOf(c), 2);
  // Pop takes the last item out and hands its ownership to the caller, leaving z, b.
  auto popped = list.Pop();
  EXPECT_EQ(popped.get(), c);
  // Growing the count fills the new places with null: z, b and three nulls.
  list.SetCount(5);
  EXPECT_EQ(list[4], nullptr);
  // A capacity below the count drops the items that no longer fit, so only z remains.
  list.SetCapacity(1);
  EXPECT_EQ(list.Count(), 1);
  list.Clear();
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(TPersistentObjectList().Pop(), nullptr);
  EXPECT_THROW(list.Items(0), EAssertionFailed);
}

TEST_F(ArchiveTest, SignatureIsWrittenRawAndChecked) {
  TSigned object;
  object.name = "n";
  const std::string bytes = object.SaveArchiveToString();
  // The signature comes first as four plain characters, with no type mark or length before them as
  // a text value would have.
  EXPECT_EQ(bytes.substr(0, 4), "SIG1");
  TSigned back;
  back.LoadArchiveFromString(bytes);
  EXPECT_EQ(back.name, "n");
  try {
    // The body stays intact, so only the changed signature can make this load fail.
    back.LoadArchiveFromString("SIG2" + bytes.substr(4));
    FAIL();
  } catch (const EInvalidFileSignature& e) {
    EXPECT_STREQ(e.what(), "Invalid file signature");
  }
  // Input shorter than the signature counts as a wrong signature, not as a read error.
  EXPECT_THROW(back.LoadArchiveFromString("SI"), EInvalidFileSignature);
}

TEST_F(ArchiveTest, BaseArchiveNeedsAWriterOrReader) {
  TPersistentObject object;
  EXPECT_THROW(object.WriteArchive(nullptr), EAssertionFailed);
  EXPECT_THROW(object.ReadArchive(nullptr), EAssertionFailed);
  // The base class adds no bytes, which is why the expected streams show nothing for the base call
  // in TNamedValue.
  EXPECT_EQ(object.SaveArchiveToString(), "");
}

TEST_F(ArchiveTest, CopyCloneAndUnknownVersions) {
  TNamedValue source;
  source.name = "copy me";
  source.value = -5;
  auto clone = source.CloneObject();
  auto* typed = dynamic_cast<TNamedValue*>(clone.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->name, "copy me");
  EXPECT_EQ(typed->value, -5);

  TFlag flag;
  try {
    typed->CopyFrom(flag);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TFlag to a TNamedValue");
  }
  try {
    typed->LoadArchiveFromString(ArchiveBytes().Int(3));
    FAIL();
  } catch (const EFilerException& e) {
    EXPECT_STREQ(e.what(), "TNamedValue : unknown archive version 3");
  }
  try {
    // This overload takes the class name as text, so no object of that class is needed.
    RaiseUnknownVersion("TMaterialLibrary", -1);
  } catch (const EFilerException& e) {
    EXPECT_STREQ(e.what(), "TMaterialLibrary : unknown archive version -1");
  }
}

TEST_F(ArchiveTest, FilesRoundTripAndAMissingFileIsNamed) {
  test::TempDir dir;
  TNamedValue object;
  object.name = "on disk";
  object.SaveArchiveToFile(dir.File("o.bin"));
  TNamedValue back;
  back.LoadArchiveFromFile(dir.File("o.bin"));
  EXPECT_EQ(back.name, "on disk");
  try {
    back.LoadArchiveFromFile(dir.File("none.bin"));
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.what(), "File not found: \"" + dir.File("none.bin") + "\"");
  }
  // A save whose buffered data cannot be written (a full disk) fails instead of returning.
  object.name = std::string(1000, 'x');
  try {
    // On Linux this device opens normally but refuses every write for lack of space, so the error
    // has to come from writing, not from opening.
    object.SaveArchiveToFile("/dev/full");
    FAIL() << "a lost write was reported as success";
  } catch (const EStreamError& e) {
    EXPECT_STREQ(e.what(), "Cannot write file \"/dev/full\": the disk is full");
  }
}

TEST_F(ArchiveTest, ListRegistersItselfByName) {
  // The fixture does not register this class, yet nested lists can only be loaded if its name is
  // found.
  EXPECT_NE(PersistentClasses().Find("TPersistentObjectList"), nullptr);
}

}  // namespace
}  // namespace paseo

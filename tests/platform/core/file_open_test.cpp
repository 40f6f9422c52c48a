#include "platform/core/file_open.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

TEST(FileOpen, MissingFileNamesItInQuotes) {
  try {
    OpenFileForReading("no/such/file.bin");
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_STREQ(e.what(), "File not found: \"no/such/file.bin\"");
  }
  try {
    OpenFileForReading("");
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_STREQ(e.what(), "File not found: \"\"");
  }
}

TEST(FileOpen, WindowsNamesResolveWithBackslashesAndAnyLetterCase) {
  test::TempDir dir;
  dir.Write("Texturas/Suelo.JPG", "abc");
  test::ScopedWorkingDir cwd(dir.path());
  EXPECT_EQ(ResolveFileName("texturas\\suelo.jpg"), "Texturas/Suelo.JPG");
  EXPECT_EQ(ReadWholeFile("TEXTURAS/SUELO.jpg"), "abc");
  EXPECT_EQ(ReadWholeFile(dir.path() + "\\texturas\\SUELO.jpg"), "abc");
  EXPECT_TRUE(FileExists("./texturas/../Texturas/suelo.jpg"));
  EXPECT_FALSE(FileExists("texturas"));  // a folder is not a file
  EXPECT_THROW(OpenFileForReading("texturas"), EFOpenError);
}

TEST(Streams, FileStreamsKeepTheirSizeAndPositionAndPeek) {
  test::TempDir dir;
  {
    auto out = CreateFileForWriting(dir.File("f.bin"));
    out->WriteBuffer("abcdef", 6);
    EXPECT_EQ(out->Size(), 6);
    out->SetPosition(2);
    out->WriteBuffer("XY", 2);
    EXPECT_EQ(out->Position(), 4);
    EXPECT_EQ(out->Size(), 6);
    out->Seek(0, soEnd);
    out->WriteBuffer("g", 1);
    EXPECT_EQ(out->Size(), 7);
    out->Close();
    EXPECT_THROW(out->WriteBuffer("h", 1), EStreamError);
  }
  auto in = OpenFileForReading(dir.File("f.bin"));
  EXPECT_EQ(in->Size(), 7);
  std::uint8_t byte = 0;
  ASSERT_TRUE(in->PeekByte(byte));
  EXPECT_EQ(byte, 'a');
  EXPECT_EQ(in->Position(), 0);
  char buf[7];
  in->ReadBuffer(buf, 7);
  EXPECT_EQ(std::string(buf, 7), "abXYefg");
  EXPECT_EQ(in->Remaining(), 0);
  EXPECT_FALSE(in->PeekByte(byte));
  in->Seek(-2, soCurrent);
  in->ReadBuffer(buf, 2);
  EXPECT_EQ(std::string(buf, 2), "fg");
}

TEST(Streams, ShortReadIsAReadErrorAndMemoryStreamsGrow) {
  TMemoryStream m("ab");
  char buf[3];
  EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
  m.SetPosition(4);
  m.WriteBuffer("z", 1);
  EXPECT_EQ(m.AsString(), std::string("ab\0\0z", 5));
  EXPECT_EQ(m.Remaining(), 0);
  EXPECT_THROW(m.Seek(-1, soBeginning), EStreamError);
}

}  // namespace
}  // namespace paseo

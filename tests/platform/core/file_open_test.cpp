#include "platform/core/file_open.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

TEST(FileOpen, NamesAsGivenAndInTheCodePageAreFound) {
  test::TempDir dir;
  dir.Write("Sal\xC3\xB3n.mat", "utf8 on disk");
  dir.Write("back\\slash.txt", "real backslash");
  test::ScopedWorkingDir cwd(dir.path());
  EXPECT_EQ(ReadWholeFile("Sal\xF3n.mat"), "utf8 on disk");      // Windows-1252, as a description holds it
  EXPECT_EQ(ReadWholeFile("SAL\xF3N.MAT"), "utf8 on disk");      // and in other ASCII letter case
  EXPECT_EQ(ReadWholeFile("Sal\xC3\xB3n.mat"), "utf8 on disk");  // UTF-8, as typed in a shell
  EXPECT_EQ(ReadWholeFile("back\\slash.txt"), "real backslash");
  auto out = CreateFileForWriting("Caf\xE9.txt");
  out->WriteBuffer("x", 1);
  out->Close();
  EXPECT_TRUE(FileExists("Caf\xC3\xA9.txt"));
}

TEST(FileOpen, ThingsThatAreNoReadableFileSayWhatIsWrong) {
  test::TempDir dir;
  dir.Write("sub/a.txt", "a");
  test::ScopedWorkingDir cwd(dir.path());
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  ASSERT_EQ(symlink("loop", "loop"), 0);
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"sub", "Cannot open file \"sub\": is a folder"},
      {"pipe", "Cannot open file \"pipe\": not a regular file"},
      {"/dev/null", "Cannot open file \"/dev/null\": not a regular file"},
      {"loop", "Cannot open file \"loop\": too many levels of symbolic links"},
      {"absent.txt", "File not found: \"absent.txt\""},
  };
  for (const Case& c : cases) {
    try {
      OpenFileForReading(c.name);
      ADD_FAILURE() << c.name;
    } catch (const EFOpenError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  if (geteuid() != 0) {  // root reads everything
    ASSERT_EQ(chmod("sub/a.txt", 0), 0);
    EXPECT_THROW(
        try { OpenFileForReading("sub/a.txt"); } catch (const EFOpenError& e) {
          EXPECT_STREQ(e.what(), "Cannot open file \"sub/a.txt\": permission denied");
          throw;
        },
        EFOpenError);
  }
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

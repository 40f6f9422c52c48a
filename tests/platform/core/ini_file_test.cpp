#include "platform/core/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace paseo {
namespace {

constexpr const char* kDescription =
    "; a walkthrough\r\n"
    "[General]\r\n"
    "File = escena.json \r\n"
    "Materials=\"mat eriales.glml\"\r\n"
    "Actor_File=\r\n"
    "Number_of_Mallas=3\r\n"
    "[MALLA0]\r\n"
    "file=uno.3ds\r\n"
    "NAME='Uno'\r\n"
    "[Malla2]\r\n"
    "File=a=b.3ds\r\n"
    "Name=\"Dos'\r\n"
    "[Malla010]\r\n"
    "File=never.3ds\r\n";

struct Lookup {
  const char* section;
  const char* key;
  const char* expected;
};

class IniLookups : public ::testing::TestWithParam<Lookup> {};

TEST_P(IniLookups, AnswersTheValueOrTheDefault) {
  EXPECT_EQ(IniLookup(kDescription, GetParam().section, GetParam().key, "<default>"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    SceneDescription, IniLookups,
    ::testing::Values(Lookup{"General", "File", "escena.json"},            // blanks trimmed
                      Lookup{"general", "MATERIALS", "mat eriales.glml"},  // quotes removed
                      Lookup{"General", "Actor_File", ""},                 // present and empty
                      Lookup{"Malla0", "File", "uno.3ds"},                 // case of section and key
                      Lookup{"Malla0", "Name", "Uno"},                     // single quotes
                      Lookup{"Malla1", "File", "<default>"},               // missing section
                      Lookup{"Malla2", "File", "a=b.3ds"},                 // after the first "="
                      Lookup{"Malla2", "Name", "\"Dos'"},                  // quotes must match
                      Lookup{"Malla10", "File", "<default>"},              // Malla010 is not Malla10
                      Lookup{"General", "Missing", "<default>"}));

TEST(IniFile, DuplicatesCommentsAndLinesWithoutEquals) {
  const char* text =
      "\xEF\xBB\xBF[A]\n"
      "# File=comment\n"
      "garbage line\n"
      "Key=first\n"
      "Key=second\n"
      "[a]\n"
      "Other=late\n";
  EXPECT_EQ(IniLookup(text, "A", "Key", "d"), "first");
  EXPECT_EQ(IniLookup(text, "A", "Other", "d"), "d");  // only the first [A] is read
  EXPECT_EQ(IniLookup(text, "A", "# File", "d"), "d");
  EXPECT_EQ(IniLookup("Key=before any section\n", "", "Key", "d"), "d");
}

TEST(IniFile, AByteOrderMarkMakesValuesUtf8) {
  // The same name in a UTF-8 file and in a Windows-1252 one reads as the same bytes.
  EXPECT_EQ(IniLookup("\xEF\xBB\xBF[A]\nFile=Sal\xC3\xB3n.mat\n", "A", "File", ""), "Sal\xF3n.mat");
  EXPECT_EQ(IniLookup("[A]\nFile=Sal\xF3n.mat\n", "A", "File", ""), "Sal\xF3n.mat");
}

TEST(IniFile, ValuesAreCutAt2047Characters) {
  const std::string text = "[S]\nK=" + std::string(3000, 'v') + "\n";
  EXPECT_EQ(IniLookup(text, "S", "K", "").size(), 2047u);
}

struct CountCase {
  const char* value;
  std::int32_t count;
};

class MeshCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(MeshCounts, FollowTheIntegerRule) {
  const std::string text = std::string("[General]\nNumber_of_Mallas=") + GetParam().value + "\n";
  EXPECT_EQ(IniValueToInt(IniLookup(text, "General", "Number_of_Mallas", ""), 0), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(Table, MeshCounts,
                         ::testing::Values(CountCase{"0x0A", 10}, CountCase{"$A", 10}, CountCase{"  10  ", 10},
                                           CountCase{"0X0a", 10}, CountCase{"10 mallas", 0}, CountCase{"", 0},
                                           CountCase{"-3", -3}, CountCase{"0x", 0}, CountCase{"'7'", 7},
                                           CountCase{"99999999999", 0}));

// The index a file's lookups go through answers what the plain lookup answers, for every
// section and key a text names and a few it does not.
TEST(IniIndex, AnswersWhatThePlainLookupAnswers) {
  const char* const texts[] = {
      kDescription,
      "[A]\nKey=first\n[a]\nKey=second\nOther=x\n[B]\n",
      "Key=before\n[ A ]\n; Key=comment\n# Key=comment\nKey\nKey = 'v' \n[B\nKey=open\n[]\nKey=empty",
      "\xEF\xBB\xBF[A]\nFile=Sal\xC3\xB3n.mat\n[B]\r\nFile=x\r\n",
      "[A]\r\n\r\n[A]\r\nKey=later\r\n",
      "",
      "[Only]",
  };
  const char* const sections[] = {"General", "malla0", "Malla2", "MALLA010", "A", "a", "B", "", "Only", "None"};
  const char* const keys[] = {"File", "file", "Name", "Key", "Other", "Materials", "Number_of_Mallas", ""};
  for (const char* text : texts) {
    const IniIndex index(text);
    for (const char* section : sections)
      for (const char* key : keys)
        EXPECT_EQ(index.Lookup(section, key, "<d>"), IniLookup(text, section, key, "<d>"))
            << "[" << section << "] " << key << " in " << text;
  }
}

TEST(IniFile, ReadsAFileAfreshAndAMissingFileAnswersDefaults) {
  test::TempDir dir;
  const std::string name = dir.Write("walk.scn", "[General]\nNumber_of_Mallas=$A\nFile=a.json\n");
  TIniFile ini(name);
  EXPECT_EQ(ini.ReadInteger("General", "Number_of_Mallas", 0), 10);
  EXPECT_EQ(ini.ReadString("General", "File", ""), "a.json");
  dir.Write("walk.scn", "[General]\nFile=b.json\n");
  EXPECT_EQ(ini.ReadString("General", "File", ""), "b.json");
  // The same length, written again: read afresh all the same.
  dir.Write("walk.scn", "[General]\nFile=c.json\n");
  EXPECT_EQ(ini.ReadString("General", "File", ""), "c.json");
  std::filesystem::remove(name);
  EXPECT_EQ(ini.ReadString("General", "File", "gone"), "gone");

  TIniFile missing(dir.File("nothing.scn"));
  EXPECT_EQ(missing.ReadString("General", "Materials", "x"), "x");
  EXPECT_EQ(missing.ReadInteger("General", "Number_of_Mallas", 0), 0);
}

}  // namespace
}  // namespace paseo

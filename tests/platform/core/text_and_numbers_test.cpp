/*
 * Exercises four small text services: ASCII-only case folding, conversion between the single-byte
 * code page and UTF-8, strict integer parsing and creating objects by class name. The parser is
 * driven by a table in which an empty optional means the text is refused as a whole. The registry
 * test uses a tiny Shape hierarchy of its own.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/core/ascii.h"
#include "platform/core/class_registry.h"
#include "platform/core/code_page.h"
#include "platform/core/int_parse.h"

namespace paseo {
namespace {

TEST(Ascii, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(SameText("CamActor", "camACTOR"));
  EXPECT_FALSE(SameText("\xC9", "\xE9"));  // É and é in the single-byte code page stay distinct
  EXPECT_FALSE(SameText("ab", "abc"));
  // Raw byte order would put 'a' (97) after 'A' (65); the negative result shows that case is
  // ignored in ordering too.
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
}

TEST(CodePage, EveryDefinedByteSurvivesUtf8AndBack) {
  std::string all;
  // Zero and the five bytes the code page leaves undefined are skipped; an undefined byte turns
  // into U+FFFD, which cannot lead back to it.
  for (int b = 1; b < 256; ++b)
    if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
  EXPECT_EQ(Cp1252ToUtf8("\x80\xE9"), "\xE2\x82\xAC\xC3\xA9");
  EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xEF\xBF\xBD");  // undefined in the code page
  EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD\xC3"), "??");  // not in the code page; cut short
}

struct IntCase {
  const char* text;
  std::optional<std::int32_t> value;
};

class ParseInt32Cases : public ::testing::TestWithParam<IntCase> {};

TEST_P(ParseInt32Cases, ConvertsTheWholeText) { EXPECT_EQ(ParseInt32(GetParam().text), GetParam().value); }

// A sign comes before a $, x or 0x prefix, so -$10 is -16. Hexadecimal does not wrap around:
// $80000000 is 2147483648, one too many, while -$80000000 just fits. Spaces may lead but not
// follow.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseInt32Cases,
    ::testing::Values(IntCase{"10", 10}, IntCase{"  10", 10}, IntCase{"+7", 7}, IntCase{"-7", -7},
                      IntCase{"$A", 10}, IntCase{"$a", 10}, IntCase{"xFF", 255}, IntCase{"XfF", 255},
                      IntCase{"0x1f", 31}, IntCase{"0X1F", 31}, IntCase{"-$10", -16},
                      IntCase{"2147483647", 2147483647}, IntCase{"-2147483648", INT32_MIN},
                      IntCase{"$7FFFFFFF", 2147483647}, IntCase{"-$80000000", INT32_MIN},
                      IntCase{"2147483648", std::nullopt}, IntCase{"$80000000", std::nullopt},
                      IntCase{"99999999999999999999", std::nullopt}, IntCase{"", std::nullopt},
                      IntCase{"  ", std::nullopt}, IntCase{"-", std::nullopt}, IntCase{"$", std::nullopt},
                      IntCase{"0x", std::nullopt}, IntCase{"10 ", std::nullopt}, IntCase{"10 meshes", std::nullopt},
                      IntCase{"1A", std::nullopt}, IntCase{"- 1", std::nullopt}, IntCase{"0", 0}));

struct Shape {
  virtual ~Shape() = default;
  virtual int Sides() const = 0;
};
struct Square : Shape {
  int Sides() const override { return 4; }
};

TEST(ClassRegistry, CreatesByNameIgnoringCaseAndNamesTheMissingClass) {
  TClassRegistry<Shape> registry;
  registry.Register<Square>("TSquare");
  EXPECT_EQ(registry.Create("tsquare")->Sides(), 4);
  try {
    registry.Create("TCircle");
    // Without this the test would pass silently if Create returned instead of throwing.
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_STREQ(e.what(), "Class TCircle not found");
  }
}

}  // namespace
}  // namespace paseo

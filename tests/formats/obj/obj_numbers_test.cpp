#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "formats/obj/obj_corners.h"
#include "formats/obj/obj_lines.h"
#include "formats/obj/obj_numbers.h"

namespace paseo::obj {
namespace {

// A statement as the line reader gives it: with its slack after it, here filled with digits
// that must never be taken for part of it.
struct Statement {
  explicit Statement(const std::string& text) : bytes(text + std::string(LineReader::kSlack, '7')) {}
  const char* begin() const { return bytes.data(); }
  const char* end() const { return bytes.data() + bytes.size() - LineReader::kSlack; }
  std::string bytes;
};

float Nearest(const std::string& word) {
  float value = 0;
  const char* first = word.data() + (word[0] == '+' ? 1 : 0);
  std::from_chars(first, word.data() + word.size(), value);
  return value;
}

// Numbers as exporters write them, and those near a float's midpoints: both readings give the
// float nearest the number (std::from_chars's), to the bit, and the quick one takes every
// number written with up to eight digits on each side of the point.
TEST(OBJNumbers, QuickAndPlainReadingsGiveTheNearestFloat) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<std::string> words = {"0",        "-0",        "1.",        ".5",         "-.25",      "007.50",
                                    "12345678", "0.12345678", "-99999999.99999999", "16777217", "0.000000",
                                    "3.40282347", "1.17549435"};
  char text[64];
  for (int k = 0; k < 3000; ++k) {
    const double magnitude = std::pow(10.0, static_cast<int>(unit(random) * 12) - 5);
    const double value = (unit(random) - 0.5) * magnitude;
    const int decimals = static_cast<int>(unit(random) * 9);
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    words.emplace_back(text);
    // Halfway between two floats, written out in full, and a hair to either side.
    const auto f = static_cast<float>(value);
    const double half = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 1e30f))) / 2;
    for (const double near : {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300)}) {
      std::snprintf(text, sizeof text, "%.8f", near);
      words.emplace_back(text);
    }
  }
  // Exactly halfway between two floats from 2^16 on, where a midpoint has eight decimals or
  // fewer, and the numbers one in the last decimal to either side: a product in double that
  // is not exact can fall on the wrong side of such a midpoint.
  for (int k = 0; k < 2000; ++k) {
    const auto f = static_cast<float>(65536.0 * std::pow(2.0, unit(random) * 8));
    const double half = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 1e30f))) / 2;
    for (const double near : {half, half - 1e-8, half + 1e-8}) {
      std::snprintf(text, sizeof text, "%.8f", near);
      words.emplace_back(text);
    }
  }
  int quick = 0;
  for (const std::string& word : words) {
    const float nearest = Nearest(word);
    const Statement one(" " + word);
    float plain = 0;
    ASSERT_EQ(ParseFloat(one.begin() + 1, one.end(), plain), one.end()) << word;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(plain), std::bit_cast<std::uint32_t>(nearest)) << word;
    const Statement three(" " + word + "\t" + word + " -1.5 extra");
    float values[3] = {0, 0, 0};
    const std::size_t point = word.find('.');
    const std::size_t sign = word[0] == '-' ? 1 : 0;
    const bool short_ = (point == std::string::npos ? word.size() - sign : point - sign) <= 8 &&
                        (point == std::string::npos || word.size() - point - 1 <= 8);
    if (QuickFloats(three.begin(), three.end(), values, 3)) {
      ++quick;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(values[0]), std::bit_cast<std::uint32_t>(nearest)) << word;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(values[1]), std::bit_cast<std::uint32_t>(nearest)) << word;
      EXPECT_EQ(values[2], -1.5f);
    } else {
      EXPECT_FALSE(short_) << word << " was left to the plain reading";
    }
  }
  EXPECT_GT(quick, 15000);
}

TEST(OBJNumbers, QuickFloatsLeaveTheUnusualAlone) {
  for (const char* text : {" 1 2", " 1e5 2 3", " +1 2 3", " 1 2 x", " 1..2 2 3", " 1-2 2 3", " - 2 3", " . 2 3",
                           " 123456789 2 3", " 1.123456789 2 3", " 1 2 3#"}) {
    const Statement s(text);
    float values[3];
    EXPECT_FALSE(QuickFloats(s.begin(), s.end(), values, 3)) << text;
  }
  // 64 bytes after the keyword at most: a statement one longer is left to the plain reading.
  std::string longest = " 1 2 3";
  longest += std::string(static_cast<std::size_t>(kQuickLength) - longest.size(), ' ');
  float values[3];
  const Statement fits(longest);
  EXPECT_TRUE(QuickFloats(fits.begin(), fits.end(), values, 3));
  const Statement tooLong(longest + " ");
  EXPECT_FALSE(QuickFloats(tooLong.begin(), tooLong.end(), values, 3));
}

std::string Corners(const std::string& text) {
  const Statement s(text);
  Corner corners[4];
  const int count = QuickCorners(s.begin(), s.end(), corners, 4);
  std::string out;
  // As written: from 1, 0 for none.
  for (int k = 0; k < count; ++k)
    out += std::to_string(corners[k].v + 1) + "/" + std::to_string(corners[k].vt + 1) + "/" +
           std::to_string(corners[k].vn + 1) + " ";
  return out;
}

TEST(OBJNumbers, QuickCornersReadTheCommonFormsOnly) {
  struct Case {
    std::string text;
    const char* corners;  // v/vt/vn with 0 for none; "" when left to the corner-by-corner reading
  };
  std::string last63 = " 1 2";
  last63 += std::string(static_cast<std::size_t>(kQuickLength) - last63.size() - 3, ' ') + "345";
  const Case cases[] = {
      {" 1 2 3", "1/0/0 2/0/0 3/0/0 "},
      {" 1/2/3 4/5/6 7/8/9", "1/2/3 4/5/6 7/8/9 "},
      {" 10//3\t4//5\r 1234567//6", "10/0/3 4/0/5 1234567/0/6 "},
      {" 1/2 3/4 5/6 7/8", "1/2/0 3/4/0 5/6/0 7/8/0 "},
      {" 1/ 2// 3/4/ 5//6", "1/0/0 2/0/0 3/4/0 5/0/6 "},
      {" 01 002 3", "1/0/0 2/0/0 3/0/0 "},
      {last63, "1/0/0 2/0/0 345/0/0 "},
      {last63 + " ", ""},
      {" 1 2", ""},
      {" 1 2 3 4 5", ""},  // more corners than asked for
      {" 0 1 2", ""},
      {" 1/0 2 3", ""},
      {" 12345678 1 2", ""},
      {" -1 2 3", ""},
      {" +1 2 3", ""},
      {" 1 2 3 # a remark", ""},
      {" 1/2/3/4 5 6", ""},
      {" /1 2 3", ""},
      {" 1 2 3x", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Corners(c.text), c.corners) << "\"" << c.text << "\"";
}

}  // namespace
}  // namespace paseo::obj

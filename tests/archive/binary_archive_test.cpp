/*
 * Pins the byte format of the binary reader and writer, tag by tag, together with the ten-byte
 * form of extended floats. Writer tests compare the stream with bytes spelled out by hand, and
 * reader tests start from hand-built bytes, so an error shared by both sides cannot hide in a
 * round trip. A stream has one position for writing and reading, so a test that reads back what it
 * wrote must first set it to 0.
 */
#include "archive/binary_archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "archive/extended_float.h"
#include "platform/core/exceptions.h"
#include "support/archive_writer.h"

namespace paseo {
namespace {

using test::ArchiveBytes;

// Takes integers so that bytes above 0x7F and zero bytes can be listed plainly; a zero is appended
// like any other value and does not end the string.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

struct IntCase {
  std::int32_t value;
  std::string bytes;
};

class WriteIntCases : public ::testing::TestWithParam<IntCase> {};

TEST_P(WriteIntCases, UsesTheNarrowestTagAndReadsBack) {
  TMemoryStream stream;
  TBinaryWriter(stream).WriteInt(GetParam().value);
  EXPECT_EQ(stream.AsString(), GetParam().bytes);
  stream.SetPosition(0);
  EXPECT_EQ(TBinaryReader(stream).ReadInt(), GetParam().value);
}

// The values sit on both sides of each width limit. Payloads are two's complement with the low
// byte first: -129 is 0xFF7F, so tag 3 is followed by 7F FF, while 32768 no longer fits 16 bits
// and moves to tag 4.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteIntCases,
    ::testing::Values(IntCase{127, Bytes({2, 0x7F})}, IntCase{128, Bytes({3, 0x80, 0})},
                      IntCase{-128, Bytes({2, 0x80})}, IntCase{-129, Bytes({3, 0x7F, 0xFF})},
                      IntCase{-32768, Bytes({3, 0, 0x80})}, IntCase{32767, Bytes({3, 0xFF, 0x7F})},
                      IntCase{32768, Bytes({4, 0, 0x80, 0, 0})}, IntCase{-1, Bytes({2, 0xFF})},
                      IntCase{INT32_MIN, Bytes({4, 0, 0, 0, 0x80})}));

TEST(BinaryWriter, TextPicksShortOrLongFormAtTheByteLimit) {
  TMemoryStream stream;
  TBinaryWriter writer(stream);
  writer.WriteText(std::string(255, 'a'));
  writer.WriteText(std::string(256, 'b'));
  writer.WriteText("");
  const std::string& out = stream.AsString();
  EXPECT_EQ(out.substr(0, 2), Bytes({6, 0xFF}));
  // The first text takes 2 + 255 = 257 bytes, so the second starts at offset 257. Its length 256
  // does not fit one byte and is stored in four, low byte first: 0, 1, 0, 0.
  EXPECT_EQ(out.substr(257, 5), Bytes({12, 0, 1, 0, 0}));
  EXPECT_EQ(out.substr(257 + 5 + 256), Bytes({6, 0}));
}

TEST(BinaryWriter, BooleansListsAndRawBytes) {
  TMemoryStream stream;
  TBinaryWriter writer(stream);
  writer.WriteBool(false);
  writer.WriteBool(true);
  writer.WriteListOpen();
  writer.WriteListClose();
  writer.WriteBytes("\x07\x08", 2);
  EXPECT_EQ(stream.AsString(), Bytes({8, 9, 1, 0, 7, 8}));
}

TEST(BinaryReader, ReadsEveryStringForm) {
  // Tag 18 counts 16-bit units, here 3 for six bytes, while tag 20 below counts bytes: 2 + 3 = 5
  // for two characters.
  const std::string wide = ArchiveBytes().Byte(18).U32(3).U16('H').U16(0x00E9).U16(0x20AC);  // "Hé€"
  const std::string utf8 = ArchiveBytes().Byte(20).U32(5).Raw("\xC3\xB1\xE2\x80\x94");        // "ñ—"
  TMemoryStream stream(ArchiveBytes()
                           .ShortText("abc")
                           .LongText("")
                           .LongText("long")
                           .Raw(wide)
                           .Raw(utf8)
                           .Byte(20)
                           .U32(2)
                           .Raw("\xFF\x41")  // a stray byte, then 'A'
                           .Byte(18)
                           .U32(2)
                           .U16(0xD83D)
                           .U16(0xDE00)  // one character beyond the code page
                           .str());
  TBinaryReader reader(stream);
  EXPECT_EQ(reader.ReadText(), "abc");
  EXPECT_EQ(reader.ReadText(), "");
  EXPECT_EQ(reader.ReadText(), "long");
  // Text comes back in a single-byte code page: U+20AC becomes 0x80 and, in the next check, U+2014
  // becomes 0x97.
  EXPECT_EQ(reader.ReadText(), "H\xE9\x80");
  EXPECT_EQ(reader.ReadText(), "\xF1\x97");
  EXPECT_EQ(reader.ReadText(), "?A");
  // The surrogate pair is one character, so it gives one question mark and not two.
  EXPECT_EQ(reader.ReadText(), "?");
}

TEST(BinaryReader, WrongTagsAreReadTypeErrorsNamingTheReader) {
  struct Case {
    std::string bytes;
    void (*read)(TBinaryReader&);
  };
  const Case cases[] = {
      {Bytes({8}), [](TBinaryReader& r) { r.ReadInt(); }},
      {Bytes({2, 0}), [](TBinaryReader& r) { r.ReadBool(); }},
      {Bytes({0}), [](TBinaryReader& r) { r.ReadBool(); }},
      {Bytes({2, 0}), [](TBinaryReader& r) { r.ReadText(); }},
      {Bytes({6, 0}), [](TBinaryReader& r) { r.ReadReal(); }},
      {Bytes({0}), [](TBinaryReader& r) { r.ReadListOpen(); }},
      {Bytes({1}), [](TBinaryReader& r) { r.ReadListClose(); }},
      {Bytes({7, 0}), [](TBinaryReader& r) { r.ReadInt(); }},
  };
  for (const Case& c : cases) {
    TMemoryStream stream(c.bytes);
    TBinaryReader reader(stream);
    try {
      c.read(reader);
      ADD_FAILURE() << "no error for tag " << int(c.bytes[0]);
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), "TBinaryReader, read type error");
    }
  }
}

TEST(BinaryReader, PeekTagLeavesThePositionAndAtListEndLooksForZero) {
  TMemoryStream stream(Bytes({2, 5, 0}));
  TBinaryReader reader(stream);
  EXPECT_EQ(reader.PeekTag(), 2);
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_FALSE(reader.AtListEnd());
  EXPECT_EQ(reader.ReadInt(), 5);
  EXPECT_TRUE(reader.AtListEnd());
  // AtListEnd only looks: the zero at offset 2 is still unread, so a following ReadListClose would
  // find it.
  EXPECT_EQ(stream.Position(), 2);
}

TEST(BinaryReader, DataThatEndsEarlyOrAnnouncesTooMuchIsRejected) {
  struct Case {
    std::string bytes;
    void (*read)(TBinaryReader&);
  };
  auto text = [](TBinaryReader& r) { r.ReadText(); };
  const Case cases[] = {
      {Bytes({}), [](TBinaryReader& r) { r.ReadInt(); }},               // no tag at all
      {Bytes({3, 1}), [](TBinaryReader& r) { r.ReadInt(); }},           // half an integer
      {Bytes({5, 1, 2, 3}), [](TBinaryReader& r) { r.ReadReal(); }},    // float cut
      {Bytes({6, 4, 'a'}), text},                                       // short string cut
      {Bytes({12, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}), text},                 // 2 GB announced
      {Bytes({12, 0, 0, 0, 0x80}), text},                               // negative length
      {Bytes({18, 2, 0, 0, 0, 'a', 0, 'b'}), text},                     // three bytes of four
      {Bytes({20, 9, 0, 0, 0, 'a'}), text},
  };
  for (const Case& c : cases) {
    TMemoryStream stream(c.bytes);
    TBinaryReader reader(stream);
    EXPECT_THROW(c.read(reader), EReadError) << "case of " << c.bytes.size() << " bytes";
  }
  // Items of no size still each need a byte: a count is always bounded by the data.
  TMemoryStream three(Bytes({1, 2, 3}));
  TBinaryReader reader(three);
  reader.CheckCount(3, 0, "items");
  // Nothing has been read from the three bytes, so 3 is the largest count accepted even with an
  // item size of 0.
  EXPECT_THROW(reader.CheckCount(4, 0, "items"), EReadError);
}

TEST(ExtendedFloat, EncodesExactlyAndRoundTrips) {
  // The top mantissa bit is stored explicitly, hence the 0x80 in byte 7. The last two bytes hold
  // sign and exponent, low byte first: 0x3FFF for 1.0, and 0x4000 with the sign bit, 0xC000, for
  // -2.0.
  EXPECT_EQ(EncodeExtended(1.0L), (TExtendedBytes{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));
  EXPECT_EQ(EncodeExtended(-2.0L), (TExtendedBytes{0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}));
  EXPECT_EQ(EncodeExtended(0.0L), TExtendedBytes{});
  // 3.5e4000 lies far outside the range of a double, so a detour through double anywhere in the
  // conversion would turn it into infinity.
  const long double values[] = {0.1L, -123456.789L, 1e-300L, 3.5e4000L,
                                std::numeric_limits<long double>::denorm_min(),
                                std::numeric_limits<long double>::infinity()};
  for (long double v : values) EXPECT_EQ(DecodeExtended(EncodeExtended(v)), v);
  // NaN never equals itself, so it cannot go through the equality loop above.
  EXPECT_TRUE(std::isnan(DecodeExtended(EncodeExtended(std::numeric_limits<long double>::quiet_NaN()))));

  TMemoryStream stream;
  TBinaryWriter(stream).WriteReal(2.5L);
  // One tag byte plus the ten bytes of the number.
  EXPECT_EQ(stream.Size(), 11);
  stream.SetPosition(0);
  EXPECT_EQ(TBinaryReader(stream).ReadReal(), 2.5L);
}

}  // namespace
}  // namespace paseo

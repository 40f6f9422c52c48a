#include "platform/core/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/exceptions.h"

namespace paseo {
namespace {

TEST(ByteReaderTest, DecodesLittleEndianValues) {
  const std::vector<std::uint8_t> bytes = {0x01, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF,
                                           0x00, 0x00, 0x80, 0x3F, 'a', 'b', 0, 'x'};
  ByteReader r(bytes);
  EXPECT_EQ(r.U8(), 1);
  EXPECT_EQ(r.U16(), 0x1234);
  EXPECT_EQ(r.I32(), -2);
  EXPECT_EQ(r.F32(), 1.0f);
  EXPECT_EQ(r.ZString(), "ab");
  EXPECT_EQ(r.Remaining(), 1u);
  EXPECT_THROW(r.U16(), EReadError);
  EXPECT_EQ(r.Position(), 14u) << "a failed read does not move";
}

// The same values big-endian, as a PLY file of that byte order holds them; the order can change
// between reads.
TEST(ByteReaderTest, DecodesBigEndianValuesOnceAsked) {
  const std::vector<std::uint8_t> bytes = {0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFE, 0x3F, 0x80, 0x00, 0x00,
                                           0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0x34, 0x12};
  ByteReader r(bytes);
  r.SetBigEndian(true);
  EXPECT_EQ(r.U16(), 0x1234);
  EXPECT_EQ(r.I32(), -2);
  EXPECT_EQ(r.F32(), 1.0f);
  EXPECT_EQ(r.F64(), 1.0);
  r.SetBigEndian(false);
  EXPECT_EQ(r.U16(), 0x1234);
  EXPECT_THROW(r.F64(), EReadError);
}

TEST(ByteReaderTest, StringsNeedTheirZeroByteWithinTheLimit) {
  const std::vector<std::uint8_t> unterminated = {'a', 'b', 'c'};
  ByteReader a(unterminated);
  EXPECT_THROW(a.ZString(), EReadError);

  const std::vector<std::uint8_t> longName = {'a', 'b', 'c', 0};
  ByteReader b(longName);
  EXPECT_THROW(b.ZString(2), EReadError);
  ByteReader c(longName);
  EXPECT_EQ(c.ZString(3), "abc");

  const std::vector<std::uint8_t> fixed = {'h', 'i', 0, 'z', 'q'};
  ByteReader d(fixed);
  EXPECT_EQ(d.FixedString(4), "hi");
  EXPECT_EQ(d.Position(), 4u);
}

TEST(ByteReaderTest, CountsAreBoundedWithoutOverflow) {
  const std::vector<std::uint8_t> bytes(16);
  ByteReader r(bytes);
  struct Case {
    std::int64_t count;
    std::size_t itemSize, header;
    bool fits;
  } cases[] = {
      {4, 4, 0, true},   {5, 4, 0, false}, {3, 4, 4, true},  {4, 4, 4, false},
      {-1, 1, 0, false}, {16, 0, 0, true}, {17, 0, 0, false}, {0, 4, 17, false},
      {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::size_t>::max(), 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(r.Fits(c.count, c.itemSize, c.header), c.fits)
        << c.count << " x " << c.itemSize << " after " << c.header;
  }
  EXPECT_THROW(r.Need(5, 4, "faces"), EReadError);
}

[[noreturn]] void FailAsVectorFile(const char* what) { throw EInvalidVectorFile(what); }

TEST(ByteReaderTest, OwnerNamesTheError) {
  const std::vector<std::uint8_t> bytes(2);
  ByteReader r(bytes, FailAsVectorFile);
  EXPECT_THROW(r.U32(), EInvalidVectorFile);
  EXPECT_THROW(r.Seek(3), EInvalidVectorFile);
  r.Seek(2);
  EXPECT_TRUE(r.AtEnd());
}

}  // namespace
}  // namespace paseo

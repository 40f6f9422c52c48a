/*
 * Reads and writes a binary stream of tagged values, in which one tag byte tells the type and
 * width of what follows. Each typed read takes the tag first and raises EReadError when it does
 * not fit, so reads must come in the order of the writes. Multi-byte integers and lengths are
 * stored low byte first, whatever the machine's own order. Four-byte lengths are checked against
 * the bytes left before memory is allocated for them.
 */
#include "archive/binary_archive.h"

#include <algorithm>
#include <vector>

#include "platform/core/code_page.h"
#include "archive/extended_float.h"
#include "platform/core/exceptions.h"

namespace paseo {

// Dividing the bytes left, instead of multiplying the count, keeps a huge count from overflowing.
// With 10 bytes left and items of 4, 10 / 4 = 2, so a count of 3 is refused.
void TVirtualReader::CheckCount(std::int64_t count, std::int64_t itemSize, const char* what) {
  if (count < 0)
    throw EReadError(std::string(ClassName()) + ": negative " + what + " " + std::to_string(count));
  // An item size below 1 counts as 1: every item takes at least a byte, so the count is bounded.
  if (count > stream_.Remaining() / std::max<std::int64_t>(itemSize, 1))
    throw EReadError(std::string(ClassName()) + ": " + what + " " + std::to_string(count) +
                     " runs past the end of the data");
}

void TBinaryReader::ReadBytes(void* buffer, std::size_t count) { stream_.ReadBuffer(buffer, count); }

std::uint8_t TBinaryReader::ReadTag() {
  std::uint8_t tag;
  stream_.ReadBuffer(&tag, 1);
  return tag;
}

// Always throws, so the branches that end in it need no return value. The offending tag has been
// consumed by then.
void TBinaryReader::ReadTypeError() { throw EReadError(std::string(ClassName()) + ", read type error"); }

std::uint8_t TBinaryReader::PeekTag() {
  std::uint8_t tag = 0;
  if (!stream_.PeekByte(tag)) RaiseStreamEndsEarly();
  return tag;
}

std::int32_t TBinaryReader::ReadInt() {
  switch (ReadTag()) {
    case atInt8: {
      std::uint8_t b[1];
      ReadBytes(b, 1);
      return static_cast<std::int8_t>(b[0]);
    }
    case atInt16: {
      std::uint8_t b[2];
      ReadBytes(b, 2);
      return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
    }
    case atInt32: {
      std::uint8_t b[4];
      ReadBytes(b, 4);
      // Each byte is widened to unsigned first, since a byte of 0x80 or more shifted by 24 would
      // not fit a signed int.
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                       (static_cast<std::uint32_t>(b[2]) << 16) |
                                       (static_cast<std::uint32_t>(b[3]) << 24));
    }
    default:
      ReadTypeError();
  }
}

bool TBinaryReader::ReadBool() {
  switch (ReadTag()) {
    case atFalse:
      return false;
    case atTrue:
      return true;
    default:
      ReadTypeError();
  }
}

std::int32_t TBinaryReader::ReadLength(const char* what, std::int64_t unitSize) {
  std::uint8_t b[4];
  ReadBytes(b, 4);
  const auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                           (static_cast<std::uint32_t>(b[2]) << 16) |
                                           (static_cast<std::uint32_t>(b[3]) << 24));
  // n counts units, not bytes: 5 wide characters with 8 bytes left fail, as 8 / 2 = 4. A length
  // with its top bit set turns negative and is refused too.
  CheckCount(n, unitSize, what);
  return n;
}

// Accepts four stored forms. Wide and UTF-8 text is converted to code page 1252, while the other
// two return their bytes unchanged.
std::string TBinaryReader::ReadText() {
  switch (ReadTag()) {
    case atString: {
      std::uint8_t n;
      ReadBytes(&n, 1);
      std::string s(n, '\0');
      if (n > 0) ReadBytes(s.data(), n);
      return s;
    }
    case atLongString: {
      std::string s(static_cast<std::size_t>(ReadLength("string length", 1)), '\0');
      if (!s.empty()) ReadBytes(s.data(), s.size());
      return s;
    }
    case atWideString: {
      const std::int32_t n = ReadLength("wide string length", 2);
      std::vector<std::uint8_t> raw(static_cast<std::size_t>(n) * 2);
      if (n > 0) ReadBytes(raw.data(), raw.size());
      std::vector<std::uint16_t> units(static_cast<std::size_t>(n));
      for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<std::uint16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
      return Utf16ToCp1252(units);
    }
    case atUtf8String: {
      std::string s(static_cast<std::size_t>(ReadLength("UTF-8 string length", 1)), '\0');
      if (!s.empty()) ReadBytes(s.data(), s.size());
      return Utf8ToCp1252(s);
    }
    default:
      ReadTypeError();
  }
}

long double TBinaryReader::ReadReal() {
  if (ReadTag() != atExtended) ReadTypeError();
  TExtendedBytes b;
  ReadBytes(b.data(), b.size());
  return DecodeExtended(b);
}

void TBinaryReader::ReadListOpen() {
  if (ReadTag() != atListOpen) ReadTypeError();
}

void TBinaryReader::ReadListClose() {
  if (ReadTag() != atListClose) ReadTypeError();
}

// Only peeks, so the closing tag is still there for ReadListClose. On an exhausted stream PeekTag
// raises instead of answering false, which ends a loop over a list that was never closed.
bool TBinaryReader::AtListEnd() { return PeekTag() == atListClose; }

void TBinaryWriter::WriteBytes(const void* buffer, std::size_t count) { stream_.WriteBuffer(buffer, count); }

// Picks the narrowest form whose signed range holds the value. 200 takes the 16-bit form, bytes C8
// 00, because ReadInt would sign-extend a single C8 to -56.
void TBinaryWriter::WriteInt(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  if (v >= -128 && v <= 127) {
    const std::uint8_t b[2] = {atInt8, static_cast<std::uint8_t>(u)};
    WriteBytes(b, 2);
  } else if (v >= -32768 && v <= 32767) {
    const std::uint8_t b[3] = {atInt16, static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8)};
    WriteBytes(b, 3);
  } else {
    const std::uint8_t b[5] = {atInt32, static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                               static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
    WriteBytes(b, 5);
  }
}

void TBinaryWriter::WriteBool(bool value) {
  const std::uint8_t tag = value ? atTrue : atFalse;
  WriteBytes(&tag, 1);
}

void TBinaryWriter::WriteText(const std::string& value) {
  if (value.size() <= 255) {
    const std::uint8_t b[2] = {atString, static_cast<std::uint8_t>(value.size())};
    WriteBytes(b, 2);
  } else {
    // ReadLength takes the length as a signed 32-bit number, so a larger one would come back
    // negative.
    PASEO_ASSERT(value.size() <= 0x7FFFFFFF);
    const auto n = static_cast<std::uint32_t>(value.size());
    const std::uint8_t b[5] = {atLongString, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                               static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
    WriteBytes(b, 5);
  }
  if (!value.empty()) WriteBytes(value.data(), value.size());
}

void TBinaryWriter::WriteReal(long double value) {
  const std::uint8_t tag = atExtended;
  WriteBytes(&tag, 1);
  const TExtendedBytes b = EncodeExtended(value);
  WriteBytes(b.data(), b.size());
}

// No item count is stored; a list ends at the tag WriteListClose writes, which AtListEnd looks
// for.
void TBinaryWriter::WriteListOpen() {
  const std::uint8_t tag = atListOpen;
  WriteBytes(&tag, 1);
}

void TBinaryWriter::WriteListClose() {
  const std::uint8_t tag = atListClose;
  WriteBytes(&tag, 1);
}

std::unique_ptr<TVirtualReader> CreateBinaryReader(TStream& stream) { return std::make_unique<TBinaryReader>(stream); }
std::unique_ptr<TVirtualWriter> CreateBinaryWriter(TStream& stream) { return std::make_unique<TBinaryWriter>(stream); }

}  // namespace paseo

/*
 * Splits numbers by shifting, lowest byte first, so the output is the same whatever the host's
 * byte order; floats go through U32 by their bit pattern.
 */
#include "writers/byte_writer.h"

#include <cstring>

namespace paseo {

void ByteWriter::U16(std::uint16_t v) {
  bytes_.push_back(static_cast<std::uint8_t>(v));
  bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::U32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::F32(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  U32(bits);
}

void ByteWriter::Point(const TAffineVector& v) {
  F32(v.x);
  F32(v.y);
  F32(v.z);
}

void ByteWriter::ZString(std::string_view s) {
  bytes_.insert(bytes_.end(), s.begin(), s.end());
  bytes_.push_back(0);
}

// With count 5, "abc" gets two zeros; with count 3 it gets none, so a reader can't rely on a
// terminator.
void ByteWriter::FixedString(std::string_view s, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) bytes_.push_back(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
}

void ByteWriter::Bytes(const void* data, std::size_t count) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + count);
}

// All four bytes must already exist: this never grows the buffer.
void ByteWriter::PatchU32(std::size_t offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace paseo

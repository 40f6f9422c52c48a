#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/vector_types.h"

namespace paseo {

// Little-endian bytes appended to a growing buffer; the writers of binary files build on it.
class ByteWriter {
public:
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void U16(std::uint16_t v);
  void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
  void U32(std::uint32_t v);
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F32(float v);
  void Point(const TAffineVector& v);
  // The characters followed by a zero byte.
  void ZString(std::string_view s);
  // Exactly count bytes: the characters, cut or padded with zeros.
  void FixedString(std::string_view s, std::size_t count);
  void Bytes(const void* data, std::size_t count);
  // Overwrites four bytes at an earlier offset (a length written once the content is known).
  void PatchU32(std::size_t offset, std::uint32_t v);

  std::size_t Size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& Data() const { return bytes_; }
  std::string AsString() const { return std::string(bytes_.begin(), bytes_.end()); }

private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace paseo

#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace paseo {

// Builds archive bytes value by value, so that fixtures spell out exactly what a file holds.
class ArchiveBytes {
public:
  ArchiveBytes& Byte(std::uint8_t b) {
    bytes_ += static_cast<char>(b);
    return *this;
  }
  ArchiveBytes& Raw(std::string_view raw) {
    bytes_ += raw;
    return *this;
  }
  ArchiveBytes& U16(std::uint16_t v) { return Byte(static_cast<std::uint8_t>(v)).Byte(static_cast<std::uint8_t>(v >> 8)); }
  ArchiveBytes& U32(std::uint32_t v) { return U16(static_cast<std::uint16_t>(v)).U16(static_cast<std::uint16_t>(v >> 16)); }
  ArchiveBytes& Single(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return U32(u);
  }
  // Tagged values, in the narrowest form a writer would choose.
  ArchiveBytes& Int(std::int32_t v);
  ArchiveBytes& Int8(std::int8_t v) { return Byte(2).Byte(static_cast<std::uint8_t>(v)); }
  ArchiveBytes& Int16(std::int16_t v) { return Byte(3).U16(static_cast<std::uint16_t>(v)); }
  ArchiveBytes& Int32(std::int32_t v) { return Byte(4).U32(static_cast<std::uint32_t>(v)); }
  ArchiveBytes& Bool(bool b) { return Byte(b ? 9 : 8); }
  ArchiveBytes& Text(std::string_view s);  // tag 6 up to 255 bytes, else tag 12
  ArchiveBytes& ShortText(std::string_view s) { return Byte(6).Byte(static_cast<std::uint8_t>(s.size())).Raw(s); }
  ArchiveBytes& LongText(std::string_view s) { return Byte(12).U32(static_cast<std::uint32_t>(s.size())).Raw(s); }
  ArchiveBytes& ListOpen() { return Byte(1); }
  ArchiveBytes& ListClose() { return Byte(0); }

  const std::string& str() const { return bytes_; }
  operator const std::string&() const { return bytes_; }

private:
  std::string bytes_;
};

}  // namespace paseo

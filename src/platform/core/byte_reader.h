#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "platform/core/vector_types.h"

namespace paseo {

// A bounded reader over bytes in memory, for the binary model formats: little-endian, or
// big-endian once asked (PLY files may be either). Every read checks what remains first; running
// past the end raises EReadError (or the error the owner names through its fail function), never
// reads outside the span.
class ByteReader {
public:
  // Called with a short description when a read or a count does not fit; must throw.
  using FailFunction = void (*)(const char* what);

  explicit ByteReader(std::span<const std::uint8_t> bytes, FailFunction fail = nullptr)
      : data_(bytes.data()), size_(bytes.size()), fail_(fail) {}
  ByteReader(const void* data, std::size_t size, FailFunction fail = nullptr)
      : data_(static_cast<const std::uint8_t*>(data)), size_(size), fail_(fail) {}

  std::size_t Size() const { return size_; }
  std::size_t Position() const { return position_; }
  std::size_t Remaining() const { return size_ - position_; }
  bool AtEnd() const { return position_ == size_; }
  const std::uint8_t* Data() const { return data_; }
  // The bytes from the position on, without moving.
  const std::uint8_t* Here() const { return data_ + position_; }

  // Moves to an absolute position inside the bytes (the end included).
  void Seek(std::size_t position);
  void Skip(std::size_t count);

  // True when count items of itemSize bytes, after a header of header bytes, fit in what
  // remains. Compared as a division so that no product can overflow; a negative count never fits
  // and an item size of 0 counts as 1.
  bool Fits(std::int64_t count, std::size_t itemSize, std::size_t header = 0) const;
  // Fits, or the fail function with what.
  void Need(std::int64_t count, std::size_t itemSize, const char* what = "data", std::size_t header = 0) const;

  std::uint8_t U8() { return *Take(1, "byte"); }
  std::int8_t I8() { return static_cast<std::int8_t>(U8()); }
  // Values of more than a byte in big-endian order from now on (or little-endian again).
  void SetBigEndian(bool big) { big_ = big; }

  std::uint16_t U16() {
    const std::uint8_t* p = Take(2, "word");
    return big_ ? static_cast<std::uint16_t>(p[1] | (p[0] << 8)) : static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  std::uint32_t U32() {
    const std::uint8_t* p = Take(4, "integer");
    return big_ ? __builtin_bswap32(Decode32(p)) : Decode32(p);
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::uint64_t U64() {
    const std::uint8_t* p = Take(8, "integer");
    const std::uint64_t v = Decode32(p) | static_cast<std::uint64_t>(Decode32(p + 4)) << 32;
    return big_ ? __builtin_bswap64(v) : v;
  }
  float F32() {
    const std::uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  double F64() {
    const std::uint64_t bits = U64();
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  TAffineVector Point() {
    TAffineVector v;
    v.x = F32();
    v.y = F32();
    v.z = F32();
    return v;
  }
  void Bytes(void* out, std::size_t count) { std::memcpy(out, Take(count, "bytes"), count); }

  // A string up to its zero byte, which is consumed; fails when no zero byte comes before the
  // end or within maxLength bytes (the zero excluded).
  std::string ZString(std::size_t maxLength = SIZE_MAX);
  // A fixed field of count bytes holding a string up to its first zero byte (or all of them).
  std::string FixedString(std::size_t count);

  static std::uint32_t Decode32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }

private:
  const std::uint8_t* Take(std::size_t count, const char* what) {
    if (count > size_ - position_) Fail(what);
    const std::uint8_t* p = data_ + position_;
    position_ += count;
    return p;
  }
  [[noreturn]] void Fail(const char* what) const;

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
  FailFunction fail_;
  bool big_ = false;
};

}  // namespace paseo

/*
 * Holds the bounds checks and string reads of the reader. Reads move forward through Take, which
 * checks the remaining bytes before it advances, and failures end in Fail, which doesn't return.
 * The position therefore stays within 0 .. size, and the subtraction size_ - position_ can't wrap.
 */
#include "platform/core/byte_reader.h"

#include <cstring>

#include "platform/core/exceptions.h"

namespace paseo {

void ByteReader::Fail(const char* what) const {
  if (fail_ != nullptr) fail_(what);
  // A fail function that returns would leave the read without bytes; the default error stands.
  throw EReadError(std::string("Unexpected end of data while reading ") + what);
}

void ByteReader::Seek(std::size_t position) {
  if (position > size_) Fail("a position past the end");
  position_ = position;
}

void ByteReader::Skip(std::size_t count) { Take(count, "skipped bytes"); }

// With 20 bytes left, a header of 4 and items of 6 bytes, 16 / 6 gives 2, so a count of 2 fits and
// 3 does not.
bool ByteReader::Fits(std::int64_t count, std::size_t itemSize, std::size_t header) const {
  if (count < 0) return false;
  const std::size_t remaining = size_ - position_;
  if (header > remaining) return false;
  const std::size_t size = itemSize == 0 ? 1 : itemSize;
  return static_cast<std::uint64_t>(count) <= (remaining - header) / size;
}

void ByteReader::Need(std::int64_t count, std::size_t itemSize, const char* what, std::size_t header) const {
  if (!Fits(count, itemSize, header)) Fail(what);
}

std::string ByteReader::ZString(std::size_t maxLength) {
  const std::size_t remaining = size_ - position_;
  // The extra byte leaves room for the terminator: maxLength 4 searches 5 bytes. Testing against
  // remaining first keeps the default SIZE_MAX from wrapping to 0.
  const std::size_t limit = maxLength < remaining ? maxLength + 1 : remaining;
  const void* zero = std::memchr(data_ + position_, 0, limit);
  if (zero == nullptr) Fail("a string without its zero byte");
  const std::size_t length = static_cast<const std::uint8_t*>(zero) - (data_ + position_);
  std::string s(reinterpret_cast<const char*>(data_ + position_), length);
  position_ += length + 1;
  return s;
}

std::string ByteReader::FixedString(std::size_t count) {
  // Consumes the whole field even when the string ends early, so the next read starts after the
  // padding.
  const std::uint8_t* p = Take(count, "a fixed string");
  const void* zero = std::memchr(p, 0, count);
  const std::size_t length = zero == nullptr ? count : static_cast<const std::uint8_t*>(zero) - p;
  return std::string(reinterpret_cast<const char*>(p), length);
}

}  // namespace paseo

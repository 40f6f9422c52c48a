#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "formats/obj/obj_quick.h"
#include "platform/core/vector_types.h"

// The numbers of an OBJ or MTL statement: digits eight at a time, decimal numbers rounded as
// std::from_chars rounds them, and the quick reading of a v, vn or vt statement's numbers.
namespace paseo::obj {

// The value of the first count (1 to 8) bytes of chunk, digits in file order from its lowest
// byte: moved to the high end (zeros below, as leading zeros) and combined pairwise.
inline std::uint32_t DigitsValue(std::uint64_t chunk, int count) {
  std::uint64_t v = (chunk - 0x3030303030303030u) << (8 * (8 - count));
  v = ((v & 0x0F0F0F0F0F0F0F0Fu) * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
  return static_cast<std::uint32_t>(((v & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32);
}

// The value of the length (1 to 8) digits at p, which may be read eight bytes.
inline std::uint32_t DigitsAt(const char* p, int length) {
  std::uint64_t chunk;
  std::memcpy(&chunk, p, sizeof chunk);
  return DigitsValue(chunk, length);
}

// The digits from p up to end, eight bytes at a time: how many there are (up to eight) and
// their value. Reads eight bytes at p, which may lie past end (a statement's slack); those past
// end count as no digits.
struct DigitRun {
  int count;
  std::uint32_t value;
};
inline DigitRun EightDigits(const char* p, const char* end) {
  std::uint64_t chunk;
  std::memcpy(&chunk, p, sizeof chunk);
  const std::ptrdiff_t left = end - p;
  if (left < 8) chunk &= (std::uint64_t{1} << (8 * left)) - 1;  // a zero byte is no digit
  // A byte is a digit when its high nibble is 3 and adding 6 leaves it there. (A byte that
  // carries into its neighbour is no digit itself, and only bytes before the first non-digit
  // count.)
  const std::uint64_t high = chunk & 0xF0F0F0F0F0F0F0F0u;
  const std::uint64_t raised = (chunk + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u;
  const std::uint64_t other = (high ^ 0x3030303030303030u) | (raised ^ 0x3030303030303030u);
  // Bytes are in file order from the lowest: the first non-digit is the lowest set byte.
  const int count = other == 0 ? 8 : std::countr_zero(other) / 8;
  if (count == 0) return {0, 0};
  return {count, DigitsValue(chunk, count)};
}

// Reads a decimal number written as one word (sign, digits, point, exponent) from p, where
// the bytes up to kSlack past end can be read; answers the position after it, or nullptr when
// there is no number there or it is not finite in single precision. Rounds exactly as std::from_chars does: the common case (up to 19
// significant digits and a small exponent) takes Clinger's fast path, one multiplication in
// double whose result is rounded to a float only where that cannot go wrong; everything else
// goes to std::from_chars. A number too small for a float is zero.
const char* ParseFloat(const char* p, const char* end, float& value);

// The three numbers of a v or vn statement after its keyword (anything after them, a weight
// or a colour, is not drawn); false when any is missing or unreadable.
bool ReadThreeFloats(const char* p, const char* end, TAffineVector& v);
// The numbers of a vt statement after its keyword: false when the first is missing or
// unreadable; a missing or unreadable second one is 0, like a third (depth), which is not
// drawn.
bool ReadTexPoint(const char* p, const char* end, TTexPoint& t);

// The first count numbers of a statement after its keyword (count up to 4) when each is written
// as [-]digits[.digits] with at most eight digits on each side of the point; what follows them
// is not looked at. Each is exactly what ParseFloat reads.
bool QuickFloats(const char* p, const char* end, float* values, int count);

}  // namespace paseo::obj

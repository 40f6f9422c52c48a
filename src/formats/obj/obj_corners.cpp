#include "formats/obj/obj_corners.h"

#include <bit>

#include "formats/obj/obj_numbers.h"

namespace paseo::obj {

int QuickCorners(const char* p, const char* end, Corner* corners, int most) {
  const std::ptrdiff_t n = end - p;
  if (n <= 0 || n > kQuickLength) return 0;
  const ByteKinds k = KindsOf<true>(p, n);
  if ((k.digits | k.slashes | k.blanks) != ~std::uint64_t{0}) return 0;
  const std::uint64_t word = ~k.blanks;
  std::uint64_t starts = word & ~(word << 1);
  std::uint64_t ends = word & ~(word >> 1);
  if ((starts & ~k.digits) != 0) return 0;  // a corner begins with its position's index
  const std::uint64_t runEnds = k.digits & ~(k.digits >> 1);
  // The index whose digits begin at at; false for more than seven digits or 0.
  const auto index = [&](int at, std::uint32_t& value) {
    const int length = std::countr_zero(runEnds >> at) + 1;
    if (length > 7) return false;
    value = DigitsAt(p + at, length);
    return value != 0;
  };
  int count = 0;
  while (starts != 0) {
    if (count == most) return 0;
    const int first = std::countr_zero(starts), last = std::countr_zero(ends);
    std::uint64_t slashes = k.slashes & Span(first, last);
    std::uint32_t v = 0, vt = 0, vn = 0;
    if (!index(first, v)) return 0;
    // Each index after the first follows a slash at once; a slash followed by a slash or a
    // blank leaves its index out.
    if (slashes != 0) {
      const int one = std::countr_zero(slashes);
      slashes &= slashes - 1;
      if (Has(k.digits, one + 1) && !index(one + 1, vt)) return 0;
      if (slashes != 0) {
        const int two = std::countr_zero(slashes);
        if ((slashes & (slashes - 1)) != 0) return 0;
        if (Has(k.digits, two + 1) && !index(two + 1, vn)) return 0;
      }
    }
    corners[count++] = {static_cast<std::int32_t>(v) - 1, static_cast<std::int32_t>(vt) - 1,
                        static_cast<std::int32_t>(vn) - 1};
    starts &= starts - 1;
    ends &= ends - 1;
  }
  return count >= 3 ? count : 0;
}

}  // namespace paseo::obj

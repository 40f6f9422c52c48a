#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/obj/obj_lines.h"

// What the quick readers of numbers (obj_numbers.h) and of a face's corners (obj_corners.h)
// share: the longest statement they take and its bytes sorted by kind.
namespace paseo::obj {

// The quick reading of the statements that make up nearly all of a large file, sixteen bytes
// at a time: the blanks, digits and other marks of a statement are found at once and its
// numbers are then read each on its own (not each after the last), for statements of up to
// kQuickLength bytes after their keyword. Anything out of the ordinary is left to the slower
// reading (ParseFloat, Words), which also names faults: the quick readers answer false (or 0)
// and change nothing the caller keeps.
inline constexpr std::ptrdiff_t kQuickLength = 64;

// A statement's bytes sorted by kind, one bit each (bit k for byte k).
struct ByteKinds {
  std::uint64_t digits = 0, slashes = 0, blanks = 0, points = 0, minus = 0;
};

// The kinds of the n bytes at p (0 < n <= 64), which may be read up to 64 bytes; bits past n
// count as blanks only. Faces need no points or minus signs, numbers no slashes. (A statement
// holds no line feed, so the blanks are space and tab to carriage return.)
template <bool kFace>
[[gnu::always_inline]] inline ByteKinds KindsOf(const char* p, std::ptrdiff_t n) {
  ByteKinds k;
#if defined(__SSE2__)
  const __m128i zero = _mm_set1_epi8('0'), nine = _mm_set1_epi8(9), space = _mm_set1_epi8(' ');
  const __m128i belowTab = _mm_set1_epi8('\t' - 1), aboveReturn = _mm_set1_epi8('\r' + 1);
  const auto bits = [](__m128i m, std::ptrdiff_t at) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(m))) << at;
  };
  for (std::ptrdiff_t at = 0; at < n; at += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const __m128i d = _mm_sub_epi8(x, zero);
    k.digits |= bits(_mm_cmpeq_epi8(_mm_min_epu8(d, nine), d), at);
    k.blanks |= bits(_mm_or_si128(_mm_cmpeq_epi8(x, space),
                                  _mm_and_si128(_mm_cmpgt_epi8(x, belowTab), _mm_cmplt_epi8(x, aboveReturn))),
                     at);
    if constexpr (kFace) {
      k.slashes |= bits(_mm_cmpeq_epi8(x, _mm_set1_epi8('/')), at);
    } else {
      k.points |= bits(_mm_cmpeq_epi8(x, _mm_set1_epi8('.')), at);
      k.minus |= bits(_mm_cmpeq_epi8(x, _mm_set1_epi8('-')), at);
    }
  }
#else
  for (std::ptrdiff_t at = 0; at < n; ++at) {
    const std::uint64_t bit = std::uint64_t{1} << at;
    const char c = p[at];
    if (IsDigit(c)) k.digits |= bit;
    if (c == '/') k.slashes |= bit;
    if (c == '.') k.points |= bit;
    if (c == '-') k.minus |= bit;
    if (IsSpace(c)) k.blanks |= bit;
  }
#endif
  const std::uint64_t valid = n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  k.digits &= valid;
  k.slashes &= valid;
  k.points &= valid;
  k.minus &= valid;
  k.blanks = (k.blanks & valid) | ~valid;
  return k;
}

// Whether bit at (which may be 64) is set.
inline bool Has(std::uint64_t bits, int at) { return at < 64 && ((bits >> at) & 1) != 0; }

// The bits from first to last.
inline std::uint64_t Span(int first, int last) {
  return ((std::uint64_t{2} << last) - 1) & ~((std::uint64_t{1} << first) - 1);
}

}  // namespace paseo::obj

#include "formats/obj/obj_numbers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "formats/obj/obj_lines.h"

namespace paseo::obj {

namespace {

// The rare numbers: many digits, large exponents, values near the ends of the float range.
[[gnu::noinline]] const char* ParseFloatSlowly(const char* start, const char* end, float& value) {
  const char* p = start;
  if (*p == '+' && p + 1 != end && p[1] != '-') ++p;  // from_chars takes no plus sign
  float v = 0;
  const auto [ptr, ec] = std::from_chars(p, end, v, std::chars_format::general);
  if (ptr == p) return nullptr;
  if (ec == std::errc::result_out_of_range) {
    // Too small for a float is zero (exporters writing doubles leave such dust in normals);
    // too large is no number we can use.
    const std::string_view digits(p, static_cast<std::size_t>(ptr - p));
    const std::size_t e = digits.find_first_of("eE");
    const bool tiny = e != std::string_view::npos ? (e + 1 < digits.size() && digits[e + 1] == '-')
                                                   : digits.find_first_of("123456789") > digits.find('.');
    if (!tiny) return nullptr;
    v = 0;
  } else if (ec != std::errc{} || !std::isfinite(v)) {
    return nullptr;
  }
  value = v;
  return ptr;
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr double kInversePowersOfTen[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                          1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                          1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};

constexpr bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The float nearest mantissa * 10^exponent when a multiplication in double finds it for
// certain; false otherwise. m is an exact double and so are 10^e and, nearly, 10^-e: the
// product is within two units in the last place of the double nearest the number (within half
// a unit for e >= 0). Rounding it to a float then gives the float nearest the number unless a
// float midpoint lies that close, which its 29 bits below a float's precision show (1000...0
// give or take a few); those, and values outside the normal floats, are not found here. A
// multiplication where a division would be exact: it is a third of the time.
inline bool NearestFloat(std::uint64_t mantissa, int exponent, float& value) {
  if (mantissa > (std::uint64_t{1} << 53) || exponent < -22 || exponent > 22) return false;
  const double scale = exponent < 0 ? kInversePowersOfTen[-exponent] : kPowersOfTen[exponent];
  const double d = static_cast<double>(mantissa) * scale;
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  const bool nearHalfway = (bits & 0x1FFFFFFFu) - 0x0FFFFFFCu <= 8u;
  if (d != 0 && (nearHalfway || d < 1.1754943508222875e-38 || d > 3.4028234663852886e38)) return false;
  value = static_cast<float>(d);
  return true;
}

}  // namespace

const char* ParseFloat(const char* start, const char* end, float& value) {
  const char* p = start;
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  std::uint64_t mantissa = 0;
  int exponent = 0;
  int digits = 0;
  bool dropped = false;  // digits that did not fit the mantissa
  static constexpr std::uint64_t kFull = 1'000'000'000'000'000'000ull;
  static constexpr std::uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  // Most numbers have fewer than eight digits on each side of the point: those are read
  // eight bytes at a time, the rest a digit at a time.
  bool whole = false;
  {
    const DigitRun run = EightDigits(p, end);
    if (run.count < 8) {
      mantissa = run.value;
      digits = run.count;
      p += run.count;
      whole = true;
    }
  }
  if (!whole) {
    for (; p != end && IsDigit(*p); ++p, ++digits) {
      if (mantissa < kFull) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
      } else {
        dropped = true;
        ++exponent;
      }
    }
  }
  if (p != end && *p == '.') {
    ++p;
    bool fraction = false;
    if (mantissa < 10'000'000'000ull) {
      const DigitRun run = EightDigits(p, end);
      if (run.count < 8) {
        mantissa = mantissa * kScale[run.count] + run.value;
        exponent -= run.count;
        digits += run.count;
        p += run.count;
        fraction = true;
      }
    }
    if (!fraction) {
      for (; p != end && IsDigit(*p); ++p, ++digits) {
        if (mantissa < kFull) {
          mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
          --exponent;
        } else {
          dropped = true;
        }
      }
    }
  }
  if (digits == 0) return nullptr;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool down = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) ++p;
    if (p == end || !IsDigit(*p)) return nullptr;
    int written = 0;
    for (; p != end && IsDigit(*p); ++p)
      if (written < 100000) written = written * 10 + (*p - '0');  // beyond any float either way
    exponent += down ? -written : written;
  }
  float f;
  if (!dropped && NearestFloat(mantissa, exponent, f)) {
    value = negative ? -f : f;
    return p;
  }
  return ParseFloatSlowly(start, end, value);
}

bool QuickFloats(const char* p, const char* end, float* values, int count) {
  static constexpr std::uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  const std::ptrdiff_t n = end - p;
  if (n <= 0 || n > kQuickLength) return false;
  const ByteKinds k = KindsOf<false>(p, n);
  const std::uint64_t word = ~k.blanks;
  std::uint64_t starts = word & ~(word << 1);
  std::uint64_t ends = word & ~(word >> 1);
  for (int i = 0; i < count; ++i) {
    if (starts == 0) return false;
    const int first = std::countr_zero(starts), last = std::countr_zero(ends);
    const bool negative = Has(k.minus, first);
    const int from = first + (negative ? 1 : 0);
    if (from > last) return false;
    const std::uint64_t body = Span(from, last);
    if ((body & ~(k.digits | k.points)) != 0) return false;
    const std::uint64_t points = k.points & body;
    if ((points & (points - 1)) != 0) return false;
    const int point = points != 0 ? std::countr_zero(points) : last + 1;
    const int whole = point - from, fraction = points != 0 ? last - point : 0;
    if (whole + fraction == 0 || whole > 8 || fraction > 8) return false;
    const std::uint64_t mantissa = (whole != 0 ? DigitsAt(p + from, whole) : 0) * kScale[fraction] +
                                   (fraction != 0 ? DigitsAt(p + point + 1, fraction) : 0);
    float f;
    if (NearestFloat(mantissa, -fraction, f)) {
      values[i] = negative ? -f : f;
    } else if (ParseFloat(p + first, end, values[i]) != p + last + 1) {
      return false;
    }
    starts &= starts - 1;
    ends &= ends - 1;
  }
  return true;
}

bool ReadThreeFloats(const char* p, const char* end, TAffineVector& v) {
  float quick[3];
  if (QuickFloats(p, end, quick, 3)) {
    v = {quick[0], quick[1], quick[2]};
    return true;
  }
  for (float* c : {&v.x, &v.y, &v.z}) {
    while (p != end && IsSpace(*p)) ++p;
    p = ParseFloat(p, end, *c);
    if (p == nullptr || (p != end && !IsSpace(*p))) return false;
  }
  return true;
}

bool ReadTexPoint(const char* p, const char* end, TTexPoint& t) {
  float quick[2];
  if (QuickFloats(p, end, quick, 2)) {
    t = {quick[0], quick[1]};
    return true;
  }
  while (p != end && IsSpace(*p)) ++p;
  p = ParseFloat(p, end, t.s);
  if (p == nullptr || (p != end && !IsSpace(*p))) return false;
  while (p != end && IsSpace(*p)) ++p;
  const char* after = ParseFloat(p, end, t.t);
  if (after == nullptr || (after != end && !IsSpace(*after))) t.t = 0;
  return true;
}

}  // namespace paseo::obj

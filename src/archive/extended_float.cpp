/*
 * Converts a long double to and from ten extended-precision bytes by arithmetic on its exponent
 * and mantissa, so the host's byte order does not show in the result.
 */
#include "archive/extended_float.h"

#include <cmath>
#include <limits>

namespace paseo {

TExtendedBytes EncodeExtended(long double value) {
  // signbit, unlike a comparison with zero, also catches negative zero.
  std::uint16_t sign_exp = std::signbit(value) ? 0x8000 : 0;
  std::uint64_t mantissa = 0;
  if (std::isnan(value)) {
    sign_exp |= 0x7FFF;
    mantissa = 0xC000000000000000ULL;
  } else if (std::isinf(value)) {
    sign_exp |= 0x7FFF;
    mantissa = 0x8000000000000000ULL;
  } else if (value != 0) {
    int exp = 0;
    const long double frac = std::frexp(std::fabs(value), &exp);  // in [0.5, 1)
    // The fraction from frexp is half of the 1.x form, hence the 1 taken off: 1.0 gives 0.5 and
    // exponent 1, so the field is 16383 and the mantissa 2^63, with its integer bit set.
    int biased = exp - 1 + 16383;
    if (biased <= 0) {
      // Denormal: the exponent field is 0 and the mantissa has no integer bit.
      mantissa = static_cast<std::uint64_t>(std::ldexp(frac, 64 + biased - 1));
      biased = 0;
    } else {
      mantissa = static_cast<std::uint64_t>(std::ldexp(frac, 64));
    }
    sign_exp |= static_cast<std::uint16_t>(biased);
  }
  TExtendedBytes b{};
  for (int i = 0; i < 8; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(mantissa >> (8 * i));
  b[8] = static_cast<std::uint8_t>(sign_exp);
  b[9] = static_cast<std::uint8_t>(sign_exp >> 8);
  return b;
}

long double DecodeExtended(const TExtendedBytes& b) {
  std::uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa |= static_cast<std::uint64_t>(b[static_cast<std::size_t>(i)]) << (8 * i);
  const int sign_exp = b[8] | (b[9] << 8);
  const bool negative = (sign_exp & 0x8000) != 0;
  const int exp = sign_exp & 0x7FFF;
  long double value;
  if (exp == 0x7FFF) {
    // The shift drops the integer bit, so the fraction bits alone tell infinity from NaN.
    value = (mantissa << 1) == 0 ? std::numeric_limits<long double>::infinity()
                                 : std::numeric_limits<long double>::quiet_NaN();
  } else {
    // A zero exponent field is a denormal, scaled like the smallest normal exponent.
    const int e = (exp == 0 ? 1 : exp) - 16383 - 63;
    // The mantissa counts as a whole number, hence the 63 in e: 1.0 is 2^63 scaled by 2^-63.
    value = std::ldexp(static_cast<long double>(mantissa), e);
  }
  return negative ? -value : value;
}

}  // namespace paseo

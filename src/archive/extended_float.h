#pragma once

#include <array>
#include <cstdint>

namespace paseo {

// The 10 bytes of an 80-bit IEEE extended-precision number, little-endian: a 64-bit mantissa
// with an explicit integer bit, then 15 bits of exponent and the sign.
using TExtendedBytes = std::array<std::uint8_t, 10>;

TExtendedBytes EncodeExtended(long double value);
long double DecodeExtended(const TExtendedBytes& bytes);

}  // namespace paseo

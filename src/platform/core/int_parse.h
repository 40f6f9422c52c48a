#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace paseo {

// Converts text as a whole: optional leading blanks, an optional "+" or "-", then decimal
// digits or a hexadecimal number introduced by "$", "x", "X", "0x" or "0X" (digits in either
// case). Answers nothing when the text is empty, has anything left over (trailing blanks
// included) or lies outside the signed 32-bit range; the sign applies to hexadecimal numbers
// too, so "-$80000000" is the smallest value and "$80000000" is out of range.
std::optional<std::int32_t> ParseInt32(std::string_view text);

}  // namespace paseo

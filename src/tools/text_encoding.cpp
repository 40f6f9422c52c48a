/*
 * Converts Windows-1252 text to UTF-8 one byte at a time, using a table only for 0x80 to 0x9F,
 * where byte and code point differ.
 */
#include "tools/text_encoding.h"

#include <cstdint>

namespace paseo {

namespace {

// 0x80 .. 0x9F; 0 marks the five undefined bytes.
constexpr std::uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Three bytes are enough, since no code passed here exceeds 0xFFFF. For example, 0x20AC becomes E2
// 82 AC.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // test and the index.
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 0x80 && byte < 0xA0) {
      const std::uint16_t code = kHighControls[byte - 0x80];
      AppendUtf8(out, code != 0 ? code : 0xFFFD);
    } else {
      // Here the byte is its own code point: 0xE9 becomes C3 A9.
      AppendUtf8(out, byte);
    }
  }
  return out;
}

}  // namespace paseo

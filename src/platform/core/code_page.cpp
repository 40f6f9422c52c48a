/*
 * Converts text between Windows-1252, UTF-8 and UTF-16. The directions share one table for bytes
 * 0x80 to 0x9F; the other bytes equal their code points. Conversions to the code page put '?'
 * where a character has no byte. Message conversion first decides whether the whole text passes as
 * UTF-8, then either keeps its bytes or decodes them as Windows-1252, and writes control
 * characters as visible escapes.
 */
#include "platform/core/code_page.h"

namespace paseo {

namespace {

// Unicode code points of Windows-1252 bytes 0x80 to 0x9F; 0 marks the five unassigned bytes.
constexpr std::uint16_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// 0x20AC matches table slot 0 and gives byte 0x80. Code points 0x80 to 0x9F themselves match no
// slot and become '?'.
char CodePointTo1252(std::uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int i = 0; i < 32; ++i)
    if (kHigh1252[i] != 0 && kHigh1252[i] == cp) return static_cast<char>(0x80 + i);
  return '?';
}

// Writes at most three bytes, so code must not exceed 0xFFFF; 0x20AC becomes E2 82 AC.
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
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 0x80 && byte < 0xA0) {
      const std::uint16_t code = kHigh1252[byte - 0x80];
      // An unassigned byte becomes U+FFFD, the replacement character.
      AppendUtf8(out, code != 0 ? code : 0xFFFD);
    } else {
      AppendUtf8(out, byte);
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    // Number of continuation bytes the lead byte calls for; 0 marks a byte that can't start a
    // sequence, such as a stray continuation byte or 0xC0.
    const int extra = (b >= 0xC2 && b <= 0xDF) ? 1 : (b >= 0xE0 && b <= 0xEF) ? 2 : (b >= 0xF0 && b <= 0xF4) ? 3 : 0;
    // The index i + extra is that of the last continuation byte, so it must lie below the size.
    if (extra == 0 || i + static_cast<std::size_t>(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0xC0u) != 0x80u) return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

std::string MessageToUtf8(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  // Decided once for the whole text: a single bad sequence makes every byte count as Windows-1252.
  const bool utf8 = IsValidUtf8(text);
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    // Tab and line ends stay as they are; other control bytes would be invisible, so byte 0x07
    // comes out as the four characters \x07.
    const bool control = (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F;
    if (utf8 && !control) {
      out += c;
      continue;
    }
    const bool undefined = byte >= 0x80 && byte < 0xA0 && kHigh1252[byte - 0x80] == 0;
    if (control || undefined) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else if (byte >= 0x80 && byte < 0xA0) {
      AppendUtf8(out, kHigh1252[byte - 0x80]);
    } else {
      AppendUtf8(out, byte);
    }
  }
  return out;
}

// Turns CR LF and lone CR into LF, compacting in place; kept never passes i, so no unread byte is
// overwritten. "a\r\nb\rc" becomes "a\nb\nc".
std::string MessageToUtf8Lines(std::string_view text) {
  std::string out = MessageToUtf8(text);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\r') {
      out[kept++] = out[i];
    } else if (i + 1 >= out.size() || out[i + 1] != '\n') {
      out[kept++] = '\n';
    }
  }
  out.resize(kept);
  return out;
}

std::string Utf16ToCp1252(const std::vector<std::uint16_t>& units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::uint16_t u = units[i];
    // A surrogate pair is one character and yields one '?'. An unpaired surrogate takes the other
    // branch, where it becomes '?' too.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      ++i;  // a character beyond the BMP: never in the code page
      out += '?';
    } else {
      out += CodePointTo1252(u);
    }
  }
  return out;
}

// Decodes one sequence at a time: E2 82 AC builds 0x20AC and gives byte 0x80. A well-formed
// character outside the code page costs one '?' for its whole sequence.
std::string Utf8ToCp1252(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      cp = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
      cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      cp = b & 0x07u;
    } else {
      out += '?';
      ++i;
      continue;
    }
    // False for a sequence cut off by the end of the text, which also keeps the loop below from
    // reading past it.
    bool ok = i + static_cast<std::size_t>(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0u) != 0x80u) ok = false;
      else cp = (cp << 6) | (c & 0x3Fu);
    }
    // Overlong forms and surrogates are malformed as well.
    if (ok && ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))))
      ok = false;
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    out += CodePointTo1252(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

}  // namespace paseo

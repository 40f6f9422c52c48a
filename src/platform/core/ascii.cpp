/*
 * Compares, folds and trims byte strings without using the locale. Only ASCII letters change case,
 * so bytes of 0x80 and above pass through unaltered.
 */
#include "platform/core/ascii.h"

namespace paseo {

// Strings of different length can't match, so the size test spares the scan.
bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

int CompareText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned values make bytes from 0x80 up sort after ASCII, even where char is signed.
    const auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
    const auto cb = static_cast<unsigned char>(AsciiLower(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // With an equal common part the shorter string comes first: "ab" before "ABC".
  return a.size() < b.size() ? -1 : 1;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return IsBlank(c) || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace paseo

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace paseo {

// Archive strings are single-byte text in Windows-1252, the code page the files were made in.
// Characters that code page cannot hold become '?', one per character (a surrogate pair is one
// character); malformed UTF-8 counts one character per byte that does not fit.
std::string Utf16ToCp1252(const std::vector<std::uint16_t>& units);
std::string Utf8ToCp1252(std::string_view utf8);

}  // namespace paseo

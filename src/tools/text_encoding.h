#pragma once

#include <string>
#include <string_view>

namespace paseo {

// Paseo's strings are Windows-1252 (the code page its files were made in); JSON wants UTF-8.
// Bytes that code page leaves undefined become U+FFFD.
std::string Cp1252ToUtf8(std::string_view text);

}  // namespace paseo

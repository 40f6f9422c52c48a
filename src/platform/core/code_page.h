#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace paseo {

// Paseo's text is single-byte Windows-1252, the code page its files were made in; JSON files
// and JSON output are UTF-8. Characters that code page cannot hold become '?', one per
// character (a surrogate pair is one character); malformed UTF-8 counts one character per
// byte that does not fit.
std::string Utf16ToCp1252(const std::vector<std::uint16_t>& units);
std::string Utf8ToCp1252(std::string_view utf8);
// Always valid UTF-8: the five bytes Windows-1252 leaves undefined become U+FFFD.
std::string Cp1252ToUtf8(std::string_view text);
// A message on its way out of the program (standard error, JSON, a message box): UTF-8, with
// each byte that cannot be shown (control bytes other than tab and line ends, the five
// undefined bytes) written as \xNN, so that a person sees what the file held. A text that is
// already well-formed UTF-8 (a name typed on this system) is kept as it is: Windows-1252 text
// with letters beyond ASCII almost never is.
std::string MessageToUtf8(std::string_view text);
// MessageToUtf8 for a reader of lines (a terminal, a message box): a carriage return, alone or
// before a line feed, becomes a line feed. Some messages hold one between their lines; on a
// terminal it would send the rest back over the line's start. JSON keeps MessageToUtf8's form.
std::string MessageToUtf8Lines(std::string_view text);
// Whether the bytes are well-formed UTF-8 (plain ASCII included).
bool IsValidUtf8(std::string_view text);

}  // namespace paseo

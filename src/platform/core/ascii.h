#pragma once

#include <string>
#include <string_view>

namespace paseo {

// Letter case folding of ASCII letters only (a-z, A-Z); other bytes compare as they are.
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameText(std::string_view a, std::string_view b);
// <0, 0 or >0 like strcmp, after folding ASCII letters to lower case.
int CompareText(std::string_view a, std::string_view b);
std::string LowerCase(std::string_view s);
std::string UpperCase(std::string_view s);

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// Removes leading and trailing blanks (spaces and tabs) and line ends.
std::string_view Trim(std::string_view s);

}  // namespace paseo

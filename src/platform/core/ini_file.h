#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace paseo {

// Longest value a lookup answers; longer values are cut here.
constexpr std::size_t kIniMaxValueLength = 2047;

// Looks a value up in INI text. Sections and keys match without regard to ASCII letter case;
// the value is the text after the first "=" with blanks trimmed and one pair of matching
// double or single quotes removed, cut to kIniMaxValueLength characters.
//
// What users of INI files expect where the format has no single rule:
//  - a section or key that occurs twice: the first occurrence wins (as the Windows profile
//    functions do), so later duplicates are never read;
//  - lines whose first non-blank character is ';' or '#' are comments; a ';' later on a line
//    belongs to the value;
//  - other lines without "=" (and lines before the first section) are ignored;
//  - a UTF-8 byte order mark at the start of the text is skipped, and marks the text as UTF-8:
//    values are then decoded into the code page.
// Answers def when the section or key is missing.
std::string IniLookup(std::string_view text, std::string_view section, std::string_view key,
                      const std::string& def);

// The integer rule of scene descriptions: "0x"/"0X" at the start of a value longer than two
// characters becomes "$", then the whole text must convert (see ParseInt32); otherwise def.
std::int32_t IniValueToInt(const std::string& value, std::int32_t def);

// INI text prepared for many lookups: where the first occurrence of each section lies, so that
// a lookup reads one section instead of the text up to it. Answers what IniLookup answers on the
// same text, for every section and key.
class IniIndex {
public:
  explicit IniIndex(std::string text);
  std::string Lookup(std::string_view section, std::string_view key, const std::string& def) const;
  const std::string& Text() const { return text_; }

private:
  std::string text_;
  bool utf8_ = false;
  // Section name with ASCII letters folded to lower case -> its lines, [begin, end) of text_.
  std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> sections_;
};

// An INI file read afresh on every lookup; the file is never written. A file that is
// missing or cannot be read answers every default.
class TIniFile {
public:
  explicit TIniFile(std::string fileName);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return file_name_; }
  std::string ReadString(std::string_view section, std::string_view key, const std::string& def) const;
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const;

private:
  // The index of the text the last lookup read, kept while each read brings the same bytes: a
  // description of thousands of sections is looked up thousands of times as it loads, and
  // searching it from the top for each lookup made the load grow with the square of its length.
  std::string file_name_;
  mutable std::unique_ptr<IniIndex> index_;
};

}  // namespace paseo

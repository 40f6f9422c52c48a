#include "platform/core/ini_file.h"

#include <optional>

#include "platform/core/ascii.h"
#include "platform/core/code_page.h"
#include "platform/core/exceptions.h"
#include "platform/core/file_open.h"
#include "platform/core/int_parse.h"

namespace paseo {

namespace {

std::string_view NextLine(std::string_view& text) {
  // A plain scan: find_first_of searches its set once per character of the text.
  std::size_t end = 0;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  std::string_view line = text.substr(0, end);
  if (end == text.size()) {
    text = {};
  } else {
    std::size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    text.remove_prefix(next);
  }
  return line;
}

std::string CleanValue(std::string_view value) {
  value = Trim(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  if (value.size() > kIniMaxValueLength) value = value.substr(0, kIniMaxValueLength);
  return std::string(value);
}

// The value of the first line of a section's lines whose key matches, under the rules above.
std::optional<std::string> KeyInSection(std::string_view lines, std::string_view key, bool utf8) {
  while (!lines.empty()) {
    const std::string_view line = Trim(NextLine(lines));
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    if (SameText(Trim(line.substr(0, eq)), key)) {
      const std::string value = CleanValue(line.substr(eq + 1));
      return utf8 ? Utf8ToCp1252(value) : value;
    }
  }
  return std::nullopt;
}

std::string_view SectionName(std::string_view header) {
  const std::size_t close = header.find(']');
  return Trim(header.substr(1, close == std::string_view::npos ? header.npos : close - 1));
}

}  // namespace

std::string IniLookup(std::string_view text, std::string_view section, std::string_view key,
                      const std::string& def) {
  // A text that starts with a UTF-8 byte order mark is UTF-8: its values are decoded into the
  // code page, so that the names in it match those of the scene.
  const bool utf8 = text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF";
  if (utf8) text.remove_prefix(3);
  bool seen_section = false;  // the wanted section has been met (and left, or not yet)
  bool in_section = false;
  while (!text.empty()) {
    const std::string_view line = Trim(NextLine(text));
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      if (in_section) return def;  // only the first section of that name is read
      const std::string_view name = SectionName(line);
      in_section = !seen_section && SameText(name, section);
      seen_section = seen_section || in_section;
      continue;
    }
    if (!in_section) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    if (SameText(Trim(line.substr(0, eq)), key)) {
      const std::string value = CleanValue(line.substr(eq + 1));
      return utf8 ? Utf8ToCp1252(value) : value;
    }
  }
  return def;
}

std::int32_t IniValueToInt(const std::string& value, std::int32_t def) {
  std::string text = value;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.replace(0, 2, "$");
  return ParseInt32(text).value_or(def);
}

IniIndex::IniIndex(std::string text) : text_(std::move(text)) {
  std::string_view rest = text_;
  utf8_ = rest.size() >= 3 && rest.substr(0, 3) == "\xEF\xBB\xBF";
  if (utf8_) rest.remove_prefix(3);
  std::pair<std::size_t, std::size_t>* open = nullptr;  // the section whose lines are being read
  while (!rest.empty()) {
    const std::size_t start = text_.size() - rest.size();
    const std::string_view line = Trim(NextLine(rest));
    if (line.empty() || line.front() != '[') continue;
    if (open != nullptr) open->second = start;
    open = nullptr;
    // Only the first section of a name is ever read.
    const std::size_t body = text_.size() - rest.size();
    const auto [entry, added] = sections_.try_emplace(LowerCase(SectionName(line)), body, text_.size());
    if (added) open = &entry->second;
  }
}

std::string IniIndex::Lookup(std::string_view section, std::string_view key, const std::string& def) const {
  const auto found = sections_.find(LowerCase(section));
  if (found == sections_.end()) return def;
  const auto [begin, end] = found->second;
  return KeyInSection(std::string_view(text_).substr(begin, end - begin), key, utf8_).value_or(def);
}

TIniFile::TIniFile(std::string fileName) : file_name_(std::move(fileName)) {}

TIniFile::~TIniFile() = default;

std::string TIniFile::ReadString(std::string_view section, std::string_view key, const std::string& def) const {
  std::string text;
  try {
    text = ReadWholeFile(file_name_);
  } catch (const Exception&) {
    return def;  // a missing or unreadable description answers its defaults
  }
  if (!index_ || index_->Text() != text) index_ = std::make_unique<IniIndex>(std::move(text));
  return index_->Lookup(section, key, def);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const {
  return IniValueToInt(ReadString(section, key, ""), def);
}

}  // namespace paseo

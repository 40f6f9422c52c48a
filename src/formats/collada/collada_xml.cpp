#include "formats/collada/collada_xml.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace paseo::collada {

namespace {

// XML's four blanks, in one test of a bit mask (a zero byte is none of them).
bool IsBlank(char c) {
  constexpr std::uint64_t kBlanks = (std::uint64_t{1} << ' ') | (std::uint64_t{1} << '\n') | (std::uint64_t{1} << '\r') | (std::uint64_t{1} << '\t');
  return static_cast<unsigned char>(c) <= ' ' && ((kBlanks >> static_cast<unsigned char>(c)) & 1) != 0;
}

// The line of a byte offset, for a parser's message.
std::int64_t LineOf(std::string_view bytes, std::ptrdiff_t offset) {
  if (offset < 0 || static_cast<std::size_t>(offset) > bytes.size()) return 0;
  std::int64_t line = 1;
  for (std::size_t i = 0; i < static_cast<std::size_t>(offset); ++i) line += bytes[i] == '\n';
  return line;
}


// What an element is called in messages: its name and, where it has one, its id.
std::string Label(pugi::xml_node element) {
  std::string label(1, '<');
  label.append(NameOf(element)).append(1, '>');
  if (const std::string_view id = Attribute(element, "id"); !id.empty()) label.append(1, ' ').append(Quoted(id));
  return label;
}

// A number written with a decimal comma, as exporters running in such a language write them
// ("-7,589569"): lists are split at blanks, so a comma is never a separator. The word at p, up
// to a blank, is read with the comma as a point; nullptr when it is no number even so.
const char* ReadCommaNumber(const char* p, const char* end, float& value) {
  char word[64];
  std::size_t n = 0;
  for (const char* q = p; q != end && !IsBlank(*q); ++q) {
    if (n == sizeof word) return nullptr;
    word[n++] = *q == ',' ? '.' : *q;
  }
  const auto [next, error] = std::from_chars(word, word + n, value, std::chars_format::general);
  if (error != std::errc{} || next != word + n || !std::isfinite(value)) return nullptr;
  return p + n;
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The digits at p as an integer appended to mantissa; answers how many. The text ends with a
// zero byte, which is no digit, so the loop needs no other bound; past 19 digits the mantissa
// wraps, and the caller leaves such numbers to from_chars.
int ReadDigits(const char*& p, std::uint64_t& mantissa) {
  const char* start = p;
  for (; IsDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
  return static_cast<int>(std::min<std::ptrdiff_t>(p - start, 1000));
}

// The common number ([-]digits[.digits][e[-]digits], at most 19 digits, a small exponent) read
// at p, in a text ended by a zero byte, as std::from_chars would read it; nullptr when this path
// cannot tell (the caller then asks from_chars). The digits as an integer and the power of ten
// are both exact in double, so their product or quotient is the double nearest the number
// (Clinger's fast path); rounding that to a float could differ from rounding the number only
// where the double lies exactly halfway between two floats, which its low 29 bits show.
const char* FastFloat(const char* p, float& value) {
  const bool negative = *p == '-';
  if (negative) ++p;
  std::uint64_t mantissa = 0;
  int digits = ReadDigits(p, mantissa);
  int exponent = 0;
  if (*p == '.') {
    ++p;
    const int fraction = ReadDigits(p, mantissa);
    digits += fraction;
    exponent -= fraction;
  }
  if (digits == 0 || digits > 19) return nullptr;
  if (*p == 'e' || *p == 'E') {
    ++p;
    const bool down = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (!IsDigit(*p)) return nullptr;
    int written = 0;
    for (; IsDigit(*p) && written < 1000; ++p) written = written * 10 + (*p - '0');
    if (IsDigit(*p)) return nullptr;
    exponent += down ? -written : written;
  }
  if (mantissa > (std::uint64_t{1} << 53) || exponent < -22 || exponent > 22) return nullptr;
  const double m = static_cast<double>(mantissa);
  const double d = exponent < 0 ? m / kPowersOfTen[-exponent] : m * kPowersOfTen[exponent];
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  if (d != 0 && ((bits & 0x1FFFFFFFu) == 0x10000000u || d < 1.1754943508222875e-38 || d > 3.4028234663852886e38)) return nullptr;
  value = static_cast<float>(negative ? -d : d);
  return p;
}

}  // namespace

Document::Document(char* data, std::size_t size, const std::string& fileName) : file_name_(fileName), bytes_(size) {
  const std::string_view bytes(data, size);
  // Whitespace-only text is dropped, character and entity references are expanded (only XML's
  // own five exist for pugixml), line ends are normalised; no DOCTYPE node is kept.
  constexpr unsigned kOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_eol;
  const pugi::xml_parse_result parsed = document_.load_buffer_inplace(data, size, kOptions, pugi::encoding_auto);
  if (!parsed)
    Fail(std::string("not well-formed XML (") + parsed.description() +
         (parsed.encoding == pugi::encoding_utf8 ? ", line " + std::to_string(LineOf(bytes, parsed.offset)) : std::string()) + ")");
  root_ = document_.document_element();
  if (NameOf(root_) != "COLLADA") Fail(std::string("not a COLLADA file (its root element is <").append(NameOf(root_)).append(">)"));

  // Every element once, depth first without recursion; the path down is the stack.
  std::vector<pugi::xml_node> path{root_};
  pugi::xml_node at = root_;
  while (true) {
    ++elements_;
    if (const pugi::xml_attribute id = at.attribute("id"))
      ids_.try_emplace(std::string_view(id.value()), at);  // the first of an id wins
    pugi::xml_node down = at.first_child();
    while (down && down.type() != pugi::node_element) down = down.next_sibling();
    if (down) {
      if (path.size() >= static_cast<std::size_t>(kMaxDepth)) Fail("elements nest more than " + std::to_string(kMaxDepth) + " deep");
      path.push_back(down);
      at = down;
      continue;
    }
    // Up until an element has a next sibling.
    while (!path.empty()) {
      pugi::xml_node next = path.back().next_sibling();
      while (next && next.type() != pugi::node_element) next = next.next_sibling();
      path.pop_back();
      if (next && !path.empty()) {
        path.push_back(next);
        at = next;
        break;
      }
    }
    if (path.empty()) break;
  }
}

pugi::xml_node Document::ById(std::string_view id) const {
  const auto found = ids_.find(id);
  return found == ids_.end() ? pugi::xml_node() : found->second;
}

pugi::xml_node Document::ByUrl(std::string_view url) const {
  if (url.empty() || url.front() != '#') return {};
  return ById(url.substr(1));
}

void Document::Fail(const std::string& what) const { throw ECOLLADAError(file_name_ + ": " + what); }

std::string Quoted(std::string_view text, std::size_t most) {
  std::string quoted(1, '"');
  quoted.append(text.substr(0, most)).append(text.size() > most ? "...\"" : "\"");
  return quoted;
}

pugi::xml_node Child(pugi::xml_node parent, std::string_view name) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element && NameOf(child) == name) return child;
  return {};
}

std::string_view NameOf(pugi::xml_node element) {
  const std::string_view name = element.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view TextOf(pugi::xml_node element) {
  std::string_view text = element.child_value();
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view Attribute(pugi::xml_node element, const char* name) { return element.attribute(name).value(); }

void ReadFloats(const Document& doc, pugi::xml_node element, std::vector<float>& out, std::int64_t expected) {
  const std::string_view text = element.child_value();
  const char* p = text.data();
  const char* end = p + text.size();
  out.clear();
  // Every number takes a character and a blank at least: no more are reserved than fit.
  out.reserve(std::min(static_cast<std::size_t>(std::max<std::int64_t>(expected, 0)), text.size() / 2 + 1));
  // The text ends with a zero byte, which is no blank: the loop stops there.
  while (true) {
    while (IsBlank(*p)) ++p;
    if (p == end) break;
    const char* start = p;
    float value = 0;
    if (const char* after = FastFloat(p, value); after != nullptr && (after == end || IsBlank(*after))) {
      out.push_back(value);
      p = after;
      continue;
    }
    if (*p == '+' && p + 1 != end && p[1] != '-') ++p;  // from_chars takes no plus sign
    auto [next, error] = std::from_chars(p, end, value, std::chars_format::general);
    if (error == std::errc{} && next != end && *next == ',') {
      const char* after = ReadCommaNumber(p, end, value);
      if (after != nullptr) next = after;
    }
    if (error == std::errc::result_out_of_range && next != p) {
      // Too small for a float is zero; too large is no number a model can use.
      const std::string_view word(p, static_cast<std::size_t>(next - p));
      const std::size_t e = word.find_first_of("eE");
      if (e == std::string_view::npos || e + 1 >= word.size() || word[e + 1] != '-')
        doc.Fail(Label(element) + " holds " + Quoted(word, 32) + ", which is too large");
      value = 0;
    } else if (error != std::errc{} || next == p || !std::isfinite(value) || (next != end && !IsBlank(*next))) {
      const char* stop = start;
      while (stop != end && !IsBlank(*stop)) ++stop;
      doc.Fail(Label(element) + " holds " + Quoted(std::string_view(start, static_cast<std::size_t>(stop - start)), 32) + ", which is not a number");
    }
    out.push_back(value);
    p = next;
  }
}

IndexReader::IndexReader(const Document& doc, pugi::xml_node element) : doc_(doc), element_(element), p_(element.child_value()) {}

std::size_t IndexReader::Read(std::vector<std::int32_t>& out, std::size_t most) {
  // The text ends with a zero byte, which is neither a blank nor a digit: the loops stop there.
  const char* p = p_;
  std::size_t read = 0;
  while (read < most) {
    while (IsBlank(*p)) ++p;
    if (*p == '\0') break;
    const char* start = p;
    std::uint64_t value = 0;
    // Eleven digits at most are summed: 2^31 - 1 has ten, so more cannot be an index.
    while (IsDigit(*p) && p - start <= 10) value = value * 10 + static_cast<unsigned>(*p++ - '0');
    if (p == start || value > 0x7FFFFFFFu || (*p != '\0' && !IsBlank(*p))) {
      while (*p != '\0' && !IsBlank(*p)) ++p;
      doc_.Fail(Label(element_) + " holds " + Quoted(std::string_view(start, static_cast<std::size_t>(p - start)), 32) +
                ", which is not an index");
    }
    out.push_back(static_cast<std::int32_t>(value));
    ++read;
  }
  p_ = p;
  return read;
}

void ReadIndices(const Document& doc, pugi::xml_node element, std::vector<std::int32_t>& out, std::int64_t expected) {
  out.clear();
  // A count from the file sizes the list only as far as a list of ordinary size goes.
  out.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(expected, 0, std::int64_t{1} << 20)));
  IndexReader reader(doc, element);
  while (reader.Read(out, SIZE_MAX) > 0) {
  }
}

bool ReadFixedFloats(std::string_view text, float* out, int count) {
  const char* p = text.data();
  const char* end = p + text.size();
  for (int i = 0; i < count; ++i) {
    while (p != end && IsBlank(*p)) ++p;
    if (p != end && *p == '+') ++p;
    auto [next, error] = std::from_chars(p, end, out[i], std::chars_format::general);
    if (error == std::errc{} && next != end && *next == ',') {
      const char* after = ReadCommaNumber(p, end, out[i]);
      if (after != nullptr) next = after;
    }
    if (error != std::errc{} || next == p || !std::isfinite(out[i]) || (next != end && !IsBlank(*next))) return false;
    p = next;
  }
  while (p != end && IsBlank(*p)) ++p;
  return p == end;
}

bool ReadCount(pugi::xml_node element, const char* name, std::int64_t& out) {
  const std::string_view text = Attribute(element, name);
  std::uint32_t value = 0;
  const auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || next != text.data() + text.size() || value > 0x7FFFFFFFu) return false;
  out = value;
  return true;
}

}  // namespace paseo::collada

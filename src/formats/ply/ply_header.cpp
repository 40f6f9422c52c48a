#include "formats/ply/ply_header.h"

#include <charconv>

namespace paseo::ply {

namespace {

// The header is short; a file whose first megabyte holds no end_header is not PLY.
constexpr std::size_t kMaxHeaderBytes = std::size_t{1} << 20;

PlyType TypeOf(std::string_view word) {
  struct Name {
    const char* name;
    PlyType type;
  };
  static constexpr Name kNames[] = {{"char", ptInt8},     {"int8", ptInt8},       {"uchar", ptUInt8},  {"uint8", ptUInt8},
                                    {"short", ptInt16},   {"int16", ptInt16},     {"ushort", ptUInt16}, {"uint16", ptUInt16},
                                    {"int", ptInt32},     {"int32", ptInt32},     {"uint", ptUInt32},  {"uint32", ptUInt32},
                                    {"float", ptFloat32}, {"float32", ptFloat32}, {"double", ptFloat64}, {"float64", ptFloat64}};
  for (const Name& n : kNames)
    if (word == n.name) return n.type;
  return ptNone;
}

// The words of a line, blanks between them.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t k = 0;
  while (k < line.size()) {
    while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
    const std::size_t start = k;
    while (k < line.size() && line[k] != ' ' && line[k] != '\t') ++k;
    if (k > start) words.push_back(line.substr(start, k - start));
  }
  return words;
}

}  // namespace

int SizeOf(PlyType type) {
  static constexpr int kSizes[] = {0, 1, 1, 2, 2, 4, 4, 4, 8};
  return kSizes[type];
}

int PlyElement::FixedSize() const {
  int size = 0;
  for (const PlyProperty& p : properties) {
    if (p.IsList()) return 0;
    size += SizeOf(p.type);
  }
  return size;
}

int PlyElement::LeastSize() const {
  int size = 0;
  for (const PlyProperty& p : properties) size += SizeOf(p.IsList() ? p.countType : p.type);
  return size;
}

PlyHeader ReadPlyHeader(std::string_view bytes, const std::string& fileName) {
  const auto fail = [&](const std::string& what, std::int64_t line) {
    throw EPLYError(fileName + ": " + (line > 0 ? "header line " + std::to_string(line) + ": " : std::string()) + what);
  };
  PlyHeader header;
  std::size_t at = 0;
  std::int64_t number = 0;
  bool formatSeen = false;
  while (true) {
    if (at >= bytes.size() || at >= kMaxHeaderBytes) fail("the header has no end_header", 0);
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> words = Words(line);
    if (number == 1) {
      if (words.size() != 1 || words[0] != "ply") fail("not a PLY file (it does not start with \"ply\")", 0);
      continue;
    }
    if (words.empty()) continue;
    const std::string_view keyword = words[0];
    if (keyword == "end_header") {
      if (!formatSeen) fail("the header gives no format", 0);
      header.dataStart = std::min(at, bytes.size());
      return header;
    }
    if (keyword == "format") {
      if (words.size() < 2) fail("the format line names no format", number);
      if (words[1] == "ascii")
        header.format = pfAscii;
      else if (words[1] == "binary_little_endian")
        header.format = pfBinaryLittleEndian;
      else if (words[1] == "binary_big_endian")
        header.format = pfBinaryBigEndian;
      else
        fail("format \"" + std::string(words[1].substr(0, 32)) + "\" is none of ascii, binary_little_endian, binary_big_endian", number);
      formatSeen = true;
    } else if (keyword == "element") {
      if (words.size() != 3) fail("an element line is not \"element NAME COUNT\"", number);
      PlyElement element;
      element.name = words[1];
      std::uint64_t count = 0;
      const auto [next, error] = std::from_chars(words[2].data(), words[2].data() + words[2].size(), count);
      if (error != std::errc{} || next != words[2].data() + words[2].size() || count > 0x7FFFFFFFu)
        fail("element " + element.name.substr(0, 32) + " has no count below 2^31", number);
      element.count = static_cast<std::int64_t>(count);
      header.elements.push_back(std::move(element));
    } else if (keyword == "property") {
      if (header.elements.empty()) fail("a property comes before any element", number);
      PlyElement& element = header.elements.back();
      if (element.properties.size() >= kMaxProperties) fail("an element has more than " + std::to_string(kMaxProperties) + " properties", number);
      PlyProperty property;
      if (words.size() == 5 && words[1] == "list") {
        property.countType = TypeOf(words[2]);
        property.type = TypeOf(words[3]);
        property.name = words[4];
        if (property.countType == ptNone || property.type == ptNone || property.countType == ptFloat32 || property.countType == ptFloat64)
          fail("list property " + property.name.substr(0, 32) + " has an unknown or fractional type", number);
      } else if (words.size() == 3) {
        property.type = TypeOf(words[1]);
        property.name = words[2];
        if (property.type == ptNone) fail("property " + property.name.substr(0, 32) + " has an unknown type", number);
      } else {
        fail("a property line is neither \"property TYPE NAME\" nor \"property list TYPE TYPE NAME\"", number);
      }
      element.properties.push_back(std::move(property));
    }
    // comment, obj_info and free text: passed over.
  }
}

}  // namespace paseo::ply

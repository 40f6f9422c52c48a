#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "platform/core/exceptions.h"

namespace paseo {

// A COLLADA file that cannot be read: "<file>: <what>".
class ECOLLADAError : public Exception {
public:
  using Exception::Exception;
};

namespace collada {

// The largest file read: COLLADA is text, and a model past this is no walkthrough's.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 31;

// Elements may nest this deep (the deepest COLLADA's own layout needs is about 12; scene nodes
// add their own levels): a file nested deeper is refused rather than walked.
inline constexpr int kMaxDepth = 256;

// The parsed XML of one file and the elements its ids name.
//
// The parser is pugixml: it reads an 80 MB file of one million triangles in 47 ms from a copy
// (12 ms in place), against 63 ms for expat (which then still hands its text over in pieces to
// be joined) and 68 to 85 ms for libxml2's tree, measured on the same file; its text stays in one
// piece in memory, where the numbers are read straight from it. pugixml has no document type processing at all: a
// DOCTYPE is passed over, no entity but the five of XML and character references is ever
// expanded, and nothing outside the file is read.
class Document {
public:
  // Parses the bytes (UTF-8 or UTF-16, with or without a byte order mark) where they lie: the
  // parser ends its names and texts in place, so the bytes must stay for the document's life.
  // Raises ECOLLADAError naming fileName for XML that is not well formed, nesting past
  // kMaxDepth, or a root that is not COLLADA.
  Document(char* bytes, std::size_t size, const std::string& fileName);

  const std::string& FileName() const { return file_name_; }
  pugi::xml_node Root() const { return root_; }
  // The element of an id, or of a URL naming one in this file ("#id"); an empty node when
  // none has it, or the URL points into another file.
  pugi::xml_node ById(std::string_view id) const;
  pugi::xml_node ByUrl(std::string_view url) const;
  // The number of elements in the file: what the work a file may ask for is measured by.
  std::size_t ElementCount() const { return elements_; }
  std::size_t Bytes() const { return bytes_; }

  [[noreturn]] void Fail(const std::string& what) const;

private:
  std::string file_name_;
  pugi::xml_document document_;
  pugi::xml_node root_;
  std::unordered_map<std::string_view, pugi::xml_node> ids_;
  std::size_t elements_ = 0;
  std::size_t bytes_ = 0;
};

// Text from the file for a message, in double quotes, cut short when long.
std::string Quoted(std::string_view text, std::size_t most = 64);

// The first child element of a name, and the element's own name without a namespace prefix.
pugi::xml_node Child(pugi::xml_node parent, std::string_view name);
std::string_view NameOf(pugi::xml_node element);
// The text of an element, blanks around it removed.
std::string_view TextOf(pugi::xml_node element);
// An attribute's value; "" when it is not there.
std::string_view Attribute(pugi::xml_node element, const char* name);

// The numbers of a list element's text, blanks between them. Raises ECOLLADAError naming the
// element for a word that is no number (floats: no finite single; integers: no value in 0 ..
// 2^31 - 1 for unsigned lists, the 32-bit range otherwise).
// expected (a count the element gives) sizes the list up front, as far as the text can hold.
void ReadFloats(const Document& doc, pugi::xml_node element, std::vector<float>& out, std::int64_t expected = 0);
void ReadIndices(const Document& doc, pugi::xml_node element, std::vector<std::int32_t>& out, std::int64_t expected = 0);
// ReadIndices a piece at a time, for long lists read as they are used.
class IndexReader {
public:
  IndexReader(const Document& doc, pugi::xml_node element);
  // Appends up to most indices to out; answers how many (0: the list is done).
  std::size_t Read(std::vector<std::int32_t>& out, std::size_t most);

private:
  const Document& doc_;
  pugi::xml_node element_;
  const char* p_;
};

// An attribute or text holding exactly count floats (a matrix, a colour); false when it holds
// another number of them or a word that is none.
bool ReadFixedFloats(std::string_view text, float* out, int count);
// A count attribute: a non-negative integer below 2^31; none when missing or malformed.
bool ReadCount(pugi::xml_node element, const char* name, std::int64_t& out);

}  // namespace collada
}  // namespace paseo

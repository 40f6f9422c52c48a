#include <algorithm>
#include <charconv>
#include <cstring>

#include "formats/fbx/fbx_document.h"

namespace paseo {

namespace {

// The text form: a node is "Name:" followed by values separated by commas up to the end of the
// line (a line that ends with a comma goes on), then optionally "{" its children "}". Values
// are quoted strings, numbers, bare words and "*N" (an array's count, its values in a child
// "a"). ';' starts a comment to the end of the line.
class TextParser {
public:
  TextParser(std::span<const std::uint8_t> bytes, FbxDocument& doc)
      : p_(reinterpret_cast<const char*>(bytes.data())), end_(p_ + bytes.size()), doc_(doc) {}

  void Run() {
    ReadVersion();
    doc_.nodes.push_back({});
    List(0, 0);
  }

private:
  enum Kind { kEnd, kNewline, kString, kWord, kCount, kColon, kComma, kOpen, kClose };
  struct Token {
    Kind kind = kEnd;
    const char* text = nullptr;
    std::size_t size = 0;
  };

  [[noreturn]] void Fail(const std::string& what) const {
    throw EFBXError(doc_.fileName + ":" + std::to_string(line_) + ": " + what);
  }

  static bool IsWordCharacter(char c) {
    return !(c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '{' || c == '}' || c == ':' || c == ';' ||
             c == '"' || c == '\0');
  }

  // "; FBX 7.4.0 project file" on the first line gives the version; files that do not say
  // are told apart by their nodes later.
  void ReadVersion() {
    const char* q = p_;
    while (q != end_ && (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n')) ++q;
    constexpr std::string_view kLead = "; FBX ";
    if (static_cast<std::size_t>(end_ - q) < kLead.size() || std::memcmp(q, kLead.data(), kLead.size()) != 0) return;
    q += kLead.size();
    unsigned major = 0, minor = 0, patch = 0;
    auto number = [&](unsigned& value) {
      const auto [next, error] = std::from_chars(q, end_, value);
      if (error != std::errc() || value > 99) return false;
      q = next;
      return true;
    };
    if (number(major) && q != end_ && *q++ == '.' && number(minor) && q != end_ && *q++ == '.' && number(patch))
      doc_.version = major * 1000 + minor * 100 + patch * 10;
  }

  Token Next() {
    while (true) {
      while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r')) ++p_;
      if (p_ == end_) return {kEnd};
      if (*p_ == ';') {
        while (p_ != end_ && *p_ != '\n') ++p_;
        continue;
      }
      break;
    }
    const char* start = p_;
    switch (*p_) {
      case '\n': ++p_; ++line_; return {kNewline, start, 1};
      case ':': ++p_; return {kColon, start, 1};
      case ',': ++p_; return {kComma, start, 1};
      case '{': ++p_; return {kOpen, start, 1};
      case '}': ++p_; return {kClose, start, 1};
      case '"': {
        ++p_;
        const char* close = static_cast<const char*>(std::memchr(p_, '"', static_cast<std::size_t>(end_ - p_)));
        if (close == nullptr) Fail("a string that is never closed");
        for (const char* q = p_; q != close; ++q)
          if (*q == '\n') ++line_;
        const Token token{kString, p_, static_cast<std::size_t>(close - p_)};
        p_ = close + 1;
        return token;
      }
      case '*': {
        ++p_;
        while (p_ != end_ && IsWordCharacter(*p_)) ++p_;
        return {kCount, start + 1, static_cast<std::size_t>(p_ - start - 1)};
      }
      default: break;
    }
    if (!IsWordCharacter(*p_)) Fail("a zero byte in the text (a binary file renamed?)");
    while (p_ != end_ && IsWordCharacter(*p_)) ++p_;
    return {kWord, start, static_cast<std::size_t>(p_ - start)};
  }

  Token Peek() {
    const char* p = p_;
    const int line = line_;
    const Token token = Next();
    p_ = p;
    line_ = line;
    return token;
  }

  // Built by appending: GCC 12 warns wrongly about a literal added to a string.
  static std::string Quoted(const Token& token, const char* lead) {
    std::string text(1, '"');
    text.append(lead).append(token.text, std::min<std::size_t>(token.size, 64)).append(1, '"');
    return text;
  }

  void AddProperty(char type, const Token& token) {
    if (token.size > UINT32_MAX) Fail("a value too long");
    FbxProperty p;
    p.type = type;
    p.count = static_cast<std::uint32_t>(token.size);
    p.data = reinterpret_cast<const std::uint8_t*>(token.text);
    if (type == '*') {
      std::uint32_t count = 0;
      const auto [next, error] = std::from_chars(token.text, token.text + token.size, count);
      if (error != std::errc() || next != token.text + token.size) Fail(Quoted(token, "*") + " is not an array's count");
      p.count = count;
    }
    doc_.properties.push_back(p);
  }

  // The nodes of a list up to its "}" (or the end of the file at the top).
  void List(int parent, int depth) {
    if (depth > kMaxFbxDepth) Fail("nodes nest deeper than " + std::to_string(kMaxFbxDepth) + " levels");
    int last = -1;
    while (true) {
      Token token = Next();
      if (token.kind == kNewline) continue;
      if (token.kind == kEnd) {
        if (depth > 0) Fail("the file ends inside a node (cut short?)");
        return;
      }
      if (token.kind == kClose) {
        if (depth == 0) Fail("a \"}\" that closes nothing");
        return;
      }
      if (token.kind != kWord) Fail("a node's name was expected");
      if (Next().kind != kColon) Fail(Quoted(token, "") + " is not followed by a colon");

      const int index = static_cast<int>(doc_.nodes.size());
      FbxNode node;
      node.name = std::string_view(token.text, token.size);
      node.firstProperty = static_cast<std::uint32_t>(doc_.properties.size());
      doc_.nodes.push_back(node);
      if (last < 0)
        doc_.nodes[static_cast<std::size_t>(parent)].firstChild = index;
      else
        doc_.nodes[static_cast<std::size_t>(last)].nextSibling = index;
      last = index;

      // Values, each after a comma but the first; a comma at a line's end carries on to the next.
      bool expectValue = true;
      bool first = true;
      bool children = false;
      while (true) {
        const Token value = Peek();
        if (value.kind == kNewline && expectValue && !first) {
          Next();
          continue;
        }
        if (value.kind == kOpen) {
          Next();
          children = true;
          break;
        }
        if (value.kind == kNewline || value.kind == kEnd || value.kind == kClose) break;
        if (value.kind == kComma) {
          // Version 6 writes "Content: ," for an empty first value.
          if (expectValue && !first) Fail("two commas without a value between them");
          Next();
          expectValue = true;
          first = false;
          continue;
        }
        if (!expectValue) Fail("values not separated by a comma");
        if (value.kind == kWord && Peek2IsColon()) break;  // the next node on the same line
        Next();
        switch (value.kind) {
          case kString: AddProperty('S', value); break;
          case kCount: AddProperty('*', value); break;
          case kWord: {
            const char c = value.text[0];
            AddProperty((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' ? 'N' : 'W', value);
            break;
          }
          default: Fail("a value was expected");
        }
        expectValue = false;
        first = false;
      }
      const std::size_t count = doc_.properties.size() - doc_.nodes[static_cast<std::size_t>(index)].firstProperty;
      if (count > UINT32_MAX) Fail("a node with too many values");
      doc_.nodes[static_cast<std::size_t>(index)].propertyCount = static_cast<std::uint32_t>(count);
      if (!children) {
        // "{" may also start the next line.
        const char* p = p_;
        const int line = line_;
        Token t = Next();
        while (t.kind == kNewline) t = Next();
        if (t.kind == kOpen) {
          children = true;
        } else {
          p_ = p;
          line_ = line;
        }
      }
      if (children) List(index, depth + 1);
    }
  }

  // After a word at the position, whether a colon comes next (the word names a node).
  bool Peek2IsColon() {
    const char* p = p_;
    const int line = line_;
    Next();
    const bool colon = Next().kind == kColon;
    p_ = p;
    line_ = line;
    return colon;
  }

  const char* p_;
  const char* end_;
  FbxDocument& doc_;
  int line_ = 1;
};

}  // namespace

FbxDocument ParseTextFbx(std::span<const std::uint8_t> bytes, const std::string& fileName) {
  FbxDocument doc;
  doc.fileName = fileName;
  doc.binary = false;
  doc.inputBytes = bytes.size();
  TextParser(bytes, doc).Run();
  return doc;
}

}  // namespace paseo

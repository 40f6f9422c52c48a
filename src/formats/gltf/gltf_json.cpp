#include "formats/gltf/gltf_json.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/core/json_properties.h"

namespace paseo {

GltfJson* GltfJsonDocument::Place(std::size_t n) {
  // Blocks of 16,384 values (384 KiB); a container of more children gets a block of its own.
  constexpr std::size_t kBlock = 16384;
  if (n > kBlock) return blocks_.emplace_back(std::make_unique<GltfJson[]>(n)).get();
  if (n > left_) {
    free_ = blocks_.emplace_back(std::make_unique<GltfJson[]>(kBlock)).get();
    left_ = kBlock;
  }
  GltfJson* const at = free_;
  free_ += n;
  left_ -= n;
  return at;
}

// A recursive descent over the text, each value pushed on a stack; when a container closes,
// its children move from the stack into the document's blocks, side by side, so each value is
// copied once. The first fault stops the parse (the message is then ParseJsonDocument's,
// which reads the text again).
class GltfJsonParser {
public:
  GltfJsonParser(std::string_view text, int maxDepth, GltfJsonDocument& document)
      : p_(text.data()), end_(text.data() + text.size()), max_depth_(maxDepth), doc_(document) {}

  // False at the first fault.
  bool Parse() {
    doc_.blocks_.clear();
    doc_.free_ = nullptr;
    doc_.left_ = 0;
    doc_.decoded_.clear();
    if (end_ - p_ >= 1 && static_cast<unsigned char>(*p_) == 0xEF) {
      if (end_ - p_ < 3 || static_cast<unsigned char>(p_[1]) != 0xBB || static_cast<unsigned char>(p_[2]) != 0xBF) return false;
      p_ += 3;
    }
    if (!Value(0)) return false;
    SkipBlanks();
    if (p_ != end_) return false;
    doc_.root_ = stack_.back();
    return true;
  }

private:
  void SkipBlanks() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool Literal(const char* word, std::size_t length) {
    if (static_cast<std::size_t>(end_ - p_) < length || std::memcmp(p_, word, length) != 0) return false;
    p_ += length;
    return true;
  }

  bool Value(int depth) {
    SkipBlanks();
    if (p_ == end_) return false;
    GltfJson v;
    switch (*p_) {
      case '{': return Container(depth, '}', gjObject);
      case '[': return Container(depth, ']', gjArray);
      case '"': {
        v.type_ = gjString;
        std::string_view text;
        if (!String(text)) return false;
        v.text_ = text.data();
        v.size_ = static_cast<std::uint32_t>(text.size());
        break;
      }
      case 't':
        if (!Literal("true", 4)) return false;
        v.type_ = gjBoolean;
        v.boolean_ = true;
        break;
      case 'f':
        if (!Literal("false", 5)) return false;
        v.type_ = gjBoolean;
        v.boolean_ = false;
        break;
      case 'n':
        if (!Literal("null", 4)) return false;
        break;
      default:
        if (!Number(v)) return false;
    }
    stack_.push_back(v);
    return true;
  }

  bool Container(int depth, char close, GltfJsonType type) {
    if (depth >= max_depth_) return false;
    ++p_;
    const std::size_t mark = stack_.size();
    SkipBlanks();
    if (p_ != end_ && *p_ == close) {
      ++p_;
    } else {
      for (;;) {
        std::string_view key;
        if (type == gjObject) {
          SkipBlanks();
          if (p_ == end_ || *p_ != '"' || !String(key)) return false;
          SkipBlanks();
          if (p_ == end_ || *p_ != ':') return false;
          ++p_;
        }
        if (!Value(depth + 1)) return false;
        stack_.back().key_ = key.data();
        stack_.back().key_size_ = static_cast<std::uint32_t>(std::min<std::size_t>(key.size(), GltfJson::kLongKey));
        SkipBlanks();
        if (p_ == end_) return false;
        if (*p_ == ',') {
          ++p_;
          continue;
        }
        if (*p_ != close) return false;
        ++p_;
        break;
      }
    }
    const std::size_t count = stack_.size() - mark;
    if (count > std::numeric_limits<std::uint32_t>::max()) return false;
    GltfJson v;
    v.type_ = type;
    v.size_ = static_cast<std::uint32_t>(count);
    if (count > 0) {
      GltfJson* const children = doc_.Place(count);
      std::copy(stack_.begin() + static_cast<std::ptrdiff_t>(mark), stack_.end(), children);
      v.children_ = children;
    }
    stack_.resize(mark);
    stack_.push_back(v);
    return true;
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  bool HexQuad(std::uint32_t& out) {
    if (end_ - p_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = Hex(p_[i]);
      if (h < 0) return false;
      out = out * 16 + static_cast<std::uint32_t>(h);
    }
    p_ += 4;
    return true;
  }
  // One UTF-8 sequence of more than one byte at p_, well formed (no overlong forms, no
  // surrogates, nothing past U+10FFFF); moves past it.
  bool Utf8Sequence() {
    const auto byte = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
    const auto in = [&](std::ptrdiff_t i, unsigned lo, unsigned hi) { return end_ - p_ > i && byte(i) >= lo && byte(i) <= hi; };
    const unsigned c = byte(0);
    if (c >= 0xC2 && c <= 0xDF) {
      if (!in(1, 0x80, 0xBF)) return false;
      p_ += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
      if (!in(1, lo, hi) || !in(2, 0x80, 0xBF)) return false;
      p_ += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
      if (!in(1, lo, hi) || !in(2, 0x80, 0xBF) || !in(3, 0x80, 0xBF)) return false;
      p_ += 4;
    } else {
      return false;
    }
    return true;
  }

  // A string at p_ (its opening quote); out is its text, in place when it holds no escapes.
  bool String(std::string_view& out) {
    const char* const start = ++p_;
    while (p_ != end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out = std::string_view(start, static_cast<std::size_t>(p_ - start));
        ++p_;
        return out.size() <= std::numeric_limits<std::uint32_t>::max();
      }
      if (c == '\\') return EscapedString(start, out);
      if (c < 0x20) return false;
      if (c < 0x80) {
        ++p_;
      } else if (!Utf8Sequence()) {
        return false;
      }
    }
    return false;
  }
  // The rest of a string from its first escape on, decoded into the document's store.
  bool EscapedString(const char* start, std::string_view& out) {
    std::string& text = doc_.decoded_.emplace_back(start, static_cast<std::size_t>(p_ - start));
    while (p_ != end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        out = text;
        return text.size() <= std::numeric_limits<std::uint32_t>::max();
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const char* const from = p_;
        if (!Utf8Sequence()) return false;
        text.append(from, p_);
        continue;
      }
      if (c != '\\') {
        text += static_cast<char>(c);
        ++p_;
        continue;
      }
      if (++p_ == end_) return false;
      const char e = *p_++;
      switch (e) {
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        case '/': text += '/'; break;
        case 'b': text += '\b'; break;
        case 'f': text += '\f'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'u': {
          std::uint32_t code;
          if (!HexQuad(code)) return false;
          if (code >= 0xDC00 && code <= 0xDFFF) return false;  // a second half alone
          if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!HexQuad(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(text, code);
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  static void AppendUtf8(std::string& text, std::uint32_t code) {
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      text += static_cast<char>(0xC0 | (code >> 6));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      text += static_cast<char>(0xE0 | (code >> 12));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (code >> 18));
      text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // A number by JSON's grammar: an integer without fraction or exponent is unsigned, or
  // negative, when 64 bits hold it; anything else a double, which may not overflow.
  bool Number(GltfJson& v) {
    const char* const start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    const auto digit = [&] { return p_ != end_ && *p_ >= '0' && *p_ <= '9'; };
    if (!digit()) return false;
    const char* const integerStart = p_;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (digit()) ++p_;
    }
    const char* const integerEnd = p_;
    bool whole = true;
    if (p_ != end_ && *p_ == '.') {
      whole = false;
      ++p_;
      if (!digit()) return false;
      while (digit()) ++p_;
    }
    const char* const mantissaEnd = p_;
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      whole = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digit()) return false;
      while (digit()) ++p_;
    }
    if (whole) {
      std::uint64_t value = 0;
      const auto [at, error] = std::from_chars(integerStart, integerEnd, value);
      if (error == std::errc() && at == integerEnd) {
        if (!negative) {
          v.type_ = gjUnsigned;
          v.unsigned_ = value;
          return true;
        }
        if (value <= std::uint64_t{1} << 63) {
          v.type_ = gjInteger;
          v.integer_ = value == std::uint64_t{1} << 63 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(value);
          return true;
        }
      }
    }
    double value = 0;
    const auto [at, error] = std::from_chars(start, p_, value);
    if (error == std::errc::result_out_of_range) {
      // Too large a value is malformed; too small a one is zero, as strtod makes it.
      if (Overflows(integerStart, integerEnd, mantissaEnd)) return false;
      value = negative ? -0.0 : 0.0;
    } else if (error != std::errc() || at != p_) {
      return false;
    }
    v.type_ = gjFloat;
    v.float_ = value;
    return true;
  }
  // For a number out of a double's range (magnitude above about 1.8e308 or below 2.5e-324):
  // whether it is the large kind, its first significant digit left of the point once the
  // exponent (after mantissaEnd) is applied.
  bool Overflows(const char* integerStart, const char* integerEnd, const char* mantissaEnd) const {
    std::int64_t lead = 0;  // the place of the first significant digit: 1 for units, 0 for tenths
    const char* i = integerStart;
    while (i != integerEnd && *i == '0') ++i;
    if (i != integerEnd) {
      lead = integerEnd - i;
    } else {
      const char* f = integerEnd == mantissaEnd ? mantissaEnd : integerEnd + 1;
      while (f != mantissaEnd && *f == '0') ++f, --lead;
    }
    std::int64_t exponent = 0;
    const char* e = mantissaEnd;
    if (e != p_) {
      ++e;
      const bool down = *e == '-';
      if (*e == '+' || *e == '-') ++e;
      for (; e != p_; ++e) exponent = std::min<std::int64_t>(exponent * 10 + (*e - '0'), std::int64_t{1} << 40);
      if (down) exponent = -exponent;
    }
    return lead + exponent > 0;
  }

  const char* p_;
  const char* const end_;
  const int max_depth_;
  GltfJsonDocument& doc_;
  std::vector<GltfJson> stack_;
};

void ParseGltfJson(std::string_view text, const std::string& place, int maxDepth, GltfJsonDocument& document) {
  GltfJsonParser parser(text, maxDepth, document);
  if (parser.Parse()) return;
  // The general parser says what is wrong, and where, as it always has.
  ParseJsonDocument(text, place, maxDepth);
  throw EJsonError(place + ": malformed JSON");
}

}  // namespace paseo

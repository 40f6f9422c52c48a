#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/streams.h"

// The lines of an OBJ or MTL file: statements split off a stream, the words of a statement,
// messages that name its place, and the names and folders it gives.
namespace paseo::obj {

// Blanks between the words of a statement. A carriage return counts as one, so lines ending in
// CR LF need no other care.
constexpr bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Splits text into statements: physical lines up to a line feed, where a line whose last
// character (before any CR) is a backslash goes on with the next line. The last line needs no
// line end. Each statement comes with the number of its first line, for messages.
//
// A stream is read a piece at a time into one buffer that is used again and again: a model of
// a hundred megabytes then never lives in memory whole, and parsing works on bytes that the
// read has just brought into the cache. (Reading such a file whole cost more in fresh pages
// than all the parsing, and walking it mapped cost three times reading it in pieces.) The
// buffer grows only for a line longer than itself, so its size is bounded by the bytes
// actually read.
//
// Every statement it gives can be read kSlack bytes past its end (bytes of no meaning there),
// so numbers and whole statements are read many bytes at a time up to the end of a line.
class LineReader {
public:
  static constexpr std::size_t kSlack = 64;

  // The text is copied (with room after it): libraries of materials are small.
  explicit LineReader(std::string_view text);
  explicit LineReader(TStream& stream);
  // Reads into buffer, which is kept for the next reader: one reading many pieces of a file
  // one after another then takes no fresh memory for each.
  LineReader(TStream& stream, std::vector<char>& buffer);

  // False once the text is used up. The statement stays valid until the next call.
  bool Next(std::string_view& statement) {
    first_line_ = next_line_;
    // The common case inline: a whole line in the buffer that does not go on.
    if (begin_ < end_) {
      const char* from = data_ + begin_;
      if (const char* at = LineEnd(from, data_ + end_)) {
        const char* last = at;
        while (last != from && last[-1] == '\r') --last;
        if (last == from || last[-1] != '\\') {
          statement = std::string_view(from, static_cast<std::size_t>(at - from));
          begin_ = static_cast<std::size_t>(at + 1 - data_);
          ++next_line_;
          return true;
        }
      }
    }
    return NextSlowly(statement);
  }
  std::int64_t LineNumber() const { return first_line_; }
  // The physical lines split off so far.
  std::int64_t LinesRead() const { return next_line_ - 1; }

private:
  // The first line feed in [from, end), reading up to kSlack bytes past end; null when none.
  static const char* LineEnd(const char* from, const char* end) {
#if defined(__SSE2__)
    // Lines are mostly short: sixteen bytes at a time, inline, finds their ends sooner than a
    // call does.
    const __m128i lineFeed = _mm_set1_epi8('\n');
    for (const char* p = from; p < end; p += 16) {
      const auto found = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lineFeed)));
      if (found != 0) {
        const char* at = p + std::countr_zero(found);
        return at < end ? at : nullptr;
      }
    }
    return nullptr;
#else
    return static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
#endif
  }
  bool NextSlowly(std::string_view& statement);
  // The next physical line without its line feed; false at the end.
  bool Physical(std::string_view& line);
  // Moves what is left to the front of the buffer and reads more after it; false when the
  // stream has no more.
  bool Refill();

  // The bytes that reads may fill: the buffer less its slack.
  std::size_t Room() const { return buffer_->size() - kSlack; }

  TStream* stream_ = nullptr;
  std::vector<char> own_;
  std::vector<char>* buffer_ = &own_;
  const char* data_;
  std::size_t begin_ = 0, end_ = 0;  // the bytes not yet split off
  std::int64_t next_line_ = 1;
  std::int64_t first_line_ = 0;
  std::string joined_;  // the statement when it spans lines (and its slack); kept to reuse its memory
};

// Where a message points: the file as the load was given it and the statement's line.
struct TextPlace {
  const std::string* file;
  std::int64_t line;
};

// Raises EOBJError "<file>:<line>: <what>".
[[noreturn]] void Fail(const TextPlace& place, const std::string& what);

// A word of a statement quoted for a message, cut short when long.
std::string Quoted(std::string_view word);

// Reads the words of one statement; every number that must be there and is not (or is not a
// number) raises EOBJError at the statement's place.
class Words {
public:
  Words(std::string_view statement, const TextPlace& place)
      : p_(statement.data()), end_(statement.data() + statement.size()), place_(place) {}

  // Past the blanks; true when a word follows.
  bool More() {
    while (p_ != end_ && IsSpace(*p_)) ++p_;
    return p_ != end_;
  }
  // The next word (empty at the end).
  std::string_view Word();
  // The rest of the statement without its leading and trailing blanks.
  std::string_view Rest();
  // A finite number written as one word; what names the value for the message.
  float Float(const char* what);
  // A finite number when one follows, else false and nothing is consumed.
  bool OptionalFloat(float& value);
  // A whole number written as one word, within the unsigned 32-bit range.
  std::uint32_t Unsigned(const char* what);

  const char* Position() const { return p_; }
  const char* End() const { return end_; }
  void SetPosition(const char* p) { p_ = p; }
  const TextPlace& Place() const { return place_; }

private:
  const char* p_;
  const char* end_;
  const TextPlace& place_;
};

// The group of an s statement: a whole number, or 0 for "off"; raises EOBJError otherwise.
std::uint32_t SmoothingGroup(Words& words);

// A name as Paseo keeps text (Windows-1252): names from files written as UTF-8 are converted,
// other bytes are taken as they are.
std::string NameFromFile(std::string_view bytes);

// The folder part of a file name with its separator ("a/b/" for "a/b/c.obj"), empty when the
// name has none; both slashes separate, as in names written on Windows.
std::string_view FolderOf(std::string_view fileName);
// A name from a file resolved against the folder of the file that names it; absolute names
// (a leading slash or backslash, or a drive letter) stay as they are.
std::string ResolveAgainst(std::string_view folder, std::string_view name);

}  // namespace paseo::obj

#include "formats/obj/obj_lines.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "formats/obj/obj_numbers.h"
#include "formats/obj/vector_file_obj.h"
#include "platform/core/ascii.h"
#include "platform/core/code_page.h"

namespace paseo::obj {

namespace {

// The line without its trailing carriage returns, and whether it then ends with a backslash.
bool Continues(std::string_view& line) {
  std::size_t n = line.size();
  while (n > 0 && line[n - 1] == '\r') --n;
  if (n == 0 || line[n - 1] != '\\') return false;
  line = line.substr(0, n - 1);
  return true;
}

}  // namespace

// Large enough that the stream is asked for few pieces, small enough to stay in the cache.
constexpr std::size_t kPieceSize = std::size_t{1} << 18;

LineReader::LineReader(std::string_view text) : own_(text.size() + kSlack), data_(own_.data()), end_(text.size()) {
  if (!text.empty()) std::memcpy(own_.data(), text.data(), text.size());
}

// A small file gets a buffer of its size: models of a few hundred bytes are loaded by the
// thousand (level pieces, tests).
LineReader::LineReader(TStream& stream)
    : stream_(&stream),
      own_(static_cast<std::size_t>(std::clamp<std::int64_t>(stream.Remaining() + 1, 64, kPieceSize)) + kSlack),
      data_(own_.data()) {}

LineReader::LineReader(TStream& stream, std::vector<char>& buffer) : stream_(&stream), buffer_(&buffer) {
  const std::size_t size = static_cast<std::size_t>(std::clamp<std::int64_t>(stream.Remaining() + 1, 64, kPieceSize)) + kSlack;
  if (buffer.size() < size) buffer.resize(size);
  data_ = buffer.data();
}

bool LineReader::Refill() {
  if (stream_ == nullptr) return false;
  const std::size_t left = end_ - begin_;
  std::vector<char>& buffer = *buffer_;
  if (begin_ > 0 && left > 0) std::memmove(buffer.data(), buffer.data() + begin_, left);
  begin_ = 0;
  end_ = left;
  // A line longer than the buffer doubles it; it grows with the bytes read, never beyond.
  if (end_ == Room()) buffer.resize(Room() * 2 + kSlack);
  data_ = buffer.data();
  const std::size_t got = stream_->Read(buffer.data() + end_, Room() - end_);
  end_ += got;
  return got > 0;
}

bool LineReader::Physical(std::string_view& line) {
  for (;;) {
    const char* from = data_ + begin_;
    if (const char* at = begin_ < end_ ? LineEnd(from, data_ + end_) : nullptr) {
      line = std::string_view(from, static_cast<std::size_t>(at - from));
      begin_ = static_cast<std::size_t>(at + 1 - data_);
      ++next_line_;
      return true;
    }
    // Each round either reads more or ends: a stream that gives nothing has ended.
    if (!Refill()) {
      if (begin_ == end_) return false;
      line = std::string_view(data_ + begin_, end_ - begin_);
      begin_ = end_;
      ++next_line_;
      return true;
    }
  }
}

bool LineReader::NextSlowly(std::string_view& statement) {
  std::string_view line;
  if (!Physical(line)) return false;
  if (!Continues(line)) {
    statement = line;
    return true;
  }
  // Joined with a blank where the backslash was, so that words never run together. The loop
  // ends at the first line that does not continue or at the end of the text.
  joined_.assign(line);
  joined_ += ' ';
  while (Physical(line)) {
    const bool more = Continues(line);
    joined_.append(line);
    if (!more) break;
    joined_ += ' ';
  }
  const std::size_t size = joined_.size();
  joined_.append(kSlack, '\0');
  statement = std::string_view(joined_.data(), size);
  return true;
}

void Fail(const TextPlace& place, const std::string& what) {
  throw EOBJError(*place.file + ":" + std::to_string(place.line) + ": " + what);
}

std::string Quoted(std::string_view word) {
  constexpr std::size_t kShown = 40;
  std::string quoted(1, '"');
  quoted.append(word.substr(0, kShown));
  if (word.size() > kShown) quoted.append("...");
  quoted.push_back('"');
  return quoted;
}

std::string_view Words::Word() {
  More();
  const char* start = p_;
  while (p_ != end_ && !IsSpace(*p_)) ++p_;
  return {start, static_cast<std::size_t>(p_ - start)};
}

std::string_view Words::Rest() {
  More();
  const char* last = end_;
  while (last != p_ && IsSpace(last[-1])) --last;
  std::string_view rest(p_, static_cast<std::size_t>(last - p_));
  p_ = end_;
  return rest;
}

bool Words::OptionalFloat(float& value) {
  if (!More()) return false;
  float v = 0;
  const char* after = ParseFloat(p_, end_, v);
  if (after == nullptr || (after != end_ && !IsSpace(*after))) return false;
  value = v;
  p_ = after;
  return true;
}

float Words::Float(const char* what) {
  float value = 0;
  if (OptionalFloat(value)) return value;
  if (!More()) Fail(place_, std::string("missing ") + what);
  Fail(place_, std::string("expected ") + what + ", found " + Quoted(Word()));
}

std::uint32_t Words::Unsigned(const char* what) {
  const std::string_view word = Word();
  if (word.empty()) Fail(place_, std::string("missing ") + what);
  const char* first = word.data();
  if (*first == '+') ++first;
  std::uint32_t value = 0;
  const auto [ptr, ec] = std::from_chars(first, word.data() + word.size(), value);
  if (ec != std::errc{} || ptr != word.data() + word.size() || first == ptr)
    Fail(place_, std::string("expected ") + what + ", found " + Quoted(word));
  return value;
}

std::uint32_t SmoothingGroup(Words& words) {
  const char* start = words.Position();
  if (SameText(words.Word(), "off")) return 0;
  words.SetPosition(start);
  return words.Unsigned("a smoothing group number or off");
}

std::string NameFromFile(std::string_view bytes) {
  for (const char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return IsValidUtf8(bytes) ? Utf8ToCp1252(bytes) : std::string(bytes);
  return std::string(bytes);
}

std::string_view FolderOf(std::string_view fileName) {
  const std::size_t at = fileName.find_last_of("/\\");
  return at == std::string_view::npos ? std::string_view() : fileName.substr(0, at + 1);
}

std::string ResolveAgainst(std::string_view folder, std::string_view name) {
  const bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\' ||
                                          (name.size() >= 2 && name[1] == ':' &&
                                           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))));
  if (absolute) return std::string(name);
  return std::string(folder) + std::string(name);
}

}  // namespace paseo::obj

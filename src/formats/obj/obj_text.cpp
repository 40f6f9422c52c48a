#include "formats/obj/obj_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "formats/obj/vector_file_obj.h"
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

LineReader::LineReader(std::string_view text) : buffer_(text.size() + kSlack), data_(buffer_.data()), end_(text.size()) {
  if (!text.empty()) std::memcpy(buffer_.data(), text.data(), text.size());
}

// A small file gets a buffer of its size: models of a few hundred bytes are loaded by the
// thousand (level pieces, tests).
LineReader::LineReader(TStream& stream)
    : stream_(&stream),
      buffer_(static_cast<std::size_t>(std::clamp<std::int64_t>(stream.Remaining() + 1, 64, kPieceSize)) + kSlack),
      data_(buffer_.data()) {}

bool LineReader::Refill() {
  if (stream_ == nullptr) return false;
  const std::size_t left = end_ - begin_;
  if (begin_ > 0 && left > 0) std::memmove(buffer_.data(), buffer_.data() + begin_, left);
  begin_ = 0;
  end_ = left;
  // A line longer than the buffer doubles it; it grows with the bytes read, never beyond.
  if (end_ == Room()) buffer_.resize(Room() * 2 + kSlack);
  data_ = buffer_.data();
  const std::size_t got = stream_->Read(buffer_.data() + end_, Room() - end_);
  end_ += got;
  return got > 0;
}

bool LineReader::Physical(std::string_view& line) {
  for (;;) {
    const char* from = data_ + begin_;
    if (const void* nl = begin_ < end_ ? std::memchr(from, '\n', end_ - begin_) : nullptr) {
      const char* at = static_cast<const char*>(nl);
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

namespace {

// The rare numbers: many digits, large exponents, values near the ends of the float range.
[[gnu::noinline]] const char* ParseFloatSlowly(const char* start, const char* end, float& value) {
  const char* p = start;
  if (*p == '+' && p + 1 != end && p[1] != '-') ++p;  // from_chars takes no plus sign
  float v = 0;
  const auto [ptr, ec] = std::from_chars(p, end, v, std::chars_format::general);
  if (ptr == p) return nullptr;
  if (ec == std::errc::result_out_of_range) {
    // Too small for a float is zero (exporters writing doubles leave such dust in normals);
    // too large is no number we can use.
    const std::string_view digits(p, static_cast<std::size_t>(ptr - p));
    const std::size_t e = digits.find_first_of("eE");
    const bool tiny = e != std::string_view::npos ? (e + 1 < digits.size() && digits[e + 1] == '-')
                                                   : digits.find_first_of("123456789") > digits.find('.');
    if (!tiny) return nullptr;
    v = 0;
  } else if (ec != std::errc{} || !std::isfinite(v)) {
    return nullptr;
  }
  value = v;
  return ptr;
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr double kInversePowersOfTen[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                          1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                          1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};

constexpr bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

}  // namespace

const char* ParseFloat(const char* start, const char* end, float& value) {
  const char* p = start;
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  std::uint64_t mantissa = 0;
  int exponent = 0;
  int digits = 0;
  bool dropped = false;  // digits that did not fit the mantissa
  static constexpr std::uint64_t kFull = 1'000'000'000'000'000'000ull;
  static constexpr std::uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  // Most numbers have fewer than eight digits on each side of the point: those are read
  // eight bytes at a time, the rest a digit at a time.
  bool whole = false;
  {
    const DigitRun run = EightDigits(p, end);
    if (run.count < 8) {
      mantissa = run.value;
      digits = run.count;
      p += run.count;
      whole = true;
    }
  }
  if (!whole) {
    for (; p != end && IsDigit(*p); ++p, ++digits) {
      if (mantissa < kFull) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
      } else {
        dropped = true;
        ++exponent;
      }
    }
  }
  if (p != end && *p == '.') {
    ++p;
    bool fraction = false;
    if (mantissa < 10'000'000'000ull) {
      const DigitRun run = EightDigits(p, end);
      if (run.count < 8) {
        mantissa = mantissa * kScale[run.count] + run.value;
        exponent -= run.count;
        digits += run.count;
        p += run.count;
        fraction = true;
      }
    }
    if (!fraction) {
      for (; p != end && IsDigit(*p); ++p, ++digits) {
        if (mantissa < kFull) {
          mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
          --exponent;
        } else {
          dropped = true;
        }
      }
    }
  }
  if (digits == 0) return nullptr;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool down = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) ++p;
    if (p == end || !IsDigit(*p)) return nullptr;
    int written = 0;
    for (; p != end && IsDigit(*p); ++p)
      if (written < 100000) written = written * 10 + (*p - '0');  // beyond any float either way
    exponent += down ? -written : written;
  }
  if (!dropped && mantissa <= (std::uint64_t{1} << 53) && exponent >= -22 && exponent <= 22) {
    // m is an exact double and so are 10^e and, nearly, 10^-e: the product is within two
    // units in the last place of the double nearest the number (within half a unit for
    // e >= 0). Rounding it to a float then gives the float nearest the number unless a float
    // midpoint lies that close, which its 29 bits below a float's precision show
    // (1000...0 give or take a few); those, and values outside the normal floats, take the
    // slow way. A multiplication where a division would be exact: it is a third of the time.
    const double scale = exponent < 0 ? kInversePowersOfTen[-exponent] : kPowersOfTen[exponent];
    const double d = static_cast<double>(mantissa) * scale;
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    const bool nearHalfway = (bits & 0x1FFFFFFFu) - 0x0FFFFFFCu <= 8u;
    if (d == 0 || (!nearHalfway && d >= 1.1754943508222875e-38 && d <= 3.4028234663852886e38)) {
      const auto f = static_cast<float>(d);
      value = negative ? -f : f;
      return p;
    }
  }
  return ParseFloatSlowly(start, end, value);
}

bool ReadThreeFloats(const char* p, const char* end, TAffineVector& v) {
  for (float* c : {&v.x, &v.y, &v.z}) {
    while (p != end && IsSpace(*p)) ++p;
    p = ParseFloat(p, end, *c);
    if (p == nullptr || (p != end && !IsSpace(*p))) return false;
  }
  return true;
}

bool ReadTexPoint(const char* p, const char* end, TTexPoint& t) {
  while (p != end && IsSpace(*p)) ++p;
  p = ParseFloat(p, end, t.s);
  if (p == nullptr || (p != end && !IsSpace(*p))) return false;
  while (p != end && IsSpace(*p)) ++p;
  const char* after = ParseFloat(p, end, t.t);
  if (after == nullptr || (after != end && !IsSpace(*after))) t.t = 0;
  return true;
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

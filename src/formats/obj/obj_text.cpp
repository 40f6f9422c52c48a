#include "formats/obj/obj_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The float nearest mantissa * 10^exponent when a multiplication in double finds it for
// certain; false otherwise. m is an exact double and so are 10^e and, nearly, 10^-e: the
// product is within two units in the last place of the double nearest the number (within half
// a unit for e >= 0). Rounding it to a float then gives the float nearest the number unless a
// float midpoint lies that close, which its 29 bits below a float's precision show (1000...0
// give or take a few); those, and values outside the normal floats, are not found here. A
// multiplication where a division would be exact: it is a third of the time.
inline bool NearestFloat(std::uint64_t mantissa, int exponent, float& value) {
  if (mantissa > (std::uint64_t{1} << 53) || exponent < -22 || exponent > 22) return false;
  const double scale = exponent < 0 ? kInversePowersOfTen[-exponent] : kPowersOfTen[exponent];
  const double d = static_cast<double>(mantissa) * scale;
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  const bool nearHalfway = (bits & 0x1FFFFFFFu) - 0x0FFFFFFCu <= 8u;
  if (d != 0 && (nearHalfway || d < 1.1754943508222875e-38 || d > 3.4028234663852886e38)) return false;
  value = static_cast<float>(d);
  return true;
}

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
  float f;
  if (!dropped && NearestFloat(mantissa, exponent, f)) {
    value = negative ? -f : f;
    return p;
  }
  return ParseFloatSlowly(start, end, value);
}

namespace {

// A statement's bytes sorted by kind, one bit each (bit k for byte k).
struct ByteKinds {
  std::uint64_t digits = 0, slashes = 0, blanks = 0, points = 0, minus = 0;
};

// The kinds of the n bytes at p (0 < n <= 64), which may be read up to 64 bytes; bits past n
// count as blanks only. Faces need no points or minus signs, numbers no slashes. (A statement
// holds no line feed, so the blanks are space and tab to carriage return.)
template <bool kFace>
[[gnu::always_inline]] inline ByteKinds KindsOf(const char* p, std::ptrdiff_t n) {
  ByteKinds k;
#if defined(__SSE2__)
  const __m128i zero = _mm_set1_epi8('0'), nine = _mm_set1_epi8(9), space = _mm_set1_epi8(' ');
  const __m128i belowTab = _mm_set1_epi8('\t' - 1), aboveReturn = _mm_set1_epi8('\r' + 1);
  const auto bits = [](__m128i m, std::ptrdiff_t at) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(m))) << at;
  };
  for (std::ptrdiff_t at = 0; at < n; at += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const __m128i d = _mm_sub_epi8(x, zero);
    k.digits |= bits(_mm_cmpeq_epi8(_mm_min_epu8(d, nine), d), at);
    k.blanks |= bits(_mm_or_si128(_mm_cmpeq_epi8(x, space),
                                  _mm_and_si128(_mm_cmpgt_epi8(x, belowTab), _mm_cmplt_epi8(x, aboveReturn))),
                     at);
    if constexpr (kFace) {
      k.slashes |= bits(_mm_cmpeq_epi8(x, _mm_set1_epi8('/')), at);
    } else {
      k.points |= bits(_mm_cmpeq_epi8(x, _mm_set1_epi8('.')), at);
      k.minus |= bits(_mm_cmpeq_epi8(x, _mm_set1_epi8('-')), at);
    }
  }
#else
  for (std::ptrdiff_t at = 0; at < n; ++at) {
    const std::uint64_t bit = std::uint64_t{1} << at;
    const char c = p[at];
    if (IsDigit(c)) k.digits |= bit;
    if (c == '/') k.slashes |= bit;
    if (c == '.') k.points |= bit;
    if (c == '-') k.minus |= bit;
    if (IsSpace(c)) k.blanks |= bit;
  }
#endif
  const std::uint64_t valid = n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  k.digits &= valid;
  k.slashes &= valid;
  k.points &= valid;
  k.minus &= valid;
  k.blanks = (k.blanks & valid) | ~valid;
  return k;
}

// The value of the length (1 to 8) digits at p, which may be read eight bytes.
inline std::uint32_t DigitsAt(const char* p, int length) {
  std::uint64_t chunk;
  std::memcpy(&chunk, p, sizeof chunk);
  return DigitsValue(chunk, length);
}

// Whether bit at (which may be 64) is set.
inline bool Has(std::uint64_t bits, int at) { return at < 64 && ((bits >> at) & 1) != 0; }

// The bits from first to last.
inline std::uint64_t Span(int first, int last) {
  return ((std::uint64_t{2} << last) - 1) & ~((std::uint64_t{1} << first) - 1);
}

}  // namespace

int QuickCorners(const char* p, const char* end, Corner* corners, int most) {
  const std::ptrdiff_t n = end - p;
  if (n <= 0 || n > kQuickLength) return 0;
  const ByteKinds k = KindsOf<true>(p, n);
  if ((k.digits | k.slashes | k.blanks) != ~std::uint64_t{0}) return 0;
  const std::uint64_t word = ~k.blanks;
  std::uint64_t starts = word & ~(word << 1);
  std::uint64_t ends = word & ~(word >> 1);
  if ((starts & ~k.digits) != 0) return 0;  // a corner begins with its position's index
  const std::uint64_t runEnds = k.digits & ~(k.digits >> 1);
  // The index whose digits begin at at; false for more than seven digits or 0.
  const auto index = [&](int at, std::uint32_t& value) {
    const int length = std::countr_zero(runEnds >> at) + 1;
    if (length > 7) return false;
    value = DigitsAt(p + at, length);
    return value != 0;
  };
  int count = 0;
  while (starts != 0) {
    if (count == most) return 0;
    const int first = std::countr_zero(starts), last = std::countr_zero(ends);
    std::uint64_t slashes = k.slashes & Span(first, last);
    std::uint32_t v = 0, vt = 0, vn = 0;
    if (!index(first, v)) return 0;
    // Each index after the first follows a slash at once; a slash followed by a slash or a
    // blank leaves its index out.
    if (slashes != 0) {
      const int one = std::countr_zero(slashes);
      slashes &= slashes - 1;
      if (Has(k.digits, one + 1) && !index(one + 1, vt)) return 0;
      if (slashes != 0) {
        const int two = std::countr_zero(slashes);
        if ((slashes & (slashes - 1)) != 0) return 0;
        if (Has(k.digits, two + 1) && !index(two + 1, vn)) return 0;
      }
    }
    corners[count++] = {static_cast<std::int32_t>(v) - 1, static_cast<std::int32_t>(vt) - 1,
                        static_cast<std::int32_t>(vn) - 1};
    starts &= starts - 1;
    ends &= ends - 1;
  }
  return count >= 3 ? count : 0;
}

bool QuickFloats(const char* p, const char* end, float* values, int count) {
  static constexpr std::uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  const std::ptrdiff_t n = end - p;
  if (n <= 0 || n > kQuickLength) return false;
  const ByteKinds k = KindsOf<false>(p, n);
  const std::uint64_t word = ~k.blanks;
  std::uint64_t starts = word & ~(word << 1);
  std::uint64_t ends = word & ~(word >> 1);
  for (int i = 0; i < count; ++i) {
    if (starts == 0) return false;
    const int first = std::countr_zero(starts), last = std::countr_zero(ends);
    const bool negative = Has(k.minus, first);
    const int from = first + (negative ? 1 : 0);
    if (from > last) return false;
    const std::uint64_t body = Span(from, last);
    if ((body & ~(k.digits | k.points)) != 0) return false;
    const std::uint64_t points = k.points & body;
    if ((points & (points - 1)) != 0) return false;
    const int point = points != 0 ? std::countr_zero(points) : last + 1;
    const int whole = point - from, fraction = points != 0 ? last - point : 0;
    if (whole + fraction == 0 || whole > 8 || fraction > 8) return false;
    const std::uint64_t mantissa = (whole != 0 ? DigitsAt(p + from, whole) : 0) * kScale[fraction] +
                                   (fraction != 0 ? DigitsAt(p + point + 1, fraction) : 0);
    float f;
    if (NearestFloat(mantissa, -fraction, f)) {
      values[i] = negative ? -f : f;
    } else if (ParseFloat(p + first, end, values[i]) != p + last + 1) {
      return false;
    }
    starts &= starts - 1;
    ends &= ends - 1;
  }
  return true;
}

bool ReadThreeFloats(const char* p, const char* end, TAffineVector& v) {
  float quick[3];
  if (QuickFloats(p, end, quick, 3)) {
    v = {quick[0], quick[1], quick[2]};
    return true;
  }
  for (float* c : {&v.x, &v.y, &v.z}) {
    while (p != end && IsSpace(*p)) ++p;
    p = ParseFloat(p, end, *c);
    if (p == nullptr || (p != end && !IsSpace(*p))) return false;
  }
  return true;
}

bool ReadTexPoint(const char* p, const char* end, TTexPoint& t) {
  float quick[2];
  if (QuickFloats(p, end, quick, 2)) {
    t = {quick[0], quick[1]};
    return true;
  }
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

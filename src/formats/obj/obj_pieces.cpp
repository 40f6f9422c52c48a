#include "formats/obj/obj_pieces.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <string_view>

#include "formats/obj/obj_corners.h"
#include "formats/obj/obj_lines.h"
#include "formats/obj/obj_numbers.h"
#include "formats/obj/vector_file_obj.h"

namespace paseo::obj {

namespace {

// A range of an open file read with pread: the file's own position is left alone.
class RangeStream : public TStream {
public:
  RangeStream(int fd, std::int64_t begin, std::int64_t end) : fd_(fd), begin_(begin), end_(end), at_(begin) {}

  std::size_t Read(void* buffer, std::size_t count) override {
    const auto left = static_cast<std::size_t>(end_ - at_);
    if (count > left) count = left;
    std::size_t done = 0;
    while (done < count) {
      const ssize_t got = ::pread(fd_, static_cast<char*>(buffer) + done, count - done, at_);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // a file that shrank meanwhile ends here; the piece is then short
      done += static_cast<std::size_t>(got);
      at_ += got;
    }
    short_ = short_ || done < count;
    return done;
  }
  std::size_t Write(const void*, std::size_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    // Only asked where it is (for the size of its first buffer).
    if (origin == soCurrent && offset == 0) return at_ - begin_;
    return -1;
  }
  std::int64_t Size() override { return end_ - begin_; }
  // Whether a read got less than the range held (the file changed while it was read).
  bool Short() const { return short_; }

private:
  int fd_;
  std::int64_t begin_, end_, at_;
  bool short_ = false;
};

// The most items of each kind a piece may define or corners it may hold: its face starts are
// kept in 32 bits, and the reader checks the file's totals itself.
constexpr std::size_t kMaxPieceItems = (std::size_t{1} << 32) - 1;

// The messages of a piece's faults are never shown (the statement reading names them).
const std::string kNoName;

// Faces of up to this many corners are read the quick way.
constexpr int kQuickCorners = 16;

class PieceReader {
public:
  explicit PieceReader(Piece& piece) : piece_(piece), place_{&kNoName, 0} {}

  void Run(LineReader& lines) {
    piece_.faceStarts.push_back(0);
    std::string_view statement;
    while (lines.Next(statement)) {
      place_.line = lines.LineNumber();
      if (!Statement(statement)) {
        piece_.usable = false;
        return;
      }
    }
    piece_.lines = lines.LinesRead();
  }

private:
  bool Statement(std::string_view statement) {
    const char* p = statement.data();
    const char* end = p + statement.size();
    while (p != end && IsSpace(*p)) ++p;
    if (p == end || *p == '#') return true;
    const char* keyword = p;
    while (p != end && !IsSpace(*p)) ++p;
    const std::string_view word(keyword, static_cast<std::size_t>(p - keyword));
    if (word.size() == 1) {
      switch (word[0]) {
        case 'v': return Vector(p, end, piece_.vertices.positions);
        case 'f': return Face(p, end);
        case 'o':
        case 'g': return Event(PieceEvent::kObject, p, end);
        case 's': return Smoothing(p, end);
        case 'p':
        case 'l': return Event(PieceEvent::kPassOver, p, end);
        default: return true;
      }
    }
    if (word == "vt") return TexCoord(p, end);
    if (word == "vn") return Vector(p, end, piece_.vertices.normals);
    if (word == "usemtl") return Event(PieceEvent::kMaterial, p, end);
    if (word == "mtllib") return Event(PieceEvent::kLibraries, p, end);
    return true;
  }

  // Marks the counts of the next face when items were defined since the last mark.
  void ItemsChanged() { counts_changed_ = true; }

  bool Vector(const char* p, const char* end, BlockList<TAffineVector>& list) {
    if (list.size() >= kMaxPieceItems) return false;
    TAffineVector v;
    if (!ReadThreeFloats(p, end, v)) return false;
    list.push_back(v);
    ItemsChanged();
    return true;
  }

  bool TexCoord(const char* p, const char* end) {
    BlockList<TTexPoint>& list = piece_.vertices.texCoords;
    if (list.size() >= kMaxPieceItems) return false;
    TTexPoint t;
    if (!ReadTexPoint(p, end, t)) return false;
    list.push_back(t);
    ItemsChanged();
    return true;
  }

  // An index as written: a sign and one to seven digits, not 0; kept as Piece::corners says,
  // and the item it names counted in reach.
  bool WrittenIndex(const char*& p, const char* end, std::int32_t& index, std::size_t& reach) {
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    const DigitRun run = EightDigits(p, end);
    if (run.count == 0 || run.count == 8 || run.value == 0) return false;
    p += run.count;
    const auto value = static_cast<std::int32_t>(run.value);
    index = negative ? -value - 1 : value - 1;
    piece_.fromTheEnd |= negative;
    reach = std::max<std::size_t>(reach, run.value);
    return true;
  }

  bool Face(const char* p, const char* end) {
    if (counts_changed_) {
      piece_.marks.push_back({piece_.FaceCount(), piece_.Counts(), {}});
      counts_changed_ = false;
    }
    ItemCounts& reach = piece_.marks.back().reach;
    Corner quick[kQuickCorners];
    if (const int corners = QuickCorners(p, end, quick, kQuickCorners)) {
      if (piece_.corners.size() + static_cast<std::size_t>(corners) >= kMaxPieceItems) return false;
      std::int32_t v = -1, vt = -1, vn = -1;
      for (int k = 0; k < corners; ++k) {
        v = std::max(v, quick[k].v);
        vt = std::max(vt, quick[k].vt);
        vn = std::max(vn, quick[k].vn);
      }
      // Indices from 1 name items up to themselves.
      reach = {std::max<std::size_t>(reach.positions, static_cast<std::size_t>(v) + 1),
               std::max<std::size_t>(reach.texCoords, static_cast<std::size_t>(vt) + 1),
               std::max<std::size_t>(reach.normals, static_cast<std::size_t>(vn) + 1)};
      piece_.corners.append(quick, static_cast<std::size_t>(corners));
      piece_.faceStarts.push_back(static_cast<std::uint32_t>(piece_.corners.size()));
      return true;
    }
    std::size_t n = 0;
    for (;;) {
      while (p != end && IsSpace(*p)) ++p;
      if (p == end || *p == '#') break;
      Corner c;
      if (!WrittenIndex(p, end, c.v, reach.positions)) return false;
      if (p != end && *p == '/') {
        ++p;
        if (p != end && *p != '/' && !IsSpace(*p) && !WrittenIndex(p, end, c.vt, reach.texCoords)) return false;
        if (p != end && *p == '/') {
          ++p;
          if (p != end && !IsSpace(*p) && !WrittenIndex(p, end, c.vn, reach.normals)) return false;
        }
      }
      if (p != end && !IsSpace(*p)) return false;
      if (piece_.corners.size() >= kMaxPieceItems) return false;
      piece_.corners.push_back(c);
      ++n;
    }
    if (n < 3) return false;
    piece_.faceStarts.push_back(static_cast<std::uint32_t>(piece_.corners.size()));
    return true;
  }

  bool Smoothing(const char* p, const char* end) {
    Words words(std::string_view(p, static_cast<std::size_t>(end - p)), place_);
    std::uint32_t value = 0;
    try {
      value = SmoothingGroup(words);
    } catch (const EOBJError&) {
      return false;
    }
    piece_.events.push_back({PieceEvent::kSmoothing, value, place_.line, piece_.FaceCount(), {}});
    return true;
  }

  bool Event(PieceEvent::Kind kind, const char* p, const char* end) {
    Words words(std::string_view(p, static_cast<std::size_t>(end - p)), place_);
    piece_.events.push_back({kind, 0, place_.line, piece_.FaceCount(), std::string(words.Rest())});
    return true;
  }

  Piece& piece_;
  TextPlace place_;
  bool counts_changed_ = true;
};

}  // namespace

PieceSettings& PieceReading() {
  static PieceSettings settings;
  return settings;
}

namespace {
std::atomic<std::int64_t> files_read_in_pieces{0};
}

std::int64_t FilesReadInPieces() { return files_read_in_pieces.load(); }
void CountFileReadInPieces() { ++files_read_in_pieces; }

void Piece::Clear() {
  vertices.positions.clear();
  vertices.normals.clear();
  vertices.texCoords.clear();
  corners.clear();
  faceStarts.clear();
  events.clear();
  marks.clear();
  lines = 0;
  usable = true;
  fromTheEnd = false;
}

void ReadPiece(int fd, std::int64_t begin, std::int64_t end, Piece& piece) {
  RangeStream stream(fd, begin, end);
  LineReader lines(stream, piece.text);
  PieceReader(piece).Run(lines);
  if (stream.Short()) piece.usable = false;
}

namespace {

// The byte after the first line end at or after at that ends a statement; end when there is
// none. A window that begins a little before at is read, so the end of the line before a line
// end is seen; a line end whose line reaches back past the window is passed over, to be safe.
std::int64_t StatementStartAfter(int fd, std::int64_t from, std::int64_t at, std::int64_t end,
                                 std::vector<char>& window) {
  constexpr std::int64_t kBefore = 4096, kWindow = std::int64_t{1} << 16;
  window.resize(static_cast<std::size_t>(kBefore + kWindow));
  for (std::int64_t look = at; look < end; look += kWindow) {
    const std::int64_t first = look - kBefore < from ? from : look - kBefore;
    const std::int64_t last = look + kWindow < end ? look + kWindow : end;
    const ssize_t got = ::pread(fd, window.data(), static_cast<std::size_t>(last - first), first);
    if (got != last - first) return end;
    for (std::int64_t k = look - first; k < last - first; ++k) {
      if (window[static_cast<std::size_t>(k)] != '\n') continue;
      std::int64_t j = k;
      while (j > 0 && window[static_cast<std::size_t>(j - 1)] == '\r') --j;
      if (j == 0) continue;
      if (window[static_cast<std::size_t>(j - 1)] != '\\') return first + k + 1;
    }
  }
  return end;
}

}  // namespace

std::vector<std::int64_t> PieceStarts(int fd, std::int64_t begin, std::int64_t end, std::int64_t size) {
  std::vector<std::int64_t> starts{begin};
  std::vector<char> window;
  size = std::max<std::int64_t>(size, 1);
  for (std::int64_t at = begin + size; at < end;) {
    const std::int64_t next = StatementStartAfter(fd, begin, at, end, window);
    if (next >= end) break;
    starts.push_back(next);
    at = next + size;
  }
  starts.push_back(end);
  return starts;
}

struct PieceQueue::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::unique_ptr<Piece>> slots;
  std::vector<Piece*> free;
  std::vector<Piece*> read;  // per piece: its slot once read
  std::size_t next = 0;      // the first piece no thread has begun
  bool stopped = false;
  std::exception_ptr error;
};

PieceQueue::PieceQueue(int fd, std::vector<std::int64_t> starts, std::size_t slots)
    : fd_(fd), starts_(std::move(starts)), state_(std::make_unique<State>()) {
  for (std::size_t k = 0; k < slots; ++k) {
    state_->slots.push_back(std::make_unique<Piece>());
    state_->free.push_back(state_->slots.back().get());
  }
  state_->read.assign(Count(), nullptr);
}

PieceQueue::~PieceQueue() = default;

bool PieceQueue::ReadOne(std::unique_lock<std::mutex>& lock) {
  State& s = *state_;
  if (s.stopped || s.next == Count() || s.free.empty()) return false;
  const std::size_t k = s.next++;
  Piece* piece = s.free.back();
  s.free.pop_back();
  lock.unlock();
  try {
    ReadPiece(fd_, starts_[k], starts_[k + 1], *piece);
  } catch (...) {
    lock.lock();
    if (!s.error) s.error = std::current_exception();
    s.stopped = true;
    s.changed.notify_all();
    return false;
  }
  lock.lock();
  s.read[k] = piece;
  s.changed.notify_all();
  return true;
}

void PieceQueue::Work() {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  while (!s.stopped && s.next < Count()) {
    if (!ReadOne(lock)) s.changed.wait(lock, [&] { return s.stopped || s.next == Count() || !s.free.empty(); });
  }
}

Piece* PieceQueue::Take(std::size_t k) {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  for (;;) {
    if (s.stopped) return nullptr;
    if (s.read[k] != nullptr) return s.read[k];
    // Pieces are begun in order, so piece k has been begun or is the next: reading it here
    // or another after it, which is free, never keeps piece k from being read.
    if (!ReadOne(lock)) s.changed.wait(lock, [&] { return s.stopped || s.read[k] != nullptr || (s.next < Count() && !s.free.empty()); });
  }
}

void PieceQueue::GiveBack(Piece* piece) {
  piece->Clear();
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  s.free.push_back(piece);
  s.changed.notify_all();
}

void PieceQueue::Stop() {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  s.stopped = true;
  s.changed.notify_all();
}

std::exception_ptr PieceQueue::Error() const {
  std::lock_guard lock(state_->mutex);
  return state_->error;
}

bool IndicesDefined(const Piece& piece, const ItemCounts& base) {
  for (const CountMark& mark : piece.marks) {
    if (mark.reach.positions > base.positions + mark.counts.positions ||
        mark.reach.texCoords > base.texCoords + mark.counts.texCoords ||
        mark.reach.normals > base.normals + mark.counts.normals)
      return false;
  }
  return true;
}

}  // namespace paseo::obj

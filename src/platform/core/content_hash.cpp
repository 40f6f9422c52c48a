/*
 * Computes a 64-bit hash of bytes from memory or from a regular file. Both entry points feed a
 * Hasher, which mixes whole 32-byte steps into four lanes, holds back the remainder and folds
 * everything into one value at the end. The file path reads through a 1 MiB buffer, so its result
 * equals HashBytes over the same bytes with seed 0.
 */
#include "platform/core/content_hash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace paseo {

namespace {

// The round and the final mix of xxHash64 (public domain constants), over four lanes so that
// the multiplications of one block do not wait on each other.
constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;

// bits must be 1 to 63: with 0 the right shift would be by 64, which is undefined.
constexpr std::uint64_t RotateLeft(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

constexpr std::uint64_t Round(std::uint64_t lane, std::uint64_t word) {
  return RotateLeft(lane + word * kPrime2, 31) * kPrime1;
}

std::uint64_t Word(const unsigned char* p) {
  // Copied because p need not be aligned for an 8-byte load.
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// Hashes a stream of blocks; every block but the last must be a multiple of 32 bytes.
class Hasher {
public:
  explicit Hasher(std::uint64_t seed)
      : lanes_{seed + kPrime1 + kPrime2, seed + kPrime2, seed, seed - kPrime1}, seed_(seed) {}

  void Add(const unsigned char* p, std::size_t size) {
    total_ += size;
    const unsigned char* end = p + size;
    for (; end - p >= 32; p += 32)
      for (int lane = 0; lane < 4; ++lane) lanes_[lane] = Round(lanes_[lane], Word(p + 8 * lane));
    // Replaces the old tail rather than extending it, hence the rule that earlier blocks be
    // multiples of 32.
    tail_.assign(p, end);
  }

  std::uint64_t Total() const { return total_; }

  std::uint64_t Finish() const {
    // Below 32 bytes no round has run, so the seed stands in for the lanes. For 45 bytes, one step
    // fills the lanes and the 13 left go in as one word and five single bytes.
    std::uint64_t hash = total_ >= 32 ? RotateLeft(lanes_[0], 1) + RotateLeft(lanes_[1], 7) +
                                            RotateLeft(lanes_[2], 12) + RotateLeft(lanes_[3], 18)
                                      : seed_ + kPrime3;
    hash += total_;
    std::size_t at = 0;
    for (; at + 8 <= tail_.size(); at += 8) hash = RotateLeft(hash ^ Round(0, Word(tail_.data() + at)), 27) * kPrime1 + kPrime3;
    for (; at < tail_.size(); ++at) hash = RotateLeft(hash ^ (tail_[at] * kPrime3), 11) * kPrime1;
    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    hash *= kPrime3;
    hash ^= hash >> 32;
    return hash;
  }

private:
  std::uint64_t lanes_[4];
  std::uint64_t seed_;
  std::uint64_t total_ = 0;
  std::vector<unsigned char> tail_;
};

}  // namespace

std::uint64_t HashBytes(const void* data, std::size_t size, std::uint64_t seed) {
  Hasher hasher(seed);
  hasher.Add(static_cast<const unsigned char*>(data), size);
  return hasher.Finish();
}

std::optional<FileHash> HashFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  Hasher hasher(0);
  std::vector<unsigned char> block(1 << 20);
  std::size_t filled = 0;
  bool failed = false;
  for (;;) {
    // A read may return less than asked, so the buffer is topped up until full; 1048576 is a
    // multiple of 32.
    const ssize_t n = ::read(fd, block.data() + filled, block.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
    if (filled == block.size()) {
      hasher.Add(block.data(), filled);
      filled = 0;
    }
  }
  ::close(fd);
  if (failed) return std::nullopt;
  hasher.Add(block.data(), filled);
  FileHash result;
  result.hash = hasher.Finish();
  // The count of bytes hashed, not the size fstat gave, so it matches the hash if the file changes
  // meanwhile.
  result.size = hasher.Total();
  return result;
}

}  // namespace paseo

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace paseo {

// A 64-bit hash of bytes, the same on every run and machine, to tell whether a file's contents
// changed (not for security: anyone can make two files of one hash). Fast enough to hash a
// big model file each time it is opened (several gigabytes a second).
std::uint64_t HashBytes(const void* data, std::size_t size, std::uint64_t seed = 0);

// The hash and size of a regular file's contents, read in blocks; nothing when it cannot be read.
struct FileHash {
  std::uint64_t hash = 0;
  std::uint64_t size = 0;
  bool operator==(const FileHash&) const = default;
};
std::optional<FileHash> HashFile(const std::string& path);

}  // namespace paseo

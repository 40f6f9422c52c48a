#include <gtest/gtest.h>

#include <string>

#include "platform/core/content_hash.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

// A file is hashed in blocks of a megabyte: whatever its size, the same as its bytes at once,
// and any changed byte (in a block's middle, at its end, in the tail) changes it.
TEST(ContentHash, AFileHashesAsItsBytesAndEveryByteCounts) {
  test::TempDir dir;
  for (const std::size_t size : {std::size_t{0}, std::size_t{7}, std::size_t{31}, std::size_t{32}, std::size_t{33},
                                 std::size_t{1} << 20, (std::size_t{1} << 20) + 5, (std::size_t{3} << 20) + 40}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 9));
    const std::optional<FileHash> hash = HashFile(dir.Write("f", bytes));
    ASSERT_TRUE(hash) << size;
    EXPECT_EQ(hash->size, size);
    EXPECT_EQ(hash->hash, HashBytes(bytes.data(), bytes.size())) << size;
    for (const std::size_t at : {std::size_t{0}, size / 2, size - 1, (std::size_t{1} << 20) - 1}) {
      if (at >= size) continue;
      std::string changed = bytes;
      changed[at] ^= 1;
      EXPECT_NE(HashFile(dir.Write("g", changed))->hash, hash->hash) << size << " at " << at;
    }
  }
  EXPECT_FALSE(HashFile(dir.File("missing")));
  EXPECT_FALSE(HashFile(dir.path()));  // a folder
}

}  // namespace
}  // namespace paseo

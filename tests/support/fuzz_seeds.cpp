#include "support/fuzz_seeds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace paseo::test {

bool CheckFuzzSeeds(const std::string& target, const std::vector<std::pair<std::string, std::string>>& seeds) {
  const char* source = std::getenv("PASEO_SOURCE_DIR");
  if (source == nullptr) return false;
  const std::filesystem::path folder = std::filesystem::path(source) / "fuzz/corpus" / target;
  const bool update = std::getenv("PASEO_UPDATE_SEEDS") != nullptr;
  for (const auto& [name, bytes] : seeds) {
    const std::string path = (folder / name).string();
    if (update) {
      std::filesystem::create_directories(folder);
      std::ofstream(path, std::ios::binary) << bytes;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(committed, bytes) << name << ": run with PASEO_UPDATE_SEEDS=1 to rewrite the seeds";
  }
  return true;
}

}  // namespace paseo::test

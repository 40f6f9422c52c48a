#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <tuple>
#include <vector>
#include <string>

#include "platform/core/driver_cache.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

class DriverCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* name : {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE", "MESA_SHADER_CACHE_DIR", "XDG_CACHE_HOME"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value != nullptr, value != nullptr ? value : ""});
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, set, value] : saved_) {
      if (set)
        ::setenv(name.c_str(), value.c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  std::vector<std::tuple<std::string, bool, std::string>> saved_;
  test::TempDir dir_;
};

// The driver's cache goes off only when its disk has less room than asked (a full disk is one
// with less room than any amount), and the person's own setting stands.
TEST_F(DriverCacheTest, TheDriversCacheGoesOffWhenItsDiskIsFull) {
  ::setenv("XDG_CACHE_HOME", (dir_.path() + "/no/such/folder/yet").c_str(), 1);
  EXPECT_FALSE(KeepDriverCacheOffAFullDisk(0));
  EXPECT_EQ(std::getenv("MESA_SHADER_CACHE_DISABLE"), nullptr);
  EXPECT_TRUE(KeepDriverCacheOffAFullDisk(std::numeric_limits<std::uint64_t>::max()));
  ASSERT_NE(std::getenv("MESA_SHADER_CACHE_DISABLE"), nullptr);
  EXPECT_EQ(std::string(std::getenv("MESA_SHADER_CACHE_DISABLE")), "true");

  ::setenv("MESA_SHADER_CACHE_DISABLE", "false", 1);
  EXPECT_FALSE(KeepDriverCacheOffAFullDisk(std::numeric_limits<std::uint64_t>::max()));
  EXPECT_EQ(std::string(std::getenv("MESA_SHADER_CACHE_DISABLE")), "false");
}

TEST_F(DriverCacheTest, TheCacheFolderIsTheDriversOwnChoice) {
  ::setenv("XDG_CACHE_HOME", "/x/cache", 1);
  EXPECT_EQ(DriverCacheFolder(), "/x/cache");
  ::setenv("MESA_SHADER_CACHE_DIR", "/y/mesa", 1);
  EXPECT_EQ(DriverCacheFolder(), "/y/mesa");
}

}  // namespace
}  // namespace paseo

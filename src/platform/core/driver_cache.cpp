#include "platform/core/driver_cache.h"

#include <sys/statvfs.h>

#include <cstdlib>
#include <filesystem>

namespace paseo {

namespace {

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::string DriverCacheFolder() {
  if (const char* dir = Variable("MESA_SHADER_CACHE_DIR")) return dir;
  if (const char* xdg = Variable("XDG_CACHE_HOME")) return xdg;
  if (const char* home = Variable("HOME")) return std::string(home) + "/.cache";
  return "/tmp";
}

bool KeepDriverCacheOffAFullDisk(std::uint64_t room) {
  // The person's own choice stands.
  if (Variable("MESA_SHADER_CACHE_DISABLE") != nullptr || Variable("MESA_GLSL_CACHE_DISABLE") != nullptr) return false;
  // The nearest folder that exists on the way holds the disk the cache would be made on.
  std::filesystem::path folder = DriverCacheFolder();
  std::error_code error;
  while (!folder.empty() && !std::filesystem::exists(folder, error) && folder != folder.parent_path()) folder = folder.parent_path();
  struct statvfs disk {};
  if (folder.empty() || ::statvfs(folder.c_str(), &disk) != 0) return false;
  const std::uint64_t free = static_cast<std::uint64_t>(disk.f_bavail) * static_cast<std::uint64_t>(disk.f_frsize);
  if (free >= room) return false;
  ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  return true;
}

}  // namespace paseo

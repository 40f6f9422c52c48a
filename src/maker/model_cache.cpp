#include "maker/model_cache.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "maker/walkthrough_maker.h"
#include "maker/walkthrough_scene.h"
#include "models/model_formats.h"
#include "platform/core/ascii.h"
#include "platform/core/exceptions.h"

namespace paseo {

namespace {

namespace fs = std::filesystem;

// FNV-1a, 64 bits: enough to tell files apart, and the same in every run.
std::uint64_t Hash(std::string_view text, std::uint64_t hash = 14695981039346656037ull) {
  for (char c : text) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
  return hash;
}

fs::path CacheRoot() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // The base directory rules ignore a relative value.
  if (xdg != nullptr && fs::path(xdg).is_absolute()) return fs::path(xdg) / "paseo";
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') throw Exception("No cache folder for the walkthrough: neither XDG_CACHE_HOME nor HOME is set");
  return fs::path(home) / ".cache" / "paseo";
}

}  // namespace

bool IsLevelModelFile(const std::string& fileName) {
  const std::string extension = ExtractFileExtension(fileName);
  return SameText(extension, "3ds") || SameText(extension, "prj") || SameText(extension, "glsm");
}

std::string ModelCacheFolder(const std::string& modelFile) {
  const fs::path model = fs::absolute(modelFile).lexically_normal();
  const auto modified = fs::last_write_time(model).time_since_epoch().count();
  const auto size = fs::file_size(model);
  std::uint64_t key = Hash(model.string());
  key = Hash(std::to_string(modified) + ":" + std::to_string(size), key);
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(key));
  return (CacheRoot() / name).string();
}

std::string WalkthroughForModel(const std::string& modelFile) {
  std::error_code error;
  if (!fs::is_regular_file(modelFile, error)) throw EFOpenError("File not found: \"" + modelFile + "\"");
  const std::string folder = ModelCacheFolder(modelFile);
  const fs::path description = fs::path(folder) / kDescriptionFile;
  if (!fs::is_regular_file(description, error)) {
    WalkthroughOptions options;
    options.models = {fs::absolute(modelFile).string()};
    // A folder left without its description (a made walkthrough always has one) is made again.
    options.force = true;
    MakeWalkthrough(folder, options);
  }
  return description.string();
}

}  // namespace paseo

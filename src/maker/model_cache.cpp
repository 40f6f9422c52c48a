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
  if (home == nullptr || *home == '\0')
    throw EMakerError("No cache folder for the walkthrough: neither XDG_CACHE_HOME nor HOME is set",
                      "No hay carpeta de caché para el paseo: no están definidas ni XDG_CACHE_HOME ni HOME");
  return fs::path(home) / ".cache" / "paseo";
}

}  // namespace

bool IsLevelModelFile(const std::string& fileName) {
  const std::string extension = ExtractFileExtension(fileName);
  for (const char* known : {"3ds", "prj", "glsm", "gltf", "glb", "obj"})
    if (SameText(extension, known)) return true;
  return false;
}

std::string ModelCacheFolder(const std::string& modelFile, UpAxis up) {
  const fs::path model = fs::absolute(modelFile).lexically_normal();
  const auto modified = fs::last_write_time(model).time_since_epoch().count();
  const auto size = fs::file_size(model);
  std::uint64_t key = Hash(model.string());
  key = Hash(std::to_string(modified) + ":" + std::to_string(size), key);
  // What the maker makes of a model changes between versions (models turned upright since 2):
  // an older walkthrough is not reused.
  key = Hash(std::string("maker 2, up ") + (up == UpAxis::z ? "z" : up == UpAxis::y ? "y" : "auto"), key);
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(key));
  return (CacheRoot() / name).string();
}

std::string WalkthroughForModel(const std::string& modelFile, UpAxis up) {
  std::error_code error;
  if (!fs::is_regular_file(modelFile, error)) throw EFOpenError("File not found: \"" + modelFile + "\"");
  const std::string folder = ModelCacheFolder(modelFile, up);
  const fs::path description = fs::path(folder) / kDescriptionFile;
  if (!fs::is_regular_file(description, error)) {
    WalkthroughOptions options;
    options.models = {fs::absolute(modelFile).string()};
    options.up = up;
    // Boxes of whole objects that leave the character no room are split into their pieces: a
    // person opening a model has no options to reach for.
    options.split = SplitMode::automatic;
    // A folder left without its description (a made walkthrough always has one) is made again.
    options.force = true;
    try {
      MakeWalkthrough(folder, options);
    } catch (const EMakerError&) {
      throw;
    } catch (const std::exception& e) {
      // Writing the folder failed (a full disk, a cache folder that cannot be written): the
      // window says so in its language around the system's own words.
      throw EMakerError(e.what(), "No se puede preparar el paseo de \"" + modelFile + "\" en \"" + folder + "\": " + e.what());
    }
  }
  return description.string();
}

}  // namespace paseo

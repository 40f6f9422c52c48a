#include "maker/model_cache.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "maker/walkthrough_maker.h"
#include "maker/walkthrough_scene.h"
#include "formats/model_file_formats.h"
#include "models/model_formats.h"
#include "platform/core/ascii.h"
#include "platform/core/code_page.h"
#include "platform/core/content_hash.h"
#include "platform/core/exceptions.h"
#include "platform/core/file_open.h"

namespace paseo {

namespace {

namespace fs = std::filesystem;

// What the maker makes of a model changes between versions (models turned upright since 2, the
// record of what was read since 3, the walkable space, the start on it, the up axis and units
// from the model since 4, the sky since 5, daylight in place of the lamps since 6, pieces
// sharing a vertex split whole since 7, glTF surfaces with their maps and tangents and warnings
// recorded with their kinds since 8): an older walkthrough is not reused.
constexpr int kMakerVersion = 8;
// How many walkthroughs the cache keeps: the most recently opened ones. A folder opened in the
// last minutes is never removed (another window may be loading it).
constexpr std::size_t kKeptWalkthroughs = 16;
constexpr auto kInUse = std::chrono::minutes(10);
// The record is a few lines per file read; anything far larger is not ours.
constexpr std::uintmax_t kMaxRecordBytes = 16u << 20;

fs::path CacheRoot() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // The base directory rules ignore a relative value.
  if (xdg != nullptr && fs::path(xdg).is_absolute()) return fs::path(xdg) / "paseo";
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0')
    throw EMakerError(pkOther, "", "No cache folder for the walkthrough: neither XDG_CACHE_HOME nor HOME is set",
                      "No hay carpeta de caché para el paseo: no están definidas ni XDG_CACHE_HOME ni HOME");
  return fs::path(home) / ".cache" / "paseo";
}

std::string Hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

nlohmann::json HashEntry(const std::string& key, const std::string& name, const FileHash& hash) {
  return {{key, name}, {"size", hash.size}, {"hash", Hex(hash.hash)}};
}

bool Matches(const nlohmann::json& entry, const std::string& path) {
  if (!entry.contains("size") || !entry.contains("hash")) return false;
  const std::optional<FileHash> hash = HashFile(path);
  return hash && entry["size"] == hash->size && entry["hash"] == Hex(hash->hash);
}

bool IsPlainFile(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// A warning as the maker words it (Paseo's code page) in UTF-8, its kind and fields kept apart.
MakerWarning InUtf8(const MakerWarning& warning) {
  return {warning.kind, MessageToUtf8(warning.file), MessageToUtf8(warning.text), MessageToUtf8(warning.advice), warning.joint};
}

nlohmann::json RecordOfWarning(const MakerWarning& warning) {
  return {{"kind", static_cast<int>(warning.kind)}, {"file", warning.file}, {"text", warning.text}, {"advice", warning.advice}, {"joint", warning.joint}};
}

// Raises for a warning this version did not write.
MakerWarning WarningOfRecord(const nlohmann::json& record) {
  const int kind = record.at("kind").get<int>();
  if (kind < 0 || kind > kLastProblemKind) throw EConvertError("not a kind of warning");
  return {static_cast<TProblemKind>(kind), record.at("file").get<std::string>(), record.at("text").get<std::string>(),
          record.at("advice").get<std::string>(), record.at("joint").get<std::string>()};
}

// The record of a cached walkthrough when it still stands for the model: every file it was
// made from has the same contents, every name it looked for in vain is still missing, and every
// file of the walkthrough is there, a plain file (no link) with the contents it was made with.
std::optional<nlohmann::json> CurrentRecord(const fs::path& folder) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
  const fs::path recordFile = folder / kModelCacheRecord;
  std::error_code error;
  if (!IsPlainFile(recordFile) || fs::file_size(recordFile, error) > kMaxRecordBytes) return std::nullopt;
  nlohmann::json record;
  try {
    std::ifstream in(recordFile, std::ios::binary);
    record = nlohmann::json::parse(in);
    if (record.value("maker", 0) != kMakerVersion) return std::nullopt;
    for (const auto& input : record.at("read"))
      if (!Matches(input, input.at("file").get<std::string>())) return std::nullopt;
    for (const auto& missing : record.at("missing"))
      if (FileExists(missing.get<std::string>())) return std::nullopt;
    for (const auto& file : record.at("files")) {
      const std::string name = file.at("name").get<std::string>();
      // Names of the folder's own, never a way out of it.
      if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
      if (!IsPlainFile(folder / name) || !Matches(file, (folder / name).string())) return std::nullopt;
    }
    for (const auto& warning : record.at("warnings")) WarningOfRecord(warning);
    record.at("notes").get<std::vector<std::string>>();
    record.at("spanishNotes").get<std::vector<std::string>>();
    record.at("scaledFromModel").get<bool>();
  } catch (const std::exception&) {
    return std::nullopt;  // not a record this version wrote
  }
  return record;
}

// Writes the record of a staged walkthrough into its staging folder.
void WriteRecord(const StagedWalkthrough& staged, const FilesReadRecorder& recorder) {
  nlohmann::json record = {{"maker", kMakerVersion}, {"read", nlohmann::json::array()},
                           {"missing", recorder.Missing()}, {"files", nlohmann::json::array()},
                           {"warnings", nlohmann::json::array()}};
  for (const std::string& path : recorder.Read()) {
    const std::optional<FileHash> hash = HashFile(path);
    if (hash) record["read"].push_back(HashEntry("file", path, *hash));
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(staged.StagingFolder())) {
    const std::optional<FileHash> hash = HashFile(entry.path().string());
    if (hash) record["files"].push_back(HashEntry("name", entry.path().filename().string(), *hash));
  }
  // In UTF-8 with their kinds and advice apart, as a walkthrough made now hands them over.
  for (const MakerWarning& warning : staged.Report().warnings) record["warnings"].push_back(RecordOfWarning(InUtf8(warning)));
  ModelWalkthrough made;
  NotesOfReport(staged.Report(), made);
  record["notes"] = made.notes;
  record["spanishNotes"] = made.spanishNotes;
  record["scaledFromModel"] = made.scaledFromModel;
  std::ofstream out(staged.StagingFolder() / kModelCacheRecord, std::ios::binary | std::ios::trunc);
  out << record.dump(1);
  out.close();
  if (!out) throw EStreamError("Cannot write file \"" + (staged.StagingFolder() / kModelCacheRecord).string() + "\"");
}

ModelWalkthrough FromRecord(const fs::path& folder, const nlohmann::json& record) {
  ModelWalkthrough made;
  made.folder = folder.string();
  made.description = (folder / kDescriptionFile).string();
  for (const auto& warning : record.at("warnings")) made.warnings.push_back(WarningOfRecord(warning));
  made.notes = record.at("notes").get<std::vector<std::string>>();
  made.spanishNotes = record.at("spanishNotes").get<std::vector<std::string>>();
  made.scaledFromModel = record.at("scaledFromModel").get<bool>();
  // Opened now: the last to be removed when the cache is pruned.
  ::utime((folder / kModelCacheRecord).c_str(), nullptr);
  return made;
}

// Keeps the most recently opened walkthroughs; the others go, unless opened a moment ago.
void Prune(const fs::path& root) {
  std::error_code error;
  struct Entry {
    fs::path folder;
    fs::file_time_type used;
  };
  std::vector<Entry> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
    const std::string name = entry.path().filename().string();
    const bool ours = name.size() == 16 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!ours || entry.is_symlink(error) || !entry.is_directory(error)) continue;
    fs::file_time_type used = fs::last_write_time(entry.path() / kModelCacheRecord, error);
    if (error) used = fs::last_write_time(entry.path(), error);
    entries.push_back({entry.path(), used});
  }
  if (entries.size() <= kKeptWalkthroughs) return;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used > b.used; });
  const auto now = fs::file_time_type::clock::now();
  for (std::size_t i = kKeptWalkthroughs; i < entries.size(); ++i)
    if (now - entries[i].used > kInUse) fs::remove_all(entries[i].folder, error);
}

}  // namespace

bool IsLevelModelFile(const std::string& fileName) {
  return FindModelFileFormat(ExtractFileExtension(fileName)) != nullptr;
}

bool IsWalkthroughDescription(const std::string& fileName) {
  if (SameText(ExtractFileExtension(fileName), "scn")) return true;
  std::ifstream file(fileName, std::ios::binary);
  char start[12] = {};
  file.read(start, sizeof start);
  std::string_view head(start, static_cast<std::size_t>(file.gcount()));
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  return head.substr(0, 9) == "[General]";
}

void CheckOpenable(const std::string& fileName) {
  if (!IsLevelModelFile(fileName) && !IsWalkthroughDescription(fileName)) throw NotAModelPaseoReads(fileName);
}

void NotesOfReport(const WalkthroughReport& report, ModelWalkthrough& made) {
  const auto number = [](float v, bool comma) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    std::string s = text;
    if (comma) std::replace(s.begin(), s.end(), '.', ',');
    return s;
  };
  const auto spanishUnit = [](const std::string& unit) -> std::string {
    if (unit == "metres") return "metros";
    if (unit == "centimetres") return "centímetros";
    if (unit == "millimetres") return "milímetros";
    if (unit == "inches") return "pulgadas";
    return "unidades";
  };
  for (const UpChoice& up : report.up) {
    const std::string name = MessageToUtf8(fs::path(up.model).filename().string());
    made.notes.push_back("units of " + name + ": " + up.unit + ", scale " + number(up.scale, false) + " (" + up.unitReason + ")");
    const bool told = up.unit != "units" && !up.scaleAsked;
    if (told && up.scale != 1) made.scaledFromModel = true;
    const std::string scale = number(up.scale, true);
    if (up.scaleAsked)
      made.spanishNotes.push_back("Las medidas de " + name + " se han escalado por " + scale + ", como se pidió.");
    else if (up.unit == "units")
      made.spanishNotes.push_back("Las medidas de " + name + " se toman tal cual: el modelo no dice en qué unidades está.");
    else
      // Why, in the window's words: the storeys' height that told it, or the format's rule.
      made.spanishNotes.push_back("El modelo " + name + " está en " + spanishUnit(up.unit) + (up.scale != 1 ? ": se ha escalado por " + scale : "") +
                                  " (" + (up.storey > 0 ? "sus plantas están a " + number(up.storey, true) + " unidades una de otra" : up.unitSpanish) +
                                  ").");
  }
  made.notes.push_back("start: " + report.startReason);
  made.spanishNotes.push_back("El personaje empieza " + MessageToUtf8(report.startSpanish) + ".");
  if (!report.unreachable.empty()) {
    made.notes.push_back(std::to_string(report.unreachable.size()) + " walkable region(s) cannot be reached from the start");
    made.spanishNotes.push_back("Hay " + std::to_string(report.unreachable.size()) + " zona(s) por las que se puede andar a las que no se llega desde el inicio.");
  }
}

std::string ModelCacheFolder(const std::string& modelFile, const ModelOpening& opening) {
  const fs::path model = fs::absolute(modelFile).lexically_normal();
  std::string key = model.string();
  key.append("\nmaker ").append(std::to_string(kMakerVersion));
  key.append(", up ").append(opening.up == UpAxis::z ? "z" : opening.up == UpAxis::y ? "y" : "auto");
  if (opening.scale) {
    char scale[32];
    std::snprintf(scale, sizeof scale, "%.9g", static_cast<double>(*opening.scale));
    key.append(", scale ").append(scale);
  }
  return (CacheRoot() / Hex(HashBytes(key.data(), key.size()))).string();
}

ModelWalkthrough WalkthroughForModel(const std::string& modelFile, const ModelOpening& opening) {
  std::error_code error;
  if (!fs::is_regular_file(modelFile, error))
    throw EModelError(pkFileNotFound, modelFile, "File not found: \"" + modelFile + "\"", "No se encuentra el modelo \"" + modelFile + "\"");
  const fs::path folder = ModelCacheFolder(modelFile, opening);
  struct stat status {};
  const bool there = ::lstat(folder.c_str(), &status) == 0;
  if (const auto record = CurrentRecord(folder)) return FromRecord(folder, *record);

  // Made again: made from other contents, damaged, or not a folder of ours (a link is removed,
  // never followed). One that was not there is left alone: another Paseo opening the same model
  // may have made it since.
  if (there) {
    // Other Paseos may be opening the same model at this moment: the old folder is taken away
    // in one rename, so that only one of them removes it (the others find it gone), and a
    // folder one of them made meanwhile serves the rest.
    if (const auto record = CurrentRecord(folder)) return FromRecord(folder, *record);
    static int removals = 0;
    const fs::path old = folder.parent_path() / (".paseo-old-" + std::to_string(::getpid()) + "-" + std::to_string(++removals));
    if (::rename(folder.c_str(), old.c_str()) == 0) {
      fs::remove_all(old, error);
    } else if (errno != ENOENT) {
      const std::string reason = std::strerror(errno);
      throw EMakerError(pkOther, folder.string(), "Cannot remove the old walkthrough \"" + folder.string() + "\": " + reason,
                        "No se puede quitar el paseo anterior \"" + folder.string() + "\": " + reason);
    }
    if (error)
      throw EMakerError(pkOther, old.string(), "Cannot remove the old walkthrough \"" + old.string() + "\": " + error.message(),
                        "No se puede quitar el paseo anterior \"" + old.string() + "\": " + error.message());
  }
  WalkthroughOptions options;
  options.models = {fs::absolute(modelFile).string()};
  options.up = opening.up;
  options.scale = opening.scale;
  // Boxes of whole objects that leave the character no room are split into their pieces: a
  // person opening a model has no options to reach for.
  options.split = SplitMode::automatic;
  try {
    FilesReadRecorder recorder;
    StagedWalkthrough staged = StageWalkthrough(folder.string(), options);
    WriteRecord(staged, recorder);
    try {
      staged.Commit();
    } catch (const EStreamError&) {
      // Made meanwhile by another Paseo opening the same model: that one serves.
      if (const auto record = CurrentRecord(folder)) return FromRecord(folder, *record);
      throw;
    }
    Prune(folder.parent_path());
    ModelWalkthrough made;
    made.folder = folder.string();
    made.description = (folder / kDescriptionFile).string();
    for (const MakerWarning& warning : staged.Report().warnings) made.warnings.push_back(InUtf8(warning));
    NotesOfReport(staged.Report(), made);
    return made;
  } catch (const EMakerError&) {
    throw;
  } catch (const std::exception& e) {
    // Writing the folder failed (a full disk, a cache folder that cannot be written): the
    // window says so in its language around the system's own words.
    throw EMakerError(pkOther, folder.string(), "Cannot make the walkthrough of \"" + modelFile + "\" in \"" + folder.string() + "\": " + e.what(),
                      "No se puede preparar el paseo de \"" + modelFile + "\" en \"" + folder.string() + "\": " + e.what());
  }
}

}  // namespace paseo

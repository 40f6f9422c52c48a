#include "maker/walkthrough_output.h"

#include <random>

#include "models/native_mesh_file.h"
#include "platform/core/file_open.h"

namespace paseo {

namespace fs = std::filesystem;

namespace {

// A new folder beside the destination (same file system, so the final moves are renames),
// hidden and named after it.
fs::path MakeStagingFolder(const fs::path& destination) {
  const fs::path parent = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
  std::error_code error;
  fs::create_directories(parent, error);
  std::random_device random;
  std::string base(".");
  base.append(destination.filename().string()).append(".tmp-");
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = parent / (base + std::to_string(random() % 1000000));
    if (fs::create_directory(candidate, error)) return candidate;
    if (error) break;
  }
  throw EStreamError("Cannot create a folder beside \"" + destination.string() + "\"" +
                     (error ? ": " + error.message() : std::string()));
}

void RemoveQuietly(const fs::path& folder) {
  std::error_code ignored;
  if (!folder.empty()) fs::remove_all(folder, ignored);
}

}  // namespace

WalkthroughWriter::WalkthroughWriter(const std::string& destination)
    : destination_(fs::path(destination).lexically_normal()) {
  // "out/" names the folder "out".
  if (!destination_.has_filename()) destination_ = destination_.parent_path();
  staging_ = MakeStagingFolder(destination_);
}

WalkthroughWriter::~WalkthroughWriter() { RemoveQuietly(staging_); }

void WalkthroughWriter::Write(const std::string& name, const std::string& bytes) {
  Write(name, [&](TStream& stream) { stream.WriteBuffer(bytes.data(), bytes.size()); });
}

void WalkthroughWriter::Write(const std::string& name, const std::function<void(TStream&)>& write) {
  const std::unique_ptr<TFileStream> stream = CreateFileForWriting((staging_ / name).string());
  write(*stream);
  stream->Close();
}

StagedWalkthrough WalkthroughWriter::Finish(WalkthroughReport report) {
  StagedWalkthrough staged(destination_, std::exchange(staging_, fs::path()), std::move(report));
  return staged;
}

void SaveNativeMesh(TBaseMesh& model, TStream& stream) {
  TNativeMeshVectorFile file(&model);
  file.WriteModelStream(stream);
}

StagedWalkthrough::StagedWalkthrough(fs::path destination, fs::path staging, WalkthroughReport report)
    : destination_(std::move(destination)), staging_(std::move(staging)), report_(std::move(report)) {}

StagedWalkthrough::StagedWalkthrough(StagedWalkthrough&& other) noexcept
    : destination_(std::move(other.destination_)),
      staging_(std::exchange(other.staging_, fs::path())),
      report_(std::move(other.report_)) {}

StagedWalkthrough::~StagedWalkthrough() { RemoveQuietly(staging_); }

void StagedWalkthrough::Commit() {
  PASEO_ASSERT(!staging_.empty());
  std::error_code error;
  // A folder that is not there, or an empty one, is replaced at once.
  if (!fs::exists(destination_, error) || fs::is_empty(destination_, error)) {
    fs::rename(staging_, destination_, error);
    if (!error) {
      staging_.clear();
      return;
    }
  }
  // Into a folder with files (--force): each file replaces its namesake; others stay.
  for (const fs::directory_entry& entry : fs::directory_iterator(staging_)) {
    fs::rename(entry.path(), destination_ / entry.path().filename(), error);
    if (error)
      throw EStreamError("Cannot move \"" + entry.path().filename().string() + "\" into \"" + destination_.string() +
                         "\": " + error.message());
  }
  RemoveQuietly(staging_);
  staging_.clear();
}

}  // namespace paseo

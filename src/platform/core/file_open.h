#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/streams.h"

namespace paseo {

// Resolves a file name the way files written on Windows expect: backslashes separate
// folders, and a component that does not exist exactly is matched without regard to ASCII
// letter case. Answers nothing when no file or folder matches.
std::optional<std::string> ResolveFileName(const std::string& name);

// True when the name resolves to a regular file.
bool FileExists(const std::string& name);

// Opens a file for reading; raises EFOpenError "File not found: \"name\"" when it does not
// resolve or cannot be opened.
std::unique_ptr<TFileStream> OpenFileForReading(const std::string& name);

// Creates or truncates a file for writing; raises EFOpenError "Cannot create file \"name\"".
std::unique_ptr<TFileStream> CreateFileForWriting(const std::string& name);

// The whole file as bytes, through OpenFileForReading.
std::string ReadWholeFile(const std::string& name);

// While one lives on a thread, the files that thread opens for reading (and the names it looked
// for and did not find) are listed in it: what a result made from files depends on.
class FilesReadRecorder {
public:
  FilesReadRecorder();
  ~FilesReadRecorder();
  FilesReadRecorder(const FilesReadRecorder&) = delete;
  FilesReadRecorder& operator=(const FilesReadRecorder&) = delete;

  // Absolute names, each once, in the order first met.
  const std::vector<std::string>& Read() const { return read_; }
  const std::vector<std::string>& Missing() const { return missing_; }

  // Called by the opening functions.
  static void Opened(const std::string& path);
  static void NotFound(const std::string& name);

private:
  std::vector<std::string> read_, missing_;
  FilesReadRecorder* outer_;
};

// Moves the working directory to a folder (none: stays) for a scope and back afterwards, as
// the open dialog leaves it at a description's folder while it loads.
class WorkingDirScope {
public:
  explicit WorkingDirScope(const std::filesystem::path& dir);
  ~WorkingDirScope();
  WorkingDirScope(const WorkingDirScope&) = delete;
  WorkingDirScope& operator=(const WorkingDirScope&) = delete;

private:
  std::filesystem::path previous_;
};

}  // namespace paseo

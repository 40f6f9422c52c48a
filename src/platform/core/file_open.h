#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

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

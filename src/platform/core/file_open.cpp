#include "platform/core/file_open.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/core/ascii.h"
#include "platform/core/code_page.h"
#include "platform/core/exceptions.h"

namespace paseo {

namespace {

bool Exists(const std::string& path, bool regular_only) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  return !regular_only || S_ISREG(st.st_mode);
}

// The entry of folder dir whose name equals part ignoring ASCII case; the exact name wins.
// Entries are also compared in the code page (folder entries are UTF-8 on disk, Paseo's
// names Windows-1252), so "SALÓN.mat" from a description finds "salón.mat".
std::optional<std::string> MatchInFolder(const std::string& dir, const std::string& part,
                                         const std::string& codePagePart) {
  if (Exists(dir + "/" + part, false)) return part;
  DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* e = readdir(d)) {
    if (SameText(e->d_name, part) || SameText(Utf8ToCp1252(e->d_name), codePagePart)) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

// Resolves path (slashes only) folder by folder; parts and codePageParts hold the same
// components in the file system's encoding and in the code page.
std::optional<std::string> MatchPath(const std::string& path, const std::string& codePagePath) {
  if (Exists(path, false)) return path;
  const auto split = [](const std::string& p) {
    std::vector<std::string> parts;
    std::size_t start = p[0] == '/' ? 1 : 0;
    while (start <= p.size()) {
      std::size_t slash = p.find('/', start);
      if (slash == std::string::npos) slash = p.size();
      parts.push_back(p.substr(start, slash - start));
      start = slash + 1;
    }
    return parts;
  };
  const std::vector<std::string> parts = split(path);
  std::vector<std::string> codePageParts = split(codePagePath);
  if (codePageParts.size() != parts.size()) codePageParts = parts;
  const bool absolute = path[0] == '/';
  std::string resolved = absolute ? "" : ".";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const std::string& part = parts[k];
    if (part.empty() || part == ".") continue;
    std::string actual = part;
    if (part != "..") {
      auto match = MatchInFolder(resolved, part, codePageParts[k]);
      if (!match) return std::nullopt;
      actual = *match;
    }
    resolved += "/" + actual;
  }
  if (!absolute) resolved.erase(0, 2);  // the leading "./"
  if (resolved.empty()) return std::nullopt;
  return resolved;
}

std::string WithSlashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// What is wrong with a resolved name that is not a readable regular file, or nothing.
std::optional<std::string> Problem(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ELOOP) return "too many levels of symbolic links";
    if (errno == EACCES) return "permission denied";
    return std::nullopt;  // gone: not found
  }
  if (S_ISDIR(st.st_mode)) return "is a folder";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ResolveFileName(const std::string& name) {
  if (name.empty()) return std::nullopt;
  // The name exactly as given first: a real name may hold a backslash, and a name typed on
  // this system is already in its encoding.
  if (Exists(name, false)) return name;
  // Then as a name from a Windows file: backslashes are separators, and the code page's
  // characters are stored as UTF-8 on this system.
  const std::string codePage = WithSlashes(name);
  if (auto found = MatchPath(codePage, codePage)) return found;
  if (!IsValidUtf8(name)) return MatchPath(Cp1252ToUtf8(codePage), codePage);
  return std::nullopt;
}

bool FileExists(const std::string& name) {
  auto path = ResolveFileName(name);
  const bool exists = path && Exists(*path, true);
  if (!exists) FilesReadRecorder::NotFound(name);
  return exists;
}

namespace {
thread_local FilesReadRecorder* t_recorder = nullptr;

void AddOnce(std::vector<std::string>& names, const std::string& name) {
  std::error_code error;
  std::string absolute = std::filesystem::absolute(name, error).lexically_normal().string();
  if (error) absolute = name;
  if (std::find(names.begin(), names.end(), absolute) == names.end()) names.push_back(std::move(absolute));
}
}  // namespace

FilesReadRecorder::FilesReadRecorder() : outer_(std::exchange(t_recorder, this)) {}

FilesReadRecorder::~FilesReadRecorder() { t_recorder = outer_; }

void FilesReadRecorder::Opened(const std::string& path) {
  if (t_recorder != nullptr) AddOnce(t_recorder->read_, path);
}

void FilesReadRecorder::NotFound(const std::string& name) {
  if (t_recorder != nullptr) AddOnce(t_recorder->missing_, WithSlashes(name));
}

std::unique_ptr<TFileStream> OpenFileForReading(const std::string& name) {
  const auto path = ResolveFileName(name);
  if (!path) {
    FilesReadRecorder::NotFound(name);
    throw EFOpenError::NotFound(name);
  }
  if (const auto problem = Problem(*path)) throw EFOpenError("Cannot open file \"" + name + "\": " + *problem, pkCannotOpen, name);
  std::FILE* f = std::fopen(path->c_str(), "rb");
  if (f != nullptr) FilesReadRecorder::Opened(*path);
  if (f == nullptr) {
    if (errno == ENOENT) throw EFOpenError::NotFound(name);
    throw EFOpenError("Cannot open file \"" + name + "\": " +
                          (errno == EACCES ? std::string("permission denied") : std::string(std::strerror(errno))),
                      pkCannotOpen, name);
  }
  return std::make_unique<TFileStream>(f, name);
}

std::unique_ptr<TFileStream> CreateFileForWriting(const std::string& name) {
  // A name that is not UTF-8 is Paseo's code page; one that is was typed on this system.
  std::string path = WithSlashes(name);
  if (!IsValidUtf8(path)) path = Cp1252ToUtf8(path);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw EFOpenError("Cannot create file \"" + name + "\": " + WriteFailureReason(errno));
  return std::make_unique<TFileStream>(f, name);
}

std::string ReadWholeFile(const std::string& name) {
  auto stream = OpenFileForReading(name);
  const std::int64_t size = stream->Size();
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  stream->ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

WorkingDirScope::WorkingDirScope(const std::filesystem::path& dir) {
  // A working directory that was deleted meanwhile has no path to go back to: the scope then
  // leaves the process in dir.
  std::error_code error;
  previous_ = std::filesystem::current_path(error);
  if (error) previous_.clear();
  if (!dir.empty()) std::filesystem::current_path(dir);
}

WorkingDirScope::~WorkingDirScope() {
  if (previous_.empty()) return;
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace paseo

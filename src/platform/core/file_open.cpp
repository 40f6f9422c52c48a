#include "platform/core/file_open.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/core/ascii.h"
#include "platform/core/exceptions.h"

namespace paseo {

namespace {

bool Exists(const std::string& path, bool regular_only) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  return !regular_only || S_ISREG(st.st_mode);
}

// The entry of folder dir whose name equals part ignoring ASCII case; the exact name wins.
std::optional<std::string> MatchInFolder(const std::string& dir, const std::string& part) {
  if (Exists(dir + "/" + part, false)) return part;
  DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* e = readdir(d)) {
    if (SameText(e->d_name, part)) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

std::optional<std::string> ResolveFileName(const std::string& name) {
  if (name.empty()) return std::nullopt;
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  if (Exists(path, false)) return path;

  const bool absolute = path[0] == '/';
  std::string resolved = absolute ? "" : ".";
  std::size_t start = absolute ? 1 : 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    std::string actual = part;
    if (part != "..") {
      auto match = MatchInFolder(resolved, part);
      if (!match) return std::nullopt;
      actual = *match;
    }
    resolved += "/" + actual;
  }
  if (!absolute) resolved.erase(0, 2);  // the leading "./"
  if (resolved.empty()) return std::nullopt;
  return resolved;
}

bool FileExists(const std::string& name) {
  auto path = ResolveFileName(name);
  return path && Exists(*path, true);
}

std::unique_ptr<TFileStream> OpenFileForReading(const std::string& name) {
  auto path = ResolveFileName(name);
  std::FILE* f = nullptr;
  if (path && Exists(*path, true)) f = std::fopen(path->c_str(), "rb");
  if (f == nullptr) throw EFOpenError("File not found: \"" + name + "\"");
  return std::make_unique<TFileStream>(f, name);
}

std::unique_ptr<TFileStream> CreateFileForWriting(const std::string& name) {
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw EFOpenError("Cannot create file \"" + name + "\"");
  return std::make_unique<TFileStream>(f, name);
}

std::string ReadWholeFile(const std::string& name) {
  auto stream = OpenFileForReading(name);
  const std::int64_t size = stream->Size();
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  stream->ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace paseo

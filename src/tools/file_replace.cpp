#include "tools/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace paseo {

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

[[noreturn]] void Fail(const std::string& what, int error) {
  throw EStreamError(what + ": " + std::strerror(error));
}

[[noreturn]] void Exists(const std::string& path) { throw EFileExists("File " + Quoted(path) + " exists; it is kept"); }

// The new file until it has its name: removed when the write does not get that far.
class TTemporaryFile {
public:
  explicit TTemporaryFile(const std::string& path) : name_(TemplateFor(path)) {
    fd_ = ::mkstemp(name_.data());
    if (fd_ < 0) Fail("Cannot create a file beside " + Quoted(path), errno);
  }
  ~TTemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!named_) ::unlink(name_.c_str());
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  void Write(std::string_view bytes, mode_t mode) {
    if (::fchmod(fd_, mode) != 0) Fail("Cannot write file " + Quoted(name_), errno);
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail("Cannot write file " + Quoted(name_), n < 0 ? errno : EIO);
      done += static_cast<std::size_t>(n);
    }
    // On the disk before the name moves to it, so that a crash cannot leave the name on an
    // empty file.
    if (::fsync(fd_) != 0) Fail("Cannot write file " + Quoted(name_), errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail("Cannot write file " + Quoted(name_), errno);
  }

  const std::string& Name() const { return name_; }
  void Named() { named_ = true; }

private:
  // A hidden name beside the target, so that the rename stays within one file system.
  static std::string TemplateFor(const std::string& path) {
    const std::filesystem::path target(path);
    std::string name(1, '.');
    name.append(target.filename().string()).append(".XXXXXX");
    return (target.parent_path() / name).string();
  }

  std::string name_;
  int fd_ = -1;
  bool named_ = false;
};

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void CheckReplaceable(const std::string& path, bool replace) {
  struct stat existing {};
  if (!replace && ::lstat(path.c_str(), &existing) == 0) Exists(path);
}

void WriteFileAtomically(const std::string& path, std::string_view bytes, bool replace) {
  if (path.empty() || std::filesystem::path(path).filename().empty())
    throw EStreamError("Cannot write file " + Quoted(path) + ": not a file name");
  CheckReplaceable(path, replace);
  struct stat existing {};
  const bool exists = ::lstat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) throw EStreamError("Cannot write file " + Quoted(path) + ": a folder");

  TTemporaryFile file(path);
  file.Write(bytes, exists && S_ISREG(existing.st_mode) ? (existing.st_mode & 07777) : NewFileMode());
  if (replace) {
    if (::rename(file.Name().c_str(), path.c_str()) != 0) Fail("Cannot write file " + Quoted(path), errno);
  } else if (::renameat2(AT_FDCWD, file.Name().c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) Exists(path);
    if (errno != EINVAL && errno != ENOSYS) Fail("Cannot write file " + Quoted(path), errno);
    // A file system without the no-replace rename: a hard link fails just the same when the
    // name is taken.
    if (::link(file.Name().c_str(), path.c_str()) != 0) {
      if (errno == EEXIST) Exists(path);
      Fail("Cannot write file " + Quoted(path), errno);
    }
    ::unlink(file.Name().c_str());
  }
  file.Named();
}

}  // namespace paseo

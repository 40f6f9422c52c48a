#include "maker/staging_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "maker/walkthrough_scene.h"
#include "platform/core/file_open.h"

namespace paseo {

namespace fs = std::filesystem;

namespace {

// Staging folders are named ".paseo-make-<process>-<number>": short whatever the destination's
// name (a destination name near the system's limit still gets one), and the process tells
// whether the maker that made one is still running.
constexpr const char* kStagingPrefix = ".paseo-make-";
// Files the forced commit moved aside, inside the staging folder, until the commit is over.
constexpr const char* kReplacedFolder = ".reemplazados";

std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// --- Staging folders of this process, for the signal handlers ---------------------------------

// A handler may only read memory and make system calls: the folders live in fixed slots.
struct StagingSlot {
  std::atomic<bool> taken{false};
  std::atomic<bool> ready{false};
  char path[4096];
};
StagingSlot g_slots[4];

int Register(const fs::path& folder) {
  const std::string text = folder.string();
  if (text.size() >= sizeof g_slots[0].path) return -1;
  for (int i = 0; i < 4; ++i) {
    bool expected = false;
    if (!g_slots[i].taken.compare_exchange_strong(expected, true)) continue;
    std::memcpy(g_slots[i].path, text.c_str(), text.size() + 1);
    g_slots[i].ready.store(true);
    return i;
  }
  return -1;  // more stagings at once than slots: those are left to the next run
}

void Unregister(int slot) {
  if (slot < 0) return;
  g_slots[slot].ready.store(false);
  g_slots[slot].taken.store(false);
}

// Removes a folder two levels deep (the staging folder and the replaced files' folder) with
// system calls only, as a signal handler may.
void RemoveInHandler(const char* path, int depth) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  alignas(8) char buffer[4096];
  char child[4096];
  for (int rounds = 0; rounds < 10000; ++rounds) {
    const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      if (::unlinkat(fd, name, 0) == 0 || depth == 0) continue;
      const std::size_t length = std::strlen(path), nameLength = std::strlen(name);
      if (length + 1 + nameLength >= sizeof child) continue;
      std::memcpy(child, path, length);
      child[length] = '/';
      std::memcpy(child + length + 1, name, nameLength + 1);
      RemoveInHandler(child, depth - 1);
    }
  }
  ::close(fd);
  ::rmdir(path);
}

void OnEndingSignal(int signal) {
  for (StagingSlot& slot : g_slots)
    if (slot.ready.load()) RemoveInHandler(slot.path, 1);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// SIGINT and SIGTERM wait while it lives: a commit is not cut off half way.
class SignalsHeld {
public:
  SignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &ending, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
  sigset_t before_;
};

// --- Making and removing staging folders ----------------------------------------------------

void RemoveQuietly(const fs::path& folder) {
  std::error_code ignored;
  if (!folder.empty()) fs::remove_all(folder, ignored);
}

// Staging folders in the folder left by makers that are no longer running (killed, or the
// machine stopped). A process of another name may have taken the number since; the prefix is
// ours, so what is removed is a maker's in any case.
void RemoveStaleStaging(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return;
  const std::string prefix = kStagingPrefix;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0 || !entry.is_directory(error) || entry.is_symlink(error)) continue;
    const long process = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (process <= 0 || process == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH) continue;
    RemoveQuietly(entry.path());
  }
}

// A new staging folder in the given folder.
fs::path MakeStagingFolder(const fs::path& in, const fs::path& destination) {
  std::random_device random;
  const std::string base = kStagingPrefix + std::to_string(::getpid()) + "-";
  std::error_code error;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = in / (base + std::to_string(random() % 1000000));
    if (fs::create_directory(candidate, error)) return candidate;
    if (error) break;
  }
  throw EStreamError("Cannot write the walkthrough into " + Quoted(destination) +
                     (error ? ": " + WriteFailureReason(error.value()) : std::string()));
}

// --- Moving files in --------------------------------------------------------------------------

bool Exists(const fs::path& path, struct stat& status) { return ::lstat(path.c_str(), &status) == 0; }

// Renames without replacing: EEXIST when the name is taken.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a hard link fails just the same when the name
  // is taken; one without hard links either (FAT) is checked, then renamed.
  if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0 ? 0 : errno;
  if (errno == EEXIST) return EEXIST;
  struct stat status {};
  if (Exists(to, status)) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// The staged files in the order they move in: the scene description last, so that the
// destination has a description only once everything it names is there.
std::vector<std::string> StagedNames(const fs::path& staging) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(staging)) {
    const std::string name = entry.path().filename().string();
    if (name != kReplacedFolder) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const bool aLast = a == kDescriptionFile, bLast = b == kDescriptionFile;
    return aLast != bLast ? bLast : a < b;
  });
  return names;
}

}  // namespace

StagingWriter::StagingWriter(const std::string& destination, bool force)
    : destination_(fs::path(destination).lexically_normal()), force_(force) {
  // "out/" names the folder "out".
  if (!destination_.has_filename()) destination_ = destination_.parent_path();
  std::error_code error;
  fs::path stageIn;
  if (fs::is_directory(destination_, error)) {
    // Staged inside an existing destination: always its file system (a mount point, the root
    // of a USB stick), and the folder itself is never replaced (a shell or a file manager may
    // be in it).
    stageIn = destination_;
  } else {
    stageIn = destination_.has_parent_path() ? destination_.parent_path() : fs::path(".");
    fs::create_directories(stageIn, error);
    if (error)
      throw EStreamError("Cannot create folder " + Quoted(stageIn) + ": " + WriteFailureReason(error.value()));
  }
  RemoveStaleStaging(stageIn);
  staging_ = MakeStagingFolder(stageIn, destination_);
  slot_ = Register(staging_);
}

StagingWriter::~StagingWriter() {
  Unregister(slot_);
  RemoveQuietly(staging_);
}

void StagingWriter::Write(const std::string& name, const std::string& bytes) {
  Write(name, [&](TStream& stream) { stream.WriteBuffer(bytes.data(), bytes.size()); });
}

void StagingWriter::Write(const std::string& name, const std::function<void(TStream&)>& write) {
  const std::unique_ptr<TFileStream> stream = CreateFileForWriting((staging_ / name).string());
  try {
    write(*stream);
    stream->Close();
  } catch (const EStreamError&) {
    if (stream->WriteErrorNumber() == 0) throw;
    // Said of the walkthrough's file, not of the hidden staging folder's.
    throw EStreamError("Cannot write " + Quoted(destination_ / name) + ": " +
                       WriteFailureReason(stream->WriteErrorNumber()));
  }
}

StagedWalkthrough StagingWriter::Finish(WalkthroughReport report) {
  // The staged walkthrough registers the folder before this writer lets it go, so a signal
  // finds it at every moment.
  StagedWalkthrough staged(destination_, std::exchange(staging_, fs::path()), force_, std::move(report));
  Unregister(std::exchange(slot_, -1));
  return staged;
}

StagedWalkthrough::StagedWalkthrough(fs::path destination, fs::path staging, bool force, WalkthroughReport report)
    : destination_(std::move(destination)),
      staging_(std::move(staging)),
      force_(force),
      report_(std::move(report)),
      slot_(Register(staging_)) {}

StagedWalkthrough::StagedWalkthrough(StagedWalkthrough&& other) noexcept
    : destination_(std::move(other.destination_)),
      staging_(std::exchange(other.staging_, fs::path())),
      force_(other.force_),
      report_(std::move(other.report_)),
      slot_(std::exchange(other.slot_, -1)) {}

StagedWalkthrough::~StagedWalkthrough() {
  Unregister(slot_);
  RemoveQuietly(staging_);
}

void StagedWalkthrough::Commit() {
  PASEO_ASSERT(!staging_.empty());
  const SignalsHeld held;
  std::error_code error;
  if (staging_.parent_path() != destination_) {
    // Staged beside a destination that was not there: it becomes the destination in one
    // rename, which fails when the name has been taken by a folder with files meanwhile.
    fs::rename(staging_, destination_, error);
    if (!error) {
      Unregister(std::exchange(slot_, -1));
      staging_.clear();
      return;
    }
    if (!fs::is_directory(destination_)) throw EStreamError("Cannot write the walkthrough into " + Quoted(destination_) + ": " + error.message());
    if (!force_)
      throw EStreamError("Files appeared in " + Quoted(destination_) +
                         " while the walkthrough was made: they are kept and nothing was written; --force writes into it");
  }
  MoveFilesIn();
  Unregister(std::exchange(slot_, -1));
  RemoveQuietly(std::exchange(staging_, fs::path()));
}

void StagedWalkthrough::MoveFilesIn() {
  const std::vector<std::string> names = StagedNames(staging_);
  // Every target first: a folder in the way, or (without force) a file that appeared, stops
  // the commit before anything moves.
  for (const std::string& name : names) {
    struct stat status {};
    if (!Exists(destination_ / name, status)) continue;
    if (S_ISDIR(status.st_mode))
      throw EStreamError("Cannot replace " + Quoted(destination_ / name) + ": it is a folder; nothing was written");
    if (!force_)
      throw EStreamError(Quoted(destination_ / name) +
                         " appeared while the walkthrough was made: it is kept and nothing was written; --force replaces it");
  }
  const fs::path replaced = staging_ / kReplacedFolder;
  struct Move {
    std::string name;
    bool movedAside = false;  // the old file is in the replaced folder
    bool movedIn = false;     // the new file has its name
  };
  std::vector<Move> moves;
  moves.reserve(names.size());
  const auto undo = [&] {
    for (auto move = moves.rbegin(); move != moves.rend(); ++move) {
      if (move->movedIn) ::rename((destination_ / move->name).c_str(), (staging_ / move->name).c_str());
      if (move->movedAside) ::rename((replaced / move->name).c_str(), (destination_ / move->name).c_str());
    }
  };
  // The old description goes aside first: killed part way (SIGKILL, a power cut), the folder
  // then holds no description and refuses to load, rather than an old description over a mix of
  // old and new files; the next make into it puts a whole walkthrough there.
  if (force_) {
    struct stat status {};
    const fs::path description = destination_ / kDescriptionFile;
    if (Exists(description, status)) {
      if (!fs::exists(replaced)) ::mkdir(replaced.c_str(), 0700);
      if (::rename(description.c_str(), (replaced / kDescriptionFile).c_str()) != 0) {
        const int failure = errno;
        throw EStreamError("Cannot move " + Quoted(description) + " aside: " + WriteFailureReason(failure) + "; the folder is as it was");
      }
      moves.push_back(Move{kDescriptionFile, true, false});
    }
  }
  for (const std::string& name : names) {
    Move& move = moves.emplace_back(Move{name});
    const fs::path target = destination_ / name;
    int failure = 0;
    struct stat status {};
    if (force_ && Exists(target, status)) {
      // Aside rather than over, so that a later failure can put it back.
      if (!fs::exists(replaced)) ::mkdir(replaced.c_str(), 0700);
      if (::rename(target.c_str(), (replaced / name).c_str()) == 0)
        move.movedAside = true;
      else
        failure = errno;
    }
    if (failure == 0) failure = RenameNoReplace(staging_ / name, target);
    if (failure == 0) {
      move.movedIn = true;
      continue;
    }
    undo();
    if (failure == EEXIST && !force_)
      throw EStreamError(Quoted(target) + " appeared while the walkthrough was made: it is kept and nothing was written; --force replaces it");
    throw EStreamError("Cannot move " + Quoted(name) + " into " + Quoted(destination_) + ": " +
                       WriteFailureReason(failure) + "; the folder is as it was");
  }
}

void RemoveStagingFoldersOnSignals() {
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM}) {
    // A signal the caller chose to ignore (nohup's) stays ignored.
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace paseo

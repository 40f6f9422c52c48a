#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "maker/walkthrough_report.h"
#include "platform/core/streams.h"

namespace paseo {

// A walkthrough written into a hidden staging folder on the destination's file system (beside
// it, or inside it when it is a mount point). Commit moves it in; destroying it uncommitted
// removes the staging folder, so the destination is never left half made.
class StagedWalkthrough {
public:
  StagedWalkthrough(std::filesystem::path destination, std::filesystem::path staging, bool force,
                    WalkthroughReport report);
  ~StagedWalkthrough();
  StagedWalkthrough(StagedWalkthrough&&) noexcept;
  StagedWalkthrough& operator=(StagedWalkthrough&&) = delete;
  StagedWalkthrough(const StagedWalkthrough&) = delete;
  StagedWalkthrough& operator=(const StagedWalkthrough&) = delete;

  const WalkthroughReport& Report() const { return report_; }
  // Where the walkthrough is staged until the commit, for a caller that adds a file of its own
  // (the model cache's record) so that it moves in with the rest.
  const std::filesystem::path& StagingFolder() const { return staging_; }
  // Without force the staged folder becomes the destination in one rename, which only takes a
  // missing or empty folder: files that appeared in it meanwhile are kept and the commit is
  // refused (EStreamError). With force the files move in one by one, each replacing its
  // namesake, the scene description last; every target is checked first, and a move that
  // fails puts back what the earlier ones replaced. SIGINT and SIGTERM wait until it is over.
  void Commit();

private:
  void MoveFilesIn();

  std::filesystem::path destination_;
  std::filesystem::path staging_;
  bool force_ = false;
  WalkthroughReport report_;
  int slot_ = -1;  // where the signal handlers find the staging folder
};

// From now on SIGINT and SIGTERM remove the staging folders of this process before it ends
// (the maker program calls it; the folders of a process killed otherwise are removed by the
// next make in the same place).
void RemoveStagingFoldersOnSignals();

// Writes a walkthrough's files into a new hidden staging folder on the destination's file
// system; Finish hands it over as a StagedWalkthrough. Destroyed before Finish, it removes what
// it wrote. Staging folders of makers that are no longer running are removed on the way.
class StagingWriter {
public:
  StagingWriter(const std::string& destination, bool force);
  ~StagingWriter();
  StagingWriter(const StagingWriter&) = delete;
  StagingWriter& operator=(const StagingWriter&) = delete;

  // A file of the folder; a failed write (a full disk) raises EStreamError.
  void Write(const std::string& name, const std::string& bytes);
  void Write(const std::string& name, const std::function<void(TStream&)>& write);

  StagedWalkthrough Finish(WalkthroughReport report);

private:
  std::filesystem::path destination_;
  std::filesystem::path staging_;
  bool force_ = false;
  int slot_ = -1;  // where the signal handlers find the staging folder
};

}  // namespace paseo

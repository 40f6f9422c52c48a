#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "maker/level_pieces.h"
#include "maker/walking_start.h"
#include "platform/core/exceptions.h"
#include "platform/core/vector_types.h"

namespace paseo {

// A walkthrough made from model files: every mesh object (or connected piece of one) becomes a
// level mesh of its own, centred on itself so that its collision box is its own bounds; the
// character (the bundled figure or an MD2 model) stands on a free spot of the lowest floor.
// docs/making-walkthroughs.md tells the rules.

// objects: a level mesh per mesh object; parts: per connected piece; automatic: objects, or
// parts when the boxes of whole objects leave the character no room that parts would.
enum class SplitMode { objects, parts, automatic };

// triangles: the walkthrough walks on the level's own triangles (floors, stairs, walls, a camera
// kept inside); boxes: one collision box per level mesh and a flat walk, as hand-written
// walkthroughs do.
enum class WalkMode { triangles, boxes };

struct WalkthroughOptions {
  std::vector<std::string> models;
  SplitMode split = SplitMode::objects;
  std::string character;  // an MD2 file; empty: the bundled figure
  std::string skin;       // the character's picture; empty: none (the figure brings its own)
  // Multiplies the models' units; none: each model's units as the model tells them (metres
  // when it does not).
  std::optional<float> scale;
  UpAxis up = UpAxis::automatic;
  WalkMode walk = WalkMode::triangles;
  std::optional<StartPlace> start;  // where the character stands; none: where a person would begin
  bool force = false;              // write into a folder that is not empty
};

// The command line asked for something that cannot be done as asked (a folder that is not
// empty, a scale of 0, ...).
class EWalkthroughUsage : public Exception {
public:
  using Exception::Exception;
};

// No place in the level where the character's collision sphere touches nothing.
class ENoFreeSpot : public EMakerError {
public:
  ENoFreeSpot(const std::string& message, std::string spanish, bool partsWouldFit)
      : EMakerError(message, std::move(spanish)), parts_would_fit_(partsWouldFit) {}
  // Whether a level mesh per connected piece would leave the character room.
  bool PartsWouldFit() const { return parts_would_fit_; }

private:
  bool parts_would_fit_;
};

struct MadeLevelMesh {
  std::string object;  // the freeform's name in the scene
  std::string file;    // its model file in the folder
  int triangles = 0;
  TAffineVector boxMin, boxMax;  // its collision box in the scene
};

// Which axis of a model was taken as up, and why; the unit its numbers were taken in, and why.
struct UpChoice {
  std::string model;
  UpAxis axis = UpAxis::y;
  std::string reason;
  bool declared = false;     // the format declared the axis (and the unit)
  float scale = 1;           // what made the model's units metres
  std::string unit = "units";  // "metres", "centimetres", ..., or "units" when nothing told
  std::string unitReason;
  std::string unitSpanish;  // the format's rule that told the unit, in the window's words; "" otherwise
  float storey = 0;  // the storey's height in the model's own numbers that told the unit; 0: none
};

struct WalkthroughReport {
  std::string folder;
  std::vector<UpChoice> up;
  SplitMode split = SplitMode::objects;  // as made (never automatic)
  WalkMode walk = WalkMode::triangles;
  std::vector<MadeLevelMesh> meshes;
  TAffineVector start{0, 0, 0};
  TAffineVector direction{1, 0, 0};
  bool startFound = false;  // picked by the maker rather than given
  std::string startReason;  // where and why, in the report's words and the window's
  std::string startSpanish;
  // Walking on triangles: the walkable ground (square units), its regions, those of them the
  // start cannot reach, and whether the maker laid a ground under an object.
  float walkableArea = 0;
  int walkableRegions = 0;
  std::vector<UnreachableRegion> unreachable;
  bool groundAdded = false;
  float scale = 1;  // the first model's
  std::string character;  // the MD2 file, or "" for the bundled figure
  std::vector<std::string> warnings;
};

// A warning as a window shows it: without the advice for the maker's command line that some
// end with ("...: it may lie on its side; try --up=z"), which a person in a window cannot
// follow.
std::string WithoutCommandLineAdvice(const std::string& warning);

// The same facts for people and for programs.
std::string ReportText(const WalkthroughReport& report);
nlohmann::ordered_json ReportJson(const WalkthroughReport& report);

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

// Reads the models and writes the walkthrough into a staging folder. Raises EWalkthroughUsage
// for options that cannot be met (including a destination that is not empty without force),
// EModelError for a model that cannot be read, ENoFreeSpot when the character has nowhere to
// stand; the destination is untouched in every case.
StagedWalkthrough StageWalkthrough(const std::string& folder, const WalkthroughOptions& options);

// StageWalkthrough, then Commit.
WalkthroughReport MakeWalkthrough(const std::string& folder, const WalkthroughOptions& options);

}  // namespace paseo

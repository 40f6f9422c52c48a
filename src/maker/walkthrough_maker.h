#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "maker/level_pieces.h"
#include "maker/staging_folder.h"
#include "maker/walking_start.h"
#include "maker/walkthrough_report.h"
#include "platform/core/exceptions.h"
#include "platform/core/vector_types.h"

namespace paseo {

// A walkthrough made from model files: every mesh object (or connected piece of one) becomes a
// level mesh of its own, centred on itself so that its collision box is its own bounds; the
// character (the bundled figure or an MD2 model) stands on a free spot of the lowest floor.
// docs/making-walkthroughs.md tells the rules.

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

// No place in the level where the character's body touches nothing (pkNoRoom); the advice says
// what the command line can do about it.
class ENoFreeSpot : public EMakerError {
public:
  ENoFreeSpot(const std::string& text, std::string spanish, std::string advice, bool partsWouldFit)
      : EMakerError(pkNoRoom, {}, text, std::move(spanish), std::move(advice)), parts_would_fit_(partsWouldFit) {}
  // Whether a level mesh per connected piece would leave the character room.
  bool PartsWouldFit() const { return parts_would_fit_; }

private:
  bool parts_would_fit_;
};

// Reads the models and writes the walkthrough into a staging folder. Raises EWalkthroughUsage
// for options that cannot be met (including a destination that is not empty without force),
// EModelError for a model that cannot be read, ENoFreeSpot when the character has nowhere to
// stand; the destination is untouched in every case.
StagedWalkthrough StageWalkthrough(const std::string& folder, const WalkthroughOptions& options);

// StageWalkthrough, then Commit.
WalkthroughReport MakeWalkthrough(const std::string& folder, const WalkthroughOptions& options);

}  // namespace paseo

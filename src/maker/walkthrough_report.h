#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "maker/level_pieces.h"
#include "maker/maker_problems.h"
#include "maker/walking_start.h"
#include "platform/core/vector_types.h"

namespace paseo {

// objects: a level mesh per mesh object; parts: per connected piece; automatic: objects, or
// parts when the boxes of whole objects leave the character no room that parts would.
enum class SplitMode { objects, parts, automatic };

// triangles: the walkthrough walks on the level's own triangles (floors, stairs, walls, a camera
// kept inside); boxes: one collision box per level mesh and a flat walk, as hand-written
// walkthroughs do.
enum class WalkMode { triangles, boxes };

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
  bool axisAsked = false;    // the command line chose the axis (--up)
  bool declared = false;     // the format declared the axis (and the unit)
  bool scaleAsked = false;   // the command line chose the scale (--scale)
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
  std::vector<MakerWarning> warnings;
};

// The same facts for people and for programs.
std::string ReportText(const WalkthroughReport& report);
nlohmann::ordered_json ReportJson(const WalkthroughReport& report);

}  // namespace paseo

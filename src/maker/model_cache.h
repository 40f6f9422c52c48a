#pragma once

#include <optional>
#include <string>
#include <vector>

#include "maker/level_pieces.h"
#include "maker/walkthrough_maker.h"

namespace paseo {

// Whether a file name names a level model the viewer opens directly: one of the format table's
// whose reader is registered (formats/model_file_formats.h).
bool IsLevelModelFile(const std::string& fileName);

// Whether a file is a walkthrough description the viewer loads: named .scn, or starting with
// its [General] section (after a UTF-8 byte order mark, if any), as the desktop's file type
// recognises one whatever its name.
bool IsWalkthroughDescription(const std::string& fileName);

// What the viewer does with a file it is given (the command line, the open dialog, a drop):
// nothing for a level model or a description; for anything else, a file of a format Paseo does
// not read, the maker's error naming it and the formats Paseo reads (NotAModelPaseoReads).
void CheckOpenable(const std::string& fileName);

// The file in a cached walkthrough's folder that records what it was made from (each file
// read, with its size and a hash of its contents; the names looked for and not found), each
// file of the walkthrough in the same way, and the maker's warnings.
inline constexpr const char* kModelCacheRecord = ".paseo-cache.json";

// What a person may ask of a model opened directly: its up axis and the scale of its units
// (none: the maker tells them from the model).
struct ModelOpening {
  UpAxis up = UpAxis::automatic;
  std::optional<float> scale;
};

// The folder that holds the walkthrough made from a model file with the default options:
// $XDG_CACHE_HOME/paseo/<key>, or ~/.cache/paseo/<key>, where the key stands for the model's
// full path, the up axis and scale asked for and the maker's version.
std::string ModelCacheFolder(const std::string& modelFile, const ModelOpening& opening = {});

struct ModelWalkthrough {
  std::string folder;
  std::string description;            // the scene description to open
  std::vector<MakerWarning> warnings;  // the maker's, in UTF-8
  // What the maker decided that a person should know (the unit it took, where the character
  // starts, what it cannot reach), in the maker's words and in the window's; all UTF-8.
  std::vector<std::string> notes;
  std::vector<std::string> spanishNotes;
  // The model's numbers were scaled by what the model told of its unit: the window says so.
  bool scaledFromModel = false;
};

// The notes of ModelWalkthrough for a walkthrough made with that report.
void NotesOfReport(const WalkthroughReport& report, ModelWalkthrough& made);

// The walkthrough made from a model file (ModelCacheFolder): reused while its record still
// holds (the model, its pictures and other files read have the same contents, the names not
// found are still missing, the walkthrough's files are whole), otherwise made again: default
// options, but whole objects split into their pieces when their boxes leave the character no
// room. Only the most recently opened walkthroughs stay in the cache. The maker's errors
// propagate; a folder that cannot be written raises EMakerError naming it.
ModelWalkthrough WalkthroughForModel(const std::string& modelFile, const ModelOpening& opening = {});

}  // namespace paseo

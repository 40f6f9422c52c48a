#include <cmath>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "formats/model_file_formats.h"
#include "formats/register_formats.h"
#include "maker/walkthrough_maker.h"
#include "platform/core/code_page.h"

namespace {

// The formats come from the format table, after the readers are registered.
std::string Description() {
  return "paseo-make-walkthrough: makes a walkthrough from 3D models.\n"
         "Writes into OUT_DIR everything `paseo OUT_DIR/paseo.scn` opens: one level mesh per mesh object of "
         "each MODEL (" + paseo::ModelFileExtensionList() + "), turned upright and centred on itself so that its "
         "collision box is its own bounds, the materials and pictures, a walking character, the scene file and "
         "the description, and the level's walkable space. The up axis and the units come from the model where "
         "it tells them. The character starts where a person would begin: inside a building on its lowest storey, "
         "on open ground near the middle, beside an object (on a ground laid under it). See docs/making-walkthroughs.md.\n"
         "Exit status: 0 made, 1 a model cannot be made into a walkthrough (or a file cannot be written), 2 usage.";
}

// These values are also spelled out in the help text above, so the two have to change together.
constexpr int kMade = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// X,Z or X,Y,Z: each a finite number.
bool ParseStart(const std::string& text, paseo::StartPlace& start) {
  std::vector<float> numbers;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = text.find(',', from);
    const std::string part = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    try {
      std::size_t end = 0;
      const float v = std::stof(part, &end);
      if (end != part.size() || !std::isfinite(v)) return false;
      numbers.push_back(v);
    } catch (const std::exception&) {
      return false;
    }
    if (comma == std::string::npos || numbers.size() > 3) break;
    from = comma + 1;
  }
  if (numbers.size() == 2) {
    start = {numbers[0], numbers[1], std::nullopt};
    return true;
  }
  if (numbers.size() == 3) {
    start = {numbers[0], numbers[2], numbers[1]};
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  paseo::RegisterModelFormats();
  CLI::App cli(Description(), "paseo-make-walkthrough");
  cli.set_version_flag("--version", std::string("paseo-make-walkthrough ") + PASEO_VERSION);
  paseo::WalkthroughOptions options;
  std::string folder, split = "objects", start, reportFile, up = "auto", walk = "triangles";
  cli.add_option("OUT_DIR", folder, "Folder to write the walkthrough into (new or empty, or any with --force)")->required();
  cli.add_option("MODEL", options.models, "Model files of the level (" + paseo::ModelFileExtensionList() + ")")->required();
  cli.add_option("--split", split,
                 "objects: a level mesh per mesh object (default); parts: per connected piece; auto: parts only when "
                 "the boxes of whole objects leave the character no room")
      ->option_text("objects|parts|auto");
  cli.add_option("--up", up,
                 "The models' up axis; auto (default): as glTF and COLLADA declare it, else as the model's shape tells, "
                 "or where it leaves it open z for 3D Studio and STL files, y for the others")
      ->option_text("auto|y|z");
  cli.add_option("--walk", walk,
                 "triangles (default): the character walks on the level's own triangles, climbs stairs and slides along "
                 "walls, the camera stays inside; boxes: one collision box per level mesh and a flat walk")
      ->option_text("triangles|boxes");
  cli.add_option("--character", options.character, "The walking character (Quake II model); default: the bundled figure")
      ->option_text("FILE.md2");
  cli.add_option("--skin", options.skin, "The character's picture (BMP, JPEG, PNG, TGA)")->option_text("PICTURE");
  float scale = 1;
  auto* scaleOption = cli.add_option("--scale", scale,
                                     "Multiplies the models' units (the figure is 1.83 units tall); default: metres where the "
                                     "model tells its unit (storeys, doors, stairs), else as they are")
                          ->option_text("S");
  cli.add_option("--start", start,
                 "Where the character stands: on the walkable ground at X,Z (the lowest there) or X,Y,Z (the nearest below Y); "
                 "default: where a person would begin (inside a building on its lowest storey, on open ground near the middle)")
      ->option_text("X,Z|X,Y,Z");
  cli.add_flag("--force", options.force, "Write into OUT_DIR even when it holds files (files of the same name are replaced)");
  cli.add_option("--report", reportFile, "Write what was made as JSON, - for standard output")->option_text("FILE|-");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = cli.exit(e);
    return status == 0 ? 0 : kUsage;
  }
  if (split == "parts") {
    options.split = paseo::SplitMode::parts;
  } else if (split == "auto") {
    options.split = paseo::SplitMode::automatic;
  } else if (split != "objects") {
    std::cerr << "paseo-make-walkthrough: --split must be objects, parts or auto: \"" << split << "\"\n";
    return kUsage;
  }
  if (walk == "boxes") {
    options.walk = paseo::WalkMode::boxes;
  } else if (walk != "triangles") {
    std::cerr << "paseo-make-walkthrough: --walk must be triangles or boxes: \"" << walk << "\"\n";
    return kUsage;
  }
  if (up == "y" || up == "z") {
    options.up = up == "y" ? paseo::UpAxis::y : paseo::UpAxis::z;
  } else if (up != "auto") {
    std::cerr << "paseo-make-walkthrough: --up must be auto, y or z: \"" << up << "\"\n";
    return kUsage;
  }
  if (scaleOption->count() > 0) options.scale = scale;
  if (!start.empty()) {
    paseo::StartPlace at;
    if (!ParseStart(start, at)) {
      std::cerr << "paseo-make-walkthrough: --start must be X,Z or X,Y,Z (numbers): \"" << start << "\"\n";
      return kUsage;
    }
    options.start = at;
  }
  if (!options.skin.empty() && options.character.empty()) {
    std::cerr << "paseo-make-walkthrough: --skin needs --character (the bundled figure brings its own)\n";
    return kUsage;
  }

  // Interrupted (Ctrl+C, a stopping session), the maker leaves no hidden folder behind.
  paseo::RemoveStagingFoldersOnSignals();
  try {
    paseo::StagedWalkthrough staged = paseo::StageWalkthrough(folder, options);
    const std::string json = paseo::ReportJson(staged.Report()).dump(2) + "\n";
    // The report file is written before the walkthrough moves in: when it cannot be written,
    // nothing has changed.
    if (!reportFile.empty() && reportFile != "-") {
      std::ofstream out(reportFile, std::ios::binary | std::ios::trunc);
      out << json;
      out.close();
      if (!out) throw paseo::EStreamError("Cannot write file \"" + reportFile + "\"");
    }
    // So is the report on standard output: a report that cannot be written (a full device)
    // fails the run before anything has changed, rather than after the walkthrough moved in.
    std::cout << (reportFile == "-" ? json : paseo::ReportText(staged.Report()));
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "paseo-make-walkthrough: cannot write to standard output; nothing was written into \"" << folder
                << "\"\n";
      return kFailed;
    }
    staged.Commit();
  } catch (const paseo::EWalkthroughUsage& e) {
    std::cerr << "paseo-make-walkthrough: " << paseo::MessageToUtf8(e.what()) << '\n';
    return kUsage;
  } catch (const std::exception& e) {
    std::cerr << "paseo-make-walkthrough: " << paseo::MessageToUtf8(e.what()) << '\n';
    return kFailed;
  }
  return kMade;
}

#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include "tools/info_report.h"
#include "formats/register_formats.h"
#include "platform/core/heap_settings.h"
#include "tools/tool_output.h"

// paseo-info [--actor] [--time] [--no-materials] [--as=KIND] [--pictures=DIR] FILE...: one JSON array describing
// each file (docs/paseo-info.md).
int main(int argc, char** argv) {
  // Models loaded one after another reuse the heap's pages rather than faulting in fresh ones.
  paseo::KeepLargeBlocksInTheHeap();
  CLI::App app{"Describes Paseo's files as JSON", "paseo-info"};
  app.set_version_flag("--version", std::string("paseo-info ") + PASEO_VERSION);
  paseo::TInfoOptions options;
  std::vector<std::string> files;
  app.add_flag("--actor", options.actor, "Load models into an actor");
  app.add_flag("--time", options.time, "Report each model's load time in milliseconds");
  app.add_flag("--no-materials", options.noMaterials, "Load models without a material library");
  app.add_option("--as", options.as, "Describe every file as this kind, whatever its name")
      ->check(CLI::IsMember({"materials", "scene", "animations", "model", "description"}));
  app.add_option("--pictures", options.pictures,
                 "With --as=materials: write each picture into this folder (as a bitmap) and name its file in "
                 "the description, which paseo-make-library then reads back");
  app.add_option("FILE", files, "Files to describe")->required();
  CLI11_PARSE(app, argc, argv);

  paseo::RegisterModelFormats();
  // Each entry goes out as it is made: a model of a million objects is not held twice.
  const bool allRead = paseo::WriteFileDescriptions(files, options, std::cout);
  if (!paseo::StandardOutputWritten("paseo-info")) return 1;
  return allRead ? 0 : 1;
}

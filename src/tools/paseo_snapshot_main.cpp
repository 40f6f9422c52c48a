#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "formats/model_file_formats.h"
#include "formats/register_formats.h"
#include "platform/core/driver_cache.h"
#include "platform/core/heap_settings.h"
#include "tools/snapshot.h"
#include "tools/tool_output.h"

// paseo-snapshot SCENEFILE OUT.png [--size=WxH] [--camera=NAME] [--model=OBJECT=FILE]...
//                [--frame=OBJECT=ANIMATION:FRAME]... [--show-collision]
int main(int argc, char** argv) {
  // Before any thread (Mesa's) starts: the heap keeps the renderer's large blocks.
  paseo::KeepLargeBlocksInTheHeap();
  // Before any OpenGL context: the driver's shader cache stays off a disk that is full.
  paseo::KeepDriverCacheOffAFullDisk();
  paseo::RegisterModelFormats();
  CLI::App app{"Draws what a camera of a scene file sees into a PNG file", "paseo-snapshot"};
  app.set_version_flag("--version", std::string("paseo-snapshot ") + PASEO_VERSION);
  paseo::SnapshotOptions options;
  std::string size = "320x240";
  std::vector<std::string> models;
  std::vector<std::string> poses;
  app.add_option("SCENEFILE", options.sceneFile, "Scene file")->required();
  app.add_option("OUT", options.outFile, "PNG file to write")->required();
  app.add_option("--size", size, "Picture size, WIDTHxHEIGHT")->capture_default_str();
  app.add_option("--camera", options.camera, "The camera to look through (default: the first in the tree)");
  app.add_option("--model", models,
                 "Load a model file (" + paseo::ModelFileExtensionList() + ", or .md2 for an actor) into a mesh object: OBJECT=FILE (repeatable)");
  app.add_flag("--show-collision", options.showCollision,
               "Draw the collision volumes as wireframes (level meshes given by --model as boxes, "
               "col_personaje as a sphere, unless the scene file gives them others)");
  app.add_option("--frame", poses,
                 "Show an actor at a frame of an animation: OBJECT=ANIMATION:FRAME, FRAME counted from 0 "
                 "(a fraction blends towards the next frame; repeatable)");
  CLI11_PARSE(app, argc, argv);

  try {
    paseo::ParseSnapshotSize(size, options.width, options.height);
    for (const std::string& m : models) options.models.push_back(paseo::ParseModelAssignment(m));
    for (const std::string& p : poses) options.poses.push_back(paseo::ParsePose(p));
    paseo::TakeSnapshot(options);
  } catch (const std::exception& e) {
    paseo::ReportToolError("paseo-snapshot", e.what());
    return 1;
  }
  return paseo::StandardOutputWritten("paseo-snapshot") ? 0 : 1;
}

/*
 * Builds the sample level and character in memory, turns them into a list of named byte strings,
 * and writes each to the folder, printing its path and size.
 */
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "maker/figure.h"
#include "tools/sample/sample_files.h"
#include "tools/sample/sample_level.h"
#include "tools/tool_output.h"

// paseo-make-sample FOLDER: writes the bundled walkthrough (samples/ in the source tree)
// into FOLDER, creating it. The same program always writes the same bytes.
int main(int argc, char** argv) {
  CLI::App app{"Writes Paseo's bundled walkthrough"};
  std::string folder;
  app.add_option("FOLDER", folder, "Folder to write the walkthrough into")->required();
  CLI11_PARSE(app, argc, argv);

  try {
    const paseo::SampleLayout layout = paseo::BuildLevel();
    const paseo::CharacterModel character = paseo::BuildCharacter();
    // All the bytes exist before the folder is created, so an exception while building leaves the
    // disk untouched.
    const auto files = paseo::MakeSampleFiles(layout, character, paseo::QuakeAnimations());
    std::filesystem::create_directories(folder);
    for (const paseo::SampleFile& file : files) {
      const std::filesystem::path path = std::filesystem::path(folder) / file.name;
      // Binary mode keeps line endings as generated on every platform; an existing file of that
      // name is overwritten.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
      // Closing flushes, so the test that follows also catches late write errors. Files written
      // earlier in the loop stay.
      out.close();
      if (!out) throw std::runtime_error("Cannot write " + path.string());
      std::cout << path.string() << " (" << file.bytes.size() << " bytes)\n";
    }
  } catch (const std::exception& e) {
    paseo::ReportToolError("paseo-make-sample", e.what());
    return 1;
  }
  return 0;
}

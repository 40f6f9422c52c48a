/*
 * Parses the output name, the description name and the force flag, and hands them to
 * MakeLibraryFile, which does all the work. What remains here is turning each outcome into a
 * message and one of three exit statuses.
 */
#include <exception>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/file_replace.h"
#include "tools/make_library.h"
#include "tools/tool_output.h"

// paseo-make-library [--force] OUT DESCRIPTION.json: a material library file from its JSON
// description (docs/material-libraries.md). Exit status: 0 written, 1 bad input or nothing
// written, 2 a wrong command line.
int main(int argc, char** argv) {
  CLI::App app{
      "Writes a material library file (the \"Materials\" file of a walkthrough) from a JSON description.\n"
      "The description is what `paseo-info --as=materials --pictures=DIR LIBRARY` prints: a list of\n"
      "materials with their colours, shininess, modes, options, texture settings and extra textures.\n"
      "Each picture is named by a file (BMP, JPEG, PNG or TGA; a relative name is read from the\n"
      "description's folder) and is stored in the library as a bitmap. Every field but a material's\n"
      "\"name\" may be left out. A description with an unknown field, a value of the wrong type, a\n"
      "missing picture or a value the library file cannot keep is refused with a message naming the\n"
      "material and the field, and nothing is written.",
      "paseo-make-library"};
  app.set_version_flag("--version", std::string("paseo-make-library ") + PASEO_VERSION);
  app.footer(
      "Exit status: 0 when the library was written; 1 when the description cannot be read or is\n"
      "refused, or OUT exists without --force (nothing is written then); 2 for a wrong command line.\n"
      "See docs/material-libraries.md.");
  std::string outFile;
  std::string descriptionFile;
  bool force = false;
  app.add_option("OUT", outFile, "The material library file to write")->required();
  app.add_option("DESCRIPTION", descriptionFile, "The JSON description to read")->required();
  app.add_flag("--force", force,
               "Replace OUT when it exists (the new file is written beside it and renamed over it, so OUT is "
               "never left half written)");
  // Parsed by hand instead of with CLI11_PARSE, because that macro would return CLI11's own error
  // codes as the exit status.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Prints the help, the version or the error. It gives 0 for --help and --version; a missing
    // OUT gives 106, which the next line turns into 2.
    const int status = app.exit(e);
    return status == 0 ? 0 : 2;
  }

  try {
    paseo::MakeLibraryFile(outFile, descriptionFile, force);
  } catch (const paseo::EFileExists& e) {
    // This handler has to stand before the general one, which would also take the exception but
    // report it without naming the flag that gets past it.
    paseo::ReportToolError("paseo-make-library", std::string(e.what()) + " (--force replaces it)");
    return 1;
  } catch (const std::exception& e) {
    paseo::ReportToolError("paseo-make-library", e.what());
    return 1;
  }
  return 0;
}

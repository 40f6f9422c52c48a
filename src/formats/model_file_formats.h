#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace paseo {

// How the files of a format stand, as far as the maker may take it from the format.
enum TModelAxes : std::uint8_t {
  maYUpByConvention,  // usually exported y up; a model's shape decides where it tells
  maZUpByConvention,  // usually exported z up (3D Studio, CAD and 3D printing); the same
  maYUpInMetres,      // the reader hands over y up in metres (the format fixes them, or the file
                      // declares its own and the reader turns them so)
};

// A format Paseo makes walkthroughs from: what every list of them shown to people (the open
// dialog, the help, the messages) and the maker's choice of axes and units are made from.
struct ModelFileFormat {
  const char* extension;  // lower case, without the dot
  const char* name;       // the format's name, the same in every language ("COLLADA")
  TModelAxes axes;
  const char* rule;       // why the axes and units are what they are, as the maker's report says it
  const char* ruleSpanish;  // the same in the window's words
};

// Every format of level models, in the order they are listed to people; md2 (characters) is
// none of them. A row counts only while its reader is registered (see ModelFileFormats).
std::span<const ModelFileFormat> AllModelFileFormats();

// The rows of AllModelFileFormats whose extension the model format registry has a reader for,
// in the table's order. A format whose reader is not in this program is offered nowhere.
std::vector<ModelFileFormat> ModelFileFormats();

// The row of an extension (without its dot, letter case ignored) among ModelFileFormats; none
// when it is not a level model Paseo reads.
const ModelFileFormat* FindModelFileFormat(std::string_view extension);

// The extensions of ModelFileFormats with their dots, as a list for people: ".dae, .fbx, ...".
std::string ModelFileExtensionList();

// The same as a file dialog's patterns: "*.dae *.fbx ...".
std::string ModelFileDialogPatterns();

}  // namespace paseo

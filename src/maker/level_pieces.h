#pragma once

#include <memory>
#include <string>
#include <vector>

#include "models/mesh_object.h"
#include "platform/core/exceptions.h"
#include "platform/materials/material_library.h"

namespace paseo {

// An error of the maker that the window shows: besides the message (English, for the
// command-line tools) it carries the Spanish text the window shows, which gives no
// command-line advice.
class EMakerError : public Exception {
public:
  EMakerError(const std::string& message, std::string spanish) : Exception(message), spanish_(std::move(spanish)) {}
  const std::string& Spanish() const { return spanish_; }

private:
  std::string spanish_;
};

// A model file that cannot be made into level meshes; the message names the file.
class EModelError : public EMakerError {
public:
  EModelError(const std::string& message, std::string spanish) : EMakerError(message, std::move(spanish)) {}
  // A reader's own message about a file, told in Spanish as "the model cannot be read".
  static EModelError Unreadable(const std::string& file, const std::string& readerMessage) {
    return EModelError(file + ": " + readerMessage, "No se puede leer el modelo \"" + file + "\": " + readerMessage);
  }
};

// The error for a file of a format Paseo does not read, naming it and the formats it does read:
// the maker's, the window's and the headless runner's.
EModelError NotAModelPaseoReads(const std::string& fileName);

// How a model's axes stand: which of its axes points up.
enum class UpAxis { automatic, y, z };

// The up axis of a model file: the one asked for, or with automatic the one its format's row of
// the format table gives (3D Studio and STL files are z up; the others y up, as most programs
// export them).
UpAxis ModelUpAxis(const std::string& fileName, UpAxis asked);

// Turns a z-up mesh object upright in y-up coordinates: (x, y, z) becomes (x, z, -y), a
// rotation, so nothing is mirrored. Positions and normals.
void TurnZUpToYUp(TMeshObject& mesh);

// A model file read for the walkthrough: its mesh objects, the library materials its reader
// made (pictures loaded from beside the file), and what was passed over.
struct LoadedModel {
  std::string fileName;
  std::vector<std::unique_ptr<TMeshObject>> meshes;
  std::unique_ptr<TMaterialLibrary> materials = std::make_unique<TMaterialLibrary>();
  std::vector<std::string> warnings;
};

// Reads a level model through the model format registry, with the model's folder as the
// working directory, so that pictures resolve beside it as the loader's name rules have them.
// A picture that is not there is a warning (the material keeps its colours); one that is there
// but cannot be read, a file the registry has no reader for, and a reader's error are
// EModelError "<file>: <the reader's message>".
LoadedModel LoadLevelModel(const std::string& fileName);

// A triangle-list mesh object with one TFGVertexIndexList per face group: how the 3DS reader
// builds them. Any other layout, primitive or face group kind is rebuilt so, with a vertex
// per corner (and without tangents, which only glTF's plain triangles bring).
std::unique_ptr<TMeshObject> AsIndexedTriangles(std::unique_ptr<TMeshObject> mesh);

// The connected pieces of such a mesh object: triangles that share an edge (its two ends at the
// same coordinates, whichever vertices hold them) that no third triangle shares are in one
// piece, so that boxes which merely touch stay apart. Pieces follow the order of their first
// triangle; vertices no triangle uses are dropped. Linear in the size of the mesh.
std::vector<std::unique_ptr<TMeshObject>> SplitIntoParts(const TMeshObject& mesh);

// The mesh object (in the form AsIndexedTriangles gives) with only the vertices its triangles
// use: a stray vertex would widen its collision box.
std::unique_ptr<TMeshObject> WithoutUnusedVertices(std::unique_ptr<TMeshObject> mesh);

// The bounds of each connected piece, as SplitIntoParts would make them, without building them.
struct PartBox {
  TAffineVector min, max;
};
std::vector<PartBox> PartBoxes(const TMeshObject& mesh);

}  // namespace paseo

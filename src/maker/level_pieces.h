#pragma once

#include <memory>
#include <string>
#include <vector>

#include "maker/maker_problems.h"
#include "models/mesh_object.h"
#include "platform/materials/material_library.h"

namespace paseo {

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
  std::vector<MakerWarning> warnings;
};

// Reads a level model through the model format registry, with the model's folder as the
// working directory, so that pictures resolve beside it as the loader's name rules have them.
// A picture the reader left out (pkPictureNotLoaded) that is not there is a warning of kind
// pkFileNotFound about it (the material keeps its colours); one that is there but cannot be
// read is an EModelError (pkDamaged, about the picture); a missing model is pkFileNotFound, a
// file the registry has no reader for pkNotAModel (NotAModelPaseoReads), and a reader's error
// EModelError "<file>: <the reader's message>" (pkDamaged).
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

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "models/base_mesh.h"
#include "platform/materials/material_library.h"
#include "writers/fbx_writer.h"

namespace paseo::test {

// A model loaded from bytes, with the material library its materials go into.
struct LoadedFbx {
  std::unique_ptr<TMaterialLibrary> library = std::make_unique<TMaterialLibrary>();
  std::unique_ptr<TFreeForm> mesh = std::make_unique<TFreeForm>();
};

// Loads bytes as "name" (the reader tells binary from text by the bytes).
LoadedFbx LoadFbx(const std::string& bytes, const std::string& name = "model.fbx");

// Settings that make the file's numbers Paseo's own: y up, metres.
std::vector<FbxOutProperty> MetresYUp();

// A square of side 1 in the xy plane at z = 0 (one quad, corners counter-clockwise seen from +z),
// with normals given by polygon vertex.
FbxOutMesh UnitQuad();

// A scene of one model showing one mesh, in metres with y up.
FbxOutScene OneModel(FbxOutMesh mesh, std::vector<FbxOutProperty> modelProperties = {});

// The mesh objects' positions, in order.
std::vector<TAffineVector> AllPositions(const TFreeForm& mesh);

}  // namespace paseo::test

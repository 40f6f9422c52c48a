#pragma once

#include <string>
#include <vector>

#include "models/base_mesh.h"
#include "platform/materials/material_library.h"
#include "writers/collada_writer.h"

namespace paseo::test {

// A unit square in the xy plane facing +z, corners 0 (0,0) 1 (1,0) 2 (1,1) 3 (0,1), with normals
// and texture coordinates, drawn by one primitive of a kind.
ColladaOutGeometry SquareGeometry(const std::string& kind, const std::string& material = "");

// A model of one node showing a geometry, with extra transforms on the node.
ColladaOutModel OneNodeModel(const ColladaOutGeometry& geometry, const std::string& transforms = "");

// A loaded COLLADA model with its material library.
struct LoadedCollada {
  TMaterialLibrary library;
  TFreeForm mesh;
  LoadedCollada() { mesh.SetMaterialLibrary(&library); }
  // Loads text as a file of that name (not written anywhere).
  void Load(const std::string& text, const std::string& name = "model.dae");
  TMeshObject& Object(int i) { return *mesh.MeshObjects.ItemAt(i); }
};

// Triangles of a mesh object, corner positions three by three.
std::vector<TAffineVector> TriangleCorners(const TMeshObject& object);

// The area of the triangles whose normal (from the corners' order) points along +axis, less
// the area of those pointing against it.
float AreaAlong(const std::vector<TAffineVector>& corners, const TAffineVector& axis);

}  // namespace paseo::test

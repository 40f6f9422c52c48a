#pragma once

#include <array>
#include <string>
#include <vector>

#include "formats/obj/vector_file_obj.h"
#include "models/base_mesh.h"
#include "writers/obj_writer.h"

namespace paseo::test {

// Loads OBJ text as a file of that name, through the model format registry; the name's folder
// is where material libraries are looked for.
void LoadOBJ(TBaseMesh& mesh, const std::string& text, const std::string& name = "model.obj");

// The message of the EOBJError that loading the text raises; "" when it loads.
std::string OBJErrorOf(const std::string& text, const std::string& name = "model.obj");

using Triangle = std::array<TAffineVector, 3>;
// Every triangle of a mesh object as its corner positions, in group order.
std::vector<Triangle> TrianglesOf(const TMeshObject& mo);

// The mesh objects' names, in order.
std::vector<std::string> ObjectNames(const TBaseMesh& mesh);

// The face group of a mesh object, as a vertex index list.
const TFGVertexIndexList& GroupOf(const TMeshObject& mo, int index);

// Twice the area of a triangle, as a vector along its normal (right-hand rule).
TAffineVector AreaVector(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c);

}  // namespace paseo::test

/*
 * Loads OBJ text held in memory and turns the resulting meshes into plain values, such as corner
 * triples, names and error messages, that tests can compare directly. OBJErrorOf goes through
 * LoadOBJ, and TrianglesOf through GroupOf.
 */
#include "obj_fixtures.h"

#include <gtest/gtest.h>

#include "models/model_formats.h"

namespace paseo::test {

void LoadOBJ(TBaseMesh& mesh, const std::string& text, const std::string& name) {
  // The static's initializer runs once, on the first call, so tests need no set-up and later loads
  // do not register again.
  static const bool registered = [] {
    RegisterOBJModule();
    return true;
  }();
  (void)registered;
  TMemoryStream stream(text);
  mesh.LoadModelStream(name, stream);
}

std::string OBJErrorOf(const std::string& text, const std::string& name) {
  TFreeForm mesh;
  try {
    LoadOBJ(mesh, text, name);
  } catch (const EOBJError& e) {
    return e.what();
  }
  return "";
}

std::vector<Triangle> TrianglesOf(const TMeshObject& mo) {
  std::vector<Triangle> triangles;
  for (int g = 0; g < mo.FaceGroupList.Count(); ++g) {
    const TFGVertexIndexList& group = GroupOf(mo, g);
    const TIntegerList& k = group.PositionIndices;
    // Reads the indices as a triangle list; one or two left at the end are ignored.
    for (int i = 0; i + 2 < k.Count(); i += 3)
      triangles.push_back({mo.Positions[k[i]], mo.Positions[k[i + 1]], mo.Positions[k[i + 2]]});
  }
  return triangles;
}

std::vector<std::string> ObjectNames(const TBaseMesh& mesh) {
  std::vector<std::string> names;
  for (int i = 0; i < mesh.MeshObjects.Count(); ++i) names.push_back(mesh.MeshObjects.ItemAt(i)->MeshName);
  return names;
}

const TFGVertexIndexList& GroupOf(const TMeshObject& mo, int index) {
  const auto* group = dynamic_cast<const TFGVertexIndexList*>(mo.FaceGroupList.ItemAt(index));
  // Throwing fails the test in functions that return a reference, where gtest's ASSERT macros
  // cannot be used.
  if (group == nullptr) throw std::runtime_error("not a vertex index list");
  return *group;
}

TAffineVector AreaVector(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c) {
  return Cross(b - a, c - a);
}

}  // namespace paseo::test

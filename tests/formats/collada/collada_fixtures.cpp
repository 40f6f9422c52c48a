#include "collada_fixtures.h"

#include "platform/core/streams.h"

namespace paseo::test {

ColladaOutGeometry SquareGeometry(const std::string& kind, const std::string& material) {
  ColladaOutGeometry g;
  g.id = "square";
  g.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  g.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  g.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  ColladaOutPrimitive p;
  p.kind = kind;
  p.material = material;
  if (kind == "triangles")
    p.faces = {{0, 1, 2}, {0, 2, 3}};
  else if (kind == "tristrips")
    p.faces = {{1, 2, 0, 3}};
  else
    p.faces = {{0, 1, 2, 3}};
  g.primitives.push_back(p);
  return g;
}

ColladaOutModel OneNodeModel(const ColladaOutGeometry& geometry, const std::string& transforms) {
  ColladaOutModel model;
  model.geometries.push_back(geometry);
  ColladaOutNode node;
  node.id = "node";
  node.name = "Nodo";
  node.transforms = transforms;
  node.geometries = {geometry.id};
  model.scene.push_back(node);
  return model;
}

void LoadedCollada::Load(const std::string& text, const std::string& name) {
  TMemoryStream stream(text);
  mesh.LoadModelStream(name, stream);
}

std::vector<TAffineVector> TriangleCorners(const TMeshObject& object) {
  std::vector<TAffineVector> corners;
  for (int g = 0; g < object.FaceGroupList.Count(); ++g) {
    const auto& group = static_cast<const TFGVertexIndexList&>(*object.FaceGroupList.ItemAt(g));
    for (int c = 0; c < group.PositionIndices.Count(); ++c) corners.push_back(object.Positions[group.PositionIndices[c]]);
  }
  return corners;
}

float AreaAlong(const std::vector<TAffineVector>& corners, const TAffineVector& axis) {
  float area = 0;
  for (std::size_t i = 0; i + 2 < corners.size(); i += 3) area += Dot(Cross(corners[i + 1] - corners[i], corners[i + 2] - corners[i]), axis) / 2;
  return area;
}

}  // namespace paseo::test

#pragma once

#include <array>
#include <memory>
#include <vector>

#include "models/base_mesh.h"
#include "walk/level_triangles.h"

namespace paseo::test {

using Quad = std::array<TAffineVector, 4>;

// A level for the walk's tests, made of freeforms, one per list of quads (counter-clockwise seen from outside).
class Level {
public:
  // Each quad's vertex normals are its corners' normal, or facing when given.
  void Add(const std::vector<Quad>& quads, const TAffineVector* facing = nullptr) {
    auto mesh = std::make_unique<TFreeForm>();
    TMeshObject& object = TMeshObject::CreateAttached(mesh->MeshObjects);
    object.Layout = mlFaceGroups;
    TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(object.FaceGroupList);
    for (const Quad& q : quads) {
      const int base = object.Positions.Count();
      const TAffineVector n = facing != nullptr ? *facing : Normalized(Cross(q[1] - q[0], q[2] - q[0]));
      for (const TAffineVector& corner : q) {
        object.Positions.Add(corner);
        object.VertexNormals.Add(n);
      }
      for (int i : {0, 1, 2, 0, 2, 3}) group.PositionIndices.Add(base + i);
    }
    meshes_.push_back(std::move(mesh));
  }
  void AddBox(TAffineVector lo, TAffineVector hi) { Add(Box(lo, hi)); }
  static std::vector<Quad> Box(TAffineVector lo, TAffineVector hi) {
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    return {{{{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}}, {{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}},
            {{{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}}, {{{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}},
            {{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}}, {{{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}}};
  }
  // A floor of 40 x 40 around the origin, its top at 0.
  void AddFloor() { AddBox({-20, -0.2f, -20}, {20, 0, 20}); }
  // The meshes added so far, as a walk takes them.
  std::vector<TBaseMesh*> Meshes() const {
    std::vector<TBaseMesh*> meshes;
    for (const auto& mesh : meshes_) meshes.push_back(mesh.get());
    return meshes;
  }
  // The triangles of every mesh added so far (again from the start when called again).
  const LevelTriangles& Build() {
    triangles_ = LevelTriangles();
    for (auto& mesh : meshes_) triangles_.AddMesh(*mesh);
    triangles_.Build();
    return triangles_;
  }

private:
  std::vector<std::unique_ptr<TFreeForm>> meshes_;
  LevelTriangles triangles_;
};

}  // namespace paseo::test

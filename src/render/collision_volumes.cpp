/*
 * Draws the shapes of collision behaviours as wireframes by reusing two unit shapes, a box and a
 * sphere. AddCollisionVolumes first enters one material per colour, then picks a shape and matrix
 * for each client, and AddVolume appends the matching item and batch. The draw list receives
 * pointers into the unit shapes, which therefore are static and stay unchanged once built.
 */
#include "render/collision_volumes.h"

#include <cmath>
#include <vector>

#include "collision/collision_manager.h"
#include "platform/materials/revision.h"
#include "platform/scene/base_scene_object.h"

namespace paseo {

namespace {

// Unit shapes drawn as lines, built once; each volume is one of them under its own matrix.
struct LineShape {
  std::vector<TAffineVector> positions;
  GeometryData data;
  // Taken once, as the shape never changes afterwards; a steady revision lets the GPU copy be
  // kept.
  std::uint64_t revision = NextRevision();

  // Each end gets a vertex of its own, so the source map and the indices simply count up: the
  // first line uses 0 and 1, the second 2 and 3. The size must be read before the point is pushed.
  void AddLine(const TAffineVector& a, const TAffineVector& b) {
    for (const TAffineVector& p : {a, b}) {
      data.positionSource.push_back(static_cast<std::uint32_t>(positions.size()));
      data.normalSource.push_back(GeometryData::kNoSource);
      data.indices.push_back(static_cast<std::uint32_t>(positions.size()));
      positions.push_back(p);
    }
  }
};

// The twelve edges of the cube from -1 to 1.
const LineShape& UnitBox() {
  static const LineShape shape = [] {
    LineShape s;
    for (int axis = 0; axis < 3; ++axis)
      for (const float u : {-1.0f, 1.0f})
        for (const float v : {-1.0f, 1.0f}) {
          // The edge runs along `axis` while the other two coordinates stay at u and v, giving 3 *
          // 2 * 2 = 12 edges. Axis 0 with u = -1 and v = 1 goes from (-1, -1, 1) to (1, -1, 1).
          TAffineVector a, b;
          a[axis] = -1;
          b[axis] = 1;
          a[(axis + 1) % 3] = b[(axis + 1) % 3] = u;
          a[(axis + 2) % 3] = b[(axis + 2) % 3] = v;
          s.AddLine(a, b);
        }
    return s;
  }();
  return shape;
}

// Three great circles of the unit sphere, one about each axis.
const LineShape& UnitSphere() {
  static const LineShape shape = [] {
    // Steps of 7.5 degrees. The last segment ends at k = 48, a full turn, which closes the circle.
    constexpr int kSegments = 48;
    LineShape s;
    for (int axis = 0; axis < 3; ++axis)
      for (int i = 0; i < kSegments; ++i) {
        const auto point = [&](int k) {
          const float angle = 2 * 3.14159265f * static_cast<float>(k) / kSegments;
          TAffineVector p;
          p[(axis + 1) % 3] = std::cos(angle);
          p[(axis + 2) % 3] = std::sin(angle);
          return p;
        };
        s.AddLine(point(i), point(i + 1));
      }
    return s;
  }();
  return shape;
}

// Lighting and fog are off so that the colour appears as given. The returned index holds until the
// list is cleared.
std::uint32_t AddColour(const TVector& colour, DrawList& out) {
  DrawMaterial m;
  m.lighting = false;
  m.fog = false;
  m.front.diffuse = m.back.diffuse = colour;
  out.materials.push_back(m);
  return static_cast<std::uint32_t>(out.materials.size() - 1);
}

// Items of the same shape share its key and so one geometry; only matrix and material differ. The
// batch index is taken before the batch is pushed, so it points at the new one.
void AddVolume(const LineShape& shape, const TMatrix& model, std::uint32_t material, DrawList& out) {
  DrawItem item;
  item.model = model;
  item.lines = true;
  item.geometry.key = &shape;
  item.geometry.revision = shape.revision;
  item.geometry.data = &shape.data;
  item.geometry.positions = shape.positions.data();
  item.geometry.positionCount = static_cast<std::int32_t>(shape.positions.size());
  item.firstBatch = static_cast<std::uint32_t>(out.batches.size());
  item.batchCount = 1;
  DrawBatch batch;
  batch.indexCount = static_cast<std::uint32_t>(shape.data.indices.size());
  batch.material = material;
  out.batches.push_back(batch);
  out.items.push_back(item);
}

TAffineVector Abs(const TVector& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

}  // namespace

void AddCollisionVolumes(const TCollisionManager& manager, DrawList& out) {
  if (manager.ClientCount() == 0) return;
  // Entered once per call and shared by all volumes of that colour.
  const std::uint32_t green = AddColour({0.2f, 1, 0.2f, 1}, out);
  const std::uint32_t yellow = AddColour({1, 1, 0.2f, 1}, out);
  const std::uint32_t cyan = AddColour({0.2f, 1, 1, 1}, out);
  const std::uint32_t magenta = AddColour({1, 0.2f, 1, 1}, out);
  for (int i = 0; i < manager.ClientCount(); ++i) {
    const TBCollision& behaviour = manager.Clients(i);
    const TBaseSceneObject* object = behaviour.OwnerBaseSceneObject();
    if (object == nullptr || behaviour.GroupIndex() < 0) continue;
    // Each shape in the frame its overlap tests use.
    switch (behaviour.BoundingMode()) {
      case cbmPoint:
        // With row vectors the left matrix applies first: scale, then move. The box from -1 to 1
        // becomes 0.1 wide in world units, whatever the object's own scale or rotation.
        AddVolume(UnitBox(), CreateScaleMatrix({0.05f, 0.05f, 0.05f}) * CreateTranslationMatrix(object->WorldPosition()),
                  magenta, out);
        break;
      case cbmSphere: {
        const float r = object->BoundingRadius();
        AddVolume(UnitSphere(), CreateScaleMatrix({r, r, r}) * CreateTranslationMatrix(object->WorldPosition()), yellow,
                  out);
        break;
      }
      case cbmEllipsoid:
        // The half extents stretch the unit sphere in the object's own frame, then the world
        // matrix adds its scale, rotation and position. Extents (2, 1, 0.5) take the point (1, 0,
        // 0) to (2, 0, 0) before that.
        AddVolume(UnitSphere(), CreateScaleMatrix(Abs(object->UnscaledHalfExtents())) * object->WorldMatrix(), cyan, out);
        break;
      case cbmCube:
      case cbmFaces:
        AddVolume(UnitBox(), CreateScaleMatrix(Abs(object->UnscaledHalfExtents())) * object->WorldMatrix(), green, out);
        break;
    }
  }
}

}  // namespace paseo

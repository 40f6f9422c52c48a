#include "geometry/octree.h"
#include "geometry/triangle_tests.h"
#include "models/base_mesh.h"

namespace paseo {

namespace {

TOctree& PreparedOctree(TOctree* octree) {
  if (octree == nullptr || octree->RootCell() == nullptr)
    throw Exception("Octree must have been prepared and setup before use.");
  return *octree;
}

}  // namespace

TFreeForm::TFreeForm() = default;
TFreeForm::~TFreeForm() = default;

TOctree* TFreeForm::Octree() const {
  // Building on first look changes nothing any caller can see but the time it takes.
  if (pending_octree_depth_ >= 0) const_cast<TFreeForm*>(this)->BuildTriangleOctree(pending_octree_depth_);
  return octree_.get();
}

void TFreeForm::RequestTriangleOctree(int depth) {
  octree_.reset();
  pending_octree_depth_ = depth;
}

void TFreeForm::BuildTriangleOctree(int depth) {
  pending_octree_depth_ = -1;
  if (!octree_) octree_ = std::make_unique<TOctree>();
  TAffineVector min, max;
  MeshExtents(min, max);
  // Every triangle, three corners each, in mesh object and face group order.
  const std::unique_ptr<TAffineVectorList> corners = MeshObjects.CollectAllTriangles();
  octree_->ClearOctree();
  octree_->BuildOctree(min, max, depth, *corners);
}

bool TFreeForm::MeshBoxIntersect(const TAABB& box, const TMatrix& boxMatrix, const TMatrix& inverseBoxMatrix) {
  TOctree& octree = PreparedOctree(Octree());
  const TMatrix frameToMesh = boxMatrix * InverseWorldMatrix();
  const TMatrix meshToFrame = WorldMatrix() * inverseBoxMatrix;
  const TAffineVector* p = octree.TriangleCorners().Data();
  for (const std::int32_t k : octree.CandidateOffsetsInBox(box, frameToMesh, meshToFrame)) {
    const TAffineVector a = TransformPoint(p[k], meshToFrame);
    const TAffineVector b = TransformPoint(p[k + 1], meshToFrame);
    const TAffineVector c = TransformPoint(p[k + 2], meshToFrame);
    if (TriangleBoxOverlap(a, b, c, box)) return true;
  }
  return false;
}

bool TFreeForm::MeshTriangleIntersect(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c) {
  TOctree& octree = PreparedOctree(Octree());
  const TMatrix toMesh = InverseWorldMatrix();
  return octree.TriangleHitsStored(TransformPoint(a, toMesh), TransformPoint(b, toMesh), TransformPoint(c, toMesh));
}

}  // namespace paseo

#include "maker/free_spot.h"

#include <algorithm>
#include <cmath>

#include "maker/walkthrough_scene.h"

namespace paseo {

namespace {

constexpr int kMaxPointsPerSide = 400;
// No finer than this: the character is 0.6 wide.
constexpr float kMinStep = 0.05f;
constexpr float kHeadingReach = 4.0f;

}  // namespace

FreeSpotGrid::FreeSpotGrid(const SceneBox& bounds, float floorY, float margin, const std::vector<SceneBox>& boxes)
    : footprint_(bounds), floor_y_(floorY) {
  const float width = bounds.max.x - bounds.min.x + 2 * margin;
  const float depth = bounds.max.z - bounds.min.z + 2 * margin;
  step_ = std::max(std::max(width, depth) / kMaxPointsPerSide, kMinStep);
  nx_ = static_cast<int>(std::floor(width / step_)) + 1;
  nz_ = static_cast<int>(std::floor(depth / step_)) + 1;
  origin_x_ = bounds.min.x - margin;
  origin_z_ = bounds.min.z - margin;

  // The character's collision cube, about its feet; what the box stage compares.
  const float half = kSphereCubeSize / 2;
  const float low = floorY + kSphereHeight - half, high = floorY + kSphereHeight + half;
  // Each box adds 1 over the points it reaches: a difference table summed up once, so the cost
  // is one step per box and per point, whatever the sizes of the boxes.
  std::vector<std::int32_t> difference(static_cast<std::size_t>(nx_ + 1) * static_cast<std::size_t>(nz_ + 1), 0);
  const auto at = [&](int i, int k) -> std::int32_t& {
    return difference[static_cast<std::size_t>(k) * static_cast<std::size_t>(nx_ + 1) + static_cast<std::size_t>(i)];
  };
  const auto firstAtOrAbove = [&](float v, float origin, int n) {
    return std::clamp(static_cast<int>(std::ceil((v - origin) / step_)), 0, n);
  };
  const auto lastAtOrBelow = [&](float v, float origin, int n) {
    return std::clamp(static_cast<int>(std::floor((v - origin) / step_)), -1, n - 1);
  };
  for (const SceneBox& box : boxes) {
    if (!(box.min.y <= high && box.max.y >= low)) continue;  // passes over or under the character
    const int i0 = firstAtOrAbove(box.min.x - half, origin_x_, nx_), i1 = lastAtOrBelow(box.max.x + half, origin_x_, nx_);
    const int k0 = firstAtOrAbove(box.min.z - half, origin_z_, nz_), k1 = lastAtOrBelow(box.max.z + half, origin_z_, nz_);
    if (i0 > i1 || k0 > k1) continue;
    ++at(i0, k0);
    --at(i1 + 1, k0);
    --at(i0, k1 + 1);
    ++at(i1 + 1, k1 + 1);
  }
  coverage_.assign(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(nz_), 0);
  for (int k = 0; k < nz_; ++k) {
    std::int32_t row = 0;
    for (int i = 0; i < nx_; ++i) {
      row += at(i, k);
      const std::int32_t above = k > 0 ? coverage_[static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(nx_) + static_cast<std::size_t>(i)] : 0;
      // coverage(i, k) = row sum of this line's differences plus the sum of the lines before.
      coverage_[static_cast<std::size_t>(k) * static_cast<std::size_t>(nx_) + static_cast<std::size_t>(i)] = row + above;
    }
  }
}

TAffineVector FreeSpotGrid::Point(int i, int k) const {
  return {origin_x_ + static_cast<float>(i) * step_, floor_y_, origin_z_ + static_cast<float>(k) * step_};
}

bool FreeSpotGrid::Reached(const TAffineVector& at) const {
  const int i = static_cast<int>(std::lround((at.x - origin_x_) / step_));
  const int k = static_cast<int>(std::lround((at.z - origin_z_) / step_));
  if (i < 0 || k < 0 || i >= nx_ || k >= nz_) return false;
  return ReachedCell(i, k);
}

std::optional<TAffineVector> FreeSpotGrid::Nearest(bool outside,
                                                   const std::function<bool(const TAffineVector&)>& accept) const {
  const float midX = (footprint_.min.x + footprint_.max.x) / 2, midZ = (footprint_.min.z + footprint_.max.z) / 2;
  struct Candidate {
    float distance;
    int i, k;
  };
  std::vector<Candidate> candidates;
  for (int k = 0; k < nz_; ++k)
    for (int i = 0; i < nx_; ++i) {
      if (ReachedCell(i, k)) continue;
      const TAffineVector p = Point(i, k);
      const bool inside = p.x >= footprint_.min.x && p.x <= footprint_.max.x && p.z >= footprint_.min.z && p.z <= footprint_.max.z;
      if (inside == outside) continue;
      candidates.push_back({(p.x - midX) * (p.x - midX) + (p.z - midZ) * (p.z - midZ), i, k});
    }
  // Nearest first; equal distances in grid order, so the answer does not depend on the sort.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.k != b.k ? a.k < b.k : a.i < b.i;
  });
  for (const Candidate& c : candidates) {
    const TAffineVector p = Point(c.i, c.k);
    if (accept(p)) return p;
  }
  return std::nullopt;
}

TAffineVector FreeSpotGrid::OpenHeading(const TAffineVector& at) const {
  // Along the axes only: turned by another angle, the character's collision cube reaches
  // further along x and z than the grid's marks allow for, and could touch where it starts.
  const TAffineVector headings[] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
  TAffineVector best = headings[0];
  float bestReach = -1;
  for (const TAffineVector& h : headings) {
    float reach = 0;
    while (reach < kHeadingReach) {
      const float next = reach + step_;
      if (Reached({at.x + h.x * next, at.y, at.z + h.z * next})) break;
      reach = next;
    }
    if (reach > bestReach) {
      bestReach = reach;
      best = h;
    }
  }
  return best;
}

}  // namespace paseo

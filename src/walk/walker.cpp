#include "walk/walker.h"

#include <algorithm>
#include <cmath>

namespace paseo {

namespace {

// Sub-steps of one move at most: a tick of a second at running speed needs 100.
constexpr int kMaxSubsteps = 400;
// How often one sub-step pushes the body out: corners need a second or third push.
constexpr int kPushRounds = 4;
// A body pushed less than this has arrived.
constexpr float kSkin = 1e-4f;
// How far below the level's lowest point a fall goes before it stops.
constexpr float kDeepestFall = 100.0f;

}  // namespace

bool Walker::GroundAt(const TAffineVector& feet, float above, float below, float& y) const {
  const float h = shape_.radius * 0.5f;
  const TAffineVector probes[5] = {{feet.x, 0, feet.z}, {feet.x + h, 0, feet.z}, {feet.x - h, 0, feet.z}, {feet.x, 0, feet.z + h}, {feet.x, 0, feet.z - h}};
  bool found = false;
  float best = below;
  const TAffineVector lo{feet.x - h, below, feet.z - h}, hi{feet.x + h, above, feet.z + h};
  level_.ForEachNear(lo, hi, [&](const WalkTriangle& t) {
    // Ground faces up, no steeper than the walkable slope; steeper triangles are walls, and
    // the undersides of things are no ground (standing there would put the body inside them).
    if (t.normal.y < shape_.walkableCosine) return;
    for (const TAffineVector& p : probes) {
      // The height of the triangle's plane over the point, where the point lies inside the
      // triangle seen from above (barycentric coordinates in x and z).
      const float det = (t.b.z - t.c.z) * (t.a.x - t.c.x) + (t.c.x - t.b.x) * (t.a.z - t.c.z);
      if (det == 0) continue;
      const float u = ((t.b.z - t.c.z) * (p.x - t.c.x) + (t.c.x - t.b.x) * (p.z - t.c.z)) / det;
      const float v = ((t.c.z - t.a.z) * (p.x - t.c.x) + (t.a.x - t.c.x) * (p.z - t.c.z)) / det;
      if (u < -1e-5f || v < -1e-5f || u + v > 1 + 1e-5f) continue;
      const float height = u * t.a.y + v * t.b.y + (1 - u - v) * t.c.y;
      if (height <= above && height >= below && (!found || height > best)) {
        best = height;
        found = true;
      }
    }
  });
  if (found) y = best;
  return found;
}

bool Walker::Touches(const TAffineVector& feet, std::int32_t& mesh) const {
  const float r = shape_.radius;
  const TAffineVector p0{feet.x, feet.y + shape_.step + r, feet.z};
  const TAffineVector p1{feet.x, std::max(p0.y, feet.y + shape_.height - r), feet.z};
  mesh = -1;
  level_.ForEachNear(p0 - TAffineVector{r, r, r}, p1 + TAffineVector{r, r, r}, [&](const WalkTriangle& t) {
    if (mesh >= 0) return;
    TAffineVector s, q;
    if (SegmentTriangleDistanceSquared(p0, p1, t, s, q) < r * r) mesh = t.mesh;
  });
  return mesh >= 0;
}

std::int32_t Walker::PushOut(TAffineVector& feet, const TAffineVector& from) const {
  const float r = shape_.radius;
  std::int32_t pushedBy = -1;
  for (int round = 0; round < kPushRounds; ++round) {
    bool pushed = false;
    const TAffineVector p0{feet.x, feet.y + shape_.step + r, feet.z};
    const TAffineVector p1{feet.x, std::max(p0.y, feet.y + shape_.height - r), feet.z};
    level_.ForEachNear(p0 - TAffineVector{r, r, r}, p1 + TAffineVector{r, r, r}, [&](const WalkTriangle& t) {
      const TAffineVector b0{feet.x, feet.y + shape_.step + r, feet.z};
      const TAffineVector b1{feet.x, std::max(b0.y, feet.y + shape_.height - r), feet.z};
      TAffineVector s, q;
      const float d2 = SegmentTriangleDistanceSquared(b0, b1, t, s, q);
      if (d2 >= r * r) return;
      // Away from the triangle, level: a wall moves the body aside, never up or down.
      TAffineVector away{s.x - q.x, 0, s.z - q.z};
      float length = std::sqrt(away.x * away.x + away.z * away.z);
      if (length < 1e-6f) {
        // The body's axis crosses the triangle (or meets it straight above or below): out
        // along the triangle's level normal, on the side the body came from.
        away = {t.normal.x, 0, t.normal.z};
        length = std::sqrt(away.x * away.x + away.z * away.z);
        if (length < 1e-6f) return;  // a floor or ceiling: not a wall
        const float side = (from.x - q.x) * away.x + (from.z - q.z) * away.z;
        if (side < 0) away = away * -1.0f;
        const float distance = std::fabs((feet.x - q.x) * away.x + (feet.z - q.z) * away.z) / length;
        const float move = distance + r;
        feet.x += away.x / length * move;
        feet.z += away.z / length * move;
      } else {
        // Sideways by as much as leaves the radius between the two points, the height between
        // them staying as it is.
        const float rise = s.y - q.y;
        const float move = std::sqrt(std::max(r * r - rise * rise, 0.0f)) - length + kSkin;
        feet.x += away.x / length * move;
        feet.z += away.z / length * move;
      }
      pushed = true;
      pushedBy = t.mesh;
    });
    if (!pushed) break;
  }
  return pushedBy;
}

bool Walker::Settle(WalkState& state) const {
  float y;
  if (!GroundAt(state.feet, state.feet.y + shape_.step, -3.4e38f, y)) return false;
  state.feet.y = y;
  state.fallSpeed = 0;
  state.onGround = true;
  return true;
}

std::int32_t Walker::Move(WalkState& state, const TAffineVector& wish, float dt) const {
  const TAffineVector level{wish.x, 0, wish.z};
  const float distance = std::sqrt(level.x * level.x + level.z * level.z);
  const float time = std::isfinite(dt) && dt > 0 ? dt : 0;
  const float fall = state.onGround ? 0 : (state.fallSpeed + kGravity * time) * time;
  const float longest = std::max(distance, std::fabs(fall));
  if (!std::isfinite(longest)) return -1;
  const int steps = std::clamp(static_cast<int>(std::ceil(longest / kMaxSubstep)), 1, kMaxSubsteps);
  const TAffineVector sub = level * (1.0f / static_cast<float>(steps));
  const float subTime = time / static_cast<float>(steps);
  std::int32_t blockedBy = -1;
  for (int i = 0; i < steps; ++i) {
    const TAffineVector from = state.feet;
    state.feet.x += sub.x;
    state.feet.z += sub.z;
    const std::int32_t mesh = PushOut(state.feet, from);
    if (mesh >= 0) blockedBy = mesh;
    float ground;
    if (state.onGround) {
      // Up a step or down one: the feet follow the ground within a step either way.
      if (GroundAt(state.feet, state.feet.y + shape_.step, state.feet.y - shape_.step, ground)) {
        state.feet.y = ground;
        continue;
      }
      state.onGround = false;
      state.fallSpeed = 0;
    }
    state.fallSpeed = std::min(state.fallSpeed + kGravity * subTime, kMaxFallSpeed);
    const float next = state.feet.y - state.fallSpeed * subTime;
    if (GroundAt(state.feet, state.feet.y + shape_.step * 0.5f, next, ground)) {
      state.feet.y = ground;
      state.fallSpeed = 0;
      state.onGround = true;
    } else if (next < level_.LowestY() - kDeepestFall) {
      // Far below everything there is nothing more to fall past: the fall ends in the void.
      state.feet.y = level_.LowestY() - kDeepestFall;
      state.fallSpeed = 0;
    } else {
      state.feet.y = next;
    }
  }
  return blockedBy;
}

}  // namespace paseo

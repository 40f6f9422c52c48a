#include "walk/walker.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace paseo {

namespace {

// Sub-steps of one move at most: a tick of a second at running speed needs 100.
constexpr int kMaxSubsteps = 400;
// How often one sub-step pushes the body out: corners need a second or third push.
constexpr int kPushRounds = 4;
// A body pushed less than this has arrived.
constexpr float kSkin = 1e-4f;
// How far below the level's lowest ground a fall goes before it stops: the walkthrough brings a
// body back from the void long before.
constexpr float kDeepestFall = 100.0f;
// A body overlapping the level by less than this is not inside it (it rests or slides there).
constexpr float kSliver = 0.05f;
// Where a body found inside the level looks for a free place: up to kFreeUp straight up, then
// on rings kFreeRing apart out to kFreeOut.
constexpr float kFreeStep = 0.1f;
constexpr float kFreeUp = 4.0f;
constexpr float kFreeOut = 3.0f;
constexpr int kFreeDirections = 16;

// The lowest the lower sphere (radius r) comes over the column (x, z) resting on triangle t
// from above: the highest point of the triangle grown by r (face, edges and corners) on the
// column. Answers the feet's height (the sphere's bottom) and the height of the point touched;
// false when the column passes farther than r from the triangle. t faces up.
bool SphereTop(const WalkTriangle& t, float x, float z, float r, float& feet, float& touched) {
  bool found = false;
  const auto consider = [&](float f, float y) {
    f = std::min(f, y);  // the sphere's bottom is never above what it touches (rounding aside)
    if (!found || f > feet) {
      feet = f;
      touched = y;
      found = true;
    }
  };
  // The face: touched where the normal through the sphere's centre meets it.
  const TAffineVector& n = t.normal;
  if (n.y > 1e-6f) {
    const float px = x - r * n.x, pz = z - r * n.z;
    const float det = (t.b.z - t.c.z) * (t.a.x - t.c.x) + (t.c.x - t.b.x) * (t.a.z - t.c.z);
    if (det != 0) {
      const float u = ((t.b.z - t.c.z) * (px - t.c.x) + (t.c.x - t.b.x) * (pz - t.c.z)) / det;
      const float v = ((t.c.z - t.a.z) * (px - t.c.x) + (t.a.x - t.c.x) * (pz - t.c.z)) / det;
      if (u >= -1e-6f && v >= -1e-6f && u + v <= 1 + 1e-6f) {
        const float y = u * t.a.y + v * t.b.y + (1 - u - v) * t.c.y;
        consider(y + r * (n.y - 1), y);
      }
    }
  }
  const TAffineVector corners[3] = {t.a, t.b, t.c};
  const float r2 = r * r;
  for (int i = 0; i < 3; ++i) {
    // The corner: a sphere of r round it.
    const TAffineVector& p = corners[i];
    const float dx = x - p.x, dz = z - p.z, d2 = dx * dx + dz * dz;
    if (d2 <= r2) consider(p.y + std::sqrt(r2 - d2) - r, p.y);
    // The edge: a cylinder of r round it, met by the column where the centre's distance from
    // the edge's line is r (a quadratic in the centre's height s over the edge's start).
    const TAffineVector& q = corners[(i + 1) % 3];
    const TAffineVector d = q - p;
    const float length = std::sqrt(Dot(d, d));
    if (!(length > 1e-6f)) continue;
    const TAffineVector u = d * (1 / length);
    const float a = 1 - u.y * u.y;
    if (a < 1e-6f) continue;  // upright: its corners say it all
    // The column's distance from the edge's line at the start's height, by components: d2 - k^2
    // loses its digits far along a long edge.
    const float k = dx * u.x + dz * u.z;
    const float ox = dx - k * u.x, oy = -k * u.y, oz = dz - k * u.z;
    const float c = ox * ox + oy * oy + oz * oz - r2;
    const float disc = k * u.y * k * u.y - a * c;
    if (disc < 0) continue;
    const float s = (k * u.y + std::sqrt(disc)) / a;
    const float along = k + s * u.y;
    if (along < 0 || along > length) continue;
    consider(p.y + s - r, p.y + u.y * along);
  }
  return found;
}

}  // namespace

Walker::Walker(const LevelTriangles& level, WalkerShape shape) : level_(level), shape_(shape) {
  bool found = false;
  for (std::size_t i = 0; i < level_.Count(); ++i) {
    const WalkTriangle& t = level_.Triangle(i);
    if (IsGround(t) && (!found || t.minY < lowest_ground_)) {
      lowest_ground_ = t.minY;
      found = true;
    }
  }
  if (!found) lowest_ground_ = level_.LowestY();
}

bool Walker::GroundAt(const TAffineVector& feet, float above, float below, float& y) const {
  const float r = shape_.radius;
  bool found = false;
  float best = below;
  // The feet rest no higher than a triangle's top: none that reaches no higher than the best
  // so far (and a tenth of a millimetre, which rounding may give a flat floor's triangles) can
  // beat it.
  float floor = -std::numeric_limits<float>::infinity();
  const auto consider = [&](const WalkTriangle& t) {
    // Ground faces up, no steeper than the walkable slope; steeper triangles are walls, and
    // the undersides of things are no ground (standing there would put the body inside them).
    if (!IsGround(t)) return;
    float rest, touched;
    if (!SphereTop(t, feet.x, feet.z, r, rest, touched)) return;
    if (touched <= above && rest >= below && (!found || rest > best)) {
      best = rest;
      floor = rest + 1e-4f;
      found = true;
    }
  };
  // The triangles right under the feet first: the ground there raises the floor at once, and
  // the others round it (corners and edges the sphere's side might rest on) mostly fall below.
  level_.ForEachNearAbove({feet.x - 1e-3f, below, feet.z - 1e-3f}, {feet.x + 1e-3f, above, feet.z + 1e-3f}, floor, consider);
  level_.ForEachNearAbove({feet.x - r, below, feet.z - r}, {feet.x + r, above, feet.z + r}, floor, consider);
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

std::int32_t Walker::PushOut(TAffineVector& feet, const TAffineVector& from, bool& stuck) const {
  const float r = shape_.radius;
  std::int32_t pushedBy = -1;
  stuck = false;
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
    if (!pushed) return pushedBy;
  }
  stuck = true;
  return pushedBy;
}

std::int32_t Walker::PushLower(WalkState& state, const TAffineVector& from) const {
  const float r = shape_.radius;
  TAffineVector& feet = state.feet;
  std::int32_t pushedBy = -1;
  for (int round = 0; round < kPushRounds; ++round) {
    bool pushed = false;
    // Nothing wholly below the feet reaches into the sphere (on a floor, nothing at all).
    const float floor = feet.y + 1e-4f;
    const TAffineVector centre{feet.x, feet.y + r, feet.z};
    level_.ForEachNearAbove(centre - TAffineVector{r, r, r}, centre + TAffineVector{r, r, r}, floor, [&](const WalkTriangle& t) {
      // Ground within a step of the feet carries the sphere rather than pushing it.
      if (IsGround(t) && t.maxY <= feet.y + shape_.step + 1e-3f) return;
      const TAffineVector c{feet.x, feet.y + r, feet.z};
      const TAffineVector q = ClosestPointOnTriangle(c, t.a, t.b, t.c);
      if (IsGround(t) && q.y <= feet.y + shape_.step + 1e-3f) return;
      const TAffineVector d = c - q;
      const float d2 = Dot(d, d);
      if (d2 >= r * r) return;
      const float length = std::sqrt(d2);
      if (state.onGround) {
        // Sideways, as walls push: the ground holds the feet's height.
        TAffineVector away{d.x, 0, d.z};
        float level = std::sqrt(away.x * away.x + away.z * away.z);
        float move;
        if (level < 1e-6f) {
          away = {t.normal.x, 0, t.normal.z};
          level = std::sqrt(away.x * away.x + away.z * away.z);
          if (level < 1e-6f) return;  // straight over or under a flat face: nothing to do sideways
          if ((from.x - q.x) * away.x + (from.z - q.z) * away.z < 0) away = away * -1.0f;
          move = std::sqrt(std::max(r * r - d.y * d.y, 0.0f)) + kSkin;
        } else {
          move = std::sqrt(std::max(r * r - d.y * d.y, 0.0f)) - level + kSkin;
        }
        if (!(move > 0)) return;
        feet.x += away.x / level * move;
        feet.z += away.z / level * move;
      } else {
        // Out along the contact's normal; a fall keeps only its speed along the surface, so
        // steep ground slides the body down and away.
        TAffineVector normal;
        if (length > 1e-6f) {
          normal = d * (1 / length);
        } else {
          normal = Dot(from + TAffineVector{0, r, 0} - q, t.normal) < 0 ? t.normal * -1.0f : t.normal;
        }
        feet += normal * (r - length + kSkin);
        if (normal.y > 0) state.fallSpeed *= 1 - normal.y * normal.y;
      }
      pushed = true;
      pushedBy = t.mesh;
    });
    if (!pushed) break;
  }
  return pushedBy;
}

bool Walker::HeadMeets(const TAffineVector& feet) const {
  const float r = shape_.radius;
  const TAffineVector head{feet.x, feet.y + shape_.height - r, feet.z};
  bool meets = false;
  level_.ForEachNear(head - TAffineVector{r, 0, r}, head + TAffineVector{r, r, r}, [&](const WalkTriangle& t) {
    if (meets) return;
    const TAffineVector q = ClosestPointOnTriangle(head, t.a, t.b, t.c);
    const TAffineVector d = head - q;
    meets = q.y > head.y && Dot(d, d) < r * r;
  });
  return meets;
}

bool Walker::Inside(const TAffineVector& feet) const {
  const float r = shape_.radius, inner = r - kSliver;
  const TAffineVector p0{feet.x, feet.y + shape_.step + r, feet.z};
  const TAffineVector p1{feet.x, std::max(p0.y, feet.y + shape_.height - r), feet.z};
  const TAffineVector c{feet.x, feet.y + r, feet.z};
  bool inside = false;
  level_.ForEachNear(TAffineVector{feet.x - r, feet.y, feet.z - r}, p1 + TAffineVector{r, r, r}, [&](const WalkTriangle& t) {
    if (inside) return;
    TAffineVector s, q;
    if (SegmentTriangleDistanceSquared(p0, p1, t, s, q) < inner * inner) {
      inside = true;
      return;
    }
    const TAffineVector low = ClosestPointOnTriangle(c, t.a, t.b, t.c);
    const TAffineVector d = c - low;
    if (Dot(d, d) >= inner * inner) return;
    // Ground the sphere rests on is no overlap; ground it sits in deeper than a sliver is.
    if (IsGround(t) && low.y <= feet.y + shape_.step) {
      float rest, touched;
      inside = SphereTop(t, feet.x, feet.z, r, rest, touched) && rest > feet.y + kSliver;
      return;
    }
    inside = true;
  });
  return inside;
}

bool Walker::Free(WalkState& state) const {
  if (!Inside(state.feet)) return false;
  const auto tryPlace = [&](const TAffineVector& p, float below) {
    TAffineVector place = p;
    float ground;
    const bool stands = GroundAt(p, p.y + shape_.step, below, ground);
    if (stands) place.y = ground;
    if (!std::isfinite(place.y) || Inside(place)) return false;
    state.feet = place;
    state.onGround = stands && place.y >= p.y - shape_.step;
    state.fallSpeed = 0;
    return true;
  };
  const TAffineVector at = state.feet;
  // Up first: a body sunk into a floor or buried in a slope comes out on top of it.
  for (float up = kFreeStep; up <= kFreeUp + 1e-3f; up += kFreeStep)
    if (tryPlace({at.x, at.y + up, at.z}, at.y)) return true;
  for (float out = kFreeStep; out <= kFreeOut + 1e-3f; out += kFreeStep)
    for (int i = 0; i < kFreeDirections; ++i) {
      const float angle = 6.2831853f * static_cast<float>(i) / kFreeDirections;
      if (tryPlace({at.x + out * std::cos(angle), at.y, at.z + out * std::sin(angle)}, at.y - kFreeUp)) return true;
    }
  return false;
}

float Walker::SurfaceGap(const TAffineVector& feet, float reach) const {
  const float r = shape_.radius;
  const float far = r + std::max(reach, 0.0f);
  TAffineVector nearest;
  const TAffineVector centre{feet.x, feet.y + r, feet.z};
  if (!level_.NearestPoint(centre, far, nearest)) return far - r;
  return Length(centre - nearest) - r;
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
  bool stuck = false;
  for (int i = 0; i < steps; ++i) {
    const TAffineVector from = state.feet;
    state.feet.x += sub.x;
    state.feet.z += sub.z;
    const std::int32_t mesh = PushOut(state.feet, from, stuck);
    if (mesh >= 0) blockedBy = mesh;
    float ground;
    bool landed = false;
    if (state.onGround) {
      // Up a step or down one: the feet follow the ground within a step either way.
      if (GroundAt(state.feet, state.feet.y + shape_.step, state.feet.y - shape_.step, ground)) {
        state.feet.y = ground;
        landed = true;
      } else {
        state.onGround = false;
        state.fallSpeed = 0;
      }
    }
    if (!landed) {
      state.fallSpeed = std::min(state.fallSpeed + kGravity * subTime, kMaxFallSpeed);
      float next = state.feet.y - state.fallSpeed * subTime;
      // Rising (a jump): a ceiling over the head ends the rise there.
      if (next > state.feet.y && HeadMeets({state.feet.x, next, state.feet.z})) {
        next = state.feet.y;
        state.fallSpeed = 0;
      }
      if (GroundAt(state.feet, state.feet.y + shape_.step * 0.5f, next, ground)) {
        state.feet.y = ground;
        state.fallSpeed = 0;
        state.onGround = true;
      } else if (next < lowest_ground_ - kDeepestFall) {
        // Far below everything there is nothing more to fall past: the fall ends in the void.
        state.feet.y = lowest_ground_ - kDeepestFall;
        state.fallSpeed = 0;
      } else {
        state.feet.y = next;
      }
    }
    const TAffineVector beforePush = state.feet;
    const std::int32_t low = PushLower(state, from);
    if (low >= 0) {
      blockedBy = low;
      // Pushed aside on sloping ground: the feet follow it there.
      if (state.onGround && GroundAt(state.feet, beforePush.y + shape_.step, beforePush.y - shape_.step, ground)) state.feet.y = ground;
    }
  }
  if (stuck) Free(state);
  return blockedBy;
}

}  // namespace paseo

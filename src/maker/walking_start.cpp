#include "maker/walking_start.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "maker/walkthrough_maker.h"

namespace paseo {

namespace {

constexpr float kPi = 3.14159265f;
// A region is a building when this share of it (and at least kSmallestWalkablePlace) lies
// under a roof or ceiling: a bus shelter on a terrain does not make it one, a house on its
// site slab does.
constexpr float kBuildingShare = 0.05f;
// The storey a floor belongs to reaches this far above it (a sunken living room, a few steps).
constexpr float kStoreyDepth = 1.5f;
// The room the camera behind the character wants: with it, the first picture shows the place.
constexpr float kRoomAround = 1.0f;
// How far the start looks for its view, and for places open around it.
constexpr float kViewDistance = 25.0f;
constexpr float kEyeHeight = 1.6f;
// How far behind the character the camera rides.
constexpr float kCameraDistance = 4.4f;
// Looking over more candidates than this costs more than it tells.
constexpr std::size_t kMostCandidates = 1500;

std::string Point(const TAffineVector& p) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.3g, %.3g, %.3g)", static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
  return text;
}

float Horizontal(const TAffineVector& a, const TAffineVector& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The feet on the level's own ground at a place of the walkable space (the navigation mesh's
// height is an approximation of it), when the body stands there touching nothing.
bool StandAt(const Walker& walker, const WalkablePlace& place, TAffineVector& feet) {
  const TAffineVector& p = place.point;
  float ground;
  feet = p;
  if (walker.GroundAt(p, p.y + 0.3f, p.y - 0.3f, ground)) feet.y = ground;
  std::int32_t mesh;
  return !walker.Touches(feet, mesh);
}

// Headings along the axes come out exact (no 4e-08 for 0 in the scene file).
TAffineVector Exact(TAffineVector heading) {
  for (float* c : {&heading.x, &heading.z})
    if (std::fabs(*c) < 1e-6f) *c = 0;
  return heading;
}

// The heading (level, unit) with the longest open view across the ground: as far as the
// character could walk that way and the eyes see, with room behind for the camera (which
// otherwise presses into the character's back), preferring, among views alike, the one towards
// the level's middle, which is where the model is.
TAffineVector OpenView(const WalkableSpace& space, const LevelTriangles& level, const WalkablePlace& place, const TAffineVector& feet,
                       const TAffineVector& middle) {
  TAffineVector toMiddle{middle.x - feet.x, 0, middle.z - feet.z};
  const float away = Length(toMiddle);
  toMiddle = away > 1 ? toMiddle * (1 / away) : TAffineVector{0, 0, 0};
  TAffineVector best{1, 0, 0};
  float bestScore = -1;
  for (int i = 0; i < 16; ++i) {
    const float angle = static_cast<float>(i) * kPi / 8;
    const TAffineVector heading{std::cos(angle), 0, std::sin(angle)};
    const float walk = space.WalkableDistance(place, heading, kViewDistance);
    RayHit hit;
    const float see = level.Raycast(feet + TAffineVector{0, kEyeHeight, 0}, heading, kViewDistance, hit) ? hit.distance : kViewDistance;
    const float behind = level.Raycast(feet + TAffineVector{0, kEyeHeight, 0}, heading * -1.0f, kCameraDistance, hit) ? hit.distance : kCameraDistance;
    const float score = std::min(walk, see) + behind + 2 * Dot(heading, toMiddle);
    if (score > bestScore + 1e-3f) {
      bestScore = score;
      best = heading;
    }
  }
  return Exact(best);
}

// The candidates taken in order until one stands free; answers whether one did.
template <class Candidates>
bool FirstStanding(const Walker& walker, const Candidates& candidates, WalkablePlace& place, TAffineVector& feet) {
  for (const WalkablePlace& candidate : candidates)
    if (StandAt(walker, candidate, feet)) {
      place = candidate;
      return true;
    }
  return false;
}

// Places spread evenly over the polygons, about kMostCandidates in all (a polygon's centre is a
// poor stand-in for the places in it: the middle of a room lies where several meet), each
// with its polygon.
std::vector<WalkablePlace> SpreadOver(const std::vector<WalkablePolygon>& polygons) {
  double area = 0;
  for (const WalkablePolygon& p : polygons) area += p.area;
  const float spacing = std::max(0.25f, static_cast<float>(std::sqrt(area / kMostCandidates)));
  std::vector<WalkablePlace> places;
  for (const WalkablePolygon& polygon : polygons) {
    const std::vector<TAffineVector>& c = polygon.corners;
    if (c.size() < 3) continue;
    TAffineVector lo = c.front(), hi = c.front();
    for (const TAffineVector& corner : c) {
      lo = MinVector(lo, corner);
      hi = MaxVector(hi, corner);
    }
    // Whether the point lies inside the convex polygon (its corners go round one way or the
    // other: every edge sees it on the same side).
    const auto inside = [&](float x, float z) {
      int sides = 0;
      for (std::size_t i = 0; i < c.size(); ++i) {
        const TAffineVector& a = c[i];
        const TAffineVector& b = c[(i + 1) % c.size()];
        const float cross = (b.x - a.x) * (z - a.z) - (b.z - a.z) * (x - a.x);
        sides |= cross > 0 ? 1 : cross < 0 ? 2 : 0;
      }
      return sides != 3;
    };
    const std::size_t before = places.size();
    // On a lattice shared by all polygons, so that places do not bunch where two meet.
    for (float z = std::ceil(lo.z / spacing) * spacing; z <= hi.z; z += spacing)
      for (float x = std::ceil(lo.x / spacing) * spacing; x <= hi.x; x += spacing)
        if (inside(x, z)) places.push_back({{x, polygon.centre.point.y, z}, polygon.centre.region, polygon.centre.polygon});
    if (places.size() == before) places.push_back(polygon.centre);
  }
  return places;
}

WalkingStart Finish(const WalkableSpace& space, const LevelTriangles& level, const WalkablePlace& place, const TAffineVector& feet,
                    const TAffineVector& middle, std::string reason, std::string spanish) {
  WalkingStart start;
  start.feet = feet;
  start.region = place.region;
  start.direction = OpenView(space, level, place, feet, middle);
  start.reason = std::move(reason);
  start.spanish = std::move(spanish);
  return start;
}

}  // namespace

WalkingStart GivenWalkingStart(const WalkableSpace& space, const Walker& walker, const LevelTriangles& level, const StartPlace& asked) {
  char where[96];
  if (asked.y)
    std::snprintf(where, sizeof where, "(%g, %g, %g)", static_cast<double>(asked.x), static_cast<double>(*asked.y), static_cast<double>(asked.z));
  else
    std::snprintf(where, sizeof where, "(%g, %g)", static_cast<double>(asked.x), static_cast<double>(asked.z));
  std::optional<WalkablePlace> chosen;
  const std::vector<WalkablePlace> surfaces = space.SurfacesAt(asked.x, asked.z);
  for (const WalkablePlace& surface : surfaces) {
    if (asked.y && surface.point.y > *asked.y + 0.05f) break;
    chosen = surface;
    if (!asked.y) break;  // the lowest
  }
  const float lowest = level.LowestY();
  TAffineVector probe{asked.x, asked.y ? *asked.y : lowest, asked.z};
  if (!chosen) {
    // Not right there: the nearest walkable place within a metre, at any height when none
    // was given, else at the height given.
    float height = 0;
    for (std::size_t i = 0; i < level.Count(); ++i) height = std::max(height, level.Triangle(i).maxY - lowest);
    // The nearest to the lowest point below the place is on the lowest surface near it.
    WalkablePlace near;
    if (space.Nearest(probe, 1.0f, asked.y ? 2.0f : height + 1, near) && Horizontal(near.point, probe) <= 1.0f) chosen = near;
  }
  if (!chosen) {
    WalkablePlace nearest;
    std::string message = std::string("no walkable ground at the start ") + where + " (within a metre)";
    if (space.Nearest(probe, 1e5f, 1e5f, nearest)) message += ": the nearest walkable place is " + Point(nearest.point);
    throw EWalkthroughUsage(message);
  }
  WalkingStart start;
  start.touching = !StandAt(walker, *chosen, start.feet);
  start.region = chosen->region;
  const TAffineVector middle = start.feet;
  start.direction = OpenView(space, level, *chosen, start.feet, middle);
  start.reason = "as given";
  start.spanish = "donde se pidió";
  return start;
}

WalkingStart ChosenWalkingStart(const WalkableSpace& space, const Walker& walker, const LevelTriangles& level,
                                const std::optional<SceneBox>& object) {
  const std::vector<WalkableRegion>& regions = space.Regions();
  if (space.Empty() || regions.empty())
    throw ENoFreeSpot("no walkable ground for the character: the level has no floor its body fits on, not even the ground laid under it "
                      "(coordinates this large or this far apart lose the precision to walk on)",
                      "No hay suelo por el que pueda andar el personaje", "--walk=boxes walks it on a flat floor", false);
  std::vector<WalkablePolygon> polygons = space.Polygons();
  // The largest region is where a person walks; the others are ledges, roofs and pits.
  std::erase_if(polygons, [](const WalkablePolygon& p) { return p.centre.region != 0; });
  WalkablePlace place;
  TAffineVector feet;

  if (object) {
    // Round the object, a couple of metres out from its sides, facing its middle.
    const TAffineVector centre = object->min * 0.5f + object->max * 0.5f;
    const float radius = 0.5f * std::max(object->max.x - object->min.x, object->max.z - object->min.z) + 2.0f;
    std::vector<WalkablePlace> around;
    for (const float out : {radius, radius + 1.0f, radius + 3.0f})
      for (int i = 0; i < 16; ++i) {
        // From the front (-z, as models face the viewer) round both sides.
        const float angle = -kPi / 2 + static_cast<float>((i + 1) / 2) * (i % 2 == 0 ? 1.0f : -1.0f) * kPi / 8;
        WalkablePlace p;
        if (space.Nearest({centre.x + out * std::cos(angle), object->min.y, centre.z + out * std::sin(angle)}, 0.5f, 1.0f, p) &&
            p.region == 0)
          around.push_back(p);
      }
    if (FirstStanding(walker, around, place, feet)) {
      WalkingStart start;
      start.feet = feet;
      start.region = place.region;
      TAffineVector facing{centre.x - feet.x, 0, centre.z - feet.z};
      start.direction = Length(facing) > 1e-4f ? Exact(Normalized(facing)) : TAffineVector{1, 0, 0};
      start.reason = "beside the model, facing it: it is an object, with no walkable place of its own, on a ground laid under it";
      start.spanish = "junto al modelo, mirándolo: es un objeto sin sitio por el que andar, sobre un suelo añadido bajo él";
      return start;
    }
  }

  const WalkableRegion& main = regions.front();
  const bool building = main.coveredArea >= std::max(kSmallestWalkablePlace, kBuildingShare * main.area);
  if (building) {
    // The lowest storey: the lowest floor under cover that holds a fair part of the covered
    // ground (a sunken pit does not make a storey).
    std::vector<WalkablePolygon> covered;
    for (const WalkablePolygon& p : polygons)
      if (p.covered) covered.push_back(p);
    std::sort(covered.begin(), covered.end(), [](const auto& a, const auto& b) { return a.centre.point.y < b.centre.point.y; });
    const float enough = std::min(10.0f, 0.25f * main.coveredArea);
    float storey = covered.empty() ? main.height : covered.front().centre.point.y;
    for (std::size_t i = 0, j = 0; i < covered.size(); ++i) {
      float area = 0;
      for (j = i; j < covered.size() && covered[j].centre.point.y <= covered[i].centre.point.y + kStoreyDepth; ++j) area += covered[j].area;
      if (area >= enough) {
        storey = covered[i].centre.point.y;
        break;
      }
    }
    std::erase_if(covered, [&](const WalkablePolygon& p) { return p.centre.point.y > storey + kStoreyDepth; });
    // The most open place of that storey: the middle of its widest room.
    std::vector<std::pair<float, WalkablePlace>> open;
    for (const WalkablePlace& p : SpreadOver(covered)) open.push_back({space.DistanceToEdge(p, 6.0f), p});
    std::stable_sort(open.begin(), open.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<WalkablePlace> ordered;
    for (const auto& [clearance, p] : open) ordered.push_back(p);
    if (FirstStanding(walker, ordered, place, feet))
      return Finish(space, level, place, feet, feet, "inside, in the most open room of the lowest storey",
                    "dentro, en la sala más amplia de la planta más baja");
  }

  // Open ground: nearest the level's middle, with room around for the camera; a place under
  // cover only when there is no other. The middle of the ground, not of the level's bounds: a
  // stray vertex far out would pull the start to the ground's edge.
  const TAffineVector middle = main.min * 0.5f + main.max * 0.5f;
  std::vector<WalkablePolygon> open;
  for (const WalkablePolygon& p : polygons)
    if (!p.covered) open.push_back(p);
  if (open.empty()) open = polygons;
  std::vector<WalkablePlace> nearMiddle;
  for (const WalkablePlace& p : space.SurfacesAt(middle.x, middle.z))
    if (p.region == 0) nearMiddle.push_back(p);
  std::vector<WalkablePlace> spread = SpreadOver(open);
  std::sort(spread.begin(), spread.end(), [&](const auto& a, const auto& b) { return Horizontal(a.point, middle) < Horizontal(b.point, middle); });
  nearMiddle.insert(nearMiddle.end(), spread.begin(), spread.end());
  std::vector<WalkablePlace> roomy;
  for (std::size_t i = 0; i < nearMiddle.size() && i < kMostCandidates; ++i)
    if (space.DistanceToEdge(nearMiddle[i], kRoomAround) >= kRoomAround) roomy.push_back(nearMiddle[i]);
  if (FirstStanding(walker, roomy, place, feet) || FirstStanding(walker, nearMiddle, place, feet))
    return Finish(space, level, place, feet, middle, "on open ground near the middle of the level", "en terreno abierto cerca del centro del nivel");
  throw ENoFreeSpot("no free spot for the character: its body touches the level wherever it stands",
                    "No hay sitio libre para el personaje: el nivel no le deja sitio", "--walk=boxes walks it on a flat floor", false);
}

std::vector<UnreachableRegion> UnreachableRegions(const WalkableSpace& space, const LevelTriangles& level, std::int32_t from) {
  const std::vector<WalkableRegion>& regions = space.Regions();
  std::vector<UnreachableRegion> unreachable;
  if (from < 0 || static_cast<std::size_t>(from) >= regions.size()) return unreachable;
  // What the start reaches, walking and falling.
  std::vector<bool> reached(regions.size(), false);
  std::vector<std::int32_t> queue{from};
  reached[static_cast<std::size_t>(from)] = true;
  while (!queue.empty()) {
    const std::int32_t r = queue.back();
    queue.pop_back();
    for (const std::int32_t next : regions[static_cast<std::size_t>(r)].reaches)
      if (next >= 0 && static_cast<std::size_t>(next) < regions.size() && !reached[static_cast<std::size_t>(next)]) {
        reached[static_cast<std::size_t>(next)] = true;
        queue.push_back(next);
      }
  }
  const auto gap = [](const WalkableRegion& a, const WalkableRegion& b) {
    const float dx = std::max({0.0f, a.min.x - b.max.x, b.min.x - a.max.x});
    const float dz = std::max({0.0f, a.min.z - b.max.z, b.min.z - a.max.z});
    return std::hypot(dx, dz) + std::fabs(a.height - b.height);
  };
  for (std::size_t r = 0; r < regions.size(); ++r) {
    const WalkableRegion& region = regions[r];
    if (reached[r] || region.area < kSmallestUnreachable) continue;
    UnreachableRegion out;
    out.area = region.area;
    out.height = region.height;
    out.centre = region.min * 0.5f + region.max * 0.5f;
    out.centre.y = region.height;
    // Why, asked of the reachable region nearest it.
    std::size_t nearest = static_cast<std::size_t>(from);
    for (std::size_t k = 0; k < regions.size(); ++k)
      if (reached[k] && gap(regions[k], region) < gap(regions[nearest], region)) nearest = k;
    switch (space.WhyApart(level, static_cast<std::int32_t>(nearest), static_cast<std::int32_t>(r))) {
      case WalkableSpace::apNarrowPassage:
        out.why = "the way there is narrower than the body (0.6)";
        out.spanish = "el paso es más estrecho que el personaje (0,6)";
        break;
      case WalkableSpace::apHighStep:
        out.why = "a step higher than the body climbs (0.35)";
        out.spanish = "un escalón más alto de lo que sube el personaje (0,35)";
        break;
      case WalkableSpace::apLowHeadroom:
        out.why = "the way there is lower than the body (1.8)";
        out.spanish = "el paso es más bajo que el personaje (1,8)";
        break;
      case WalkableSpace::apUnknown:
        break;
    }
    unreachable.push_back(std::move(out));
  }
  return unreachable;
}

}  // namespace paseo

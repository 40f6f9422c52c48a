#include "walk/camera_keeper.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/matrix.h"
#include "platform/scene/camera.h"

namespace paseo {

namespace {

constexpr TAffineVector kUp{0, 1, 0};
// The orbit's own limit, as TCamera::OrbitTarget keeps it (0.025 radians off either pole).
constexpr float kPole = 1.5457963f;
// Kept distances under this give way to a higher place at once, not eased towards.
constexpr float kNearestEased = 1.2f;
// How far to each side of the line, and above it, the keeper looks for the wall round an
// opening; probes that cannot leave the line by kNearestProbe tell nothing.
constexpr float kSideProbe = 1.0f;
constexpr float kUpProbe = 1.0f;
constexpr float kNearestProbe = 0.3f;
// The probes' hits belong to one wall when their normals are within about 20 degrees and
// their points within this of one plane.
constexpr float kSameWallCosine = 0.94f;
constexpr float kSameWallPlane = 0.1f;
// How many elevations the rise tries on its way up, and how many halvings then find the
// lowest with room.
constexpr int kRiseSteps = 8;
constexpr int kRiseHalvings = 5;

float ElevationOf(const TAffineVector& v) {
  const float length = Length(v);
  return length > 0 ? std::asin(std::clamp(v.y / length, -1.0f, 1.0f)) : 0;
}

TAffineVector Along(const TAffineVector& heading, float elevation) {
  return heading * std::cos(elevation) + kUp * std::sin(elevation);
}

bool Finite(const TAffineVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float SegmentDistance(const TAffineVector& p, const TAffineVector& a, const TAffineVector& b) {
  const TAffineVector ab = b - a;
  const float squared = Dot(ab, ab);
  const float t = squared > 0 ? std::clamp(Dot(p - a, ab) / squared, 0.0f, 1.0f) : 0;
  return Length(p - (a + ab * t));
}

float Eased(float rate, float dt) { return std::isfinite(dt) && dt > 0 ? 1 - std::exp(-rate * dt) : 0; }

}  // namespace

CameraKeeper::CameraKeeper(const LevelTriangles& level, TCamera& camera) : level_(level), camera_(camera) {
  rest_ = applied_ = camera.Position();
  const TBaseSceneObject* target = camera.TargetObject();
  const TAffineVector at = target != nullptr && target->Parent() == camera.Parent() ? target->Position() : TAffineVector{0, 0, 0};
  rest_distance_ = distance_ = along_ = Length(rest_ - at);
  rest_elevation_ = elevation_ = ElevationOf(rest_ - at);
  third_person_rest_ = rest_;
  third_person_target_ = target != nullptr ? target->Position() : TAffineVector{0, 0, 0};
}

void CameraKeeper::SetFirstPersonPitch(float degrees) {
  TBaseSceneObject* target = camera_.TargetObject();
  if (!first_person_ || target == nullptr || !std::isfinite(degrees)) return;
  target->SetPosition({0, eye_height_ + kLookAhead * std::tan(degrees * 3.14159265f / 180), kLookAhead});
}

void CameraKeeper::SetFirstPerson(bool on, float eyeHeight) {
  TBaseSceneObject* target = camera_.TargetObject();
  if (on == first_person_ || target == nullptr || target->Parent() != camera_.Parent()) return;
  first_person_ = on;
  eye_height_ = eyeHeight;
  if (on) {
    third_person_rest_ = rest_;
    third_person_target_ = target->Position();
    // At the eyes, a little ahead of the face so that the head is not in the way, looking ahead.
    target->SetPosition({0, eyeHeight, kLookAhead});
    rest_ = {0, eyeHeight, 0.35f};
  } else {
    target->SetPosition(third_person_target_);
    rest_ = third_person_rest_;
  }
  rest_distance_ = Length(rest_ - target->Position());
  distance_ = along_ = rest_distance_;
  placed_ = false;
  searched_ = false;
  camera_.SetPosition(rest_);
  applied_ = rest_;
}

CameraKeeper::Hit CameraKeeper::Cast(const TAffineVector& origin, const TAffineVector& direction, float length) const {
  // The level's own ray (both faces count); the normal of the triangle met tells the walls round
  // an opening apart.
  Hit hit;
  RayHit met;
  hit.found = level_.Raycast(origin, direction, length, met);
  hit.distance = hit.found ? met.distance : length;
  hit.normal = met.normal;
  return hit;
}

bool CameraKeeper::NearestSurface(const TAffineVector& p, float reach, TAffineVector& nearest) const {
  return level_.NearestPoint(p, reach, nearest);
}

// Probes to the camera's place from points round the target that the target reaches, one to
// each side of the line and one above it: where all three meet one wall (its normals alike,
// its points on one plane) and the line crosses that wall's plane, the camera sees the target
// through an opening in it (a door, a window) and is in another room, though nothing stands on
// the line itself.
bool CameraKeeper::OpeningCrossing(const TAffineVector& target, const TAffineVector& direction, float length,
                                   float& crossing) const {
  TAffineVector side = Cross(direction, kUp);
  const float sideLength = Length(side);
  if (sideLength < 1e-3f) return false;  // straight up or down: no wall round it to find
  side = side * (1 / sideLength);
  TAffineVector lift = Cross(side, direction);
  if (lift.y < 0) lift = -lift;
  const TAffineVector camera = target + direction * length;
  const TAffineVector offsets[3] = {side, -side, lift};
  const float reaches[3] = {kSideProbe, kSideProbe, kUpProbe};
  TAffineVector points[3], normals[3];
  for (int k = 0; k < 3; ++k) {
    const Hit out = Cast(target, offsets[k], reaches[k]);
    const float away = out.found ? out.distance - 0.05f : reaches[k];
    if (away < kNearestProbe) return false;
    const TAffineVector origin = target + offsets[k] * away;
    const TAffineVector probe = camera - origin;
    const float reach = Length(probe);
    if (!(reach > 1e-4f)) return false;
    const TAffineVector way = probe * (1 / reach);
    const Hit met = Cast(origin, way, reach);
    if (!met.found) return false;
    points[k] = origin + way * met.distance;
    normals[k] = Dot(met.normal, direction) > 0 ? -met.normal : met.normal;
  }
  for (int k = 1; k < 3; ++k) {
    if (Dot(normals[k], normals[0]) < kSameWallCosine) return false;
    if (std::fabs(Dot(points[k] - points[0], normals[0])) > kSameWallPlane) return false;
  }
  const float across = Dot(direction, normals[0]);
  if (across > -0.2f) return false;  // the line runs along the wall
  crossing = Dot(points[0] - target, normals[0]) / across;
  return crossing > 0 && crossing < length;
}

CameraKeeper::Fitted CameraKeeper::Fit(const TAffineVector& target, const TAffineVector& direction, float distance,
                                       bool outOfBody) const {
  constexpr int kTries = 8;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const float along = distance * (1 - static_cast<float>(attempt) / (kTries - 1));
    TAffineVector place = target + direction * along;
    bool pushed = false;
    // Out of every surface nearer than the clearance, away from its nearest point.
    for (int i = 0; i < 4; ++i) {
      TAffineVector nearest;
      if (!NearestSurface(place, kClearance, nearest)) break;
      const TAffineVector away = place - nearest;
      const float d = Length(away);
      place = d > 1e-5f ? place + away * ((kClearance + 1e-3f - d) / d) : place - direction * kClearance;
      pushed = true;
    }
    // Nearer the target only comes nearer the body.
    if (outOfBody && SegmentDistance(place, feet_, head_) < kBodyRadius + kClearance) break;
    if (pushed) {
      TAffineVector nearest;
      if (NearestSurface(place, 0.9f * kClearance, nearest)) continue;
      // Pushed aside, it must still see the target.
      const TAffineVector line = place - target;
      const float length = Length(line);
      if (length > 1e-4f && Cast(target, line * (1 / length), length).found) continue;
    }
    return {place, Length(place - target), along};
  }
  if (outOfBody) return {target, 0, 0};
  const float along = std::min(distance, 0.1f);
  return {target + direction * along, along, along};
}

CameraKeeper::Fitted CameraKeeper::Reach(const TAffineVector& target, const TAffineVector& direction, bool outOfBody) const {
  const Hit met = Cast(target, direction, rest_distance_ + kMargin);
  float reach = met.found ? std::min(rest_distance_, met.distance - kMargin) : rest_distance_;
  // The nearest the camera comes along the line, short of what the line meets.
  float nearest = met.found ? std::min(kNearest, 0.5f * met.distance) : kNearest;
  float crossing = 0;
  if (reach > nearest && OpeningCrossing(target, direction, reach, crossing) && crossing > kNearestOpening) {
    reach = std::min(reach, crossing - kMargin);
    nearest = std::min(nearest, 0.5f * crossing);
  }
  // Under a ceiling, a margin below it: the line comes down as far as the ceiling over the
  // camera's place asks.
  if (direction.y > 0.1f && reach > nearest) {
    const Hit over = Cast(target + direction * reach, kUp, kBelowCeiling);
    if (over.found) reach -= (kBelowCeiling - over.distance) / direction.y;
  }
  return Fit(target, direction, std::max(reach, nearest), outOfBody);
}

float CameraKeeper::FloorStop(const TAffineVector& target, const TAffineVector& heading, float from, float to) const {
  const auto above = [&](float elevation) {
    const TAffineVector direction = Along(heading, elevation);
    const Hit met = Cast(target, direction, rest_distance_ + kMargin);
    // The line goes down into a floor (or ground sloping up to it).
    if (met.found && direction.y < 0 && std::fabs(met.normal.y) > 0.5f) return false;
    const float reach = met.found ? std::min(rest_distance_, met.distance - kMargin) : rest_distance_;
    return !Cast(target + direction * std::max(reach, 0.0f), {0, -1, 0}, kAboveFloor).found;
  };
  if (above(to)) return to;
  if (!above(from)) return from;
  float low = to, high = from;
  for (int i = 0; i < 10; ++i) {
    const float middle = 0.5f * (low + high);
    (above(middle) ? high : low) = middle;
  }
  return high;
}

// An orbit moved the camera since the last frame: the change in its elevation and heading
// round the target is the person's, and goes to the rest (at the rest's own distance), not
// the place it had been drawn in to or raised to. Lowered, it stops at the floor.
void CameraKeeper::FollowOrbit(const TAffineVector& target, const TMatrix& world) {
  const TAffineVector before = TransformPoint(applied_, world) - target;
  const TAffineVector after = TransformPoint(camera_.Position(), world) - target;
  const TAffineVector rest = TransformPoint(rest_, world) - target;
  const float restDistance = Length(rest);
  if (!(Length(before) > 1e-5f) || !(Length(after) > 1e-5f) || !(restDistance > 1e-5f) || !Finite(after)) {
    rest_ = camera_.Position();
    return;
  }
  const float climb = ElevationOf(after) - ElevationOf(before);
  const auto headingOf = [](const TAffineVector& v) { return std::atan2(v.x, v.z); };
  float turn = 0;
  if (std::hypot(before.x, before.z) > 1e-5f && std::hypot(after.x, after.z) > 1e-5f) {
    turn = headingOf(after) - headingOf(before);
    if (turn > 3.14159265f) turn -= 6.2831853f;
    if (turn < -3.14159265f) turn += 6.2831853f;
  }
  const float restElevation = ElevationOf(rest);
  const float heading = headingOf(rest) + turn;
  const TAffineVector horizontal{std::sin(heading), 0, std::cos(heading)};
  float elevation = std::clamp(restElevation + climb, -kPole, kPole);
  if (elevation < restElevation) {
    rest_distance_ = restDistance;
    elevation = FloorStop(target, horizontal, restElevation, elevation);
  }
  elevation_ = std::clamp(elevation_ + (elevation - restElevation), -kPole, kPole);
  rest_ = TransformPoint(target + Along(horizontal, elevation) * restDistance, InvertMatrix(world));
  searched_ = false;
}

void CameraKeeper::UpdateFirstPerson(const TAffineVector& at) {
  const TBaseSceneObject* parent = camera_.Parent();
  if (!(camera_.Position() == applied_)) {
    const TAffineVector offset = camera_.Position() - at;
    const float length = Length(offset);
    if (length > 1e-6f) rest_ = at + offset * (rest_distance_ / length);
  }
  // From inside the head: the eyes stand ahead of the face only as far as nothing is there.
  const TMatrix world = parent->WorldMatrix();
  const TAffineVector head = TransformPoint({0, eye_height_, 0}, world);
  const TAffineVector rest = TransformPoint(rest_, world);
  const TAffineVector line = rest - head;
  const float length = Length(line);
  TAffineVector place = rest;
  if (length > 1e-6f && std::isfinite(length)) {
    const TAffineVector direction = line * (1 / length);
    const Hit met = Cast(head, direction, length + kClearance);
    if (met.found) place = head + direction * std::clamp(met.distance - kClearance, 0.0f, length);
  }
  camera_.SetPosition(TransformPoint(place, InvertMatrix(world)));
  applied_ = camera_.Position();
  distance_ = Length(applied_ - at);
  placed_ = true;
}

void CameraKeeper::Update(float dt) {
  const TBaseSceneObject* targetObject = camera_.TargetObject();
  const TBaseSceneObject* parent = camera_.Parent();
  if (targetObject == nullptr || parent == nullptr || targetObject->Parent() != parent) return;
  if (first_person_) {
    UpdateFirstPerson(targetObject->Position());
    return;
  }
  const TMatrix world = parent->WorldMatrix();
  const TAffineVector target = TransformPoint(targetObject->Position(), world);
  if (!Finite(target)) return;
  feet_ = TransformPoint({0, 0, 0}, world);
  head_ = TransformPoint({0, kBodyHeight, 0}, world);
  if (placed_ && !(camera_.Position() == applied_)) FollowOrbit(target, world);
  const TAffineVector rest = TransformPoint(rest_, world);
  const TAffineVector offset = rest - target;
  const float restDistance = Length(offset);
  if (!(restDistance > 1e-6f) || !std::isfinite(restDistance)) return;
  rest_distance_ = restDistance;
  rest_elevation_ = ElevationOf(offset);
  TAffineVector heading{offset.x, 0, offset.z};
  if (Length(heading) < 1e-4f) heading = -TAffineVector{world.m[2][0], 0, world.m[2][2]};  // straight over: behind the parent
  heading = Length(heading) > 1e-6f ? Normalized(heading) : TAffineVector{0, 0, -1};

  // The lowest elevation, from the rest's up to kHighest, at which the camera is kept
  // kRiseBelow away (or, in a space too small for that, the one that keeps it farthest),
  // searched again only when the target or the rest moved.
  if (!searched_ || !(target == searched_target_) || !(rest == searched_rest_)) {
    const float wanted = std::min(kRiseBelow, 0.999f * rest_distance_);
    float chosen = rest_elevation_;
    Fitted best = Reach(target, Along(heading, chosen));
    if (best.distance < wanted && rest_elevation_ < kHighest) {
      const float step = (kHighest - rest_elevation_) / kRiseSteps;
      float low = rest_elevation_;
      for (int i = 1; i <= kRiseSteps; ++i) {
        const float elevation = rest_elevation_ + step * static_cast<float>(i);
        const Fitted tried = Reach(target, Along(heading, elevation));
        if (tried.distance >= wanted) {
          float high = elevation;
          Fitted found = tried;
          for (int k = 0; k < kRiseHalvings; ++k) {
            const float middle = 0.5f * (low + high);
            const Fitted there = Reach(target, Along(heading, middle));
            if (there.distance >= wanted) {
              high = middle;
              found = there;
            } else {
              low = middle;
            }
          }
          best = found;
          chosen = high;
          break;
        }
        if (tried.distance > best.distance + 0.05f) {
          best = tried;
          chosen = elevation;
        }
        low = elevation;
      }
    }
    searched_ = true;
    searched_target_ = target;
    searched_rest_ = rest;
    searched_elevation_ = chosen;
    searched_best_ = best;
  }
  const float chosen = searched_elevation_;
  const Fitted& best = searched_best_;

  // Rising and coming down are eased; a place nearer than kNearestEased gives way at once.
  if (!placed_) {
    elevation_ = chosen;
  } else {
    elevation_ += (chosen - elevation_) * Eased(chosen > elevation_ ? kRiseRate : kReturnRate, dt);
  }
  Fitted here = std::fabs(elevation_ - chosen) < 1e-5f ? best : Reach(target, Along(heading, elevation_));
  if (here.distance < std::min(kNearestEased, best.distance - 0.05f)) {
    elevation_ = chosen;
    here = best;
  }
  // Drawn in at once, never a frame behind a wall; back out smoothly.
  if (!placed_ || here.along < along_ || !std::isfinite(along_)) {
    along_ = here.along;
  } else {
    along_ = std::min(here.along, along_ + (here.along - along_) * Eased(kReturnRate, dt));
  }
  Fitted placed = along_ >= here.along - 1e-5f ? here : Fit(target, Along(heading, elevation_), along_);
  if (placed.distance == 0) placed = here;
  // Nowhere out of the body (a space too small for the camera and the character): along the
  // rest's line, as near as the walls ask.
  if (placed.distance == 0) placed = Reach(target, Along(heading, rest_elevation_), false);
  along_ = placed.along;
  distance_ = placed.distance;
  camera_.SetPosition(TransformPoint(placed.place, InvertMatrix(world)));
  applied_ = camera_.Position();
  placed_ = true;
}

}  // namespace paseo

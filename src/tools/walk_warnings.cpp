#include "tools/walk_warnings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <set>
#include <utility>

#include "collision/collision_behaviour.h"
#include "collision/collision_manager.h"
#include "models/base_mesh.h"
#include "platform/core/code_page.h"
#include "tools/info_kinds.h"
#include "walk/level_triangles.h"
#include "walk/walker.h"

namespace paseo {

namespace {

using nlohmann::ordered_json;

// Built by appending: GCC 12 misreads "literal" + string as an overlapping copy (-Wrestrict).
std::string Quoted(const TBaseSceneObject& object) {
  std::string quoted(1, '"');
  quoted += Cp1252ToUtf8(object.Name());
  quoted += '"';
  return quoted;
}

// Compares addresses, not names, so two objects with the same name are told apart.
bool IsLevelMesh(const TBaseSceneObject& object, const std::vector<WalkLevelMesh>& levelMeshes) {
  return std::any_of(levelMeshes.begin(), levelMeshes.end(),
                     [&](const WalkLevelMesh& level) { return level.mesh == &object; });
}

// How an object of a pair is named in a message: level meshes by their box, which is what the
// character meets.
std::string Describe(const TBaseSceneObject& object, const std::vector<WalkLevelMesh>& levelMeshes,
                     const TBaseSceneObject* sphere) {
  // Tested first, so an object that is both the sphere and a level mesh is described as the
  // sphere.
  if (&object == sphere) return "the character's sphere (" + Quoted(object) + ")";
  if (IsLevelMesh(object, levelMeshes)) return "the collision box of " + Quoted(object);
  return Quoted(object);
}

// Every pair the walkthrough's first check would report.
std::vector<std::pair<TBaseSceneObject*, TBaseSceneObject*>> PairsAtStart(TCollisionManager& manager) {
  std::vector<std::pair<TBaseSceneObject*, TBaseSceneObject*>> pairs;
  // The handler only collects, so the check runs to its end before any message is built. It refers
  // to the local list and therefore has to be removed before returning.
  manager.OnCollision = [&pairs](TCollisionManager&, TBaseSceneObject& a, TBaseSceneObject& b) {
    pairs.emplace_back(&a, &b);
  };
  manager.CheckAllCollisions();
  manager.OnCollision = nullptr;
  return pairs;
}

ordered_json CollisionAtStart(TBaseSceneObject& a, TBaseSceneObject& b, const std::vector<WalkLevelMesh>& levelMeshes,
                              const TBaseSceneObject* sphere) {
  // The sphere first, so that the message reads from the character's side.
  TBaseSceneObject* first = &a;
  TBaseSceneObject* second = &b;
  if (second == sphere) std::swap(first, second);
  std::string message = Describe(*first, levelMeshes, sphere) + " already meets " +
                        Describe(*second, levelMeshes, sphere) +
                        " before the first step: every step after which they still meet is taken back, so the "
                        "character cannot walk";
  // Descriptions that start with "the" gain a capital; one that starts with a quotation mark is
  // unchanged.
  message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
  return {{"warning", "collisionAtStart"},
          {"objects", ordered_json::array({Cp1252ToUtf8(first->Name()), Cp1252ToUtf8(second->Name())})},
          {"message", std::move(message)}};
}

}  // namespace

// Multiplies the box-to-bounds ratios of the three axes. With bounds from 0 to 10 and a half
// extent of 10 on each axis, the floor is 0.1, each ratio is 20.1 / 10.1, about 1.99, and the
// result is about 7.88. A box that fits its geometry exactly gives 1.
double BoxToBoundsVolume(const TFreeForm& mesh) {
  TAffineVector min, max;
  mesh.MeshExtents(min, max);
  const TVector half = mesh.UnscaledHalfExtents();
  double largest = 0;
  for (int axis = 0; axis < 3; ++axis) {
    if (!(min[axis] <= max[axis])) return 0;  // no positions (or not numbers)
    largest = std::max(largest, static_cast<double>(max[axis]) - min[axis]);
  }
  // All positions in one point, or an infinite size, give 0, which is below the warning limit.
  if (!(largest > 0) || !std::isfinite(largest)) return 0;
  // Keeps the divisor above zero for flat meshes: an axis with no thickness and a half extent of 0
  // counts as 0.1 / 0.1 = 1 when the largest side is 10.
  const double floor = 0.01 * largest;
  double ratio = 1;
  for (int axis = 0; axis < 3; ++axis) {
    const double bounds = static_cast<double>(max[axis]) - min[axis];
    ratio *= (2.0 * std::fabs(static_cast<double>(half[axis])) + floor) / (bounds + floor);
  }
  return ratio;
}

ordered_json WalkWarnings(TCollisionManager& manager, const std::vector<WalkLevelMesh>& levelMeshes,
                          TBaseSceneObject* characterSphere) {
  ordered_json warnings = ordered_json::array();

  // The volumes of the loading sequence, each object once however often the description
  // names it.
  std::set<const TFreeForm*> boxed;
  // Entries are told apart by mesh pointer, which must not be null. A second behaviour on the same
  // mesh would put two volumes into the check.
  for (const WalkLevelMesh& level : levelMeshes)
    if (boxed.insert(level.mesh).second) AttachCollision(*level.mesh, manager, cbmCube, 1);
  if (characterSphere != nullptr) AttachCollision(*characterSphere, manager, cbmSphere, 0);
  for (const auto& [a, b] : PairsAtStart(manager))
    warnings.push_back(CollisionAtStart(*a, *b, levelMeshes, characterSphere));

  // A set of its own, so that a mesh listed under several names is measured and reported once.
  std::set<const TFreeForm*> measured;
  for (const WalkLevelMesh& level : levelMeshes) {
    if (!measured.insert(level.mesh).second) continue;
    const double ratio = BoxToBoundsVolume(*level.mesh);
    // A ratio of exactly the limit passes without a warning, and the negated test also skips a
    // value that is not a number.
    if (!(ratio > kMaxBoxToBoundsVolume)) continue;
    TAffineVector min, max;
    level.mesh->MeshExtents(min, max);
    // Shows how far the geometry lies from the origin: x from 4 to 10 gives 7.
    const TAffineVector middle{(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2};
    const std::string name = Quoted(*level.mesh);
    char times[32];
    // Three significant digits for the message, such as 7.88; "boxToBounds" keeps the full value.
    std::snprintf(times, sizeof times, "%.3g", ratio);
    warnings.push_back(
        {{"warning", "boxMuchLargerThanBounds"},
         {"objects", ordered_json::array({Cp1252ToUtf8(level.mesh->Name())})},
         {"message", "The collision box of " + name + " is " + times +
                         " times the volume of its geometry: the box is centred on the mesh's origin, and the "
                         "geometry lies off it. Model the mesh around its own origin and place it with its "
                         "position, or the box blocks open space round it"},
         {"boxToBounds", ratio},
         {"middle", JsonVector(middle)}});
  }
  return warnings;
}

ordered_json TriangleWalkWarnings(const std::vector<WalkLevelMesh>& levelMeshes, const TBaseSceneObject* actor) {
  ordered_json warnings = ordered_json::array();
  if (actor == nullptr) return warnings;
  LevelTriangles level;
  std::vector<TBaseMesh*> meshes;
  for (const WalkLevelMesh& mesh : levelMeshes) meshes.push_back(mesh.mesh);
  level.AddMeshes(meshes);
  level.Build();
  const Walker walker(level);
  // Where the walkthrough puts the feet at its start: on the ground under the Actor.
  WalkState state{actor->Position(), 0, false};
  if (!walker.Settle(state)) {
    warnings.push_back({{"warning", "noGroundAtStart"},
                        {"objects", ordered_json::array()},
                        {"message", "there is no ground under the character's start: it falls into the void"}});
    return warnings;
  }
  std::int32_t mesh = -1;
  if (walker.Touches(state.feet, mesh) && mesh >= 0 && static_cast<std::size_t>(mesh) < levelMeshes.size()) {
    const std::string name = Cp1252ToUtf8(levelMeshes[static_cast<std::size_t>(mesh)].name);
    std::string message = "at its start the character's body touches level mesh ";
    message.append(name).append(": it may not move");
    warnings.push_back({{"warning", "touchingAtStart"}, {"objects", ordered_json::array({name})}, {"message", message}});
  }
  return warnings;
}

}  // namespace paseo

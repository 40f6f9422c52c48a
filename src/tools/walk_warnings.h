#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace paseo {

class TBaseSceneObject;
class TCollisionManager;
class TFreeForm;

// A level mesh of a loaded walkthrough, with the name its description gives it.
struct WalkLevelMesh {
  std::string name;
  TFreeForm* mesh = nullptr;
};

// Beyond this, a level mesh's collision box is "much larger" than its geometry: the box's
// volume over the volume of the geometry's bounds, each axis counted at least 1% of the mesh's
// largest side thick (so that flat meshes compare). A mesh modelled standing on its origin,
// as level pieces placed on a floor usually are, doubles its box along the up axis only, and
// that part lies below the floor; more than three times means the geometry lies off its origin
// along two axes, or along one by more than half its size, and the box then blocks open space.
inline constexpr double kMaxBoxToBoundsVolume = 3.0;

// The box volume of a mesh over its geometry's (as above), or 0 for a mesh without positions.
double BoxToBoundsVolume(const TFreeForm& mesh);

// What will make a walk fail, each as {"warning", "objects", "message", ...}:
// - "collisionAtStart": the walkthrough's collision check, run once before the first step with
//   the volumes the loading sequence gives (a box in group 1 for each level mesh, a sphere in
//   group 0 for the character's object when there is one), already reports a pair; the
//   per-frame handler takes back every step after which a pair is reported, so the character
//   cannot walk away. The manager also checks the volumes the scene file attached to it.
// - "boxMuchLargerThanBounds": a level mesh whose box is more than kMaxBoxToBoundsVolume times
//   its geometry's bounds ("boxToBounds", and "middle", the bounds' middle in the mesh's frame).
// Attaches the behaviours to the objects, linked to the manager, which must have no
// OnCollision handler of its own.
nlohmann::ordered_json WalkWarnings(TCollisionManager& manager, const std::vector<WalkLevelMesh>& levelMeshes,
                                    TBaseSceneObject* characterSphere);

// The same for a walkthrough that walks on the level's own triangles (Walk=triangles), judged
// by the walker that walks it:
// - "touchingAtStart": the character's body, its feet where "Actor" stands (settled on the
//   ground under them), touches a level mesh ("objects": that mesh); it may not move.
// - "noGroundAtStart": there is no ground under the feet within any depth: the character falls
//   into the void.
nlohmann::ordered_json TriangleWalkWarnings(const std::vector<WalkLevelMesh>& levelMeshes, const TBaseSceneObject* actor);

}  // namespace paseo

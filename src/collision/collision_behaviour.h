#pragma once

#include <cstdint>
#include <string>

#include "platform/core/matrix.h"
#include "platform/scene/behaviour.h"

namespace paseo {

class TCollisionManager;

// How a scene object is approximated for collisions; scene files store the ordinal.
enum TCollisionBoundingMode : std::uint8_t {
  cbmPoint,      // its world position alone
  cbmSphere,     // a sphere of radius BoundingRadius about its world position
  cbmEllipsoid,  // its half-extents as semi-axes, in its own frame
  cbmCube,       // a box of its half-extents about its origin, in its own frame
  cbmFaces,      // the triangles of its mesh (a freeform); other objects use their boxes
};
inline constexpr int kCollisionBoundingModeCount = 5;

// The behaviour that enters a scene object in a collision manager's checks: its bounding mode,
// its group (a negative group takes no part; a positive one never meets itself) and the
// manager it is linked to, not owned. Invariant: Manager() is M exactly when the behaviour
// stands in M's client list.
class TBCollision : public TBehaviour {
  PASEO_BEHAVIOUR_CLASS(TBCollision)

public:
  TBCollision() = default;
  // Leaves its manager before it is gone.
  ~TBCollision() override;

  // A collision volume is read by its manager's checks and does nothing as the scene progresses.
  bool HasProgress() const override { return false; }

  TCollisionManager* Manager() const { return manager_; }
  // Detaches from the current manager (if any), then attaches to the new one (if any).
  void SetManager(TCollisionManager* manager);
  TCollisionBoundingMode BoundingMode() const { return bounding_mode_; }
  // A value outside the enumeration raises EAssertionFailed (it would index past the tests).
  void SetBoundingMode(TCollisionBoundingMode mode);
  std::int32_t GroupIndex() const { return group_index_; }
  void SetGroupIndex(std::int32_t group) { group_index_ = group; }
  // The manager name a scene file named, between reading and the after-load hook.
  const std::string& PendingManagerName() const { return pending_manager_name_; }

  std::string FriendlyName() const override { return "Collision"; }
  std::string FriendlyDescription() const override { return "Collision-detection registration"; }

  // From another collision behaviour: the manager (through the setter) and the bounding mode;
  // the group stays.
  void CopyFrom(const TBehaviour& source) override;

  // The record: version 1, the manager's component name (empty for none), the bounding mode
  // ordinal, the group. Versions 0 (no group, read as 0) and 1 are read; another version is an
  // assertion error.
  void WriteToFiler(TPropertyWriter& writer) const override;
  void ReadFromFiler(TPropertyReader& reader) override;
  // Finds the manager named in the record: among the window's components, else among the live
  // managers (FindManagerByName). A name that finds none leaves the behaviour without one.
  void Loaded(const TComponentResolver& components) override;

private:
  friend class TCollisionManager;

  // What every check reads comes first, side by side (two cache lines with the base's owner);
  // the names, read only when loading and saving, after it.
  std::int32_t group_index_ = 0;
  TCollisionBoundingMode bounding_mode_ = cbmPoint;
  TCollisionManager* manager_ = nullptr;

  // The owner's world box as the manager last worked it out, and the newest change stamp of
  // the objects it depends on (the owner, its parents, its children) at that time: while the
  // stamp stands, the box stands too, and a check takes it as it is.
  struct WorldBoxMemo {
    const TBaseSceneObject* object = nullptr;  // none: nothing worked out yet
    std::uint64_t stamp = 0;
    bool hasDepth = false;  // whether the local box has depth along z (the box takes part)
    TAABB box;
  };
  WorldBoxMemo world_box_memo_;

  std::string pending_manager_name_;
  // A name read from a file that found no manager, written back as it was: a tool that reads
  // and writes a scene file without the window's components must not lose the link.
  std::string unresolved_manager_name_;
};

// A new behaviour set up as the walkthrough's loading sequence does it: bounding mode, group and
// manager in this order, then added last to the object's behaviours.
TBCollision& AttachCollision(TBaseSceneObject& object, TCollisionManager& manager, TCollisionBoundingMode mode,
                             std::int32_t group);

}  // namespace paseo

#pragma once

#include <filesystem>

namespace paseo::bench {

// A building of rooms for measuring what walls hide: a grid of square rooms with tall walls,
// each room's south and west walls with a door at a place that changes from room to room (so
// that no long line of sight runs through the building), and furniture of about 3,600 smooth
// triangles in each room.
enum class RoomMeshes {
  perRoom,  // each room (its two walls and its furniture) a level mesh of its own
  merged,   // the whole building one level mesh, ten rooms to a mesh object (3DS holds at most
            // 65,535 faces a mesh), its furniture drawn in clusters
};

// Where the character stands, facing east: in the west door of a room in the building's
// middle (the camera behind it in the next room), or in that room a little east of its centre.
enum class RoomView { doorway, inside };

inline constexpr int kRoomColumns = 20, kRoomRows = 10;  // 200 rooms

// The building written into a fresh temporary folder (or into folder, when given) as the
// files the loading sequence opens, with a script that stands still for two seconds. A
// temporary folder goes with the object.
class RoomBuilding {
public:
  RoomBuilding(RoomMeshes meshes, RoomView view, const std::filesystem::path& folder = {});
  ~RoomBuilding();
  RoomBuilding(const RoomBuilding&) = delete;
  RoomBuilding& operator=(const RoomBuilding&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }
  std::filesystem::path Description() const;
  std::filesystem::path StandScript() const;
  static const char* StandScriptText();

private:
  std::filesystem::path folder_;
  bool temporary_ = false;
};

}  // namespace paseo::bench

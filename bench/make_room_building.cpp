// Writes the building of rooms into a folder, for the headless runner and farm-bench:
//   make-room-building FOLDER rooms|merged doorway|inside
#include <cstring>
#include <iostream>

#include "room_building.h"

int main(int argc, char** argv) {
  using namespace paseo::bench;
  if (argc != 4) {
    std::cerr << "usage: make-room-building FOLDER rooms|merged doorway|inside\n";
    return 2;
  }
  const RoomMeshes meshes = std::strcmp(argv[2], "merged") == 0 ? RoomMeshes::merged : RoomMeshes::perRoom;
  const RoomView view = std::strcmp(argv[3], "inside") == 0 ? RoomView::inside : RoomView::doorway;
  try {
    RoomBuilding building(meshes, view, argv[1]);
    std::cout << building.Description().string() << "\n";
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}

#pragma once

#include <memory>

namespace paseo::bench {

// Irrlicht's MD2 loader behind a plain interface: Irrlicht's headers are not C++20, so they
// stay in one C++17 file.
class IrrlichtMeshLoader {
public:
  IrrlichtMeshLoader();
  ~IrrlichtMeshLoader();
  IrrlichtMeshLoader(const IrrlichtMeshLoader&) = delete;
  IrrlichtMeshLoader& operator=(const IrrlichtMeshLoader&) = delete;

  // Loads the file afresh (the mesh cache is emptied afterwards) and answers the frame count
  // Irrlicht gives the mesh (it counts several steps per frame of the file),
  // or -1 when it cannot be read.
  int LoadFrameCount(const char* fileName);

private:
  struct Device;
  std::unique_ptr<Device> device_;
};

}  // namespace paseo::bench

/*
 * Loads models through one Irrlicht device with the null video driver, so no window opens; the
 * constructor creates it, each load borrows its scene manager and the destructor drops it.
 */
#include "irrlicht_rival.h"

#include <irrlicht.h>

namespace paseo::bench {

struct IrrlichtMeshLoader::Device {
  irr::IrrlichtDevice* device = nullptr;
};

IrrlichtMeshLoader::IrrlichtMeshLoader() : device_(new Device) {
  device_->device = irr::createDevice(irr::video::EDT_NULL);
  if (device_->device != nullptr) device_->device->getLogger()->setLogLevel(irr::ELL_NONE);
}

IrrlichtMeshLoader::~IrrlichtMeshLoader() {
  if (device_->device != nullptr) device_->device->drop();
}

int IrrlichtMeshLoader::LoadFrameCount(const char* fileName) {
  if (device_->device == nullptr) return -1;
  irr::scene::ISceneManager* scene = device_->device->getSceneManager();
  irr::scene::IAnimatedMesh* mesh = scene->getMesh(fileName);
  if (mesh == nullptr) return -1;
  const int frames = static_cast<int>(mesh->getFrameCount());
  // Otherwise a second call with the same name would get the cached mesh and skip the parsing.
  scene->getMeshCache()->removeMesh(mesh);
  return frames;
}

}  // namespace paseo::bench

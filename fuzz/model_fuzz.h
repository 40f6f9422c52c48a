#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "models/base_mesh.h"
#include "platform/materials/material_library.h"

namespace paseo::fuzz {

// Loads arbitrary bytes as a model file of that name into a freeform with a material library,
// with checkIndices checks every index of what was built against its lists, then reads it the
// way drawing does. Error is the one exception bad data may raise; pictures and buffers named
// as files beside it are not there, which ends in a warning or in Error.
template <class Error>
int LoadModelBytes(const std::uint8_t* data, std::size_t size, const char* fileName, bool checkIndices) {
  TMaterialLibrary library;
  TFreeForm mesh;
  mesh.SetMaterialLibrary(&library);
  TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    mesh.LoadModelStream(fileName, stream);
  } catch (const Error&) {
    return 0;
  }
  if (checkIndices)
    for (int i = 0; i < mesh.MeshObjects.Count(); ++i) mesh.MeshObjects.ItemAt(i)->CheckIndices();
  TAffineVectorList tex, normals;
  (void)mesh.MeshObjects.CollectAllTriangles(&tex, &normals);
  (void)mesh.MeshObjects.CountTriangles();
  (void)mesh.ResolveMeshMaterials();
  return 0;
}

}  // namespace paseo::fuzz

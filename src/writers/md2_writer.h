#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/vector_types.h"

namespace paseo {

// One frame of an MD2 model: a name ("stand01") and the packed vertices with the scale and
// translation that decode them (position = packed * scale + translate).
struct MD2Frame {
  std::string name;
  TAffineVector scale{1, 1, 1};
  TAffineVector translate{0, 0, 0};
  std::vector<std::array<std::uint8_t, 3>> packed;
};

// A frame made from positions: the scale and translation span the points' bounds, and each
// point is packed to the nearest of the 256 steps per axis.
MD2Frame PackMD2Frame(std::string name, const std::vector<TAffineVector>& points);

// A triangle as the file stores it: three vertex indices, then three texture-coordinate
// indices, in the file's corner order.
struct MD2Triangle {
  std::array<std::int16_t, 3> vertices{};
  std::array<std::int16_t, 3> texCoords{};
};

// A whole model; every frame must have the same number of vertices.
struct MD2Model {
  std::int32_t skinWidth = 256;
  std::int32_t skinHeight = 256;
  std::vector<std::string> skins;  // skin picture names, up to 63 characters each
  std::vector<std::array<std::int16_t, 2>> texCoords;  // s, t in skin pixels
  std::vector<MD2Triangle> triangles;
  std::vector<MD2Frame> frames;
  std::int32_t vertexCount = -1;  // -1: as many as the first frame has (0 without frames)
};

// The bytes of a Quake II model file: header ("IDP2", version 8, offsets of every block), skins,
// texture coordinates, triangles, frames, and no GL commands.
std::string WriteMD2(const MD2Model& model);

// Byte offsets of header fields, for tests that damage a written file.
enum MD2HeaderOffset : std::uint8_t {
  md2SkinWidth = 8,
  md2SkinHeight = 12,
  md2FrameSize = 16,
  md2NumSkins = 20,
  md2NumVertices = 24,
  md2NumTexCoords = 28,
  md2NumTriangles = 32,
  md2NumFrames = 40,
};

}  // namespace paseo

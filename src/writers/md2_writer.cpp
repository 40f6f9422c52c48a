/*
 * Builds Quake II MD2 models in memory. PackMD2Frame squeezes float positions into one byte per
 * axis, and WriteMD2 lays out the header and the data blocks. All block offsets are computed up
 * front from the element counts, so the writing code below them must emit exactly those sizes in
 * that order.
 */
#include "writers/md2_writer.h"

#include <algorithm>
#include <cmath>

#include "writers/byte_writer.h"

namespace paseo {

MD2Frame PackMD2Frame(std::string name, const std::vector<TAffineVector>& points) {
  MD2Frame frame;
  frame.name = std::move(name);
  // Without points there are no bounds to take; the frame keeps its default scale and translation.
  if (points.empty()) return frame;
  TAffineVector min = points.front(), max = points.front();
  for (const TAffineVector& p : points)
    for (int axis = 0; axis < 3; ++axis) {
      min[axis] = std::min(min[axis], p[axis]);
      max[axis] = std::max(max[axis], p[axis]);
    }
  for (int axis = 0; axis < 3; ++axis) {
    const float span = max[axis] - min[axis];
    // 256 values span 255 steps: an axis running from 0 to 51 gets a scale of 0.2, and 20 packs to
    // 100. A flat axis uses 1 to avoid dividing by zero; its points pack to 0 and decode to the
    // minimum.
    frame.scale[axis] = span > 0 ? span / 255 : 1;
    frame.translate[axis] = min[axis];
  }
  frame.packed.reserve(points.size());
  for (const TAffineVector& p : points) {
    std::array<std::uint8_t, 3> packed{};
    for (int axis = 0; axis < 3; ++axis) {
      const float step = std::round((p[axis] - min[axis]) / frame.scale[axis]);
      // The clamp comes before the cast because converting an out-of-range float to a byte is
      // undefined.
      packed[static_cast<std::size_t>(axis)] = static_cast<std::uint8_t>(std::clamp(step, 0.0f, 255.0f));
    }
    frame.packed.push_back(packed);
  }
  return frame;
}

std::string WriteMD2(const MD2Model& model) {
  const auto vertexCount =
      model.vertexCount >= 0 ? model.vertexCount
                             : static_cast<std::int32_t>(model.frames.empty() ? 0 : model.frames.front().packed.size());
  // 40 bytes of scale (12), translation (12) and name (16), then 4 per vertex.
  const std::int32_t frameSize = 40 + 4 * vertexCount;
  const auto skins = static_cast<std::int32_t>(model.skins.size());
  const auto texCoords = static_cast<std::int32_t>(model.texCoords.size());
  const auto triangles = static_cast<std::int32_t>(model.triangles.size());
  const auto frames = static_cast<std::int32_t>(model.frames.size());
  // The header is 17 fields of 4 bytes. With 1 skin, 4 texture coordinates, 2 triangles and one
  // 4-vertex frame, the blocks start at 132, 148 and 172, and the file ends at 228.
  const std::int32_t offsetSkins = 68;
  const std::int32_t offsetTexCoords = offsetSkins + 64 * skins;
  const std::int32_t offsetTriangles = offsetTexCoords + 4 * texCoords;
  const std::int32_t offsetFrames = offsetTriangles + 12 * triangles;
  const std::int32_t offsetEnd = offsetFrames + frameSize * frames;

  ByteWriter out;
  out.Bytes("IDP2", 4);
  out.I32(8);
  out.I32(model.skinWidth);
  out.I32(model.skinHeight);
  out.I32(frameSize);
  out.I32(skins);
  out.I32(vertexCount);
  out.I32(texCoords);
  out.I32(triangles);
  out.I32(0);  // GL commands
  out.I32(frames);
  out.I32(offsetSkins);
  out.I32(offsetTexCoords);
  out.I32(offsetTriangles);
  out.I32(offsetFrames);
  out.I32(offsetEnd);  // the (empty) GL command block
  out.I32(offsetEnd);
  for (const std::string& skin : model.skins) out.FixedString(skin, 64);
  for (const auto& st : model.texCoords) {
    out.I16(st[0]);
    out.I16(st[1]);
  }
  for (const MD2Triangle& t : model.triangles) {
    for (const std::int16_t v : t.vertices) out.I16(v);
    for (const std::int16_t c : t.texCoords) out.I16(c);
  }
  for (const MD2Frame& frame : model.frames) {
    out.Point(frame.scale);
    out.Point(frame.translate);
    out.FixedString(frame.name, 16);
    // Each frame writes exactly vertexCount vertices, zero-filled when it has fewer and cut off
    // when it has more, so that frameSize holds for frames of unequal length.
    for (int v = 0; v < vertexCount; ++v) {
      const std::array<std::uint8_t, 3> p =
          static_cast<std::size_t>(v) < frame.packed.size() ? frame.packed[static_cast<std::size_t>(v)]
                                                            : std::array<std::uint8_t, 3>{};
      out.U8(p[0]);
      out.U8(p[1]);
      out.U8(p[2]);
      out.U8(0);  // normal index: readers compute their own normals
    }
  }
  return out.AsString();
}

}  // namespace paseo

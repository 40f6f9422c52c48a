#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/vector_types.h"
#include "writers/byte_writer.h"

namespace paseo {

// Writes a 3D Studio chunk tree: Begin opens a chunk, End patches its length once the content
// (its data and subchunks) is written. Lengths can also be written by hand through Bytes() for
// chunks that are broken on purpose.
class ChunkWriter3DS {
public:
  void Begin(std::uint16_t id);
  void End();
  ByteWriter& Bytes() { return w_; }

  // Whole chunks with the usual layouts.
  void Empty(std::uint16_t id);
  void String(std::uint16_t id, std::string_view s);
  void U16(std::uint16_t id, std::uint16_t v);
  void I16(std::uint16_t id, std::int16_t v);
  void U32(std::uint16_t id, std::uint32_t v);
  void F32(std::uint16_t id, float v);
  void ColorBytes(std::uint16_t id, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  void ColorFloat(std::uint16_t id, float r, float g, float b);
  // A material colour chunk holding a ckColorByte chunk.
  void MaterialColor(std::uint16_t id, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  // A chunk holding a ckPercentInt chunk.
  void PercentInt(std::uint16_t id, std::int16_t percent);
  // A map chunk with a percentage and a file name.
  void Map(std::uint16_t id, std::string_view fileName, std::int16_t percent = 100);

  // The bytes written; every chunk must be closed.
  std::string Finish() const;

private:
  ByteWriter w_;
  std::vector<std::size_t> open_;
};

struct Material3DSDescription {
  std::string name{};
  std::array<std::uint8_t, 3> ambient{0, 0, 0};
  std::array<std::uint8_t, 3> diffuse{200, 200, 200};
  std::array<std::uint8_t, 3> specular{255, 255, 255};
  std::int16_t shininessPercent = 0;
  std::int16_t shinStrengthPercent = 0;
  std::int16_t transparencyPercent = 0;
  bool twoSided = false;
  std::string textureFile{};     // empty: no texture map
  std::string selfIllumFile{};   // empty: no self-illumination (light) map
};

struct MaterialGroup3DSDescription {
  std::string material{};
  std::vector<std::uint16_t> faces{};
};

struct Mesh3DSDescription {
  std::string name{};
  std::vector<TAffineVector> vertices{};
  std::vector<std::array<float, 2>> texCoords{};  // empty: none written
  std::vector<std::array<std::uint16_t, 3>> faces{};
  std::vector<std::uint32_t> smoothing{};          // empty: none written
  std::vector<MaterialGroup3DSDescription> groups{};
  // Rows x, y, z axes and origin; identity when not given.
  std::optional<std::array<float, 12>> matrix{};
  bool hidden = false;
};

struct Model3DSDescription {
  std::vector<Material3DSDescription> materials{};
  std::vector<Mesh3DSDescription> meshes{};
};

void WriteMaterial3DS(ChunkWriter3DS& w, const Material3DSDescription& material);
// A ckNamedObject chunk with its triangle mesh.
void WriteMesh3DS(ChunkWriter3DS& w, const Mesh3DSDescription& mesh);
// A whole scene file: version, editor data with the materials, then the meshes.
std::string Write3DSFile(const Model3DSDescription& model);

}  // namespace paseo

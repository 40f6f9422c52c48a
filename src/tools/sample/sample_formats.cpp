/*
 * Turns a LevelModel into the bytes of a 3DS file by copying its materials and meshes into the
 * writer's description structs, which Write3DSFile then serialises. The model's fileName is not
 * part of the result, so the caller has to keep it.
 */
#include <cmath>

#include "tools/sample/sample_files.h"
#include "writers/chunk_writer_3ds.h"

namespace paseo {

namespace {

// Clamped before scaling, so 1.2 gives 255 instead of overflowing the byte; 0.5 gives 128.
std::uint8_t ColourByte(float v) { return static_cast<std::uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255)); }
std::array<std::uint8_t, 3> ColourBytes(const TAffineVector& c) { return {ColourByte(c.x), ColourByte(c.y), ColourByte(c.z)}; }
// Not clamped: 0.15 gives 15, but 1.5 would give 150.
std::int16_t Percent(float v) { return static_cast<std::int16_t>(std::lround(v * 100)); }

}  // namespace

std::string LevelModelFile(const LevelModel& model) {
  Model3DSDescription file;
  for (const LevelMaterial& m : model.materials) {
    Material3DSDescription material;
    material.name = m.name;
    material.ambient = ColourBytes(m.ambient);
    material.diffuse = ColourBytes(m.diffuse);
    material.specular = ColourBytes(m.specular);
    material.shininessPercent = Percent(m.shininess);
    material.shinStrengthPercent = Percent(m.shinStrength);
    material.textureFile = m.textureFile;
    file.materials.push_back(std::move(material));
  }
  for (const LevelMesh& m : model.meshes) {
    Mesh3DSDescription mesh;
    mesh.name = m.name;
    mesh.vertices = m.vertices;
    for (const TTexPoint& uv : m.texCoords) mesh.texCoords.push_back({uv.s, uv.t});
    mesh.faces = m.faces;
    mesh.smoothing = m.smoothing;
    // A group lists indices into mesh.faces, so the faces must be copied in their original order.
    for (const LevelMesh::Group& g : m.groups) mesh.groups.push_back({g.material, g.faces});
    file.meshes.push_back(std::move(mesh));
  }
  return Write3DSFile(file);
}

}  // namespace paseo

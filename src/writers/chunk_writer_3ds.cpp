/*
 * Writes nested 3DS chunks into one growing buffer. Begin puts down a header with a blank length
 * and remembers where it started; End goes back and fills that length in, so content can be
 * written without knowing its size beforehand. The open chunks form a stack, so every Begin needs
 * its End, innermost first, before Finish hands out the bytes. The free functions build materials,
 * meshes and whole files from these calls.
 */
#include "writers/chunk_writer_3ds.h"

#include <stdexcept>

namespace paseo {

void ChunkWriter3DS::Begin(std::uint16_t id) {
  open_.push_back(w_.Size());
  w_.U16(id);
  w_.U32(0);
}

// The length counts from the chunk's id, so it takes in the six header bytes and all nested
// chunks: an empty chunk says 6, one holding a U16 says 8. The 2 added to start skips the id to
// reach the length field.
void ChunkWriter3DS::End() {
  if (open_.empty()) throw std::logic_error("ChunkWriter3DS::End without Begin");
  const std::size_t start = open_.back();
  open_.pop_back();
  w_.PatchU32(start + 2, static_cast<std::uint32_t>(w_.Size() - start));
}

void ChunkWriter3DS::Empty(std::uint16_t id) {
  Begin(id);
  End();
}

void ChunkWriter3DS::String(std::uint16_t id, std::string_view s) {
  Begin(id);
  w_.ZString(s);
  End();
}

void ChunkWriter3DS::U16(std::uint16_t id, std::uint16_t v) {
  Begin(id);
  w_.U16(v);
  End();
}

void ChunkWriter3DS::I16(std::uint16_t id, std::int16_t v) {
  Begin(id);
  w_.I16(v);
  End();
}

void ChunkWriter3DS::U32(std::uint16_t id, std::uint32_t v) {
  Begin(id);
  w_.U32(v);
  End();
}

void ChunkWriter3DS::F32(std::uint16_t id, float v) {
  Begin(id);
  w_.F32(v);
  End();
}

void ChunkWriter3DS::ColorBytes(std::uint16_t id, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  Begin(id);
  w_.U8(r);
  w_.U8(g);
  w_.U8(b);
  End();
}

void ChunkWriter3DS::ColorFloat(std::uint16_t id, float r, float g, float b) {
  Begin(id);
  w_.F32(r);
  w_.F32(g);
  w_.F32(b);
  End();
}

// The colour sits in a chunk of its own inside this one: 3 bytes of colour make an inner length of
// 9 and an outer one of 15.
void ChunkWriter3DS::MaterialColor(std::uint16_t id, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  Begin(id);
  ColorBytes(0x0011, r, g, b);
  End();
}

void ChunkWriter3DS::PercentInt(std::uint16_t id, std::int16_t percent) {
  Begin(id);
  I16(0x0030, percent);
  End();
}

void ChunkWriter3DS::Map(std::uint16_t id, std::string_view fileName, std::int16_t percent) {
  Begin(id);
  I16(0x0030, percent);
  String(0xA300, fileName);
  End();
}

// A chunk still open has a zero length in its header, so this throws rather than return such
// bytes.
std::string ChunkWriter3DS::Finish() const {
  if (!open_.empty()) throw std::logic_error("ChunkWriter3DS::Finish with open chunks");
  return w_.AsString();
}

void WriteMaterial3DS(ChunkWriter3DS& w, const Material3DSDescription& m) {
  w.Begin(0xAFFF);
  w.String(0xA000, m.name);
  w.MaterialColor(0xA010, m.ambient[0], m.ambient[1], m.ambient[2]);
  w.MaterialColor(0xA020, m.diffuse[0], m.diffuse[1], m.diffuse[2]);
  w.MaterialColor(0xA030, m.specular[0], m.specular[1], m.specular[2]);
  w.PercentInt(0xA040, m.shininessPercent);
  w.PercentInt(0xA041, m.shinStrengthPercent);
  w.PercentInt(0xA050, m.transparencyPercent);
  if (m.twoSided) w.Empty(0xA081);
  if (!m.textureFile.empty()) w.Map(0xA200, m.textureFile);
  if (!m.selfIllumFile.empty()) w.Map(0xA33D, m.selfIllumFile);
  w.End();
}

// Counts and face indices are 16 bits wide, so a mesh must stay within 65535 vertices, texture
// coordinates and faces. Raw values go through b and headers through w, and their calls must keep
// file order.
void WriteMesh3DS(ChunkWriter3DS& w, const Mesh3DSDescription& mesh) {
  ByteWriter& b = w.Bytes();
  w.Begin(0x4000);
  b.ZString(mesh.name);
  if (mesh.hidden) w.Empty(0x4010);
  w.Begin(0x4100);
  w.Begin(0x4110);
  b.U16(static_cast<std::uint16_t>(mesh.vertices.size()));
  for (const TAffineVector& v : mesh.vertices) b.Point(v);
  w.End();
  if (!mesh.texCoords.empty()) {
    w.Begin(0x4140);
    b.U16(static_cast<std::uint16_t>(mesh.texCoords.size()));
    for (const auto& uv : mesh.texCoords) {
      b.F32(uv[0]);
      b.F32(uv[1]);
    }
    w.End();
  }
  w.Begin(0x4160);
  // Three unit axes, then an origin at zero, for a mesh without a matrix.
  const std::array<float, 12> identity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  for (const float f : mesh.matrix.value_or(identity)) b.F32(f);
  w.End();
  w.Begin(0x4120);
  b.U16(static_cast<std::uint16_t>(mesh.faces.size()));
  for (const auto& face : mesh.faces) {
    b.U16(face[0]);
    b.U16(face[1]);
    b.U16(face[2]);
    b.U16(7);  // all three edges visible
  }
  // Groups and smoothing nest inside the face chunk, after its face list, which is why that chunk
  // is closed only below them.
  for (const MaterialGroup3DSDescription& group : mesh.groups) {
    w.Begin(0x4130);
    b.ZString(group.material);
    b.U16(static_cast<std::uint16_t>(group.faces.size()));
    for (const std::uint16_t f : group.faces) b.U16(f);
    w.End();
  }
  // No count is written here; just the chunk's length tells how many values follow.
  if (!mesh.smoothing.empty()) {
    w.Begin(0x4150);
    for (const std::uint32_t s : mesh.smoothing) b.U32(s);
    w.End();
  }
  w.End();  // faces
  w.End();  // triangle mesh
  w.End();  // named object
}

std::string Write3DSFile(const Model3DSDescription& model) {
  ChunkWriter3DS w;
  w.Begin(0x4D4D);
  w.U32(0x0002, 3);
  w.Begin(0x3D3D);
  w.U32(0x3D3E, 3);
  for (const Material3DSDescription& material : model.materials) WriteMaterial3DS(w, material);
  w.F32(0x0100, 1.0f);
  for (const Mesh3DSDescription& mesh : model.meshes) WriteMesh3DS(w, mesh);
  w.End();
  w.End();
  return w.Finish();
}

}  // namespace paseo

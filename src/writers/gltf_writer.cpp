#include "writers/gltf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

namespace paseo {

namespace {

using nlohmann::ordered_json;

// Takes three bytes at a time as a 24-bit number and emits it as four 6-bit digits. A remainder of
// one or two bytes is shifted to the top of the number and padded with '=', so the output length
// is a multiple of four. Empty input gives empty text.
std::string Base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16) |
                            (std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8) | static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  // One byte left: 'M' (0x4D) gives v = 0x4D0000, digits 19 and 16, hence "TQ==".
  if (i + 1 == bytes.size()) {
    const std::uint32_t v = std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const std::uint32_t v = (std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16) | (std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Collects the buffer together with the views and accessors that describe it. Indices are
// positions in the two arrays, so entries may only be appended, never reordered or removed.
class Builder {
public:
  // Appends bytes to the buffer (4-byte aligned) as a view; answers its index.
  int View(const void* data, std::size_t size) {
    while (buffer_.size() % 4 != 0) buffer_ += '\0';
    // The offset is read after the padding and before the append. With 5 bytes in the buffer,
    // three zeros are added and the view starts at 8; byteLength leaves the padding out.
    ordered_json view{{"buffer", 0}, {"byteOffset", buffer_.size()}, {"byteLength", size}};
    buffer_.append(static_cast<const char*>(data), size);
    views_.push_back(view);
    return static_cast<int>(views_.size() - 1);
  }
  // Components is also the index into types, so it must be 1 to 4. The count is in whole elements:
  // 12 floats with 3 components make 4 VEC3 elements.
  int FloatAccessor(const std::vector<float>& values, int components) {
    const char* types[] = {"", "SCALAR", "VEC2", "VEC3", "VEC4"};
    const std::size_t count = values.size() / static_cast<std::size_t>(components);
    ordered_json accessor{{"bufferView", View(values.data(), values.size() * sizeof(float))},
                          {"componentType", 5126},
                          {"count", count},
                          {"type", types[components]}};
    // Bounds are needed for positions; normals get them too, having three components. An empty
    // accessor gets none, as the starting limits would otherwise be written out as bounds.
    if (components == 3 && count > 0) {
      // The upper bound starts at -max() because numeric_limits<float>::min() is the smallest
      // positive normal value, which would be wrong for all-negative coordinates.
      std::vector<float> lo(3, std::numeric_limits<float>::max()), hi(3, -std::numeric_limits<float>::max());
      for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) {
          lo[static_cast<std::size_t>(c)] = std::min(lo[static_cast<std::size_t>(c)], values[i * 3 + static_cast<std::size_t>(c)]);
          hi[static_cast<std::size_t>(c)] = std::max(hi[static_cast<std::size_t>(c)], values[i * 3 + static_cast<std::size_t>(c)]);
        }
      accessor["min"] = lo;
      accessor["max"] = hi;
    }
    accessors_.push_back(accessor);
    return static_cast<int>(accessors_.size() - 1);
  }
  int IndexAccessor(const std::vector<std::uint32_t>& indices) {
    accessors_.push_back({{"bufferView", View(indices.data(), indices.size() * 4)},
                          {"componentType", 5125},
                          {"count", indices.size()},
                          {"type", "SCALAR"}});
    return static_cast<int>(accessors_.size() - 1);
  }

  std::string buffer_;
  ordered_json views_ = ordered_json::array();
  ordered_json accessors_ = ordered_json::array();
};

}  // namespace

GltfOutFiles GltfParts(const GltfOutModel& model, const std::string& bufferUri, bool embed) {
  Builder b;
  ordered_json root;
  root["asset"] = {{"version", "2.0"}, {"generator", "Paseo test writer"}};
  ordered_json meshes = ordered_json::array();
  for (const GltfOutMesh& mesh : model.meshes) {
    ordered_json primitives = ordered_json::array();
    for (const GltfOutPrimitive& p : mesh.primitives) {
      ordered_json attributes{{"POSITION", b.FloatAccessor(p.positions, 3)}};
      if (!p.normals.empty()) attributes["NORMAL"] = b.FloatAccessor(p.normals, 3);
      if (!p.texCoords.empty()) attributes["TEXCOORD_0"] = b.FloatAccessor(p.texCoords, 2);
      if (!p.tangents.empty()) attributes["TANGENT"] = b.FloatAccessor(p.tangents, 4);
      ordered_json primitive{{"attributes", attributes}};
      if (!p.indices.empty()) primitive["indices"] = b.IndexAccessor(p.indices);
      if (p.material >= 0) primitive["material"] = p.material;
      if (p.mode != 4) primitive["mode"] = p.mode;
      primitives.push_back(primitive);
    }
    ordered_json m{{"primitives", primitives}};
    if (!mesh.name.empty()) m["name"] = mesh.name;
    meshes.push_back(m);
  }
  ordered_json materials = ordered_json::array(), textures = ordered_json::array(), images = ordered_json::array();
  for (const GltfOutMaterial& material : model.materials) {
    // Whole factors as integers, as the files written before the factors could be chosen.
    const auto factor = [](float f) { return f == std::floor(f) ? ordered_json(static_cast<int>(f)) : ordered_json(f); };
    ordered_json pbr{{"baseColorFactor", material.baseColor}, {"metallicFactor", factor(material.metallic)},
                     {"roughnessFactor", factor(material.roughness)}};
    // A picture in the buffer as a texture; answers the texture's index.
    const auto texture = [&](const std::string& picture) {
      images.push_back({{"bufferView", b.View(picture.data(), picture.size())},
                        {"mimeType", picture.substr(0, 4) == "\x89PNG" ? "image/png" : "image/jpeg"}});
      textures.push_back({{"source", images.size() - 1}});
      return textures.size() - 1;
    };
    if (!material.picture.empty() || !material.pictureUri.empty()) {
      ordered_json image = ordered_json::object();
      if (!material.picture.empty()) {
        image["bufferView"] = b.View(material.picture.data(), material.picture.size());
        image["mimeType"] = material.picture.substr(0, 4) == "\x89PNG" ? "image/png" : "image/jpeg";
      } else {
        image["uri"] = material.pictureUri;
      }
      images.push_back(image);
      textures.push_back({{"source", images.size() - 1}});
      pbr["baseColorTexture"] = {{"index", textures.size() - 1}};
    }
    if (!material.metallicRoughnessPicture.empty())
      pbr["metallicRoughnessTexture"] = {{"index", texture(material.metallicRoughnessPicture)}};
    ordered_json m{{"name", material.name}, {"pbrMetallicRoughness", pbr}};
    if (!material.normalPicture.empty())
      m["normalTexture"] = {{"index", texture(material.normalPicture)}, {"scale", material.normalScale}};
    if (!material.occlusionPicture.empty())
      m["occlusionTexture"] = {{"index", texture(material.occlusionPicture)}, {"strength", material.occlusionStrength}};
    if (!material.emissivePicture.empty()) m["emissiveTexture"] = {{"index", texture(material.emissivePicture)}};
    if (material.emissive != std::array<float, 3>{0, 0, 0}) m["emissiveFactor"] = material.emissive;
    if (!material.alphaMode.empty()) m["alphaMode"] = material.alphaMode;
    if (material.doubleSided) m["doubleSided"] = true;
    if (material.unlit) m["extensions"] = {{"KHR_materials_unlit", ordered_json::object()}};
    materials.push_back(m);
  }
  ordered_json nodes = ordered_json::array();
  std::vector<GltfOutNode> nodeList = model.nodes;
  if (nodeList.empty())
    for (std::size_t i = 0; i < model.meshes.size(); ++i) nodeList.push_back({model.meshes[i].name, static_cast<int>(i), {}, {}, {}, {}, {}});
  std::vector<bool> isChild(nodeList.size(), false);
  for (const GltfOutNode& node : nodeList) {
    ordered_json n = ordered_json::object();
    if (!node.name.empty()) n["name"] = node.name;
    if (node.mesh >= 0) n["mesh"] = node.mesh;
    if (!node.children.empty()) n["children"] = node.children;
    for (int child : node.children)
      if (child >= 0 && static_cast<std::size_t>(child) < isChild.size()) isChild[static_cast<std::size_t>(child)] = true;
    if (node.translation) n["translation"] = *node.translation;
    if (node.rotation) n["rotation"] = *node.rotation;
    if (node.scale) n["scale"] = *node.scale;
    if (node.matrix) n["matrix"] = *node.matrix;
    nodes.push_back(n);
  }
  std::vector<int> roots = model.sceneNodes;
  if (roots.empty())
    for (std::size_t i = 0; i < nodeList.size(); ++i)
      if (!isChild[i]) roots.push_back(static_cast<int>(i));
  root["scene"] = 0;
  root["scenes"] = ordered_json::array({{{"nodes", roots}}});
  root["nodes"] = nodes;
  root["meshes"] = meshes;
  if (!materials.empty()) root["materials"] = materials;
  if (!textures.empty()) root["textures"] = textures;
  if (!images.empty()) root["images"] = images;
  while (b.buffer_.size() % 4 != 0) b.buffer_ += '\0';
  ordered_json buffer{{"byteLength", b.buffer_.size()}};
  if (!bufferUri.empty()) buffer["uri"] = bufferUri;
  else if (embed) buffer["uri"] = "data:application/octet-stream;base64," + Base64(b.buffer_);
  root["buffers"] = ordered_json::array({buffer});
  root["bufferViews"] = b.views_;
  root["accessors"] = b.accessors_;
  if (std::any_of(model.materials.begin(), model.materials.end(), [](const GltfOutMaterial& m) { return m.unlit; }))
    root["extensionsUsed"] = {"KHR_materials_unlit"};
  return {root.dump(), b.buffer_};
}

std::string GltfEmbeddedFile(const GltfOutModel& model) { return GltfParts(model, "", true).json; }

// Both chunks are padded to four bytes as GLB requires: the JSON with spaces, which a parser
// ignores, and the binary with zeros. The JSON is not parsed, so its byteLength is not compared
// with bin.
std::string GlbFromParts(const std::string& json, const std::string& bin) {
  std::string text = json;
  while (text.size() % 4 != 0) text += ' ';
  std::string chunkBin = bin;
  while (chunkBin.size() % 4 != 0) chunkBin += '\0';
  // Copies the value in host byte order; GLB fields are little-endian, so this relies on a
  // little-endian host.
  const auto u32 = [](std::string& out, std::uint32_t v) {
    char bytes[4];
    std::memcpy(bytes, &v, 4);
    out.append(bytes, 4);
  };
  std::string out = "glTF";
  u32(out, 2);
  // The total covers the 12-byte header and an 8-byte header per chunk. JSON of 5 bytes and a
  // binary of 3 pad to 8 and 4, giving 12 + 8 + 8 + 8 + 4 = 40.
  u32(out, static_cast<std::uint32_t>(12 + 8 + text.size() + (chunkBin.empty() ? 0 : 8 + chunkBin.size())));
  u32(out, static_cast<std::uint32_t>(text.size()));
  u32(out, 0x4E4F534Au);
  out += text;
  // An empty binary leaves out the whole chunk, header included, in step with the total above.
  if (!chunkBin.empty()) {
    u32(out, static_cast<std::uint32_t>(chunkBin.size()));
    u32(out, 0x004E4942u);
    out += chunkBin;
  }
  return out;
}

std::string GlbFile(const GltfOutModel& model) {
  const GltfOutFiles parts = GltfParts(model, "", false);
  return GlbFromParts(parts.json, parts.buffer);
}

}  // namespace paseo

#include "writers/fbx_writer.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>


namespace paseo {

namespace {

FbxOutValue Scalar(char type, std::int64_t integer, double number) {
  FbxOutValue v;
  v.type = type;
  v.integer = integer;
  v.number = number;
  return v;
}

FbxOutValue Array(char type, std::vector<double> doubles, std::vector<std::int64_t> ints, bool compress) {
  FbxOutValue v;
  v.type = type;
  v.doubles = std::move(doubles);
  v.ints = std::move(ints);
  v.compress = compress;
  return v;
}

FbxOutValue Bytes(char type, std::string text) {
  FbxOutValue v;
  v.type = type;
  v.text = std::move(text);
  return v;
}

}  // namespace

FbxOutValue FbxBool(bool v) { return Scalar('C', v ? 1 : 0, 0); }
FbxOutValue FbxShort(std::int16_t v) { return Scalar('Y', v, 0); }
FbxOutValue FbxInt(std::int32_t v) { return Scalar('I', v, 0); }
FbxOutValue FbxFloat(float v) { return Scalar('F', 0, v); }
FbxOutValue FbxDouble(double v) { return Scalar('D', 0, v); }
FbxOutValue FbxLong(std::int64_t v) { return Scalar('L', v, 0); }
FbxOutValue FbxString(std::string v) { return Bytes('S', std::move(v)); }
FbxOutValue FbxRaw(std::string bytes) { return Bytes('R', std::move(bytes)); }
FbxOutValue FbxDoubles(std::vector<double> v, bool compress) { return Array('d', std::move(v), {}, compress); }
FbxOutValue FbxFloats(std::vector<double> v, bool compress) { return Array('f', std::move(v), {}, compress); }
FbxOutValue FbxInts(std::vector<std::int64_t> v, bool compress) { return Array('i', {}, std::move(v), compress); }
FbxOutValue FbxLongs(std::vector<std::int64_t> v, bool compress) { return Array('l', {}, std::move(v), compress); }
FbxOutValue FbxBools(std::vector<std::int64_t> v, bool compress) { return Array('b', {}, std::move(v), compress); }

FbxOutNode& FbxOutNode::Add(std::string childName, std::vector<FbxOutValue> childValues) {
  children.push_back({std::move(childName), std::move(childValues), {}});
  return children.back();
}

FbxOutNode* FbxOutNode::Find(const std::string& childName) {
  for (FbxOutNode& child : children)
    if (child.name == childName) return &child;
  return nullptr;
}

namespace {

void Put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Patch(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v, bool wide) {
  for (int i = 0; i < (wide ? 8 : 4); ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

template <class T>
void Append(std::vector<std::uint8_t>& out, T v) {
  std::uint8_t bytes[sizeof v];
  std::memcpy(bytes, &v, sizeof v);
  out.insert(out.end(), bytes, bytes + sizeof v);
}

void WriteValue(std::vector<std::uint8_t>& out, const FbxOutValue& v) {
  out.push_back(static_cast<std::uint8_t>(v.type));
  switch (v.type) {
    case 'C': out.push_back(v.integer != 0 ? 1 : 0); return;
    case 'Y': Append(out, static_cast<std::int16_t>(v.integer)); return;
    case 'I': Append(out, static_cast<std::int32_t>(v.integer)); return;
    case 'F': Append(out, static_cast<float>(v.number)); return;
    case 'D': Append(out, v.number); return;
    case 'L': Append(out, v.integer); return;
    case 'S': case 'R':
      Put32(out, static_cast<std::uint32_t>(v.text.size()));
      out.insert(out.end(), v.text.begin(), v.text.end());
      return;
    default: break;
  }
  std::vector<std::uint8_t> items;
  std::uint32_t count = 0;
  switch (v.type) {
    case 'd': for (const double d : v.doubles) Append(items, d); count = static_cast<std::uint32_t>(v.doubles.size()); break;
    case 'f': for (const double d : v.doubles) Append(items, static_cast<float>(d)); count = static_cast<std::uint32_t>(v.doubles.size()); break;
    case 'i': for (const std::int64_t i : v.ints) Append(items, static_cast<std::int32_t>(i)); count = static_cast<std::uint32_t>(v.ints.size()); break;
    case 'l': for (const std::int64_t i : v.ints) Append(items, i); count = static_cast<std::uint32_t>(v.ints.size()); break;
    default: for (const std::int64_t i : v.ints) items.push_back(i != 0 ? 1 : 0); count = static_cast<std::uint32_t>(v.ints.size()); break;
  }
  Put32(out, count);
  if (v.compress) {
    uLongf size = compressBound(static_cast<uLong>(items.size()));
    std::vector<std::uint8_t> packed(size);
    compress2(packed.data(), &size, items.data(), static_cast<uLong>(items.size()), Z_DEFAULT_COMPRESSION);
    Put32(out, 1);
    Put32(out, static_cast<std::uint32_t>(size));
    out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
  } else {
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(items.size()));
    out.insert(out.end(), items.begin(), items.end());
  }
}

void WriteNode(std::vector<std::uint8_t>& out, const FbxOutNode& node, bool wide) {
  const std::size_t start = out.size();
  const auto word = [&](std::uint64_t v) { wide ? Put64(out, v) : Put32(out, static_cast<std::uint32_t>(v)); };
  word(0);
  word(node.values.size());
  word(0);
  out.push_back(static_cast<std::uint8_t>(node.name.size()));
  out.insert(out.end(), node.name.begin(), node.name.end());
  const std::size_t valuesAt = out.size();
  for (const FbxOutValue& v : node.values) WriteValue(out, v);
  Patch(out, start + (wide ? 16 : 8), out.size() - valuesAt, wide);
  for (const FbxOutNode& child : node.children) WriteNode(out, child, wide);
  if (!node.children.empty()) out.insert(out.end(), wide ? 25 : 13, 0);
  Patch(out, start, out.size(), wide);
}

std::string Base64(const std::string& bytes) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t v = (static_cast<std::uint8_t>(bytes[i]) << 16) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8) | static_cast<std::uint8_t>(bytes[i + 2]);
    for (int k = 3; k >= 0; --k) out += kDigits[(v >> (6 * k)) & 63];
  }
  if (i + 1 == bytes.size()) {
    const std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
    out += kDigits[(v >> 18) & 63], out += kDigits[(v >> 12) & 63], out += "==";
  } else if (i + 2 == bytes.size()) {
    const std::uint32_t v = (static_cast<std::uint8_t>(bytes[i]) << 16) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8);
    out += kDigits[(v >> 18) & 63], out += kDigits[(v >> 12) & 63], out += kDigits[(v >> 6) & 63], out += '=';
  }
  return out;
}

// Built by appending: GCC 12 warns wrongly about literals added to strings.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view part : parts) out.append(part);
  return out;
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

std::string TextValue(const FbxOutValue& v) {
  switch (v.type) {
    case 'C': return v.integer != 0 ? "T" : "F";
    case 'Y': case 'I': case 'L': return std::to_string(v.integer);
    case 'F': case 'D': return Number(v.number);
    case 'S': return Join({"\"", v.text, "\""});
    case 'R': return Join({"\"", Base64(v.text), "\""});
    default: return {};
  }
}

std::string ArrayItems(const FbxOutValue& v) {
  std::string out;
  const std::size_t n = v.type == 'd' || v.type == 'f' ? v.doubles.size() : v.ints.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i != 0) out += ',';
    out += v.type == 'd' || v.type == 'f' ? Number(v.doubles[i]) : std::to_string(v.ints[i]);
  }
  return out;
}

void WriteText(std::string& out, const FbxOutNode& node, int depth, std::uint32_t version) {
  const std::string indent(static_cast<std::size_t>(depth), '\t');
  out += Join({indent, node.name, ": "});
  for (std::size_t i = 0; i < node.values.size(); ++i) {
    const FbxOutValue& v = node.values[i];
    if (i != 0) out += ", ";
    if (v.type == 'd' || v.type == 'f' || v.type == 'i' || v.type == 'l' || v.type == 'b') {
      const std::size_t n = v.type == 'd' || v.type == 'f' ? v.doubles.size() : v.ints.size();
      if (version >= 7000) {
        out += Join({"*", std::to_string(n), " {\n", indent, "\ta: ", ArrayItems(v), "\n", indent, "}"});
      } else {
        out += ArrayItems(v);
      }
    } else {
      out += TextValue(v);
    }
  }
  if (node.children.empty()) {
    out += '\n';
    return;
  }
  out += " {\n";
  for (const FbxOutNode& child : node.children) WriteText(out, child, depth + 1, version);
  out += Join({indent, "}\n"});
}

FbxOutNode Properties70(const std::vector<FbxOutProperty>& properties) {
  FbxOutNode block{"Properties70", {}, {}};
  for (const FbxOutProperty& p : properties) {
    std::vector<FbxOutValue> values = {FbxString(p.name), FbxString(p.integer ? "int" : "Number"), FbxString(""), FbxString("A")};
    for (const double v : p.values) values.push_back(p.integer ? FbxInt(static_cast<std::int32_t>(v)) : FbxDouble(v));
    block.Add("P", std::move(values));
  }
  return block;
}

void AddLayer(FbxOutNode& geometry, const char* element, const char* data, const char* index, const FbxOutLayer& layer,
              bool integers, bool compress) {
  if (layer.mapping.empty()) return;
  FbxOutNode& e = geometry.Add(element, {FbxInt(0)});
  e.Add("Version", {FbxInt(101)});
  e.Add("Name", {FbxString("")});
  e.Add("MappingInformationType", {FbxString(layer.mapping)});
  e.Add("ReferenceInformationType", {FbxString(layer.reference)});
  if (integers) {
    std::vector<std::int64_t> slots(layer.values.begin(), layer.values.end());
    e.Add(data, {FbxInts(std::move(slots), compress)});
  } else {
    e.Add(data, {FbxDoubles(layer.values, compress)});
  }
  if (!layer.index.empty()) e.Add(index, {FbxInts(layer.index, compress)});
}

}  // namespace

std::string FbxBinaryFile(const FbxOutNode& root, std::uint32_t version) {
  const bool wide = version >= 7500;
  // Twenty characters, a zero byte, 0x1A and 0x00.
  std::vector<std::uint8_t> out = {'K', 'a', 'y', 'd', 'a', 'r', 'a', ' ', 'F', 'B', 'X', ' ',
                                   'B', 'i', 'n', 'a', 'r', 'y', ' ', ' ', 0, 0x1A, 0};
  Put32(out, version);
  for (const FbxOutNode& node : root.children) WriteNode(out, node, wide);
  out.insert(out.end(), wide ? 25 : 13, 0);
  const std::uint8_t footerId[16] = {0xFA, 0xBC, 0xAB, 0x09, 0xD0, 0xC8, 0xD4, 0x66, 0xB1, 0x76, 0xFB, 0x83, 0x1C, 0xF7, 0x26, 0x7E};
  out.insert(out.end(), footerId, footerId + 16);
  while (out.size() % 16 != 0) out.push_back(0);
  Put32(out, 0);
  Put32(out, version);
  out.insert(out.end(), 120, 0);
  const std::uint8_t closing[16] = {0xF8, 0x5A, 0x8C, 0x6A, 0xDE, 0xF5, 0xD9, 0x7E, 0xEC, 0xE9, 0x0C, 0xE3, 0x75, 0x8F, 0x29, 0x0B};
  out.insert(out.end(), closing, closing + 16);
  return std::string(out.begin(), out.end());
}

std::string FbxTextFile(const FbxOutNode& root, std::uint32_t version) {
  std::string out;
  if (version >= 7000) {
    out += Join({"; FBX ", std::to_string(version / 1000), ".", std::to_string(version / 100 % 10), ".",
                 std::to_string(version / 10 % 10), " project file\n"});
  }
  out += "; made by Paseo's tests\n\n";
  for (const FbxOutNode& node : root.children) WriteText(out, node, 0, version);
  return out;
}

FbxOutNode FbxSceneNodes(const FbxOutScene& scene, bool binary) {
  const auto name = [binary](const std::string& n, const char* kind) {
    return binary ? Join({n, std::string_view("\0\1", 2), kind}) : Join({kind, "::", n});
  };
  FbxOutNode root;
  FbxOutNode& header = root.Add("FBXHeaderExtension");
  header.Add("FBXHeaderVersion", {FbxInt(1003)});
  header.Add("FBXVersion", {FbxInt(7400)});
  if (!scene.settings.empty()) {
    FbxOutNode& settings = root.Add("GlobalSettings");
    settings.Add("Version", {FbxInt(1000)});
    settings.children.push_back(Properties70(scene.settings));
  }
  if (!scene.templates.empty()) {
    FbxOutNode& definitions = root.Add("Definitions");
    definitions.Add("Version", {FbxInt(100)});
    for (const auto& [kind, properties] : scene.templates) {
      FbxOutNode& type = definitions.Add("ObjectType", {FbxString(kind)});
      FbxOutNode& tmpl = type.Add("PropertyTemplate", {FbxString(kind == "Model" ? "FbxNode" : "FbxSurfacePhong")});
      tmpl.children.push_back(Properties70(properties));
    }
  }
  root.Add("Objects");
  root.Add("Connections");
  // Taken after both are added: adding moves the children.
  FbxOutNode& objects = root.children[root.children.size() - 2];
  FbxOutNode& connections = root.children.back();
  const auto connect = [&](std::int64_t child, std::int64_t parent, const char* property) {
    if (property == nullptr)
      connections.Add("C", {FbxString("OO"), FbxLong(child), FbxLong(parent)});
    else
      connections.Add("C", {FbxString("OP"), FbxLong(child), FbxLong(parent), FbxString(property)});
  };
  for (std::size_t i = 0; i < scene.meshes.size(); ++i) {
    const FbxOutMesh& mesh = scene.meshes[i];
    FbxOutNode& g = objects.Add("Geometry", {FbxLong(1000 + static_cast<std::int64_t>(i)), FbxString(name(mesh.name, "Geometry")), FbxString("Mesh")});
    g.Add("Vertices", {FbxDoubles(mesh.positions, scene.compress)});
    g.Add("PolygonVertexIndex", {FbxInts(mesh.polygonIndex, scene.compress)});
    g.Add("GeometryVersion", {FbxInt(124)});
    AddLayer(g, "LayerElementNormal", "Normals", "NormalsIndex", mesh.normals, false, scene.compress);
    AddLayer(g, "LayerElementUV", "UV", "UVIndex", mesh.uvs, false, scene.compress);
    AddLayer(g, "LayerElementMaterial", "Materials", "", mesh.materials, true, scene.compress);
  }
  for (std::size_t i = 0; i < scene.models.size(); ++i) {
    const FbxOutModel& model = scene.models[i];
    const std::int64_t id = 2000 + static_cast<std::int64_t>(i);
    FbxOutNode& m = objects.Add("Model", {FbxLong(id), FbxString(name(model.name, "Model")), FbxString(model.mesh >= 0 ? "Mesh" : "Null")});
    m.Add("Version", {FbxInt(232)});
    m.children.push_back(Properties70(model.properties));
    connect(id, model.parent >= 0 ? 2000 + model.parent : 0, nullptr);
    if (model.mesh >= 0) connect(1000 + model.mesh, id, nullptr);
    for (const int material : model.materials) connect(3000 + material, id, nullptr);
  }
  for (std::size_t i = 0; i < scene.materials.size(); ++i) {
    const FbxOutMaterial& material = scene.materials[i];
    const std::int64_t id = 3000 + static_cast<std::int64_t>(i);
    FbxOutNode& m = objects.Add("Material", {FbxLong(id), FbxString(name(material.name, "Material")), FbxString("")});
    m.Add("Version", {FbxInt(102)});
    m.Add("ShadingModel", {FbxString("phong")});
    m.children.push_back(Properties70(material.properties));
    if (material.texture >= 0) connect(4000 + material.texture, id, "DiffuseColor");
  }
  for (std::size_t i = 0; i < scene.textures.size(); ++i) {
    const FbxOutTexture& texture = scene.textures[i];
    const std::int64_t id = 4000 + static_cast<std::int64_t>(i);
    FbxOutNode& t = objects.Add("Texture", {FbxLong(id), FbxString(name("Texture" + std::to_string(i), "Texture")), FbxString("")});
    t.Add("FileName", {FbxString(texture.fileName)});
    t.Add("RelativeFilename", {FbxString(texture.relativeFileName)});
    if (!texture.content.empty()) {
      FbxOutNode& v = objects.Add("Video", {FbxLong(5000 + static_cast<std::int64_t>(i)), FbxString(name("Video" + std::to_string(i), "Video")), FbxString("Clip")});
      v.Add("Type", {FbxString("Clip")});
      v.Add("Filename", {FbxString(texture.fileName)});
      v.Add("RelativeFilename", {FbxString(texture.relativeFileName)});
      v.Add("Content", {FbxRaw(texture.content)});
      connect(5000 + static_cast<std::int64_t>(i), id, nullptr);
    }
  }
  return root;
}

}  // namespace paseo

namespace paseo {

std::string FbxBinaryScene(const FbxOutScene& scene, std::uint32_t version) { return FbxBinaryFile(FbxSceneNodes(scene, true), version); }
std::string FbxTextScene(const FbxOutScene& scene) { return FbxTextFile(FbxSceneNodes(scene, false), 7400); }

}  // namespace paseo

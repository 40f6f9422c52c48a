#include "writers/collada_writer.h"

#include <charconv>

namespace paseo {

namespace {

void Number(std::string& out, float v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  out.append(text, end);
}

void Integer(std::string& out, long long v) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  out.append(text, end);
}

void FloatSource(std::string& out, const std::string& id, const float* values, std::size_t count, int stride, const char* names) {
  out += "<source id=\"" + id + "\"><float_array id=\"" + id + "-array\" count=\"" + std::to_string(count) + "\">";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    Number(out, values[i]);
  }
  out += "</float_array><technique_common><accessor source=\"#" + id + "-array\" count=\"" + std::to_string(count / static_cast<std::size_t>(stride)) +
         "\" stride=\"" + std::to_string(stride) + "\">";
  for (const char* n = names; *n != '\0'; ++n) out += std::string("<param name=\"") + *n + "\" type=\"float\"/>";
  out += "</accessor></technique_common></source>\n";
}

void Indices(std::string& out, const std::vector<int>& face, int inputs) {
  for (const int v : face)
    for (int k = 0; k < inputs; ++k) {
      if (out.back() != '>') out += ' ';
      Integer(out, v);
    }
}

void Geometry(std::string& out, const ColladaOutGeometry& g) {
  out += "<geometry id=\"" + g.id + "\" name=\"" + g.id + "\"><mesh>\n";
  std::vector<float> flat;
  for (const TAffineVector& p : g.positions) flat.insert(flat.end(), {p.x, p.y, p.z});
  FloatSource(out, g.id + "-positions", flat.data(), flat.size(), 3, "XYZ");
  if (!g.normals.empty()) {
    flat.clear();
    for (const TAffineVector& n : g.normals) flat.insert(flat.end(), {n.x, n.y, n.z});
    FloatSource(out, g.id + "-normals", flat.data(), flat.size(), 3, "XYZ");
  }
  if (!g.texCoords.empty()) {
    flat.clear();
    for (const TTexPoint& t : g.texCoords) flat.insert(flat.end(), {t.s, t.t});
    FloatSource(out, g.id + "-uv", flat.data(), flat.size(), 2, "ST");
  }
  out += "<vertices id=\"" + g.id + "-vertices\"><input semantic=\"POSITION\" source=\"#" + g.id + "-positions\"/>";
  if (g.normalsInVertices && !g.normals.empty()) out += "<input semantic=\"NORMAL\" source=\"#" + g.id + "-normals\"/>";
  out += "</vertices>\n";
  for (const ColladaOutPrimitive& p : g.primitives) {
    out += "<" + p.kind + " count=\"" + std::to_string(p.faces.size()) + "\"";
    if (!p.material.empty()) out += " material=\"" + p.material + "\"";
    out += "><input semantic=\"VERTEX\" source=\"#" + g.id + "-vertices\" offset=\"0\"/>";
    int inputs = 1;
    if (!g.normals.empty() && !g.normalsInVertices)
      out += "<input semantic=\"NORMAL\" source=\"#" + g.id + "-normals\" offset=\"" + std::to_string(inputs++) + "\"/>";
    if (!g.texCoords.empty())
      out += "<input semantic=\"TEXCOORD\" source=\"#" + g.id + "-uv\" offset=\"" + std::to_string(inputs++) + "\" set=\"0\"/>";
    if (p.kind == "triangles" || p.kind == "polylist" || p.kind == "lines") {
      if (p.kind == "polylist") {
        out += "<vcount>";
        for (const auto& face : p.faces) {
          if (out.back() != '>') out += ' ';
          Integer(out, static_cast<long long>(face.size()));
        }
        out += "</vcount>";
      }
      out += "<p>";
      for (const auto& face : p.faces) Indices(out, face, inputs);
      out += "</p>";
    } else {
      for (const auto& face : p.faces) {
        out += "<p>";
        Indices(out, face, inputs);
        out += "</p>";
      }
    }
    out += "</" + p.kind + ">\n";
  }
  out += "</mesh></geometry>\n";
}

void Node(std::string& out, const ColladaOutNode& n) {
  out += "<node id=\"" + n.id + "\"";
  if (!n.name.empty()) out += " name=\"" + n.name + "\"";
  out += ">" + n.transforms;
  for (const std::string& g : n.geometries) {
    out += "<instance_geometry url=\"#" + g + "\">";
    if (!n.bindings.empty()) {
      out += "<bind_material><technique_common>";
      for (const auto& [symbol, material] : n.bindings)
        out += "<instance_material symbol=\"" + symbol + "\" target=\"#" + material +
               "\"><bind_vertex_input semantic=\"UVSET0\" input_semantic=\"TEXCOORD\" input_set=\"0\"/></instance_material>";
      out += "</technique_common></bind_material>";
    }
    out += "</instance_geometry>";
  }
  for (const std::string& i : n.instanceNodes) out += "<instance_node url=\"#" + i + "\"/>";
  out += "\n";
  for (const ColladaOutNode& child : n.children) Node(out, child);
  out += "</node>\n";
}

}  // namespace

std::string WriteCollada(const ColladaOutModel& model) {
  const bool v15 = model.version.rfind("1.5", 0) == 0;
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + model.prologue;
  out += std::string("<COLLADA xmlns=\"http://www.collada.org/") + (v15 ? "2008/03/COLLADASchema" : "2005/11/COLLADASchema") +
         "\" version=\"" + model.version + "\">\n<asset>";
  if (!model.unit.empty()) out += "<unit name=\"unit\" meter=\"" + model.unit + "\"/>";
  if (!model.upAxis.empty()) out += "<up_axis>" + model.upAxis + "</up_axis>";
  out += "</asset>\n";
  bool pictures = false;
  for (const ColladaOutMaterial& m : model.materials) pictures = pictures || !m.picture.empty();
  if (pictures) {
    out += "<library_images>";
    for (const ColladaOutMaterial& m : model.materials) {
      if (m.picture.empty()) continue;
      out += "<image id=\"" + m.id + "-image\">" + (v15 ? "<init_from><ref>" + m.picture + "</ref></init_from>" : "<init_from>" + m.picture + "</init_from>") +
             "</image>";
    }
    out += "</library_images>\n";
  }
  out += "<library_effects>";
  for (const ColladaOutMaterial& m : model.materials) {
    out += "<effect id=\"" + m.id + "-effect\"><profile_COMMON>";
    if (!m.picture.empty()) {
      if (v15)
        out += "<newparam sid=\"sampler\"><sampler2D><instance_image url=\"#" + m.id + "-image\"/></sampler2D></newparam>";
      else
        out += "<newparam sid=\"surface\"><surface type=\"2D\"><init_from>" + m.id +
               "-image</init_from></surface></newparam><newparam sid=\"sampler\"><sampler2D><source>surface</source></sampler2D></newparam>";
    }
    out += "<technique sid=\"common\"><" + m.shading + "><diffuse>";
    if (!m.picture.empty()) {
      out += "<texture texture=\"sampler\" texcoord=\"UVSET0\"/>";
    } else {
      out += "<color>";
      for (int k = 0; k < 4; ++k) {
        if (k > 0) out += ' ';
        Number(out, m.diffuse[static_cast<std::size_t>(k)]);
      }
      out += "</color>";
    }
    out += "</diffuse>" + m.transparent;
    if (m.transparency >= 0) {
      out += "<transparency><float>";
      Number(out, m.transparency);
      out += "</float></transparency>";
    }
    out += "</" + m.shading + "></technique></profile_COMMON></effect>";
  }
  out += "</library_effects>\n<library_materials>";
  for (const ColladaOutMaterial& m : model.materials)
    out += "<material id=\"" + m.id + "\" name=\"" + (m.name.empty() ? m.id : m.name) + "\"><instance_effect url=\"#" + m.id + "-effect\"/></material>";
  out += "</library_materials>\n<library_geometries>\n";
  for (const ColladaOutGeometry& g : model.geometries) Geometry(out, g);
  out += "</library_geometries>\n";
  if (!model.libraryNodes.empty()) {
    out += "<library_nodes>\n";
    for (const ColladaOutNode& n : model.libraryNodes) Node(out, n);
    out += "</library_nodes>\n";
  }
  out += "<library_visual_scenes><visual_scene id=\"Scene\">\n";
  for (const ColladaOutNode& n : model.scene) Node(out, n);
  out += "</visual_scene></library_visual_scenes>\n<scene><instance_visual_scene url=\"#Scene\"/></scene>\n</COLLADA>\n";
  return out;
}

}  // namespace paseo

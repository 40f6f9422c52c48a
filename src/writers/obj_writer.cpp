/*
 * Writes Wavefront OBJ and MTL text from plain descriptions, and builds a flat grid as sample
 * input. OBJ numbers vertices across the whole file, so OBJTextWriter carries running totals from
 * one Object call to the next; the objects of a file must go through one writer, in output order.
 * WriteOBJ does this for a complete model, while WriteMTL stands apart and keeps no state.
 */
#include "writers/obj_writer.h"

#include <charconv>

namespace paseo {

namespace {

// to_chars gives the shortest text that reads back as the same float, whatever the locale. It adds
// no terminator, so the end comes from result.ptr.
void Number(std::string& out, float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void Integer(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void Vector(std::string& out, const char* keyword, const TAffineVector& v, const std::string& lineEnd) {
  out += keyword;
  for (const float c : {v.x, v.y, v.z}) {
    out += ' ';
    Number(out, c);
  }
  out += lineEnd;
}

}  // namespace

std::string OBJTextWriter::Header(const std::vector<std::string>& materialLibraries) const {
  std::string out;
  if (!materialLibraries.empty()) {
    out += "mtllib";
    for (const std::string& name : materialLibraries) out += ' ' + name;
    out += eol_;
  }
  return out;
}

// Emits the object's vertex data before its faces, which negative indices depend on since they
// count back from the latest vertex.
std::string OBJTextWriter::Object(const OBJObjectDescription& o) {
  std::string out;
  const std::string& eol = eol_;
  if (!o.name.empty()) out += o.keyword + ' ' + o.name + eol;
  for (const TAffineVector& p : o.positions) Vector(out, "v", p, eol);
  for (const TTexPoint& t : o.texCoords) {
    out += "vt ";
    Number(out, t.s);
    out += ' ';
    Number(out, t.t);
    out += eol;
  }
  for (const TAffineVector& n : o.normals) Vector(out, "vn", n, eol);
  // Turns a 0-based index within the object into an OBJ reference. With 4 positions from earlier
  // objects and 4 in this one, k = 0 becomes 5, or -4 when negative indices are asked for; k = 3
  // becomes 8 or -1.
  const auto index = [&](std::int32_t k, std::int64_t before, std::size_t count) {
    Integer(out, o.negativeIndices ? k - static_cast<std::int64_t>(count) : before + k + 1);
  };
  for (const OBJFaceGroupDescription& g : o.groups) {
    if (!g.material.empty()) out += "usemtl " + g.material + eol;
    if (!g.smoothing.empty()) out += "s " + g.smoothing + eol;
    for (const OBJFaceDescription& f : g.faces) {
      out += 'f';
      for (const OBJCornerDescription& c : f.corners) {
        out += ' ';
        index(c.v, positions_, o.positions.size());
        // A negative vt or vn means the corner has none. The forms are v, v/vt, v//vn and v/vt/vn;
        // the double slash comes from the two separate '/' tests.
        if (c.vt >= 0 || c.vn >= 0) out += '/';
        if (c.vt >= 0) index(c.vt, texCoords_, o.texCoords.size());
        if (c.vn >= 0) {
          out += '/';
          index(c.vn, normals_, o.normals.size());
        }
      }
      out += eol;
    }
  }
  // Added only after the faces, because the index calculation needs the totals without this
  // object.
  positions_ += static_cast<std::int64_t>(o.positions.size());
  texCoords_ += static_cast<std::int64_t>(o.texCoords.size());
  normals_ += static_cast<std::int64_t>(o.normals.size());
  return out;
}

std::string WriteOBJ(const OBJModelDescription& model) {
  OBJTextWriter writer(model.lineEnd);
  std::string out = writer.Header(model.materialLibraries);
  for (const OBJObjectDescription& o : model.objects) out += writer.Object(o);
  return out;
}

std::string WriteMTL(const std::vector<MTLMaterialDescription>& materials) {
  std::string out;
  for (const MTLMaterialDescription& m : materials) {
    out += "newmtl " + m.name + "\n";
    if (m.ambient) Vector(out, "Ka", *m.ambient, "\n");
    if (m.diffuse) Vector(out, "Kd", *m.diffuse, "\n");
    if (m.specular) Vector(out, "Ks", *m.specular, "\n");
    // Absent values write no line at all, so a reader's own default applies. Dissolve and
    // transparency are independent, and both may appear.
    const auto scalar = [&out](const char* keyword, const std::optional<float>& value) {
      if (!value) return;
      out += keyword;
      out += ' ';
      Number(out, *value);
      out += '\n';
    };
    scalar("Ns", m.shininess);
    scalar("d", m.dissolve);
    scalar("Tr", m.transparency);
    if (!m.diffuseMap.empty()) {
      out += "map_Kd ";
      // Options must precede the file name on the map line.
      if (!m.diffuseMapOptions.empty()) out += m.diffuseMapOptions + ' ';
      out += m.diffuseMap + "\n";
    }
  }
  return out;
}

// Makes side × side unit cells in the xy plane, with (side + 1)² vertices stored row by row and
// two triangles per cell.
OBJObjectDescription OBJGrid(std::string name, int side, TAffineVector origin, bool normals, bool texCoords,
                             std::string material) {
  OBJObjectDescription o;
  o.name = std::move(name);
  const int row = side + 1;
  for (int y = 0; y <= side; ++y)
    for (int x = 0; x <= side; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      o.positions.push_back({origin.x + fx, origin.y + fy, origin.z});
      if (normals) o.normals.push_back({0, 0, 1});
      if (texCoords) o.texCoords.push_back({fx / static_cast<float>(side), fy / static_cast<float>(side)});
    }
  OBJFaceGroupDescription group{.material = std::move(material)};
  // Positions, normals and texture coordinates are pushed together per vertex, so one index serves
  // all three; -1 marks those left out.
  const auto corner = [&](int k) {
    return OBJCornerDescription{k, texCoords ? k : -1, normals ? k : -1};
  };
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // With side = 2 a row has 3 vertices, so cell x = 1, y = 0 has v = 1 and triangles 1, 2, 4
      // and 2, 5, 4. Both run counter-clockwise seen from +z, agreeing with the normal (0, 0, 1).
      const int v = y * row + x;
      group.faces.push_back({{corner(v), corner(v + 1), corner(v + row)}});
      group.faces.push_back({{corner(v + 1), corner(v + row + 1), corner(v + row)}});
    }
  o.groups.push_back(std::move(group));
  return o;
}

}  // namespace paseo

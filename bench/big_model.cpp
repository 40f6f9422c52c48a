#include "big_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace paseo::bench {

namespace {

constexpr int kCells = 100;  // a mound's grid: 100 x 100 quads, 20,000 triangles
constexpr float kMoundRadius = 2, kMoundHeight = 1.2f, kMoundSpacing = 7;
constexpr float kBoxSpacing = 2, kBoxHalf = 0.3f;

class ObjText {
public:
  explicit ObjText(const char* name) : out_(name, std::ios::binary | std::ios::trunc) {}
  bool Good() { return static_cast<bool>(out_.flush()); }
  void Object(const std::string& name) { out_ << "o " << name << "\n"; }
  void Vertex(float x, float y, float z) {
    std::snprintf(line_, sizeof line_, "v %.4f %.4f %.4f\n", x, y, z);
    out_ << line_;
    ++vertices_;
  }
  void Normal(float x, float y, float z) {
    std::snprintf(line_, sizeof line_, "vn %.4f %.4f %.4f\n", x, y, z);
    out_ << line_;
    ++normals_;
  }
  // A quad of the last vertices written, numbered from 0 at `base`, with one normal each or
  // all the same normal.
  void Quad(long base, int a, int b, int c, int d, long normalBase, bool perVertex) {
    const int corners[4] = {a, b, c, d};
    out_ << "f";
    for (const int k : corners) out_ << ' ' << base + k << "//" << (perVertex ? normalBase + k : normalBase);
    out_ << "\n";
  }
  long Vertices() const { return vertices_; }
  long Normals() const { return normals_; }

private:
  std::ofstream out_;
  char line_[96];
  long vertices_ = 0, normals_ = 0;
};

void Floor(ObjText& obj, float west, float east, float north, float south) {
  obj.Object("Suelo");
  const long base = obj.Vertices() + 1;
  obj.Vertex(west, 0, north);
  obj.Vertex(west, 0, south);
  obj.Vertex(east, 0, south);
  obj.Vertex(east, 0, north);
  obj.Normal(0, 1, 0);
  obj.Quad(base, 0, 1, 2, 3, obj.Normals(), false);
}

float MoundHeight(float x, float z) {
  const float dome = std::max(0.0f, 1 - (x * x + z * z) / (kMoundRadius * kMoundRadius));
  return kMoundHeight * dome * (0.85f + 0.15f * std::sin(5 * x) * std::cos(4 * z));
}

void Mound(ObjText& obj, int k, float ox, float oz) {
  obj.Object("Monticulo" + std::to_string(k + 1));
  const long base = obj.Vertices() + 1, normalBase = obj.Normals() + 1;
  const float step = 2 * kMoundRadius / kCells, e = step / 2;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) {
      const float x = kMoundRadius * (2 * static_cast<float>(i) / kCells - 1);
      const float z = kMoundRadius * (2 * static_cast<float>(j) / kCells - 1);
      obj.Vertex(ox + x, MoundHeight(x, z), oz + z);
      const float dx = (MoundHeight(x + e, z) - MoundHeight(x - e, z)) / step;
      const float dz = (MoundHeight(x, z + e) - MoundHeight(x, z - e)) / step;
      const float length = std::sqrt(dx * dx + 1 + dz * dz);
      obj.Normal(-dx / length, 1 / length, -dz / length);
    }
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      const int a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 1, d = c + 1;
      obj.Quad(base, a, c, d, b, normalBase, true);
    }
}

void Box(ObjText& obj, int k, float ox, float oz) {
  obj.Object("Caja" + std::to_string(k + 1));
  const long base = obj.Vertices() + 1;
  const float h = kBoxHalf;
  for (int corner = 0; corner < 8; ++corner)
    obj.Vertex(ox + ((corner & 1) ? h : -h), (corner & 2) ? 2 * h : 0, oz + ((corner & 4) ? h : -h));
  const long normals = obj.Normals() + 1;
  obj.Normal(-1, 0, 0), obj.Normal(1, 0, 0), obj.Normal(0, -1, 0);
  obj.Normal(0, 1, 0), obj.Normal(0, 0, -1), obj.Normal(0, 0, 1);
  obj.Quad(base, 0, 4, 6, 2, normals + 0, false);
  obj.Quad(base, 1, 3, 7, 5, normals + 1, false);
  obj.Quad(base, 0, 1, 5, 4, normals + 2, false);
  obj.Quad(base, 2, 6, 7, 3, normals + 3, false);
  obj.Quad(base, 0, 2, 3, 1, normals + 4, false);
  obj.Quad(base, 4, 5, 7, 6, normals + 5, false);
}

}  // namespace

void WriteBigModel(BigModel kind, int count, const std::string& path) {
  ObjText obj(path.c_str());
  const bool mounds = kind == BigModel::hummocks;
  const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))));
  const int rows = (count + columns - 1) / columns;
  const float spacing = mounds ? kMoundSpacing : kBoxSpacing;
  Floor(obj, -spacing, spacing * static_cast<float>(columns), -spacing, spacing * static_cast<float>(rows));
  for (int k = 0; k < count; ++k) {
    const float x = spacing * static_cast<float>(k % columns), z = spacing * static_cast<float>(k / columns);
    if (mounds) Mound(obj, k, x, z);
    else Box(obj, k, x, z);
  }
  if (!obj.Good()) throw std::runtime_error("cannot write " + path);
}

}  // namespace paseo::bench

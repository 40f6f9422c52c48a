#include "writers/ply_writer.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace paseo {

namespace {

class Out {
public:
  Out(std::string& out, const std::string& format) : out_(out), ascii_(format == "ascii"), big_(format == "binary_big_endian") {}

  void Float(float v) {
    if (ascii_) {
      Separate();
      char text[32];
      out_.append(text, std::to_chars(text, text + sizeof text, v).ptr);
      return;
    }
    Bytes(std::bit_cast<std::uint32_t>(v), 4);
  }
  void Int(std::int32_t v) {
    if (ascii_) {
      Separate();
      out_ += std::to_string(v);
      return;
    }
    Bytes(static_cast<std::uint32_t>(v), 4);
  }
  void Byte(std::uint8_t v) {
    if (ascii_) {
      Separate();
      out_ += std::to_string(v);
      return;
    }
    out_.push_back(static_cast<char>(v));
  }
  void EndItem() {
    if (ascii_) out_ += '\n';
  }

private:
  void Separate() {
    if (!out_.empty() && out_.back() != '\n') out_ += ' ';
  }
  void Bytes(std::uint32_t v, int size) {
    for (int k = 0; k < size; ++k) {
      const int shift = big_ ? 8 * (size - 1 - k) : 8 * k;
      out_.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
  }

  std::string& out_;
  bool ascii_, big_;
};

}  // namespace

std::string WritePly(const PlyOutModel& model) {
  std::string out = "ply\nformat " + model.format + " 1.0\n";
  for (const std::string& comment : model.comments) out += "comment " + comment + "\n";
  if (!model.extraElement.empty())
    out += "element " + model.extraElement + " 2\nproperty float weight\nproperty list uchar int members\n";
  out += "element vertex " + std::to_string(model.positions.size()) + "\nproperty float x\nproperty float y\nproperty float z\n";
  if (!model.normals.empty()) out += "property float nx\nproperty float ny\nproperty float nz\n";
  if (!model.texCoords.empty()) out += "property float " + model.texNames[0] + "\nproperty float " + model.texNames[1] + "\n";
  if (!model.colours.empty()) out += "property uchar red\nproperty uchar green\nproperty uchar blue\nproperty uchar alpha\n";
  out += "element face " + std::to_string(model.faces.size()) + "\nproperty list uchar int vertex_indices\nend_header\n";
  Out w(out, model.format);
  if (!model.extraElement.empty())
    for (int i = 0; i < 2; ++i) {
      w.Float(0.5f);
      w.Byte(2);
      w.Int(i);
      w.Int(i + 1);
      w.EndItem();
    }
  for (std::size_t v = 0; v < model.positions.size(); ++v) {
    w.Float(model.positions[v].x), w.Float(model.positions[v].y), w.Float(model.positions[v].z);
    if (!model.normals.empty()) w.Float(model.normals[v].x), w.Float(model.normals[v].y), w.Float(model.normals[v].z);
    if (!model.texCoords.empty()) w.Float(model.texCoords[v].s), w.Float(model.texCoords[v].t);
    if (!model.colours.empty())
      for (const std::uint8_t c : model.colours[v]) w.Byte(c);
    w.EndItem();
  }
  for (const auto& face : model.faces) {
    w.Byte(static_cast<std::uint8_t>(face.size()));
    for (const std::int32_t i : face) w.Int(i);
    w.EndItem();
  }
  return out;
}

}  // namespace paseo

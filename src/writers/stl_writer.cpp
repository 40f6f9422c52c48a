#include "writers/stl_writer.h"

#include <bit>
#include <charconv>
#include <cmath>

namespace paseo {

namespace {

TAffineVector FacetNormal(const StlOutTriangle& t) {
  const TAffineVector n = Cross(t[1] - t[0], t[2] - t[0]);
  const float length = Length(n);
  return length > 0 ? n * (1 / length) : TAffineVector{0, 0, 0};
}

void Put32(std::string& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

void PutPoint(std::string& out, const TAffineVector& p) {
  for (const float c : {p.x, p.y, p.z}) Put32(out, std::bit_cast<std::uint32_t>(c));
}

void Text(std::string& out, const TAffineVector& p) {
  for (const float c : {p.x, p.y, p.z}) {
    char text[32];
    out += ' ';
    out.append(text, std::to_chars(text, text + sizeof text, c, std::chars_format::scientific).ptr);
  }
}

}  // namespace

std::string WriteBinaryStl(const std::vector<StlOutTriangle>& triangles, const std::string& header) {
  std::string out = header.substr(0, 80);
  out.resize(80, '\0');
  out.reserve(84 + 50 * triangles.size());
  Put32(out, static_cast<std::uint32_t>(triangles.size()));
  for (const StlOutTriangle& t : triangles) {
    PutPoint(out, FacetNormal(t));
    for (const TAffineVector& p : t) PutPoint(out, p);
    out.append(2, '\0');
  }
  return out;
}

std::string WriteAsciiStl(const std::vector<StlOutSolid>& solids) {
  std::string out;
  for (const StlOutSolid& solid : solids) {
    out += "solid " + solid.name + "\n";
    for (const StlOutTriangle& t : solid.triangles) {
      out += "  facet normal";
      Text(out, FacetNormal(t));
      out += "\n    outer loop\n";
      for (const TAffineVector& p : t) {
        out += "      vertex";
        Text(out, p);
        out += "\n";
      }
      out += "    endloop\n  endfacet\n";
    }
    out += "endsolid " + solid.name + "\n";
  }
  return out;
}

}  // namespace paseo

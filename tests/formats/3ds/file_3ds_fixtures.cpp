/*
 * Lists a chunk's direct children as text and builds a one-face mesh for the 3DS tests.
 */
#include "formats/3ds/file_3ds_fixtures.h"

#include <cstdio>

namespace paseo::test {

std::string ChildIds(const TChunkNode3DS* chunk) {
  std::string ids;
  for (const TChunkNode3DS* c = chunk->FirstChild; c != nullptr; c = c->Next) {
    // Four hex digits and the terminating zero take five of these eight bytes.
    char text[8];
    std::snprintf(text, sizeof text, "%04x", c->Id);
    if (!ids.empty()) ids += ',';
    ids += text;
  }
  return ids;
}

Mesh3DSDescription TriangleMesh(const std::string& name) {
  Mesh3DSDescription mesh;
  mesh.name = name;
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.faces = {{0, 1, 2}};
  return mesh;
}

}  // namespace paseo::test

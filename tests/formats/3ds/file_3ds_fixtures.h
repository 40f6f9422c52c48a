#pragma once

#include <memory>
#include <string>

#include "formats/3ds/chunk_database_3ds.h"
#include "formats/3ds/materials_3ds.h"
#include "formats/3ds/meshes_3ds.h"
#include "platform/core/streams.h"
#include "writers/chunk_writer_3ds.h"

namespace paseo::test {

// A TFile3DS opened on bytes; the stream lives as long as the file.
struct OpenFile3DS {
  explicit OpenFile3DS(const std::string& bytes) : stream(bytes) { file.OpenStream(stream); }
  TMemoryStream stream;
  TFile3DS file;
};

// The ids of a chunk's children, in order, as one text such as "3d3d,b000".
std::string ChildIds(const TChunkNode3DS* chunk);

// A triangle of three vertices in one named object, without materials.
Mesh3DSDescription TriangleMesh(const std::string& name);

}  // namespace paseo::test

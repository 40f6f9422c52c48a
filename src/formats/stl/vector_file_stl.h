#pragma once

#include <string_view>

#include "models/vector_file.h"
#include "platform/core/exceptions.h"

namespace paseo {

// An STL file that cannot be read: "<file>: <what>".
class ESTLError : public Exception {
public:
  using Exception::Exception;
};

// The model reader of STL files ("stl", binary and ASCII). A binary file is told by its size
// (80 bytes of header, a facet count, 50 bytes a facet), also when its header starts with
// "solid" as many exporters write it; other files starting with "solid" are ASCII, and each of
// their solids is a mesh object (a binary file is one, named after the file). Corners are
// merged within a small tolerance so that smooth normals can be built (stl_mesh.h); the
// facets' own normals, often missing or wrong, are not used. One face group, no material.
// Raises ESTLError for a binary file shorter than its count says, ASCII that breaks the
// facet's form, or a number that is none.
class TSTLVectorFile : public TVectorFile {
  PASEO_VECTOR_FILE_CLASS(TSTLVectorFile, dfcRead)

public:
  explicit TSTLVectorFile(TBaseMesh* owner) : TVectorFile(owner) {}

  void ReadModelStream(TStream& stream) override;
};

// Whether bytes are a binary STL file by their size alone: 84 + 50 times the count they give.
bool IsBinarySTL(std::string_view bytes);

// Registers "stl".
void RegisterSTLModule();

}  // namespace paseo

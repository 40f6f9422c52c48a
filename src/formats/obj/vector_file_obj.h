#pragma once

#include "models/vector_file.h"
#include "platform/core/exceptions.h"

namespace paseo {

// A Wavefront OBJ or material library file that cannot be read: "<file>:<line>: <what>".
class EOBJError : public Exception {
public:
  using Exception::Exception;
};

// The model reader of Wavefront OBJ files ("obj"). Every object or group (o, g) with faces
// becomes a mesh object holding only the vertices it uses, one face group per material
// (usemtl); polygons are split into triangles, normals are built where the file gives none,
// and the materials of the file's material libraries (mtllib) are created in the owner's
// material library. Points and lines are passed over with a load warning; so are a missing
// material library and a picture that cannot be loaded. Anything the file gets wrong (an
// index outside its list, a number that is none) raises EOBJError.
class TOBJVectorFile : public TVectorFile {
  PASEO_VECTOR_FILE_CLASS(TOBJVectorFile, dfcRead)

public:
  explicit TOBJVectorFile(TBaseMesh* owner) : TVectorFile(owner) {}

  void ReadModelStream(TStream& stream) override;
};

// Registers "obj".
void RegisterOBJModule();

}  // namespace paseo

#pragma once

#include "models/vector_file.h"

namespace paseo {

// The model reader for Quake II model files ("md2"), read only. It builds one morphable mesh
// object: one face group with a texture point per corner, and one morph target per frame
// ("Frame0", "Frame1", ...) with the frame's positions and normals rebuilt from the triangles.
// Into an actor it also puts one animation per animation name of the frames.
class TMD2VectorFile : public TVectorFile {
  PASEO_VECTOR_FILE_CLASS(TMD2VectorFile, dfcRead)

public:
  using TVectorFile::TVectorFile;

  // A damaged file is rejected (EReadError) before any mesh object is created.
  void ReadModelStream(TStream& stream) override;
};

// Registers "md2" with the model format registry; called once at program start.
void RegisterMD2Module();

}  // namespace paseo

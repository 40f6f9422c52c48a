#pragma once

#include "models/vector_file.h"

namespace paseo {

// The native mesh file ("glsm"): the archive form of a mesh's whole mesh object list, with no
// header of its own. Reads and writes.
class TNativeMeshVectorFile : public TVectorFile {
  PASEO_VECTOR_FILE_CLASS(TNativeMeshVectorFile, dfcRead | dfcWrite)

public:
  using TVectorFile::TVectorFile;

  void ReadModelStream(TStream& stream) override;
  void WriteModelStream(TStream& stream) override;
};

}  // namespace paseo

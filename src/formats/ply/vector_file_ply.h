#pragma once

#include "formats/ply/ply_header.h"
#include "models/vector_file.h"

namespace paseo {

// The model reader of PLY files ("ply": ASCII, binary of either byte order). The vertex
// element's positions, normals (nx, ny, nz), colours (red, green, blue, alpha, also diffuse_*)
// and texture coordinates (s and t, u and v, texture_u and texture_v, texture_s and texture_t)
// and the face element's polygons (vertex_indices or vertex_index, any number of corners, split
// by ear clipping) make one mesh object named after the file, with one face group and no
// material. Normals are built where the file gives none; other elements and properties are
// read past. A file of points only is a load warning. Anything the file gets wrong (a count
// past its bytes, an index outside the vertices, a number that is none) raises EPLYError.
class TPLYVectorFile : public TVectorFile {
  PASEO_VECTOR_FILE_CLASS(TPLYVectorFile, dfcRead)

public:
  explicit TPLYVectorFile(TBaseMesh* owner) : TVectorFile(owner) {}

  void ReadModelStream(TStream& stream) override;
};

// Registers "ply".
void RegisterPLYModule();

}  // namespace paseo

/*
 * Loads or saves a mesh by handing the stream to the owner's MeshObjects list, with nothing added
 * around it.
 */
#include "models/native_mesh_file.h"

#include "models/base_mesh.h"

namespace paseo {

void TNativeMeshVectorFile::ReadModelStream(TStream& stream) { Owner().MeshObjects.LoadArchiveFromStream(stream); }

void TNativeMeshVectorFile::WriteModelStream(TStream& stream) { Owner().MeshObjects.SaveArchiveToStream(stream); }

}  // namespace paseo

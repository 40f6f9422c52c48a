#pragma once

namespace paseo {

// Enters the mesh object model's archivable classes into PersistentClasses(), so that native
// mesh files can name them. Call at program start; calling again is harmless.
void RegisterMeshClasses();

}  // namespace paseo

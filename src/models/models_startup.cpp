/*
 * Gathers the module's registrations in one call: the mesh classes first, then the scene object
 * classes, and the native format's reader last.
 */
#include "models/models_startup.h"

#include "models/actor.h"
#include "models/base_mesh.h"
#include "models/mesh_classes.h"
#include "models/model_formats.h"
#include "models/native_mesh_file.h"
#include "platform/scene/scene_object_classes.h"

namespace paseo {

void RegisterModelsModule() {
  RegisterMeshClasses();
  RegisterSceneObjectClass<TFreeForm>();
  RegisterSceneObjectClass<TActor>();
  RegisterModelFormat("glsm", "Native Mesh", TNativeMeshVectorFile::Class());
}

}  // namespace paseo

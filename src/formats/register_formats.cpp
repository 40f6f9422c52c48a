#include "formats/register_formats.h"

#include "collision/collision_startup.h"
#include "formats/3ds/vector_file_3ds.h"
#include "formats/fbx/vector_file_fbx.h"
#include "formats/gltf/vector_file_gltf.h"
#include "formats/obj/vector_file_obj.h"
#include "formats/md2/md2_vector_file.h"
#include "models/models_startup.h"

namespace paseo {

void RegisterModelFormats() {
  RegisterModelsModule();  // "glsm"
  RegisterMD2Module();        // "md2"
  Register3DSModule();        // "3ds", "prj"
  RegisterGLTFModule();       // "gltf", "glb"
  RegisterOBJModule();        // "obj"
  RegisterFBXModule();        // "fbx"
  RegisterCollisionModule();  // TBCollision among the behaviour classes
}

}  // namespace paseo

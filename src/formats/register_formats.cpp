#include "formats/register_formats.h"

#include "collision/collision_startup.h"
#include "formats/3ds/vector_file_3ds.h"
#include "formats/fbx/vector_file_fbx.h"
#include "formats/collada/vector_file_collada.h"
#include "formats/gltf/vector_file_gltf.h"
#include "formats/obj/vector_file_obj.h"
#include "formats/md2/md2_vector_file.h"
#include "formats/ply/vector_file_ply.h"
#include "formats/stl/vector_file_stl.h"
#include "models/models_startup.h"

namespace paseo {

void RegisterModelFormats() {
  RegisterModelsModule();  // "glsm"
  RegisterMD2Module();        // "md2"
  Register3DSModule();        // "3ds", "prj"
  RegisterGLTFModule();       // "gltf", "glb"
  RegisterOBJModule();        // "obj"
  RegisterFBXModule();        // "fbx"
  RegisterCOLLADAModule();    // "dae"
  RegisterPLYModule();        // "ply"
  RegisterSTLModule();        // "stl"
  RegisterCollisionModule();  // TBCollision among the behaviour classes
}

}  // namespace paseo

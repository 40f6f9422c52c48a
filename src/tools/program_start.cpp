#include "tools/program_start.h"

#include "collision/collision_startup.h"
#include "models/models_startup.h"

namespace paseo {

void RegisterModelFormats() {
  RegisterModelsModule();  // "glsm"
  // The MD2 reader registers "md2" here, then the 3DS reader "3ds" and "prj".
  RegisterCollisionModule();  // TBCollision among the behaviour classes
}

}  // namespace paseo

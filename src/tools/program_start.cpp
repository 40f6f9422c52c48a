#include "tools/program_start.h"

#include "formats/3ds/vector_file_3ds.h"
#include "models/models_startup.h"

namespace paseo {

void RegisterModelFormats() {
  RegisterModelsModule();  // "glsm"
  // The MD2 reader registers "md2" here.
  Register3DSModule();  // "3ds", "prj"
}

}  // namespace paseo

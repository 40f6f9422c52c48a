#include "tools/program_start.h"

#include "formats/md2/md2_vector_file.h"
#include "models/models_startup.h"

namespace paseo {

void RegisterModelFormats() {
  RegisterModelsModule();  // "glsm"
  RegisterMD2Module();     // "md2"
  // The MD2 reader registers "md2" here, then the 3DS reader "3ds" and "prj".
}

}  // namespace paseo

#include "platform/core/exceptions.h"
#include "tools/sample/sample_files.h"

namespace paseo {

std::string LevelModelFile(const LevelModel&) { throw Exception("3DS writer not available yet"); }
std::string CharacterModelFile(const CharacterModel&) { throw Exception("MD2 writer not available yet"); }
std::string AnimationListFile(const std::vector<CharacterAnimation>&) { throw Exception("AAF writer not available yet"); }

}  // namespace paseo

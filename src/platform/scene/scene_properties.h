#pragma once

#include "platform/core/json_properties.h"

namespace paseo {

// A scene file that cannot be read: malformed JSON, an unknown class, a wrong type or a bad
// value. The message names the file, the object (by its path of names) and the field.
using ESceneFileError = EJsonError;

}  // namespace paseo

#pragma once

#include "platform/core/exceptions.h"

namespace paseo {

// The GL or EGL side failed: no display, no context of the needed version, a shader that does
// not compile, an image that cannot be written.
class ERenderError : public Exception {
public:
  using Exception::Exception;
};

}  // namespace paseo

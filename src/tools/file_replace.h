#pragma once

#include <string>
#include <string_view>

#include "platform/core/exceptions.h"

namespace paseo {

// Raised when a file to be written exists and may not be replaced.
class EFileExists : public Exception {
public:
  using Exception::Exception;
};

// Raises EFileExists when path names something (a file, a folder, a link) and replace is not set.
void CheckReplaceable(const std::string& path, bool replace);

// Writes the bytes to a new file in the folder of path and then renames it to path, so that
// path holds either what it held before or all of the new bytes, never part of them; on any
// failure the new file is removed. An existing path is replaced only when replace is set
// (keeping its permissions); otherwise EFileExists, also when the file appears meanwhile.
// Other failures raise EStreamError naming the file and the reason.
void WriteFileAtomically(const std::string& path, std::string_view bytes, bool replace);

}  // namespace paseo

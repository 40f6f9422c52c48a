#include "platform/core/exceptions.h"

#include <cstring>

namespace paseo {

std::string Exception::KeepZeroBytes(const std::string& message) {
  if (message.find('\0') == std::string::npos) return message;
  std::string out;
  for (const char c : message) {
    if (c == '\0') out += "\\x00";
    else out += c;
  }
  return out;
}

void RaiseAssertion(const char* condition, const char* file, int line) {
  // The source file's own name: the folder it was built in means nothing to a user.
  const char* name = std::strrchr(file, '/');
  throw EAssertionFailed(std::string("Assertion failure (") + condition + ") at " + (name ? name + 1 : file) + ":" +
                         std::to_string(line));
}

}  // namespace paseo

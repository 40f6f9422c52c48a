#include "platform/core/exceptions.h"

namespace paseo {

void RaiseAssertion(const char* condition, const char* file, int line) {
  throw EAssertionFailed(std::string("Assertion failure (") + condition + ") at " + file + ":" +
                         std::to_string(line));
}

}  // namespace paseo

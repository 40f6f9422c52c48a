#pragma once

#include <string>
#include <vector>

namespace paseo {

// A command line split into the options Qt takes (-platform offscreen, -style=fusion,
// --display :1, ...) and the program's own arguments. Both keep their order; the program's
// name starts each.
struct SplitCommandLine {
  std::vector<std::string> qt;
  std::vector<std::string> own;
};

SplitCommandLine SplitQtArguments(int argc, const char* const* argv);

}  // namespace paseo

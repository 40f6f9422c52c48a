#pragma once

#include <filesystem>

namespace paseo {

// The folder of Paseo's data (the sample walkthrough in samples/): share/paseo beside the
// folder of the running program, bin/. An installed tree has that layout, and the build tree
// mirrors it, so that a program finds its data without the source tree.
std::filesystem::path DataFolder();

}  // namespace paseo

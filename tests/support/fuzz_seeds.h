#pragma once

#include <string>
#include <utility>
#include <vector>

namespace paseo::test {

// The seeds of fuzz target `target` are files that the tests' writers make: with
// PASEO_UPDATE_SEEDS=1 they are written into fuzz/corpus/<target>, otherwise each committed
// seed must equal what the writer makes now (a failure names the seed). Answers false, having
// checked nothing, when PASEO_SOURCE_DIR is not set (the test then skips).
bool CheckFuzzSeeds(const std::string& target, const std::vector<std::pair<std::string, std::string>>& seeds);

}  // namespace paseo::test

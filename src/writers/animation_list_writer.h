#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace paseo {

// One line of an actor animation list.
struct AnimationListEntry {
  std::string name;
  std::int32_t startFrame = 0;
  std::int32_t endFrame = 0;
  std::string reference;  // "morph", "skeleton" or empty for none (then three fields)
};

// An actor animation list file ("AAF", the count, one line per animation, every line ended by
// carriage return and line feed). Names holding blanks, commas or quotes are quoted.
std::string WriteAnimationList(const std::vector<AnimationListEntry>& animations);

}  // namespace paseo

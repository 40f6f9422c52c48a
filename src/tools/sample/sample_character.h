#pragma once

#include <vector>

#include "tools/sample/sample_model.h"

namespace paseo {

// The walkthrough's character: a figure of about 1.83 units standing on z = 0 and facing +x,
// with z up, as Quake II models are made. Its frames follow Quake II's animation list.
CharacterModel BuildCharacter();

// Quake II's animation list, which the character's frames follow: "stand" 0-39, "run" 40-45,
// then attack, pain, jump, flip, salute, taunt, wave, point, the crouched ones and the deaths,
// 198 frames in all.
std::vector<CharacterAnimation> QuakeAnimations();

}  // namespace paseo

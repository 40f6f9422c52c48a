#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/vector_types.h"
#include "platform/materials/picture.h"

namespace paseo {

// The figure as a Quake II model stores it: skin-pixel texture coordinates, triangles that
// index positions and texture coordinates separately (clockwise seen from outside, as the
// format's tools write them), and named frames of positions.
struct CharacterModel {
  struct Triangle {
    std::array<std::uint16_t, 3> vertices;
    std::array<std::uint16_t, 3> texCoords;
  };
  struct Frame {
    std::string name;
    std::vector<TAffineVector> positions;
  };

  std::string skinName;
  TPicture skin;
  std::vector<std::array<std::int16_t, 2>> texCoords;
  std::vector<Triangle> triangles;
  std::vector<Frame> frames;
};

// An animation of the list file: a name and a frame range.
struct CharacterAnimation {
  std::string name;
  int start = 0;
  int end = 0;
};

// The walkthrough's character: a figure of about 1.83 units standing on z = 0 and facing +x,
// with z up, as Quake II models are made. Its frames follow Quake II's animation list.
CharacterModel BuildCharacter();

// Quake II's animation list, which the character's frames follow: "stand" 0-39, "run" 40-45,
// then attack, pain, jump, flip, salute, taunt, wave, point, the crouched ones and the deaths,
// 198 frames in all.
std::vector<CharacterAnimation> QuakeAnimations();

// The character's files: the Quake II model and the animation list ("Quake2Animations.aaf").
std::string CharacterModelFile(const CharacterModel& character);
std::string AnimationListFile(const std::vector<CharacterAnimation>& animations);

}  // namespace paseo

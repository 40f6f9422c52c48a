#pragma once

#include <string>
#include <vector>

#include "maker/figure.h"
#include "maker/walkthrough_scene.h"
#include "tools/sample/sample_model.h"

namespace paseo {

// The bundled walkthrough's file names.
inline constexpr const char* kSampleDescription = kDescriptionFile;
inline constexpr const char* kSampleSceneFile = kSceneFile;
inline constexpr const char* kSampleMaterials = kMaterialsFile;
inline constexpr const char* kSampleCharacter = kCharacterFile;
inline constexpr const char* kSampleAnimations = kAnimationsFile;
// A short walk for the headless runner (docs/paseo-headless.md).
inline constexpr const char* kSampleWalk = "paseo.walk";

// One file of the walkthrough: its name in the folder and its bytes.
struct SampleFile {
  std::string name;
  std::string bytes;
};

// Every file of the walkthrough, made from the level and the character.
std::vector<SampleFile> MakeSampleFiles(const SampleLayout& layout, const CharacterModel& character,
                                        const std::vector<CharacterAnimation>& animations);

// The scene file's text and the description's text, on their own (the tests read them).
std::string SampleSceneFile(const SampleLayout& layout);
std::string SampleDescription(const SampleLayout& layout);

// The level model's 3DS file.
std::string LevelModelFile(const LevelModel& model);

}  // namespace paseo

#pragma once

#include <string>
#include <vector>

#include "tools/sample/sample_model.h"

namespace paseo {

// The bundled walkthrough's file names.
inline constexpr const char* kSampleDescription = "paseo.scn";
inline constexpr const char* kSampleSceneFile = "escena.json";
inline constexpr const char* kSampleMaterials = "materiales.mat";
inline constexpr const char* kSampleCharacter = "personaje.md2";
inline constexpr const char* kSampleAnimations = "Quake2Animations.aaf";
// A short walk for the headless runner (docs/paseo-headless.md).
inline constexpr const char* kSampleWalk = "paseo.walk";

// Where the character's collision sphere sits above its feet, and the edge of the dummy cube
// that carries it. The sphere's radius is the length of the cube's half-extents (0.3 * sqrt(3)),
// but the manager's box stage compares the cube itself first, so the character keeps half the
// edge (0.3, about its shoulders) from a wall it faces; the cube's lowest point, 0.6, stays
// above the floor's flat box and below the smallest crate's top (0.7).
inline constexpr float kSphereHeight = 0.9f;
inline constexpr float kSphereCubeSize = 0.6f;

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

// The files of the formats whose writers live in the shared writers library.
std::string LevelModelFile(const LevelModel& model);
std::string CharacterModelFile(const CharacterModel& character);
std::string AnimationListFile(const std::vector<CharacterAnimation>& animations);

}  // namespace paseo

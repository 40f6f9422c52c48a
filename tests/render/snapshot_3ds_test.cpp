#include <filesystem>

#include <gtest/gtest.h>

#include "golden.h"
#include "render/image.h"
#include "support/temp_dir.h"
#include "formats/register_formats.h"
#include "tools/snapshot.h"

namespace paseo::test {
namespace {

// Files of the Debian packages glmark2-data and gl-117-data; the fighter's pictures are found
// from the folder of its textures, as the game itself does.
const char* const kHorse = "/usr/share/glmark2/models/horse.3ds";
const char* const kFighter = "/usr/share/games/gl-117/models/gl-16.3ds";
const char* const kFighterTextures = "/usr/share/games/gl-117/textures";

TEST(Snapshot3DSTest, HorseAndTexturedFighter) {
  if (!std::filesystem::exists(kHorse) || !std::filesystem::exists(kFighter))
    GTEST_SKIP() << "glmark2-data and gl-117-data are not installed";
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  RegisterModelFormats();
  TempDir dir;
  SnapshotOptions options;
  // The horse stands y-up as stored; the fighter is z-up, turned so that its nose points along x.
  options.sceneFile = dir.Write("scene.json", R"({
    "format": "paseo-scene", "version": 1,
    "objects": [
      {"class": "TLightSource", "name": "sun", "position": [10, 20, 30]},
      {"class": "TDummyCube", "name": "target", "position": [0.4, 0, 0]},
      {"class": "TFreeForm", "name": "horse", "position": [-1.5, 0, 0], "materialLibrary": "MaterialLibrary1"},
      {"class": "TFreeForm", "name": "fighter", "position": [2.0, 0, 0], "direction": [0, 1, 0], "up": [0, 0, -1],
       "materialLibrary": "MaterialLibrary1"},
      {"class": "TCamera", "name": "view", "position": [1.5, 2.5, 7], "targetObject": "target", "focalLength": 35}
    ]})");
  options.outFile = dir.File("out.png");
  options.width = 240;
  options.height = 180;
  options.models = {{"horse", kHorse}, {"fighter", kFighter}};
  {
    const ScopedWorkingDir textures(kFighterTextures);
    TakeSnapshot(options);
  }
  EXPECT_TRUE(MatchesGolden(ReadPng(options.outFile), "real_3ds_horse_and_fighter"));
}

}  // namespace
}  // namespace paseo::test

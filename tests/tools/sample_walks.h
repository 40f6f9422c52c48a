#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "support/loaded_walkthrough.h"
#include "tools/sample/sample_level.h"

namespace paseo {

// The bundled walkthrough in the source tree: where ctest says it is, else where the test was
// built from (a test run from its own folder finds it too).
inline std::filesystem::path SamplesDir() {
  const char* source = std::getenv("PASEO_SOURCE_DIR");
  return std::filesystem::path(source != nullptr ? source : PASEO_TEST_SOURCE_DIR) / "samples";
}

// The bundled level's walks, for the bundled walkthrough and for walkthroughs made from the
// same level by the walkthrough maker (whose level meshes carry the pieces' names).

// The character's sphere, with its feet on the floor at each wall, pillar and crate, touches it.
inline void ExpectEveryPieceStops(test::LoadedWalkthrough& walkthrough, const SampleLayout& layout) {
  for (const LevelPiece& piece : layout.pieces) {
    if (piece.objectName == "Suelo") continue;
    const TAffineVector onTheFloor{piece.position.x, 0, piece.position.z};
    EXPECT_EQ(walkthrough.TouchedAt(onTheFloor).count(piece.objectName), 1u) << piece.objectName;
  }
}

// Walking east from the start: through the doorway, down the corridor and across the second
// room, until the far wall ("Pared12") stops the character.
inline void ExpectWalkEastStopsAtTheFarWall(test::LoadedWalkthrough& walkthrough, const SampleLayout& layout) {
  walkthrough.Actor().SetPosition(layout.start);
  walkthrough.Actor().SetDirection({1, 0, 0});
  EXPECT_EQ(walkthrough.WalkUntilStopped(15), std::set<std::string>{"Pared12"});
  // The east wall's face is at x = 13.85; the box stage stops the sphere's cube, half an edge
  // short of it, within one step.
  EXPECT_NEAR(walkthrough.Actor().Position().x, 13.85f - kSphereCubeSize / 2, 2.0f / 60);
  EXPECT_NEAR(walkthrough.Actor().Position().z, 0, 1e-5f);
}

}  // namespace paseo

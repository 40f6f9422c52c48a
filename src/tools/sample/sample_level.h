#pragma once

#include "tools/sample/sample_model.h"

namespace paseo {

// The level of the walkthrough, in scene units (metres; y up): two rooms joined by a
// corridor, with pillars and crates. Every wall, pillar and crate is a mesh of its own
// around its own origin, placed by its freeform.
SampleLayout BuildLevel();

// The level's floor: one grid of shared vertices with cells of about 2 units, top at y = 0,
// centred on its own origin, in the floor's textured material.
LevelModel Floor(float width, float depth);

// The whole level as one 3D Studio model, as a modelling tool exports a scene: z up (the
// walkthrough's (x, y, z) stored as (x, -z, y)), each piece a named mesh of its own (merged
// false), or every piece in one mesh "Nivel" (merged true). Its pictures are the bundled
// walkthrough's.
LevelModel WholeLevelModel(const SampleLayout& layout, bool merged);

}  // namespace paseo

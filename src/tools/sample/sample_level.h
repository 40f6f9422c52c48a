#pragma once

#include "tools/sample/sample_model.h"

namespace paseo {

// The level of the walkthrough, in scene units (metres; y up): two rooms joined by a
// corridor, with pillars and crates. Every wall, pillar and crate is a mesh of its own
// around its own origin, placed by its freeform.
SampleLayout BuildLevel();

}  // namespace paseo

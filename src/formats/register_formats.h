#pragma once

namespace paseo {

// Registers every model format, in the order that decides nothing but the registry's listing:
// "glsm", "md2", "3ds", "prj", "gltf", "glb", "obj", "dae", "ply", "stl"; and the classes their
// files name. What the formats are to people (names, axes, units) is in model_file_formats.h. Programs call it once before
// loading anything. Each reader module adds its own registration call here, in that order.
void RegisterModelFormats();

}  // namespace paseo

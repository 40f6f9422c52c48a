#pragma once

#include <string>

namespace paseo::bench {

// Big models written as Wavefront OBJ text, for making walkthroughs of them: mounds of 20,000
// smooth triangles (10,201 vertices with their normals) on a floor, 50 to a million triangles,
// or small boxes of 12 triangles (24 vertices), each an object of its own, in a grid on a
// floor. Throws std::runtime_error when the file cannot be written.
enum class BigModel { hummocks, boxes };
void WriteBigModel(BigModel kind, int count, const std::string& path);

}  // namespace paseo::bench

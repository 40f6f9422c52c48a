#pragma once

#include <array>
#include <cstddef>

namespace paseo {

// A 4x4 matrix in double for model readers whose files write column-major matrices for column
// vectors (glTF, COLLADA): m[column * 4 + row].
using ColumnMatrix = std::array<double, 16>;

// a * b: b applies first.
inline ColumnMatrix Multiply(const ColumnMatrix& a, const ColumnMatrix& b) {
  ColumnMatrix r{};
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[static_cast<std::size_t>(k * 4 + row)] * b[static_cast<std::size_t>(c * 4 + k)];
      r[static_cast<std::size_t>(c * 4 + row)] = sum;
    }
  return r;
}

}  // namespace paseo

#pragma once

#include <cstdint>

#include "formats/obj/obj_quick.h"

// The corners of an OBJ face statement, read quickly.
namespace paseo::obj {

// A corner of a face: indices of the file's positions, texture coordinates and normals from 0;
// -1 where the face gives no texture coordinate or normal.
struct Corner {
  std::int32_t v = -1, vt = -1, vn = -1;
};
// The corners of a face statement after its keyword when every corner is v, v/, v/vt, v//,
// v//vn, v/vt/ or v/vt/vn with indices of one to seven digits and no sign, and there are three
// to most of them: their number, else 0. The indices are as written less one (nothing is
// checked against what is defined).
int QuickCorners(const char* p, const char* end, Corner* corners, int most);

}  // namespace paseo::obj

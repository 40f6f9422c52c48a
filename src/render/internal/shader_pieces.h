#pragma once

// GLSL shared by the generic fragment program and the daylight one, as a string literal to be
// put together with others: how a texture layer's colour combines with the colour so far, the
// layer's coordinates and its sampler (vCoords and uLayer are the programs' own).
#define PASEO_LAYER_FUNCTIONS                                                                 \
  "vec4 Combine(int mode, vec4 f, vec4 t) {\n"                                                \
  "  if (mode == 0) return vec4(mix(f.rgb, t.rgb, t.a), f.a);\n"                              \
  "  if (mode == 1) return f * t;\n"                                                          \
  "  if (mode == 2) return vec4(f.rgb * (1.0 - t.rgb), f.a * t.a);\n"                         \
  "  return t;\n"                                                                             \
  "}\n"                                                                                       \
  "\n"                                                                                        \
  "vec2 Coords(int set, vec4 transform) {\n"                                                  \
  "  vec2 c = vCoords[0];\n"                                                                  \
  "  if (set == 1) c = vCoords[1];\n"                                                         \
  "  else if (set == 2) c = vCoords[2];\n"                                                    \
  "  else if (set == 3) c = vCoords[3];\n"                                                    \
  "  return c * transform.xy + transform.zw;\n"                                               \
  "}\n"                                                                                       \
  "\n"                                                                                        \
  "vec4 SampleLayer(int i, vec2 c) {\n"                                                       \
  "  if (i == 0) return texture(uLayer[0], c);\n"                                             \
  "  if (i == 1) return texture(uLayer[1], c);\n"                                             \
  "  if (i == 2) return texture(uLayer[2], c);\n"                                             \
  "  return texture(uLayer[3], c);\n"                                                         \
  "}\n"

#pragma once

#include "platform/core/vector_types.h"
#include "render/draw_list.h"

namespace paseo {

class TMaterial;
class TLibMaterial;
class TTexture;

// A texture as the renderer samples it; not present when the texture is disabled or holds no
// picture. The texture must outlive the frame it is drawn in.
DrawTexture MakeDrawTexture(const TTexture& texture, const TAffineVector& offset, const TAffineVector& scale);

// A material as the renderer draws it. The texture offset and scale come from the library
// material when there is one. Polygon modes: OpenGL 3.3 core has one mode for both sides, so
// the front's mode is used. Extra layers beyond kMaxTextureLayers are not drawn.
DrawMaterial MakeDrawMaterial(const TMaterial& material, const TLibMaterial* libMaterial);

// The light map a face group binds: the texture of the light-map library's material at that
// slot, with that material's offset and scale; not present for a slot outside the library.
DrawTexture MakeLightMapTexture(const TLibMaterial* lightMapMaterial);

}  // namespace paseo

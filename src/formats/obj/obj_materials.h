#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/vector_types.h"

namespace paseo {
class TMaterial;
}

namespace paseo::obj {

// One material of a material library (.mtl), as far as Paseo draws it.
struct MTLMaterial {
  std::string name;
  std::optional<TAffineVector> ambient;   // Ka
  std::optional<TAffineVector> diffuse;   // Kd
  std::optional<TAffineVector> specular;  // Ks
  std::optional<float> shininess;         // Ns, 0 .. 1000 by convention
  std::optional<float> dissolve;          // d, 1 opaque
  std::optional<float> transparency;      // Tr, 1 - d
  std::string diffuseMap;                 // map_Kd's file name as written, options removed
};

// The materials of a material library's text, in file order. Statements other than newmtl,
// Ka, Kd, Ks, Ns, d, Tr and map_Kd are passed over, and so are colours given as spectral
// curves or CIE XYZ; a number that is not one raises EOBJError naming fileName and the line.
std::vector<MTLMaterial> ParseMaterialLibrary(std::string_view text, const std::string& fileName);

// The opacity of a record: d, else 1 - Tr, else 1; within 0 .. 1.
float OpacityOf(const MTLMaterial& record);

// Sets a material's colours, shininess and blending from a record (the picture is the
// caller's): front ambient, diffuse (with the opacity as alpha) and specular, shininess
// min(round(Ns), 128), transparency blending below full opacity; the back side the same.
void ApplyMaterial(const MTLMaterial& record, TMaterial& material);

}  // namespace paseo::obj

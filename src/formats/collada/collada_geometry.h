#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/collada/collada_xml.h"
#include "platform/core/vector_types.h"

namespace paseo::collada {

// A <geometry>'s mesh as triangles in its own coordinates: one vertex per distinct combination
// of position, normal and texture coordinate its primitives use, and one group of triangle
// corners per material symbol, in the order the primitives first name them.
struct Geometry {
  struct Group {
    std::string symbol;  // the primitive's material attribute ("" when it has none)
    std::vector<std::int32_t> corners;
  };
  std::vector<TAffineVector> positions;
  std::vector<TAffineVector> normals;  // one per position; built (smooth) where the file has none
  std::vector<TTexPoint> texCoords;    // one per position, or none
  std::vector<Group> groups;

  std::size_t CornerCount() const {
    std::size_t n = 0;
    for (const Group& g : groups) n += g.corners.size();
    return n;
  }
};

// The texture coordinate set a material symbol's material reads (its diffuse texture's set, as
// the instance binds it); -1 for the first set a primitive has.
using TexCoordSetOf = std::function<int(std::string_view symbol)>;
using WarnFunction = std::function<void(const std::string& message)>;

// Reads a <geometry> element. triangles, polylist, polygons (holes left out), trifans and
// tristrips are drawn; lines, linestrips, splines and convex meshes are passed over with a
// warning, and so are unknown primitives. Polygons of more than three corners are split by
// ear clipping. Raises ECOLLADAError for an input that names nothing, an index outside its
// source, lists that do not add up (vcount and p), or a number that is none.
Geometry ReadGeometry(const Document& doc, pugi::xml_node geometry, const TexCoordSetOf& setOf, const WarnFunction& warn);

}  // namespace paseo::collada

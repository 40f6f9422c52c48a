#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/core/vector_types.h"

namespace paseo {

// COLLADA files made from plain data, for tests, benchmarks and fuzz seeds. Every primitive
// indexes positions, normals and texture coordinates with the same index (offsets 0, 1, 2 in
// its tuples, as exporters write them); what a test needs beyond that it writes as text into
// the description's raw fields.

struct ColladaOutPrimitive {
  std::string kind = "triangles";  // triangles, polylist, polygons, trifans, tristrips, lines
  std::string material{};            // the material symbol; "" for none
  // One list of vertex indices per polygon (triangles: three each), strip or fan.
  std::vector<std::vector<int>> faces{};
};

struct ColladaOutGeometry {
  std::string id{};
  std::vector<TAffineVector> positions{};
  std::vector<TAffineVector> normals{};  // none, or one per position
  std::vector<TTexPoint> texCoords{};    // none, or one per position
  std::vector<ColladaOutPrimitive> primitives{};
  bool normalsInVertices = false;      // the normals as an input of <vertices> rather than of each primitive
};

struct ColladaOutMaterial {
  std::string id{};
  std::string name{};
  std::string shading = "phong";  // phong, blinn, lambert, constant
  std::array<float, 4> diffuse{0.8f, 0.8f, 0.8f, 1};
  std::string picture{};      // the diffuse texture's file (through a sampler and surface); "" for none
  std::string transparent{};  // raw <transparent> element, or ""
  float transparency = -1;  // written when not negative
};

struct ColladaOutNode {
  std::string id{};
  std::string name{};
  std::string transforms{};                 // raw elements: "<translate>1 2 3</translate>"
  std::vector<std::string> geometries{};    // ids of instanced geometries
  std::vector<std::string> instanceNodes{};  // ids of instanced library nodes
  // Bound by every instance_geometry of the node: material symbol, material id.
  std::vector<std::array<std::string, 2>> bindings{};
  std::vector<ColladaOutNode> children{};
};

struct ColladaOutModel {
  std::string version = "1.4.1";  // "1.5.0" writes images the 1.5 way
  std::string unit{};               // the meter attribute of <unit>; "" for no unit
  std::string upAxis{};             // "" for none
  std::vector<ColladaOutGeometry> geometries{};
  std::vector<ColladaOutMaterial> materials{};
  std::vector<ColladaOutNode> libraryNodes{};
  std::vector<ColladaOutNode> scene{};  // the visual scene's top nodes
  std::string prologue{};               // text before the root element (a DOCTYPE)
};

std::string WriteCollada(const ColladaOutModel& model);

}  // namespace paseo

#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace paseo {

// FBX files made from plain data, for tests, benchmarks and fuzz seeds: a node tree written as
// a binary file (32-bit records before version 7500, 64-bit from it; arrays plain or
// compressed) or as text (version 7's "*N { a: ... }" arrays, or version 6's plain lists), and
// a scene in the version-7 layout built into such a tree.

struct FbxOutValue {
  char type = 'I';  // C Y I F D L S R scalars and strings; d f i l b arrays
  std::int64_t integer = 0;
  double number = 0;
  std::string text;               // S and R
  std::vector<double> doubles;    // d f
  std::vector<std::int64_t> ints; // i l b
  bool compress = false;          // arrays, binary files only
};

FbxOutValue FbxBool(bool v);
FbxOutValue FbxShort(std::int16_t v);
FbxOutValue FbxInt(std::int32_t v);
FbxOutValue FbxFloat(float v);
FbxOutValue FbxDouble(double v);
FbxOutValue FbxLong(std::int64_t v);
FbxOutValue FbxString(std::string v);
FbxOutValue FbxRaw(std::string bytes);
FbxOutValue FbxDoubles(std::vector<double> v, bool compress = false);
FbxOutValue FbxFloats(std::vector<double> v, bool compress = false);
FbxOutValue FbxInts(std::vector<std::int64_t> v, bool compress = false);
FbxOutValue FbxLongs(std::vector<std::int64_t> v, bool compress = false);
FbxOutValue FbxBools(std::vector<std::int64_t> v, bool compress = false);

struct FbxOutNode {
  std::string name;
  std::vector<FbxOutValue> values;
  std::vector<FbxOutNode> children;

  // Appends a child and answers it.
  FbxOutNode& Add(std::string childName, std::vector<FbxOutValue> childValues = {});
  // The first child of a name; nullptr when none.
  FbxOutNode* Find(const std::string& childName);
};

// The root's children are the file's top-level nodes. Binary files end with the footer the
// FBX SDK writes.
std::string FbxBinaryFile(const FbxOutNode& root, std::uint32_t version = 7400);
// Text: a "; FBX 7.4.0 project file" line for versions of 7000 and later; arrays written as
// "*N { a: ... }" from 7000, as plain value lists before.
std::string FbxTextFile(const FbxOutNode& root, std::uint32_t version = 7400);

// One layer element: mapping ("ByPolygonVertex", ...), reference ("Direct", "IndexToDirect")
// and the items (three numbers a normal, two a coordinate, one a material slot).
struct FbxOutLayer {
  std::string mapping;
  std::string reference = "Direct";
  std::vector<double> values;
  std::vector<std::int64_t> index;
};

struct FbxOutMesh {
  std::string name;
  std::vector<double> positions;           // x y z per control point
  std::vector<std::int64_t> polygonIndex;  // the last corner of each polygon as ~index
  FbxOutLayer normals, uvs, materials;     // an empty mapping: none
};

// A typed property of Properties70: written as integers when integer is set (UpAxis, ...),
// else as doubles.
struct FbxOutProperty {
  std::string name;
  std::vector<double> values;
  bool integer = false;
};

struct FbxOutModel {
  std::string name;
  int mesh = -1;
  int parent = -1;  // a model's index; -1 the scene's root
  std::vector<int> materials;
  std::vector<FbxOutProperty> properties;  // "Lcl Translation", "RotationOrder", ...
};

struct FbxOutTexture {
  std::string relativeFileName;
  std::string fileName;
  std::string content;  // embedded picture bytes; empty: none
};

struct FbxOutMaterial {
  std::string name;
  std::vector<FbxOutProperty> properties;  // "DiffuseColor", "Opacity", ...
  int texture = -1;                        // connected to DiffuseColor
};

struct FbxOutScene {
  std::vector<FbxOutMesh> meshes;
  std::vector<FbxOutModel> models;
  std::vector<FbxOutMaterial> materials;
  std::vector<FbxOutTexture> textures;
  std::vector<FbxOutProperty> settings;  // GlobalSettings: "UpAxis", "UnitScaleFactor", ...
  // Definitions' templates: kind ("Model", "Material") and its default properties.
  std::vector<std::pair<std::string, std::vector<FbxOutProperty>>> templates;
  bool compress = false;  // arrays compressed with zlib
};

// The scene as version-7 nodes: GlobalSettings, Definitions, Objects (Geometry, Model,
// Material, Texture, Video) and Connections, with ids from 1000 on. Object names are written
// as binary files write them ("Name\0\1Class") or as text files do ("Class::Name").
FbxOutNode FbxSceneNodes(const FbxOutScene& scene, bool binary);
// The scene as a binary file and as a text file of version 7400.
std::string FbxBinaryScene(const FbxOutScene& scene, std::uint32_t version = 7400);
std::string FbxTextScene(const FbxOutScene& scene);

}  // namespace paseo

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/fbx/fbx_document.h"

namespace paseo {

// A 4x4 matrix acting on column vectors, row by row: m[row * 4 + column].
using FbxMatrix = std::array<double, 16>;
FbxMatrix FbxIdentity();
FbxMatrix FbxMultiply(const FbxMatrix& a, const FbxMatrix& b);

struct FbxVector3 {
  double x = 0, y = 0, z = 0;
};

// The typed properties of one object: its own block (Properties70 of version 7, Properties60
// of version 6) and the defaults its kind's template gives in Definitions.
class FbxProperties {
public:
  FbxProperties(const FbxDocument& doc, int own, int defaults) : doc_(doc), own_(own), defaults_(defaults) {}

  // The node holding a property and the index of its first value; false when neither block has
  // it.
  bool Find(std::string_view name, int& node, std::uint32_t& first) const;
  bool Has(std::string_view name) const;
  bool HasOwn(std::string_view name) const;
  double Number(std::string_view name, double fallback) const;
  FbxVector3 Vector(std::string_view name, FbxVector3 fallback) const;
  std::string_view Text(std::string_view name) const;

private:
  bool FindIn(int block, std::string_view name, int& node, std::uint32_t& first) const;

  const FbxDocument& doc_;
  int own_;
  int defaults_;
};

// One object of the Objects section.
struct FbxObject {
  int node = -1;
  std::string_view kind;      // Model, Geometry, Material, Texture, Video, NodeAttribute, ...
  std::string_view subclass;  // Mesh, Null, Camera, ...
  std::string_view name;      // without its class
};

struct FbxModel {
  int object = -1;
  int parent = -1;  // a model's index; -1 under the scene's root
  std::vector<int> children;
  int geometry = -1;            // object index of its mesh: a Geometry, or in version 6 the model itself
  std::vector<int> materials;   // object indices, in the order of the connections
  std::vector<int> textures;    // version 6: textures connected to the model
  FbxMatrix local{};            // the node's transform within its parent
  FbxMatrix geometric{};        // the geometry's own offset, not passed to children
  FbxMatrix world{};
};

// How the file's axes and unit become Paseo's (y up, metres): positions are multiplied by
// axes then by metres.
struct FbxSystem {
  FbxMatrix axes{};        // rotation (or mirror) into y up, z towards the viewer, x right
  double metres = 0.01;    // UnitScaleFactor is centimetres per unit
  bool declared = false;   // whether the file says its axes and unit
};

// What the scene's objects and connections make: models in a tree with their world transforms,
// materials' textures, textures' pictures. Built after the whole document was read; refuses
// cycles among the models.
struct FbxScene {
  std::vector<FbxObject> objects;
  std::vector<FbxModel> models;
  std::vector<int> roots;             // models under the scene's root, in file order
  std::vector<int> textureOf;         // per object: a material's diffuse texture; -1 none
  std::vector<int> videoOf;           // per object: a texture's video; -1 none
  std::vector<int> templates;         // per object: its kind's PropertyTemplate node; -1 none
  std::vector<std::string> warnings;  // parts passed over, each once
  FbxSystem system;

  FbxProperties PropertiesOf(const FbxDocument& doc, int object) const;
};

FbxScene BuildFbxScene(const FbxDocument& doc);

// A node's transform from its properties, for column vectors:
// T * Roff * Rp * Rpre * R * Rpost^-1 * Rp^-1 * Soff * Sp * S * Sp^-1, with R in the node's
// RotationOrder and the pre- and post-rotations in x, y, z order; and the geometric transform
// Tg * Rg * Sg.
FbxMatrix FbxLocalTransform(const FbxProperties& properties);
FbxMatrix FbxGeometricTransform(const FbxProperties& properties);
// Rotation by Euler angles in degrees, x, y and z applied in the order given (0 xyz, 1 xzy,
// 2 yzx, 3 yxz, 4 zxy, 5 zyx; others xyz).
FbxMatrix FbxRotation(FbxVector3 degrees, int order);

}  // namespace paseo

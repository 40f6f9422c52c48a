#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/vector_types.h"

namespace paseo {

// A corner of a face: 0-based indices into its object's own lists; -1 leaves the part out
// (v//vn, v/vt, v).
struct OBJCornerDescription {
  std::int32_t v = -1, vt = -1, vn = -1;
};

struct OBJFaceDescription {
  std::vector<OBJCornerDescription> corners;
};

// Faces under one usemtl and one s statement.
struct OBJFaceGroupDescription {
  std::string material{};   // "usemtl <material>" when not empty
  std::string smoothing{};  // "s <smoothing>" when not empty ("1", "off")
  std::vector<OBJFaceDescription> faces{};
};

// An object: its vertex lines, then its face groups.
struct OBJObjectDescription {
  std::string name{};          // "<keyword> <name>" when not empty
  std::string keyword = "o";   // "o" or "g"
  std::vector<TAffineVector> positions{};
  std::vector<TAffineVector> normals{};
  std::vector<TTexPoint> texCoords{};
  std::vector<OBJFaceGroupDescription> groups{};
  bool negativeIndices = false;  // corners counted back from the last item written
};

struct OBJModelDescription {
  std::vector<std::string> materialLibraries{};  // one mtllib statement naming them all
  std::vector<OBJObjectDescription> objects{};
  std::string lineEnd = "\n";
};

// The text of an OBJ file: numbers in their shortest exact form, indices absolute (1-based
// over the whole file) unless an object asks for negative ones.
std::string WriteOBJ(const OBJModelDescription& model);

// WriteOBJ a piece at a time, for files too large to describe whole: the header, then each
// object in turn (absolute indices count the objects written before).
class OBJTextWriter {
public:
  explicit OBJTextWriter(std::string lineEnd = "\n") : eol_(std::move(lineEnd)) {}
  std::string Header(const std::vector<std::string>& materialLibraries) const;
  std::string Object(const OBJObjectDescription& object);

private:
  std::string eol_;
  std::int64_t positions_ = 0, texCoords_ = 0, normals_ = 0;  // written so far
};

struct MTLMaterialDescription {
  std::string name{};
  std::optional<TAffineVector> ambient{}, diffuse{}, specular{};
  std::optional<float> shininess{}, dissolve{}, transparency{};
  std::string diffuseMap{};         // map_Kd's file name; empty: none
  std::string diffuseMapOptions{};  // written before the file name ("-s 1 1 1 -clamp on")
};

// The text of a material library.
std::string WriteMTL(const std::vector<MTLMaterialDescription>& materials);

// A grid of side x side unit squares, two triangles each, from origin in the plane of
// constant z, with per-vertex normals (0, 0, 1) and texture coordinates across the grid when
// asked; its faces form one group of that material.
OBJObjectDescription OBJGrid(std::string name, int side, TAffineVector origin, bool normals, bool texCoords,
                             std::string material = {});

}  // namespace paseo

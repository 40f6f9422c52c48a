#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "maker/walkthrough_scene.h"
#include "platform/core/vector_types.h"

namespace paseo {

// The bundled walkthrough as data, before any file is written: the generator builds it, the
// writers turn it into files, and the tests walk its layout.

// A 3D Studio material: colours, the two shininess percentages and a picture file name.
struct LevelMaterial {
  std::string name;
  TAffineVector ambient{0.6f, 0.6f, 0.6f};
  TAffineVector diffuse{1, 1, 1};
  TAffineVector specular{0.2f, 0.2f, 0.2f};
  float shininess = 0.5f;     // the viewer scales the specular colour by 1 - shininess
  float shinStrength = 0.8f;  // and makes (1 - shinStrength) * 128 the exponent
  std::string textureFile;    // empty: colours only
};

// A 3D Studio mesh: vertices with texture coordinates, faces with smoothing words, and the
// faces of each material.
struct LevelMesh {
  struct Group {
    std::string material;
    std::vector<std::uint16_t> faces;
  };

  std::string name;
  std::vector<TAffineVector> vertices;
  std::vector<TTexPoint> texCoords;
  std::vector<std::array<std::uint16_t, 3>> faces;  // counter-clockwise seen from outside
  std::vector<std::uint32_t> smoothing;
  std::vector<Group> groups;

  // Adds the quad a, b, c, d (counter-clockwise seen from outside) as two faces with their
  // own four vertices.
  void AddQuad(const std::array<TAffineVector, 4>& corners, const std::array<TTexPoint, 4>& uv,
               std::uint32_t smoothingWord, const std::string& material);
  // Adds a grid of (columns + 1) x (rows + 1) shared vertices, row by row, each placed by
  // vertex(i, j), and two faces per cell, counter-clockwise seen from +y.
  void AddGrid(int columns, int rows, const std::function<std::pair<TAffineVector, TTexPoint>(int i, int j)>& vertex,
               std::uint32_t smoothingWord, const std::string& material);
  std::uint16_t AddVertex(const TAffineVector& position, const TTexPoint& uv);
  void AddFace(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint32_t smoothingWord,
               const std::string& material);
};

// One 3DS file.
struct LevelModel {
  std::string fileName;
  std::vector<LevelMaterial> materials;
  std::vector<LevelMesh> meshes;
};

// Where things stand in the walkthrough.
struct SampleLayout {
  std::vector<LevelModel> models;
  std::vector<LevelPiece> pieces;
  TAffineVector start;           // the character's feet
  TAffineVector startDirection;  // where it faces
  // Places on the floor the character must be able to stand (rooms, doorways, corridor).
  std::vector<TAffineVector> openPlaces;
};

}  // namespace paseo

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/3ds/chunk_database_3ds.h"

namespace paseo {

// One material group of a mesh: the faces drawn with a material.
struct TObjMat3DS {
  std::string MaterialName;
  std::uint16_t FaceIndexCount = 0;
  std::vector<std::uint16_t> FaceIndices;
};

struct TMesh3DS {
  std::string Name;
  bool Hidden = false;
  bool LofterVisible = false;
  bool Matte = false;
  bool NoCast = false;
  bool Fast = false;
  bool NoReceive = false;
  bool Frozen = false;
  std::uint16_t VertexCount = 0;
  std::vector<TAffineVector> Vertices;
  std::uint16_t VertexFlagCount = 0;
  std::vector<std::uint16_t> VertexFlags;
  std::uint16_t TexCoordCount = 0;
  std::vector<TTexVert3DS> TexCoords;
  bool HasMapInfo = false;
  std::uint16_t MapType = 0;
  float MapTileX = 1, MapTileY = 1;
  TAffineVector MapIconPos{};
  float MapIconScale = 1;
  std::array<float, 12> MapMatrix{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  float MapPlanarWidth = 1, MapPlanarHeight = 1, MapCylinderHeight = 1;
  std::array<float, 12> LocalMatrix{};
  std::uint16_t FaceCount = 0;
  std::vector<TFace3DS> Faces;
  // One word per face as stored; it may hold fewer words than FaceCount (the chunk's own count).
  std::vector<std::uint32_t> Smoothing;
  bool HasSmoothing = false;
  bool HasBoxMap = false;
  std::array<std::string, 6> BoxMap;
  std::uint8_t MeshColor = 0;
  std::uint16_t MaterialGroupCount = 0;
  std::vector<TObjMat3DS> MaterialGroups;
  bool Procedural = false;
  std::uint32_t ProcDataSize = 0;
  std::string ProcName;
  std::vector<std::uint8_t> ProcData;
};

void InitMesh3DS(TMesh3DS& mesh);
// Decodes the triangle mesh of a named object; the wrong-object error when it has no direct
// ckTriangleMesh child.
void ReadMeshObject(TFile3DS& file, TChunkNode3DS* namedObject, TMesh3DS& mesh);
// The index-th mesh of the file; the record stays at its defaults when there is no such mesh.
void GetMeshByIndex3DS(TFile3DS& file, std::int32_t index, TMesh3DS& mesh);

// The decoded meshes of one file, each decoded on first use.
class TObjectList {
public:
  explicit TObjectList(TFile3DS& file) : file_(file) {}
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;

  std::int32_t MeshCount();
  // None when the file has no meshes; an index outside the list is an assertion error.
  TMesh3DS* MeshAt(std::int32_t index);
  void Clear() { slots_.clear(); }

private:
  TFile3DS& file_;
  std::vector<std::unique_ptr<TMesh3DS>> slots_;
};

}  // namespace paseo

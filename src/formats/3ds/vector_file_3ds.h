#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "models/vector_file.h"

namespace paseo {

class TFile3DS;
class TMeshObject;
class TTexture;
struct TMaterial3DS;
struct TMesh3DS;

// The model reader of 3D Studio files ("3ds", "prj"): every visible mesh becomes a mesh object
// with normals built from its smoothing groups and one face group per material group; missing
// materials are created in the owner's material library (and light-map library).
class T3DSVectorFile : public TVectorFile {
  PASEO_VECTOR_FILE_CLASS(T3DSVectorFile, dfcRead)

public:
  explicit T3DSVectorFile(TBaseMesh* owner) : TVectorFile(owner) {}

  void ReadModelStream(TStream& stream) override;

  // The material key of a face group for a material group's name; creates the library
  // material when the library has none of that name.
  std::string MaterialKeyFor(std::string_view materialName);
  // The light-map slot for a material group's name, or -1.
  std::int32_t LightMapSlotFor(std::string_view materialName);

private:
  void BuildMeshObject(const TMesh3DS& mesh);
  // The file's material of a name, letter case ignored; an assertion error when there is none.
  const TMaterial3DS& MaterialOf(std::string_view materialName);
  // Loads a picture into a texture; with IgnoreTextureErrors a failure becomes a load warning
  // and answers false.
  bool LoadTexturePicture(TTexture& texture, const std::string& fileName);

  TFile3DS* file_ = nullptr;  // during ReadModelStream
  bool invert_ = false;
  bool uses_light_map_ = false;
  // Names already looked up in this file, as written in material groups.
  std::unordered_map<std::string, const TMaterial3DS*> found_materials_;
};

// Registers "3ds" and "prj".
void Register3DSModule();

}  // namespace paseo

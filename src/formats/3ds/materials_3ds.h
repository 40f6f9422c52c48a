#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/3ds/chunk_database_3ds.h"

namespace paseo {

struct TColor3DS {
  float R = 0, G = 0, B = 0;
  friend bool operator==(const TColor3DS&, const TColor3DS&) = default;
};

// One texture map or mask of a 3DS material.
struct TBitmap3DS {
  std::string FileName;
  float Percent = 0;
  std::int32_t Tiling = 0;
  bool IgnoreAlpha = false;
  std::int32_t Filter = 0;
  float Blur = 0;
  bool Mirror = false;
  bool Negative = false;
  float UScale = 1, VScale = 1;
  float UOffset = 0, VOffset = 0;
  float Rotation = 0;
  std::int32_t Source = 0;
  TColor3DS Tint1{0, 0, 0};
  TColor3DS Tint2{1, 1, 1};
  TColor3DS TintRed{1, 0, 0};
  TColor3DS TintGreen{0, 1, 0};
  TColor3DS TintBlue{0, 0, 1};
  std::uint32_t ProcDataSize = 0;
  std::vector<std::uint8_t> ProcData;
};

struct TMapSet3DS {
  TBitmap3DS Map;
  TBitmap3DS Mask;
};

struct TRMapSet3DS {
  TBitmap3DS Map;
  bool UseAutoReflect = false;
  bool AutoFirstFrame = false;
  bool AutoFlat = false;
  std::int32_t AutoSize = 100;
  std::int32_t AutoFrameStep = 1;
  TBitmap3DS Mask;
};

struct TMaterial3DS {
  std::string Name;
  TColor3DS Ambient, Diffuse, Specular;
  float Shininess = 0;
  float ShinStrength = 0;
  float ReflectBlur = 0;
  float Transparency = 0;
  float TranspFalloff = 0;
  float SelfIllumPct = 0;
  float WireSize = 1;
  std::int32_t Shading = 3;
  bool UseReflectBlur = false;
  bool UseTranspFalloff = false;
  bool TwoSided = false;
  bool SelfIllum = false;
  bool Additive = false;
  bool WireAbsolute = false;
  bool FaceMap = false;
  bool Soften = false;
  TMapSet3DS TextureSet;
  TMapSet3DS Texture2Set;
  TMapSet3DS OpacitySet;
  TMapSet3DS BumpSet;
  TMapSet3DS SpecularSet;
  TMapSet3DS ShininessSet;
  TMapSet3DS SelfIllumSet;
  TRMapSet3DS ReflectionSet;
};

// The defaults of every field (a default-constructed record has them too).
void InitBitmap3DS(TBitmap3DS& bitmap);
void InitMaterial3DS(TMaterial3DS& material);

void ReadMaterialEntry(TFile3DS& file, TChunkNode3DS* entry, TMaterial3DS& material);
void ReadMapChunk(TFile3DS& file, TChunkNode3DS* chunk, TBitmap3DS& bitmap);
float ReadPercentChunk(TFile3DS& file, TChunkNode3DS* chunk);
void GetMaterialByIndex3DS(TFile3DS& file, std::int32_t index, TMaterial3DS& material);

// The decoded materials of one file, each decoded on first use.
class TMaterialList {
public:
  explicit TMaterialList(TFile3DS& file) : file_(file) {}
  TMaterialList(const TMaterialList&) = delete;
  TMaterialList& operator=(const TMaterialList&) = delete;

  std::int32_t MaterialCount();
  // None when the file has no materials; an index outside the list is an assertion error.
  TMaterial3DS* MaterialAt(std::int32_t index);
  // The first material whose name equals name, ASCII letters compared without regard to case.
  TMaterial3DS* FindMaterial(std::string_view name);
  void Clear();

private:
  TFile3DS& file_;
  std::vector<std::unique_ptr<TMaterial3DS>> slots_;
  // What FindMaterial has passed over: the first material of each name (ASCII letters folded),
  // so that a later lookup answers what scanning from the start would, without scanning again.
  std::int32_t scanned_ = 0;
  std::unordered_map<std::string, TMaterial3DS*> first_of_name_;
};

}  // namespace paseo

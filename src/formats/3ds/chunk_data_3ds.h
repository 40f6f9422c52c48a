#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/vector_types.h"

namespace paseo {

// The decoded values of 3DS chunks, one record per layout of the decoding table. A value owns
// its arrays, strings and blocks; readers that keep an array move it out first.

struct TColorBytes3DS {
  std::uint8_t Red = 0, Green = 0, Blue = 0;
};

struct TFace3DS {
  std::uint16_t V1 = 0, V2 = 0, V3 = 0, Flag = 0;
};

struct TTexVert3DS {
  float U = 0, V = 0;
};

struct TBlock3DS {
  std::vector<std::uint8_t> Bytes;  // the byte count is Bytes.size()
};

struct TVertices3DS {
  std::vector<TAffineVector> Items;
};
struct TVertexFlags3DS {
  std::vector<std::uint16_t> Items;
};
struct TFaces3DS {
  std::vector<TFace3DS> Items;
};
struct TTexCoords3DS {
  std::vector<TTexVert3DS> Items;
};
struct TSmoothing3DS {
  std::vector<std::uint32_t> Items;
};

struct TFaceMaterial3DS {
  std::string MaterialName;
  std::vector<std::uint16_t> FaceIndices;  // empty when the count is 0
};

struct TMatrix3DS {
  std::array<float, 12> Items{};
};

struct TMapInfo3DS {
  std::uint16_t MapType = 0;
  float TileX = 0, TileY = 0;
  TAffineVector IconPos{};
  float IconScale = 0;
  std::array<float, 12> Matrix{};
  float PlanarWidth = 0, PlanarHeight = 0, CylinderHeight = 0;
};

struct TBoxMap3DS {
  std::array<std::string, 6> Names;
};

struct TSpotLight3DS {
  TAffineVector Target{};
  float Hotspot = 0, Falloff = 0;
};

struct TShadowParams3DS {
  float Bias = 0, Filter = 0;
  std::int16_t MapSize = 0;
};

struct TCamera3DS {
  TAffineVector Position{}, Target{};
  float Bank = 0, Focal = 0;
};

struct TCameraRanges3DS {
  float Near = 0, Far = 0;
};

struct TFourSingles3DS {
  std::array<float, 4> Items{};  // fog and distance cue: near plane, near value, far plane, far value
};

struct TLayeredFog3DS {
  float ZMin = 0, ZMax = 0, Density = 0;
  std::uint32_t Type = 0;
};

struct TOrthoView3DS {
  float Width = 0;
  TAffineVector Target{};
};

struct TUserView3DS {
  std::array<float, 4> Angles{};  // width, horizontal, vertical, bank
  TAffineVector Target{};
};

struct TViewportLayout3DS {
  std::array<std::int16_t, 7> Items{};
};

struct TViewportData3DS {
  std::array<std::int16_t, 7> Items{};
  float Zoom = 0;
  TAffineVector Center{};
  float HorizontalAngle = 0, VerticalAngle = 0;
  std::string CameraName;
};

struct TViewportSize3DS {
  std::array<std::uint16_t, 4> Items{};
};

struct TAutoReflect3DS {
  std::uint8_t Antialias = 0, Filter = 0;
  std::uint16_t Flags = 0;
  std::int32_t Size = 0, FrameStep = 0;
};

struct TKeyframeSegment3DS {
  std::uint32_t First = 0, Last = 0;
};

struct TKeyframeHeader3DS {
  std::int16_t Revision = 0;
  std::string FileName;
  std::uint32_t AnimationLength = 0;
};

struct TNodeHeader3DS {
  std::string Name;
  std::uint16_t Flags1 = 0, Flags2 = 0;
  std::int16_t ParentIndex = 0;
};

struct TBounds3DS {
  TAffineVector Min{}, Max{};
};

struct TKeyHeader3DS {
  std::uint32_t Time = 0;
  std::uint16_t Flags = 0;
  float Tension = 0, Continuity = 0, Bias = 0, EaseTo = 0, EaseFrom = 0;
};

// A key track (0xB020-0xB029): the header, one key header per key and, except for the hide
// track, one value per key in the list that fits the track's id.
struct TKeyTrack3DS {
  std::uint16_t Flags = 0;
  std::uint32_t Unused1 = 0, Unused2 = 0;
  std::uint32_t KeyCount = 0;
  std::vector<TKeyHeader3DS> Keys;
  std::vector<TAffineVector> Points;              // position, scale, colour
  std::vector<std::array<float, 4>> Rotations;    // angle, axis x, y, z
  std::vector<float> Singles;                     // field of view, roll, hotspot, falloff
  std::vector<std::string> MorphNames;            // morph
};

using TChunkValue3DS =
    std::variant<std::uint32_t, std::int16_t, std::uint16_t, float, TColorBytes3DS, TAffineVector, std::string,
                 TVertices3DS, TVertexFlags3DS, TFaces3DS, TTexCoords3DS, TSmoothing3DS, TFaceMaterial3DS,
                 TMatrix3DS, std::uint8_t, TMapInfo3DS, TBoxMap3DS, TBlock3DS, TSpotLight3DS, TShadowParams3DS,
                 TCamera3DS, TCameraRanges3DS, TFourSingles3DS, TLayeredFog3DS, TOrthoView3DS, TUserView3DS,
                 TViewportLayout3DS, TViewportData3DS, TViewportSize3DS, TAutoReflect3DS, TKeyframeSegment3DS,
                 TKeyframeHeader3DS, TNodeHeader3DS, TBounds3DS, TKeyTrack3DS>;

// The decoded data of one chunk.
struct TChunkData3DS {
  TChunkValue3DS Value;
};

}  // namespace paseo

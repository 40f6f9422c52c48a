/*
 * Turns the bytes of one 3DS chunk into a typed value, and tells the tree reader where a chunk's
 * children begin. The two jobs are separate paths keyed by the same id: the prefix functions run
 * while the tree is built and see no bytes, while decoding runs later, on demand, over everything
 * after the six-byte header. For a chunk with children both tables must agree on the layout,
 * because the tree walk steps over the bytes that decoding reads as the chunk's own. A read that
 * does not fit ends as the invalid-chunk error.
 */
#include "formats/3ds/chunk_decoding_3ds.h"

#include <bit>
#include <cstring>
#include <optional>

#include "formats/3ds/chunk_database_3ds.h"
#include "platform/core/byte_reader.h"

namespace paseo {

// Arrays are copied straight from the file's little-endian bytes.
static_assert(std::endian::native == std::endian::little);
// Array copies file records over these structs byte for byte, so padding or an added field would
// shift the items after the first.
static_assert(sizeof(TAffineVector) == 12 && sizeof(TFace3DS) == 8 && sizeof(TTexVert3DS) == 8);

namespace {

// ChunkPrefixKind3DS gives the ids accepted here cpkFixed even though their prefix size is 0, so
// the first child is looked for right after the header. An id taken off this list becomes
// cpkWhole, and its children are no longer found.
bool IsContainer(std::uint16_t id) {
  switch (id) {
    case 0x1200: case 0x2100: case 0x2D2D: case 0x2D3D: case 0x3000: case 0x3D3D: case 0x3DAA: case 0x3DFF:
    case 0x4100: case 0x4D4D: case 0x8000: case 0x8001: case 0xA010: case 0xA020: case 0xA030: case 0xA040:
    case 0xA041: case 0xA042: case 0xA050: case 0xA052: case 0xA053: case 0xA084: case 0xA200: case 0xA204:
    case 0xA210: case 0xA220: case 0xA230: case 0xA33A: case 0xA33C: case 0xA33D: case 0xA33E: case 0xA340:
    case 0xA342: case 0xA344: case 0xA346: case 0xA348: case 0xA34A: case 0xA34C: case 0xAFFF: case 0xC23D:
      return true;
    default:
      return id >= 0xB000 && id <= 0xB007;
  }
}

// Containers without data of their own: their ReadChunkData leaves Data none.
bool HasNoData(std::uint16_t id) {
  // These four are walked for children and may also yield bytes: 0x8001 gives a block even when
  // empty, the other three reach Decode's default case and give one only when they are not empty.
  if (id == 0x2D2D || id == 0x2D3D || id == 0x3DFF || id == 0x8001) return false;
  // The last two ids are not containers, so they end up with neither data nor children.
  return IsContainer(id) || id == 0x8009 || id == 0x80F0;
}

// Error callback for ByteReader. It drops the reader's text, so a short chunk gives the same
// message here as in the tree walk.
void FailChunk(const char*) { RaiseInvalidChunk3DS(); }

// A string up to its zero byte, or up to the end of the chunk when the zero is missing.
std::string String(ByteReader& r) {
  // The search is limited to the chunk's remaining bytes. "Box" with its zero gives length 3 and
  // skips 4; with no bytes left the result is an empty string, not an error.
  const void* zero = std::memchr(r.Here(), 0, r.Remaining());
  const std::size_t length = zero == nullptr ? r.Remaining() : static_cast<const std::uint8_t*>(zero) - r.Here();
  std::string s(reinterpret_cast<const char*>(r.Here()), length);
  r.Skip(zero == nullptr ? length : length + 1);
  return s;
}

TColorBytes3DS ColorBytes(ByteReader& r) {
  TColorBytes3DS c;
  c.Red = r.U8();
  c.Green = r.U8();
  c.Blue = r.U8();
  return c;
}

// count items of T copied from the bytes, after checking that they are there.
template <class T>
std::vector<T> Array(ByteReader& r, std::size_t count) {
  // The check comes before the allocation, so a corrupt count cannot ask for more memory than the
  // chunk has bytes to fill.
  r.Need(static_cast<std::int64_t>(count), sizeof(T), "array");
  std::vector<T> items(count);
  if (count > 0) r.Bytes(items.data(), count * sizeof(T));
  return items;
}

template <std::size_t N>
std::array<float, N> Singles(ByteReader& r) {
  std::array<float, N> a{};
  for (float& f : a) f = r.F32();
  return a;
}

// Reads a 14-byte track header, then for each key its header directly followed by its value. The
// value list that is filled gets one entry per key, so entry k belongs to Keys[k].
TKeyTrack3DS KeyTrack(std::uint16_t id, ByteReader& r) {
  TKeyTrack3DS track;
  track.Flags = r.U16();
  track.Unused1 = r.U32();
  track.Unused2 = r.U32();
  track.KeyCount = r.U32();
  // Each key takes at least its frame number and flag word.
  r.Need(track.KeyCount, 6, "keys");
  track.Keys.reserve(track.KeyCount);
  for (std::uint32_t k = 0; k < track.KeyCount; ++k) {
    TKeyHeader3DS& key = track.Keys.emplace_back();
    key.Time = r.U32();
    key.Flags = r.U16();
    // Flag bits 0 to 4 tell which of these floats are stored, in this order. Flags of 5 (bits 0
    // and 2) means two floats follow, Tension and Bias, and the other three stay 0. Higher bits
    // are kept in Flags but read nothing.
    float* spline[5] = {&key.Tension, &key.Continuity, &key.Bias, &key.EaseTo, &key.EaseFrom};
    for (int bit = 0; bit < 5; ++bit)
      if ((key.Flags >> bit) & 1) *spline[bit] = r.F32();
    switch (id) {
      case ckTrackPosition: case ckTrackScale: case ckTrackColor:
        track.Points.push_back(r.Point());
        break;
      case ckTrackRotation:
        track.Rotations.push_back(Singles<4>(r));
        break;
      case ckTrackFov: case ckTrackRoll: case ckTrackHotspot: case ckTrackFalloff:
        track.Singles.push_back(r.F32());
        break;
      case ckTrackMorph:
        track.MorphNames.push_back(String(r));
        break;
      default:  // ckTrackHide: no values
        break;
    }
  }
  return track;
}

// The type of each returned expression selects the variant alternative, and ChunkValue3DS asserts
// that same type, so changing a read from I16 to U16 breaks callers that ask for the old one.
// Bytes left over are not an error: size also covers any child chunks after the value.
std::optional<TChunkValue3DS> Decode(std::uint16_t id, ByteReader& r, std::size_t size) {
  switch (id) {
    case 0x0002: case 0x1440: case 0x3D3E: case 0xB009:
      return r.U32();
    case 0x0030: case 0x1420: case 0x1430: case 0xA100: case 0xA252: case 0xB030:
      return r.I16();
    case 0xA351:
      return r.U16();
    case 0x0031: case 0x0100: case 0x1300: case 0x1400: case 0x1410: case 0x1450: case 0x1460: case 0x4656:
    case 0x4657: case 0x4658: case 0x4659: case 0x465A: case 0x465B: case 0xA087: case 0xA353: case 0xA354:
    case 0xA356: case 0xA358: case 0xA35A: case 0xA35C: case 0xB015:
      return r.F32();
    case 0x0011: case 0x0012: case 0xA360: case 0xA362: case 0xA364: case 0xA366: case 0xA368:
      return ColorBytes(r);
    case 0x0010: case 0x0013: case 0x1500: case 0x4600: case 0xB013:
      return r.Point();
    case 0x1100: case 0x3080: case 0x4000: case 0x4181: case 0x4653: case 0x4654: case 0x8002: case 0x8003:
    case 0xA000: case 0xA300: case 0xB011:
      return String(r);
    case ckMeshVertices: {
      const std::uint16_t n = r.U16();
      return TVertices3DS{Array<TAffineVector>(r, n)};
    }
    case ckMeshVertexFlags: {
      const std::uint16_t n = r.U16();
      return TVertexFlags3DS{Array<std::uint16_t>(r, n)};
    }
    // Child chunks may follow the faces. Two faces take 2 + 2 * 8 = 18 bytes, the same distance
    // SkipChunkPrefix moves for cpkFaces.
    case ckMeshFaces: {
      const std::uint16_t n = r.U16();
      return TFaces3DS{Array<TFace3DS>(r, n)};
    }
    case ckMeshTexCoords: {
      const std::uint16_t n = r.U16();
      return TTexCoords3DS{Array<TTexVert3DS>(r, n)};
    }
    // This chunk stores no count, so it comes from the size, and a tail of fewer than four bytes
    // is ignored: 10 bytes give 2 words. A size of 262148 is 65537 words, which wraps to 1.
    case ckFaceSmoothing:
      // The word count is kept in 16 bits, as the face count is.
      return TSmoothing3DS{Array<std::uint32_t>(r, (size / 4) & 0xFFFF)};
    case ckFaceMaterial: {
      TFaceMaterial3DS group;
      group.MaterialName = String(r);
      const std::uint16_t n = r.U16();
      group.FaceIndices = Array<std::uint16_t>(r, n);
      return group;
    }
    case ckMeshMatrix:
      return TMatrix3DS{Singles<12>(r)};
    case ckMeshColor:
      return r.U8();
    case ckMeshMapInfo: {
      TMapInfo3DS info;
      info.MapType = r.U16();
      info.TileX = r.F32();
      info.TileY = r.F32();
      info.IconPos = r.Point();
      info.IconScale = r.F32();
      info.Matrix = Singles<12>(r);
      info.PlanarWidth = r.F32();
      info.PlanarHeight = r.F32();
      info.CylinderHeight = r.F32();
      return info;
    }
    // Names the chunk is too short to hold come out empty, since String accepts an exhausted
    // reader.
    case ckFaceBoxMap: {
      TBoxMap3DS box;
      for (std::string& name : box.Names) name = String(r);
      return box;
    }
    // Kept as raw bytes. Unlike unlisted ids, these give an empty block rather than no data when
    // the chunk is empty, so asking for their TBlock3DS still works.
    case 0x4182: case 0x8001: case 0xA320: case 0xA321: case 0xA322: case 0xA324: case 0xA325: case 0xA326:
    case 0xA328: case 0xA32A: case 0xA32C: case 0xA32E: case 0xA330: case 0xA332: case 0xA334: case 0xA336:
    case 0xA338:
      return TBlock3DS{Array<std::uint8_t>(r, size)};
    case ckLightSpot: {
      TSpotLight3DS spot;
      spot.Target = r.Point();
      spot.Hotspot = r.F32();
      spot.Falloff = r.F32();
      return spot;
    }
    case ckLightShadowParams: {
      TShadowParams3DS shadow;
      shadow.Bias = r.F32();
      shadow.Filter = r.F32();
      shadow.MapSize = r.I16();
      return shadow;
    }
    case ckCamera: {
      TCamera3DS camera;
      camera.Position = r.Point();
      camera.Target = r.Point();
      camera.Bank = r.F32();
      camera.Focal = r.F32();
      return camera;
    }
    case ckCameraRanges: {
      TCameraRanges3DS ranges;
      ranges.Near = r.F32();
      ranges.Far = r.F32();
      return ranges;
    }
    case ckFog: case ckDistanceCue:
      return TFourSingles3DS{Singles<4>(r)};
    case ckLayeredFog: {
      TLayeredFog3DS fog;
      fog.ZMin = r.F32();
      fog.ZMax = r.F32();
      fog.Density = r.F32();
      fog.Type = r.U32();
      return fog;
    }
    // Width and target take 4 + 12 bytes, the 16 that ChunkPrefixSize3DS lists for these ids.
    case 0x3010: case 0x3020: case 0x3030: case 0x3040: case 0x3050: case 0x3060: {
      TOrthoView3DS view;
      view.Width = r.F32();
      view.Target = r.Point();
      return view;
    }
    case ckViewUser: {
      TUserView3DS view;
      view.Angles = Singles<4>(r);
      view.Target = r.Point();
      return view;
    }
    case ckViewportLayout: {
      TViewportLayout3DS layout;
      for (std::int16_t& v : layout.Items) v = r.I16();
      return layout;
    }
    case ckViewportData: case ckViewportData3: {
      TViewportData3DS data;
      for (std::int16_t& v : data.Items) v = r.I16();
      data.Zoom = r.F32();
      data.Center = r.Point();
      data.HorizontalAngle = r.F32();
      data.VerticalAngle = r.F32();
      data.CameraName = String(r);
      return data;
    }
    case ckViewportSize: {
      TViewportSize3DS viewport;
      for (std::uint16_t& v : viewport.Items) v = r.U16();
      return viewport;
    }
    case ckMaterialAutoReflect: {
      TAutoReflect3DS reflect;
      reflect.Antialias = r.U8();
      reflect.Filter = r.U8();
      reflect.Flags = r.U16();
      reflect.Size = r.I32();
      reflect.FrameStep = r.I32();
      return reflect;
    }
    case ckKeyframeSegment: {
      TKeyframeSegment3DS segment;
      segment.First = r.U32();
      segment.Last = r.U32();
      return segment;
    }
    // The name in the middle has no fixed length, which is why this layout and the node header
    // each have a prefix kind of their own. An unterminated name swallows the rest of the chunk
    // and leaves nothing for the field after it.
    case ckKeyframeHeader: {
      TKeyframeHeader3DS header;
      header.Revision = r.I16();
      header.FileName = String(r);
      header.AnimationLength = r.U32();
      return header;
    }
    case ckNodeHeader: {
      TNodeHeader3DS header;
      header.Name = String(r);
      header.Flags1 = r.U16();
      header.Flags2 = r.U16();
      header.ParentIndex = r.I16();
      return header;
    }
    case ckNodeBounds: {
      TBounds3DS bounds;
      bounds.Min = r.Point();
      bounds.Max = r.Point();
      return bounds;
    }
    default:
      // Tested before the size, so an empty key track fails as an invalid chunk instead of
      // counting as one without data.
      if (id >= ckTrackPosition && id <= ckTrackHide) return KeyTrack(id, r);
      if (size == 0) return std::nullopt;  // an unlisted chunk without data
      return TBlock3DS{Array<std::uint8_t>(r, size)};
  }
}

}  // namespace

// An id that matches nothing here is cpkWhole: SkipChunkPrefix returns the chunk's end and no
// children are looked for. String ids without children, such as 0x8002, are therefore left out of
// the first case.
TChunkPrefixKind3DS ChunkPrefixKind3DS(std::uint16_t id) {
  switch (id) {
    case 0x1100: case 0x3080: case 0x4000: case 0x4181: case 0xA000: case 0xA300: case 0xB011:
      return cpkString;
    case ckMeshFaces:
      return cpkFaces;
    case ckKeyframeHeader:
      return cpkKeyframeHeader;
    case ckNodeHeader:
      return cpkNodeHeader;
    default:
      return IsContainer(id) || ChunkPrefixSize3DS(id) > 0 ? cpkFixed : cpkWhole;
  }
}

// Bytes between the header and the first child; 0 when no fixed prefix is listed. Giving an id a
// size here also makes it cpkFixed, so whatever follows those bytes is then parsed as child
// chunks, and a chunk shorter than the prefix is rejected.
std::uint32_t ChunkPrefixSize3DS(std::uint16_t id) {
  switch (id) {
    case 0x0030: case 0x1420: case 0x1430: case 0xB030:
      return 2;
    case 0x0011:
      return 3;
    case 0x0002: case 0x0031: case 0x0100: case 0x1300: case 0x1400: case 0x1410: case 0x3D3E: case 0xB009:
    case 0xB015: case 0xD000:
      return 4;
    case 0xB008:
      return 8;
    case 0x4641:
      return 10;
    case 0x0010: case 0x1500: case 0x4600: case 0xA310: case 0xB013:
      return 12;
    case 0x7001:
      return 14;
    case 0x2200: case 0x2300: case 0x2302: case 0x3010: case 0x3020: case 0x3030: case 0x3040: case 0x3050:
    case 0x3060:
      return 16;
    case 0x4610:
      return 20;
    case 0xB014:
      return 24;
    case 0x3070:
      return 28;
    case 0x4700:
      return 32;
    case 0x4160:
      return 48;
    default:
      return 0;
  }
}

// None is a normal result, for containers and for empty unlisted chunks; ChunkValue3DS must not be
// used on those. When decoding throws, the caller's chunk keeps its Data unset.
std::unique_ptr<TChunkData3DS> DecodeChunkData3DS(std::uint16_t id, const std::uint8_t* bytes, std::size_t size) {
  if (HasNoData(id)) return nullptr;
  // The reader sees this chunk's bytes alone, so a wrong count cannot pull in data from the next
  // chunk.
  ByteReader reader(bytes, size, FailChunk);
  std::optional<TChunkValue3DS> value = Decode(id, reader, size);
  if (!value) return nullptr;
  return std::make_unique<TChunkData3DS>(TChunkData3DS{std::move(*value)});
}

}  // namespace paseo

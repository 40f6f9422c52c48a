#include "archive/material_library_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "archive/persistent_object.h"
#include "platform/core/file_open.h"

namespace paseo {

namespace {

constexpr const char* kClassName = "TMaterialLibrary";
constexpr int kWrittenVersion = 2;
// The fewest bytes a material record (version 0) and an extra texture record can take, so
// that a count can be checked against the data before the records are read.
constexpr std::int64_t kMinMaterialRecord = 2 + 1 + 52;
constexpr std::int64_t kMinExtraTextureRecord = 1 + 2 + 24;
// Paseo's flags byte after the options byte: the material is one-sided; a surface record
// (TSurface) fills the rest of the option bytes.
constexpr std::uint8_t kOneSidedFlag = 1;
constexpr std::uint8_t kSurfaceFlag = 2;
// The surface record begins with these bytes, the last its layout's version, so that a later
// layout can add to it (a record of another layout, or bytes that are no record at all, are
// skipped whole, as they always were).
constexpr char kSurfaceSignature[4] = {'P', 'S', 'F', '\x01'};

// Builds the number from its bytes, lowest first, so the result does not depend on the host's byte
// order; memcpy then carries the bit pattern over unchanged. WriteSingle is the exact reverse.
float ReadSingle(TVirtualReader& reader) {
  std::uint8_t b[4];
  reader.ReadBytes(b, 4);
  const std::uint32_t u = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                          (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

void WriteSingle(TVirtualWriter& writer, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                             static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
  writer.WriteBytes(b, 4);
}

// Red, green and blue from the file; alpha stays what it was.
TVector ReadRgb(TVirtualReader& reader, TVector colour) {
  colour.x = ReadSingle(reader);
  colour.y = ReadSingle(reader);
  colour.z = ReadSingle(reader);
  return colour;
}

TVector ReadRgba(TVirtualReader& reader) {
  TVector colour = ReadRgb(reader, {});
  colour.w = ReadSingle(reader);
  return colour;
}

TAffineVector ReadTriple(TVirtualReader& reader) {
  TAffineVector v;
  v.x = ReadSingle(reader);
  v.y = ReadSingle(reader);
  v.z = ReadSingle(reader);
  return v;
}

void WriteRgb(TVirtualWriter& writer, const TVector& c) {
  WriteSingle(writer, c.x);
  WriteSingle(writer, c.y);
  WriteSingle(writer, c.z);
}

void WriteRgba(TVirtualWriter& writer, const TVector& c) {
  WriteRgb(writer, c);
  WriteSingle(writer, c.w);
}

void WriteTriple(TVirtualWriter& writer, const TAffineVector& v) {
  WriteSingle(writer, v.x);
  WriteSingle(writer, v.y);
  WriteSingle(writer, v.z);
}

// An enumeration ordinal from the file; one outside the enumeration is refused rather than
// stored, since everything that draws a material indexes by it.
std::int32_t ReadOrdinal(TVirtualReader& reader, std::int32_t last, const char* what, const std::string& material) {
  const std::int32_t value = reader.ReadInt();
  if (value < 0 || value > last)
    throw EReadError(std::string(kClassName) + ": " + what + " " + std::to_string(value) +
                     " is out of range in material \"" + material + "\"");
  return value;
}

// A picture travels as a whole bitmap file inside one text value, the form WritePicture produces.
TPicture ReadBitmap(TVirtualReader& reader) { return DecodeBitmap(reader.ReadText()); }

// Reads thirteen floats, 52 bytes. Diffuse alone has its alpha in the file; the other three
// colours are passed in with their current value so that their alpha survives the load.
void ReadFace(TVirtualReader& reader, TFaceProperties& face) {
  face.SetAmbient(ReadRgb(reader, face.Ambient()));
  face.SetDiffuse(ReadRgba(reader));
  face.SetEmission(ReadRgb(reader, face.Emission()));
  face.SetSpecular(ReadRgb(reader, face.Specular()));
}

// Shininess is a raw byte, but the polygon mode after it is a tagged integer, as in
// WriteFaceSettings.
void ReadFaceSettings(TVirtualReader& reader, TFaceProperties& face, const std::string& material) {
  std::uint8_t shininess;
  reader.ReadBytes(&shininess, 1);
  face.SetShininess(shininess);
  face.SetPolygonMode(static_cast<TPolygonMode>(ReadOrdinal(reader, pmPoints, "polygon mode", material)));
}

// The surface record (bytes 2 on of the options): its signature, the metallic,
// roughness, normal scale and occlusion strength, the emission factor's red, green and blue,
// then each map's picture as the library stores every picture (present or not, then a bitmap).
// It rides in the option bytes so that readers that know none of it skip it whole, as they skip
// any option byte they do not know, and libraries and their readers stay as they were.
void ReadSurface(TVirtualReader& reader, TSurface& surface) {
  surface.SetPresent(true);
  surface.SetMetallic(ReadSingle(reader));
  surface.SetRoughness(ReadSingle(reader));
  surface.SetNormalScale(ReadSingle(reader));
  surface.SetOcclusionStrength(ReadSingle(reader));
  const TAffineVector emission = ReadTriple(reader);
  surface.SetEmissionFactor(emission);
  for (int map = 0; map < kSurfaceMapCount; ++map) {
    TTexture& texture = surface.Map(static_cast<TSurfaceMap>(map));
    if (reader.ReadBool()) {
      texture.Image().SetPicture(ReadBitmap(reader));
      texture.SetDisabled(false);
    }
  }
}

void WritePicture(TVirtualWriter& writer, const TTexture& texture);

std::string SurfaceRecord(const TSurface& surface) {
  TMemoryStream bytes;
  TBinaryWriter writer(bytes);
  writer.WriteBytes(kSurfaceSignature, sizeof kSurfaceSignature);
  WriteSingle(writer, surface.Metallic());
  WriteSingle(writer, surface.Roughness());
  WriteSingle(writer, surface.NormalScale());
  WriteSingle(writer, surface.OcclusionStrength());
  WriteTriple(writer, surface.EmissionFactor());
  for (int map = 0; map < kSurfaceMapCount; ++map) WritePicture(writer, surface.Map(static_cast<TSurfaceMap>(map)));
  return bytes.AsString();
}

// The file says how many option bytes follow; the options are the first byte. Paseo's own
// flags ride in a second byte, which readers that know one byte skip: bit 0, the material is
// one-sided; bit 1, the surface record fills the bytes after it. Any further bytes are
// skipped. A count of 0 leaves the options as they are.
void ReadOptions(TVirtualReader& reader, TMaterial& material, const std::string& name) {
  const std::int32_t count = reader.ReadInt();
  reader.CheckCount(count, 1, "options byte count");
  if (count == 0) return;
  std::uint8_t byte;
  reader.ReadBytes(&byte, 1);
  material.SetMaterialOptions(TMaterialOptions::FromByte(byte));
  if (count >= 2) {
    std::uint8_t flags;
    reader.ReadBytes(&flags, 1);
    material.SetOneSided((flags & kOneSidedFlag) != 0);
    if ((flags & kSurfaceFlag) != 0 && count >= 2 + static_cast<std::int32_t>(sizeof kSurfaceSignature)) {
      // Read within its own bytes: a record that claims more than they hold is damage.
      std::string record(static_cast<std::size_t>(count - 2), '\0');
      reader.ReadBytes(record.data(), record.size());
      if (record.compare(0, sizeof kSurfaceSignature, kSurfaceSignature, sizeof kSurfaceSignature) != 0) return;
      TMemoryStream stream(std::string_view(record).substr(sizeof kSurfaceSignature));
      TBinaryReader inner(stream);
      try {
        ReadSurface(inner, material.Surface());
      } catch (const EFilerException& error) {
        throw EReadError(std::string(kClassName) + ": the surface of material \"" + name + "\" is damaged (" + error.what() + ")");
      }
      return;
    }
  }
  for (std::int32_t skipped = 2; skipped < count;) {
    std::uint8_t rest[256];
    const auto n = static_cast<std::size_t>(std::min<std::int32_t>(count - skipped, sizeof rest));
    reader.ReadBytes(rest, n);
    skipped += static_cast<std::int32_t>(n);
  }
}

void ReadExtraTextures(TVirtualReader& reader, TMaterial& material) {
  const std::int32_t count = reader.ReadInt();
  if (count > 0) reader.CheckCount(count, kMinExtraTextureRecord, "extra texture count");
  for (std::int32_t i = 0; i < count; ++i) {
    TTextureExItem& item = material.AddTextureEx();
    // The bitmap text follows only when the flag is true. The texture is enabled explicitly, since
    // a stored picture implies that it was enabled when written.
    if (reader.ReadBool()) {
      item.Texture().Image().SetPicture(ReadBitmap(reader));
      item.Texture().SetDisabled(false);
    }
    item.SetTextureIndex(reader.ReadInt());
    item.SetTextureOffset(ReadTriple(reader));
    item.SetTextureScale(ReadTriple(reader));
  }
}

void ReadMaterial(TMaterialLibrary& library, TVirtualReader& reader, std::int32_t version) {
  const std::string name = reader.ReadText();
  TLibMaterial* target = library.MergeOnLoad() ? library.MaterialByName(name) : nullptr;
  if (reader.ReadBool()) {
    TPicture bitmap = ReadBitmap(reader);
    if (target != nullptr)
      target->Material().Texture().Image().SetPicture(std::move(bitmap));
    else
      target = &library.AddTextureMaterial(name, std::move(bitmap));
  } else if (target == nullptr) {
    target = &library.Materials().Add();
    target->SetName(name);
  }

  TMaterial& material = target->Material();
  ReadFace(reader, material.FrontProperties());
  if (version < 1) return;

  ReadFaceSettings(reader, material.FrontProperties(), name);
  ReadFace(reader, material.BackProperties());
  ReadFaceSettings(reader, material.BackProperties(), name);
  material.SetBlendingMode(static_cast<TBlendingMode>(ReadOrdinal(reader, bmModulate, "blending mode", name)));
  ReadOptions(reader, material, name);
  target->SetTextureOffset(ReadTriple(reader));
  target->SetTextureScale(ReadTriple(reader));
  target->SetTexture2Name(reader.ReadText());
  if (version < 2) return;

  ReadExtraTextures(reader, material);
}

// A texture's picture is stored when the texture is enabled and holds a graphic, always as a
// bitmap file whatever it was loaded from.
void WritePicture(TVirtualWriter& writer, const TTexture& texture) {
  const TPicture& picture = texture.Image().Picture();
  const bool stored = !texture.Disabled() && picture.HasGraphic();
  // The flag covers two cases, a disabled texture and an empty one, and the file does not tell
  // them apart.
  writer.WriteBool(stored);
  if (stored) writer.WriteText(EncodeBitmap(picture));
}

void WriteFace(TVirtualWriter& writer, const TFaceProperties& face) {
  WriteRgb(writer, face.Ambient());
  WriteRgba(writer, face.Diffuse());
  WriteRgb(writer, face.Emission());
  WriteRgb(writer, face.Specular());
}

void WriteFaceSettings(TVirtualWriter& writer, const TFaceProperties& face) {
  const auto shininess = static_cast<std::uint8_t>(face.Shininess());
  writer.WriteBytes(&shininess, 1);
  writer.WriteInt(face.PolygonMode());
}

}  // namespace

void LoadLibraryFile(TMaterialLibrary& library, const std::string& fileName) {
  const std::unique_ptr<TFileStream> stream = OpenFileForReading(fileName);
  // The stream is owned by this function, so it is released on return and also when reading
  // throws.
  ReadLibraryStream(library, *stream);
}

void ReadLibraryStream(TMaterialLibrary& library, TStream& stream) {
  TBinaryReader reader(stream);
  ReadLibraryArchive(library, reader);
}

void WriteLibraryStream(const TMaterialLibrary& library, TStream& stream) {
  TBinaryWriter writer(stream);
  WriteLibraryArchive(library, writer);
}

void ReadLibraryArchive(TMaterialLibrary& library, TVirtualReader& reader) {
  const std::int32_t version = reader.ReadInt();
  // Checked before anything is cleared, so an unknown version leaves the library as it was.
  if (version < 0 || version > kWrittenVersion) RaiseUnknownVersion(kClassName, version);
  if (!library.MergeOnLoad()) library.Materials().Clear();
  const std::int32_t count = reader.ReadInt();
  // Checks the count against the smallest record, that of version 0: 2 bytes for an empty name, 1
  // for the picture flag and 52 for one face. Three materials thus need at least 165 bytes to
  // follow. By now a library that is not merging has been emptied, so a refused count leaves it
  // empty.
  if (count > 0) reader.CheckCount(count, kMinMaterialRecord, "material count");
  for (std::int32_t i = 0; i < count; ++i) ReadMaterial(library, reader, version);
}

void WriteLibraryArchive(const TMaterialLibrary& library, TVirtualWriter& writer) {
  writer.WriteInt(kWrittenVersion);
  writer.WriteInt(library.Materials().Count());
  for (const auto& lib : library.Materials()) {
    const TMaterial& material = lib->Material();
    writer.WriteText(lib->Name());
    WritePicture(writer, material.Texture());
    WriteFace(writer, material.FrontProperties());
    WriteFaceSettings(writer, material.FrontProperties());
    WriteFace(writer, material.BackProperties());
    WriteFaceSettings(writer, material.BackProperties());
    writer.WriteInt(material.BlendingMode());
    // The second byte only when it says something, so that a library of two-sided materials
    // without a surface is written as it always was.
    const bool surface = material.Surface().Present();
    const std::string record = surface ? SurfaceRecord(material.Surface()) : std::string();
    const std::uint8_t options[2] = {material.MaterialOptions().AsByte(),
                                     static_cast<std::uint8_t>((material.OneSided() ? kOneSidedFlag : 0) | (surface ? kSurfaceFlag : 0))};
    const int optionCount = material.OneSided() || surface ? 2 : 1;
    if (record.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - optionCount))
      throw EStreamError(std::string(kClassName) + ": the maps of material \"" + lib->Name() + "\" are too large for the file");
    writer.WriteInt(optionCount + static_cast<std::int32_t>(record.size()));
    writer.WriteBytes(options, static_cast<std::size_t>(optionCount));
    writer.WriteBytes(record.data(), record.size());
    WriteTriple(writer, lib->TextureOffset());
    WriteTriple(writer, lib->TextureScale());
    writer.WriteText(lib->Texture2Name());
    writer.WriteInt(material.TextureExCount());
    for (std::int32_t i = 0; i < material.TextureExCount(); ++i) {
      const TTextureExItem& item = material.TextureEx(i);
      WritePicture(writer, item.Texture());
      writer.WriteInt(item.TextureIndex());
      WriteTriple(writer, item.TextureOffset());
      WriteTriple(writer, item.TextureScale());
    }
  }
}

}  // namespace paseo

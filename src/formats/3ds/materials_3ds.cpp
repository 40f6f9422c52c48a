/*
 * Turns the chunk subtree of a material entry into a TMaterial3DS record and keeps the decoded
 * records of one file. ReadMaterialEntry walks the direct children of the entry and sends each to
 * a reader by its id: maps and masks to ReadMapChunk, procedural data to TakeProcData, colours and
 * percentages to their own helpers. Values are read from a chunk, taken, and then the chunk is
 * released. TMaterialList decodes an entry when it is first asked for, by index or while searching
 * for a name, and owns the records it hands out.
 */
#include "formats/3ds/materials_3ds.h"

#include "platform/core/ascii.h"

namespace paseo {

namespace {

// The colour of a colour chunk: byte colour, then float colour, then linear byte colour, each
// found one overriding the one before; the previous colour when none is there.
void ReadColorChunk(TFile3DS& file, TChunkNode3DS* chunk, TColor3DS& colour) {
  if (TChunkNode3DS* bytes = FindChunk(chunk, ckColorByte)) {
    file.ReadChunkData(bytes);
    // c is bound by reference, so the colour is computed before the chunk's data is released. A
    // byte of 51 becomes 0.2 and 255 becomes 1.
    const TColorBytes3DS& c = ChunkValue3DS<TColorBytes3DS>(bytes);
    colour = {c.Red / 255.0f, c.Green / 255.0f, c.Blue / 255.0f};
    file.ReleaseChunkData(bytes);
  }
  if (TChunkNode3DS* floats = FindChunk(chunk, ckColorFloat)) {
    file.ReadChunkData(floats);
    const TAffineVector& c = ChunkValue3DS<TAffineVector>(floats);
    colour = {c.x, c.y, c.z};
    file.ReleaseChunkData(floats);
  }
  if (TChunkNode3DS* linear = FindChunk(chunk, ckColorByteLinear)) {
    file.ReadChunkData(linear);
    const TColorBytes3DS& c = ChunkValue3DS<TColorBytes3DS>(linear);
    colour = {c.Red / 255.0f, c.Green / 255.0f, c.Blue / 255.0f};
    file.ReleaseChunkData(linear);
  }
}

// Unlike ReadColorChunk, this takes the three bytes from the chunk itself, not from a colour chunk
// below it. They are copied, so the release can come before the division.
TColor3DS TintOf(TFile3DS& file, TChunkNode3DS* chunk) {
  file.ReadChunkData(chunk);
  const TColorBytes3DS c = ChunkValue3DS<TColorBytes3DS>(chunk);
  file.ReleaseChunkData(chunk);
  return {c.Red / 255.0f, c.Green / 255.0f, c.Blue / 255.0f};
}

// Moves the value out between the read and the release, so the caller owns the result and nothing
// refers to the chunk's data afterwards. T has to match what the chunk's id decodes to; callers
// choose it by the id.
template <class T>
T ValueOf(TFile3DS& file, TChunkNode3DS* chunk) {
  file.ReadChunkData(chunk);
  T value = std::move(ChunkValue3DS<T>(chunk));
  file.ReleaseChunkData(chunk);
  return value;
}

void TakeProcData(TFile3DS& file, TChunkNode3DS* chunk, TBitmap3DS& bitmap) {
  TBlock3DS block = ValueOf<TBlock3DS>(file, chunk);
  // The size is taken before the move, which empties the block.
  bitmap.ProcDataSize = static_cast<std::uint32_t>(block.Bytes.size());
  bitmap.ProcData = std::move(block.Bytes);
}

// The map or mask a map, mask or procedural chunk of a material entry fills; none for other ids.
TBitmap3DS* BitmapFor(TMaterial3DS& m, std::uint16_t id) {
  switch (id) {
    case ckMapTexture: case ckProcTexture: return &m.TextureSet.Map;
    case ckMaskTexture: case ckProcTextureMask: return &m.TextureSet.Mask;
    case ckMapTexture2: case ckProcTexture2: return &m.Texture2Set.Map;
    case ckMaskTexture2: case ckProcTexture2Mask: return &m.Texture2Set.Mask;
    case ckMapOpacity: case ckProcOpacity: return &m.OpacitySet.Map;
    case ckMaskOpacity: case ckProcOpacityMask: return &m.OpacitySet.Mask;
    case ckMapBump: case ckProcBump: return &m.BumpSet.Map;
    case ckMaskBump: case ckProcBumpMask: return &m.BumpSet.Mask;
    case ckMapSpecular: case ckProcSpecular: return &m.SpecularSet.Map;
    case ckMaskSpecular: case ckProcSpecularMask: return &m.SpecularSet.Mask;
    case ckMapShininess: case ckProcShininess: return &m.ShininessSet.Map;
    case ckMaskShininess: case ckProcShininessMask: return &m.ShininessSet.Mask;
    case ckMapSelfIllum: case ckProcSelfIllum: return &m.SelfIllumSet.Map;
    case ckMaskSelfIllum: case ckProcSelfIllumMask: return &m.SelfIllumSet.Mask;
    case ckMapReflection: return &m.ReflectionSet.Map;
    case ckMaskReflection: case ckProcReflectionMask: return &m.ReflectionSet.Mask;
    default: return nullptr;
  }
}

// Relies on the procedural ids forming one range without map file ids in it. It is asked only
// about ids BitmapFor has accepted, so other ids inside the range do no harm.
bool IsProcedural(std::uint16_t id) { return id >= ckProcTexture && id <= ckProcReflectionMask; }

}  // namespace

void InitBitmap3DS(TBitmap3DS& bitmap) { bitmap = TBitmap3DS(); }

void InitMaterial3DS(TMaterial3DS& material) { material = TMaterial3DS(); }

// A whole-number percentage is scaled, so 50 gives 0.5, while the float form is returned as
// stored. The whole number wins when both are there, and 0 is the answer when neither is.
float ReadPercentChunk(TFile3DS& file, TChunkNode3DS* chunk) {
  if (TChunkNode3DS* whole = FindChunk(chunk, ckPercentInt)) return ValueOf<std::int16_t>(file, whole) / 100.0f;
  if (TChunkNode3DS* fraction = FindChunk(chunk, ckPercentFloat)) return ValueOf<float>(file, fraction);
  return 0;
}

// Sets only the fields whose chunks are present, so the bitmap must hold its defaults beforehand;
// ReadMaterialEntry sees to that. When a chunk is repeated the last one counts, and unknown ids
// are passed over.
void ReadMapChunk(TFile3DS& file, TChunkNode3DS* chunk, TBitmap3DS& bitmap) {
  for (TChunkNode3DS* child = chunk->FirstChild; child != nullptr; child = child->Next) {
    switch (child->Id) {
      case ckPercentInt: bitmap.Percent = ValueOf<std::int16_t>(file, child) / 100.0f; break;
      case ckPercentFloat: bitmap.Percent = ValueOf<float>(file, child); break;
      case ckMapFileName: bitmap.FileName = ValueOf<std::string>(file, child); break;
      case ckMapTiling: {
        const std::uint16_t w = ValueOf<std::uint16_t>(file, child);
        const auto bit = [w](int b) { return ((w >> b) & 1) != 0; };
        // Bit 4 matters only when bit 0 is set: 0x00 gives 0, 0x11 gives 1 and 0x01 gives 2.
        bitmap.Tiling = !bit(0) ? 0 : (bit(4) ? 1 : 2);
        bitmap.IgnoreAlpha = bit(8);
        bitmap.Filter = bit(5) ? 1 : 0;
        bitmap.Mirror = bit(1);
        bitmap.Negative = bit(3);
        // Bit 7 is tested first, then bit 9, and bit 6 only picks between neighbours: 0x80 gives
        // 2, 0xC0 gives 3, 0x200 and 0x240 both give 4, 0x40 gives 1.
        if (bit(7)) bitmap.Source = bit(6) ? 3 : 2;
        else if (bit(9)) bitmap.Source = 4;
        else bitmap.Source = bit(6) ? 1 : 0;
        break;
      }
      case ckMapBlur: bitmap.Blur = ValueOf<float>(file, child); break;
      case ckMapUScale: bitmap.UScale = ValueOf<float>(file, child); break;
      case ckMapVScale: bitmap.VScale = ValueOf<float>(file, child); break;
      case ckMapUOffset: bitmap.UOffset = ValueOf<float>(file, child); break;
      case ckMapVOffset: bitmap.VOffset = ValueOf<float>(file, child); break;
      case ckMapRotation: bitmap.Rotation = ValueOf<float>(file, child); break;
      case ckMapTint1: bitmap.Tint1 = TintOf(file, child); break;
      case ckMapTint2: bitmap.Tint2 = TintOf(file, child); break;
      case ckMapTintRed: bitmap.TintRed = TintOf(file, child); break;
      case ckMapTintGreen: bitmap.TintGreen = TintOf(file, child); break;
      case ckMapTintBlue: bitmap.TintBlue = TintOf(file, child); break;
      default: break;
    }
  }
}

// A null entry or one of another id raises the error before m is touched. Past that check m is
// reset, so an error further on leaves it partly filled.
void ReadMaterialEntry(TFile3DS& file, TChunkNode3DS* entry, TMaterial3DS& m) {
  if (entry == nullptr || entry->Id != ckMaterialEntry) RaiseInvalidChunk3DS();
  InitMaterial3DS(m);
  for (TChunkNode3DS* child = entry->FirstChild; child != nullptr; child = child->Next) {
    const std::uint16_t id = child->Id;
    // These are passed over unread. The switch below has no case for ckMaterialShin3 or
    // ckMaterialDecal, so without this test they would make the whole entry invalid.
    if ((id >= 0x8000 && id <= 0x80FF) || id == ckMaterialShin3 || id == ckMaterialDecal) continue;
    if (TBitmap3DS* bitmap = BitmapFor(m, id)) {
      if (IsProcedural(id)) {
        TakeProcData(file, child, *bitmap);
      } else {
        ReadMapChunk(file, child, *bitmap);
        // A bump map can carry its strength in a chunk of its own. It is read after ReadMapChunk
        // so that it overrides a percentage found there.
        if (id == ckMapBump)
          if (TChunkNode3DS* percent = FindChunk(child, ckMapBumpPercent))
            bitmap->Percent = ValueOf<std::int16_t>(file, percent) / 100.0f;
      }
      // Map ids have no case in the switch below and would end in its error.
      continue;
    }
    switch (id) {
      case ckMaterialName: m.Name = ValueOf<std::string>(file, child); break;
      case ckMaterialAmbient: ReadColorChunk(file, child, m.Ambient); break;
      case ckMaterialDiffuse: ReadColorChunk(file, child, m.Diffuse); break;
      case ckMaterialSpecular: ReadColorChunk(file, child, m.Specular); break;
      case ckMaterialShininess: m.Shininess = ReadPercentChunk(file, child); break;
      case ckMaterialShinStrength: m.ShinStrength = ReadPercentChunk(file, child); break;
      case ckMaterialReflectBlur: m.ReflectBlur = ReadPercentChunk(file, child); break;
      case ckMaterialTransparency: m.Transparency = ReadPercentChunk(file, child); break;
      case ckMaterialTranspFalloff: m.TranspFalloff = ReadPercentChunk(file, child); break;
      case ckMaterialSelfIllumPct: m.SelfIllumPct = ReadPercentChunk(file, child); break;
      // For this and the other flags the presence of the chunk is the value; its data is not read.
      case ckMaterialSelfIllum: m.SelfIllum = true; break;
      case ckMaterialTwoSided: m.TwoSided = true; break;
      case ckMaterialAdditive: m.Additive = true; break;
      case ckMaterialFaceMap: m.FaceMap = true; break;
      case ckMaterialSoften: m.Soften = true; break;
      case ckMaterialWireAbsolute: m.WireAbsolute = true; break;
      case ckMaterialUseFalloff: m.UseTranspFalloff = true; break;
      case ckMaterialUseBlur: m.UseReflectBlur = true; break;
      // Writes the same field as ckMaterialShading, so whichever of the two comes later in the
      // entry decides.
      case ckMaterialWire: m.Shading = 0; break;
      case ckMaterialWireSize: m.WireSize = ValueOf<float>(file, child); break;
      // The mark is kept as the sign of the transparency read so far: 0.25 becomes -0.25. A
      // transparency chunk that follows stores its own value over it.
      case ckMaterialFalloffIn: m.Transparency = -m.Transparency; break;
      case ckMaterialShading: m.Shading = ValueOf<std::int16_t>(file, child); break;
      case ckMaterialAutoReflect: {
        const TAutoReflect3DS reflect = ValueOf<TAutoReflect3DS>(file, child);
        const std::uint8_t b = static_cast<std::uint8_t>(reflect.Flags & 0xFF);
        m.ReflectionSet.UseAutoReflect = true;
        // Bit 0 sets both flags, bit 3 only this one and bit 4 only AutoFlat: 0x01 gives both,
        // 0x08 the first, 0x10 the second.
        m.ReflectionSet.AutoFirstFrame = (b & 0x09) != 0;
        m.ReflectionSet.AutoFlat = (b & 0x11) != 0;
        m.ReflectionSet.AutoSize = reflect.Size;
        m.ReflectionSet.AutoFrameStep = reflect.FrameStep;
        break;
      }
      default:
        // Stricter than ReadMapChunk: an id that is neither handled nor skipped above rejects the
        // entry, so a newly supported id needs a case here.
        RaiseInvalidChunk3DS();
    }
  }
}

void GetMaterialByIndex3DS(TFile3DS& file, std::int32_t index, TMaterial3DS& material) {
  // Reset first, so that an index without an entry leaves defaults in the record, not the previous
  // material, when the error is raised.
  material = TMaterial3DS();
  TChunkNode3DS* entry = GetMaterialEntryByIndex3DS(file, index);
  if (entry == nullptr) RaiseInvalidIndex3DS(index);
  ReadMaterialEntry(file, entry, material);
}

std::int32_t TMaterialList::MaterialCount() {
  if (slots_.empty() && file_.Database.MaterialIndexStale) slots_.resize(static_cast<std::size_t>(GetMaterialCount3DS(file_)));
  return static_cast<std::int32_t>(slots_.size());
}

// The record stays owned by the list, and its address holds until Clear or the end of the list,
// because the slots store pointers.
TMaterial3DS* TMaterialList::MaterialAt(std::int32_t index) {
  const std::int32_t count = MaterialCount();
  // Tested before the assertion, so an empty list answers none whatever the index.
  if (count == 0) return nullptr;
  PASEO_ASSERT(index >= 0 && index < count);
  std::unique_ptr<TMaterial3DS>& slot = slots_[static_cast<std::size_t>(index)];
  if (slot == nullptr) {
    // Stored only once decoded in full, so a failed decoding is tried again next time.
    auto material = std::make_unique<TMaterial3DS>();
    GetMaterialByIndex3DS(file_, index, *material);
    slot = std::move(material);
  }
  return slot.get();
}

// The name table points into the records of the slots, so all three members are reset together.
// Pointers handed out earlier end here too.
void TMaterialList::Clear() {
  slots_.clear();
  scanned_ = 0;
  first_of_name_.clear();
}

// Looks in the table of names already passed, then goes on scanning where the last search stopped.
// Finding the third of five materials decodes the first three; a later search for the second
// decodes nothing, and one for an unknown name decodes the remaining two.
TMaterial3DS* TMaterialList::FindMaterial(std::string_view name) {
  const std::string key = LowerCase(name);
  const auto found = first_of_name_.find(key);
  if (found != first_of_name_.end()) return found->second;
  const std::int32_t count = MaterialCount();
  while (scanned_ < count) {
    TMaterial3DS* material = MaterialAt(scanned_);
    // Advanced only after the decoding succeeded, so a material that raised an error is tried
    // again by the next search.
    ++scanned_;
    // emplace keeps an entry that is already there, so of several materials with one name the
    // first stays the answer.
    first_of_name_.emplace(LowerCase(material->Name), material);
    if (SameText(material->Name, name)) return material;
  }
  return nullptr;
}

}  // namespace paseo

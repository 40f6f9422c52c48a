/*
 * Spells out material library files field by field through ArchiveBytes. MaterialLibraryFile
 * writes the version and record count, then appends what MaterialRecordBytes makes of each record.
 * The fields carry no names here, so the order of the calls is the file layout.
 */
#include "writers/material_file_writer.h"

#include "writers/archive_writer.h"

namespace paseo {

namespace {

void Triple(ArchiveBytes& out, const TAffineVector& v) { out.Single(v.x).Single(v.y).Single(v.z); }

void Colours(ArchiveBytes& out, const FaceRecord& face) {
  Triple(out, face.ambient);
  out.Single(face.diffuse.x).Single(face.diffuse.y).Single(face.diffuse.z).Single(face.diffuse.w);
  Triple(out, face.emission);
  Triple(out, face.specular);
}

void Settings(ArchiveBytes& out, const FaceRecord& face) { out.Byte(face.shininess).Int(face.polygonMode); }

// The flag goes first and is written even without a picture, since it tells whether picture bytes
// follow.
void Picture(ArchiveBytes& out, const std::optional<std::string>& picture) {
  out.Bool(picture.has_value());
  if (picture) out.Text(*picture);
}

}  // namespace

// Versions build on each other: 0 stops after the front colours, 1 adds the settings, back face,
// options and placement, and 2 appends the extra textures.
std::string MaterialRecordBytes(std::int32_t version, const MaterialRecord& record) {
  ArchiveBytes out;
  if (record.longName)
    out.LongText(record.name);
  else
    out.Text(record.name);
  Picture(out, record.picture);
  Colours(out, record.front);
  if (version >= 1) {
    Settings(out, record.front);
    Colours(out, record.back);
    Settings(out, record.back);
    // The count and the bytes are written independently, so a mismatch between them goes into the
    // file as given.
    out.Int(record.blendingMode).Int(record.optionsCount).Raw(record.optionBytes);
    Triple(out, record.offset);
    Triple(out, record.scale);
    out.Text(record.texture2Name);
  }
  if (version >= 2) {
    out.Int(static_cast<std::int32_t>(record.extras.size()));
    for (const ExtraTextureRecord& extra : record.extras) {
      Picture(out, extra.picture);
      out.Int(extra.textureIndex);
      Triple(out, extra.offset);
      Triple(out, extra.scale);
    }
  }
  return out.str();
}

std::string MaterialLibraryFile(std::int32_t version, const std::vector<MaterialRecord>& records,
                                std::optional<std::int32_t> count) {
  ArchiveBytes out;
  // An explicit count changes only this number: a count of 5 with two records still writes two
  // records.
  out.Int(version).Int(count.value_or(static_cast<std::int32_t>(records.size())));
  for (const MaterialRecord& record : records) out.Raw(MaterialRecordBytes(version, record));
  return out.str();
}

}  // namespace paseo

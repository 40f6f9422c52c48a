#pragma once

#include <cstdint>
#include <string>

#include "platform/core/vector_types.h"
#include "platform/materials/picture.h"
#include "platform/materials/revision.h"

namespace paseo {

enum TMinFilter : std::uint8_t {
  miNearest,
  miLinear,
  miNearestMipmapNearest,
  miLinearMipmapNearest,
  miNearestMipmapLinear,
  miLinearMipmapLinear,
};

enum TMagFilter : std::uint8_t { maNearest, maLinear };

enum TTextureMode : std::uint8_t { tmDecal, tmModulate, tmBlend, tmReplace };

// The picture a texture shows, kept in memory.
class TPersistentImage {
public:
  const TPicture& Picture() const { return picture_; }
  // A picture made in memory: the image then names no file.
  void SetPicture(TPicture picture);
  // Replaces the picture with the file's; raises ETexture "Could not open file: <name>" and
  // keeps the old picture when the file is missing or does not decode.
  void LoadFromFile(const std::string& fileName);
  void Clear();
  // The file name the picture was loaded from, as given; empty for pictures made in memory.
  const std::string& FileName() const { return file_name_; }
  void Assign(const TPersistentImage& source);

  std::uint64_t Revision() const { return revision_.Value(); }

private:
  TPicture picture_;
  std::string file_name_;
  TRevision revision_;
};

class TTexture {
public:
  TTexture() = default;
  TTexture(const TTexture&) = delete;
  TTexture& operator=(const TTexture&) = delete;

  TPersistentImage& Image() { return image_; }
  const TPersistentImage& Image() const { return image_; }

  bool Disabled() const { return disabled_; }
  void SetDisabled(bool disabled);
  TMinFilter MinFilter() const { return minFilter_; }
  void SetMinFilter(TMinFilter filter);
  TMagFilter MagFilter() const { return magFilter_; }
  void SetMagFilter(TMagFilter filter);
  TTextureMode TextureMode() const { return textureMode_; }
  void SetTextureMode(TTextureMode mode);

  // Changes of the settings or of the picture.
  std::uint64_t Revision() const;

  // Copies the settings and the picture.
  void Assign(const TTexture& source);

private:
  TPersistentImage image_;
  bool disabled_ = true;
  TMinFilter minFilter_ = miLinearMipmapLinear;
  TMagFilter magFilter_ = maLinear;
  TTextureMode textureMode_ = tmDecal;
  TRevision settings_;
};

// An extra texture layer of a material.
class TTextureExItem {
public:
  TTextureExItem() = default;
  TTextureExItem(const TTextureExItem&) = delete;
  TTextureExItem& operator=(const TTextureExItem&) = delete;

  TTexture& Texture() { return texture_; }
  const TTexture& Texture() const { return texture_; }

  std::int32_t TextureIndex() const { return textureIndex_; }
  // Negative indices become 0.
  void SetTextureIndex(std::int32_t index);
  const TAffineVector& TextureOffset() const { return textureOffset_; }
  void SetTextureOffset(const TAffineVector& offset);
  const TAffineVector& TextureScale() const { return textureScale_; }
  void SetTextureScale(const TAffineVector& scale);

  std::uint64_t Revision() const;
  void Assign(const TTextureExItem& source);

private:
  TTexture texture_;
  std::int32_t textureIndex_ = 0;
  TAffineVector textureOffset_{0, 0, 0};
  TAffineVector textureScale_{1, 1, 1};
  TRevision settings_;
};

}  // namespace paseo

/*
 * Keeps a texture's picture and settings, each under its own stamp, so that a reader can tell from
 * one number whether either moved. Every picture change goes through SetPicture, which also drops
 * the file name, so callers that have a name store it afterwards. An extra layer nests a whole
 * texture and folds that texture's stamp into its own.
 */
#include "platform/materials/texture.h"

#include <algorithm>
#include <utility>

namespace paseo {

void TPersistentImage::SetPicture(TPicture picture) {
  picture_ = std::move(picture);
  file_name_.clear();
  revision_.Bump();
}

void TPersistentImage::LoadFromFile(const std::string& fileName) {
  SetPicture(LoadPictureFile(fileName));
  file_name_ = fileName;
}

// Without the self test, SetPicture would clear the very file name that is copied next.
void TPersistentImage::Assign(const TPersistentImage& source) {
  if (&source == this) return;
  SetPicture(source.picture_);
  file_name_ = source.file_name_;
}

void TPersistentImage::Clear() { SetPicture(TPicture()); }

void TTexture::SetDisabled(bool disabled) {
  disabled_ = disabled;
  settings_.Bump();
}

void TTexture::SetMinFilter(TMinFilter filter) {
  PASEO_ASSERT(filter <= miLinearMipmapLinear);
  minFilter_ = filter;
  settings_.Bump();
}

void TTexture::SetMagFilter(TMagFilter filter) {
  PASEO_ASSERT(filter <= maLinear);
  magFilter_ = filter;
  settings_.Bump();
}

void TTexture::SetTextureMode(TTextureMode mode) {
  PASEO_ASSERT(mode <= tmReplace);
  textureMode_ = mode;
  settings_.Bump();
}

// The larger stamp is the later change: with settings at 7 and image at 9 this gives 9, and a
// filter change that draws 10 then gives 10.
std::uint64_t TTexture::Revision() const { return std::max(settings_.Value(), image_.Revision()); }

void TTexture::Assign(const TTexture& source) {
  if (&source == this) return;
  image_.Assign(source.image_);
  disabled_ = source.disabled_;
  minFilter_ = source.minFilter_;
  magFilter_ = source.magFilter_;
  textureMode_ = source.textureMode_;
  settings_.Bump();
}

// An index of -3 is stored as 0; no upper limit is applied here.
void TTextureExItem::SetTextureIndex(std::int32_t index) {
  textureIndex_ = std::max(index, 0);
  settings_.Bump();
}

void TTextureExItem::SetTextureOffset(const TAffineVector& offset) {
  textureOffset_ = offset;
  settings_.Bump();
}

void TTextureExItem::SetTextureScale(const TAffineVector& scale) {
  textureScale_ = scale;
  settings_.Bump();
}

std::uint64_t TTextureExItem::Revision() const { return std::max(settings_.Value(), texture_.Revision()); }

void TTextureExItem::Assign(const TTextureExItem& source) {
  if (&source == this) return;
  texture_.Assign(source.texture_);
  textureIndex_ = source.textureIndex_;
  textureOffset_ = source.textureOffset_;
  textureScale_ = source.textureScale_;
  settings_.Bump();
}

}  // namespace paseo

#include "platform/materials/material_library.h"

#include <algorithm>
#include <utility>

#include "platform/core/exceptions.h"

namespace paseo {

namespace {

constexpr const char* kDefaultName = "LibMaterial";

}  // namespace

std::int32_t NameHashKey(std::string_view name) {
  auto key = static_cast<std::uint32_t>(name.size());
  for (char c : name) key = key * 2 + static_cast<std::uint8_t>(c);
  return static_cast<std::int32_t>(key);
}

void TLibMaterial::SetName(const std::string& name) {
  if (!listed_) {
    name_ = name;
    nameHashKey_ = paseo::NameHashKey(name_);
    revision_.Bump();
    return;
  }
  TLibMaterials& list = library_->Materials();
  list.Rename(*this, list.NameIsFree(name, this) ? name : list.FreeNameFrom(name, this));
}

void TLibMaterial::SetTextureOffset(const TAffineVector& offset) {
  textureOffset_ = offset;
  revision_.Bump();
}

void TLibMaterial::SetTextureScale(const TAffineVector& scale) {
  textureScale_ = scale;
  revision_.Bump();
}

void TLibMaterial::SetTexture2Name(const std::string& name) {
  texture2Name_ = name;
  revision_.Bump();
}

std::int32_t TLibMaterial::Index() const {
  return library_ != nullptr ? library_->Materials().IndexOf(this) : -1;
}

std::uint64_t TLibMaterial::Revision() const { return std::max(revision_.Value(), material_.Revision()); }

TLibMaterial& TLibMaterials::Items(std::int32_t index) {
  PASEO_ASSERT(index >= 0 && index < Count());
  return *items_[static_cast<std::size_t>(index)];
}

const TLibMaterial& TLibMaterials::Items(std::int32_t index) const {
  return const_cast<TLibMaterials*>(this)->Items(index);
}

bool TLibMaterials::NameIsFree(std::string_view name, const TLibMaterial* except) const {
  const auto found = nameCount_.find(std::string(name));
  std::int32_t count = found == nameCount_.end() ? 0 : found->second;
  if (except != nullptr && except->listed_ && except->library_ == library_ && except->name_ == name) --count;
  return count <= 0;
}

std::string TLibMaterials::FreeNameFrom(const std::string& base, const TLibMaterial* except) {
  std::int64_t& suffix = suffixHint_.try_emplace(base, 1).first->second;
  for (;; ++suffix) {
    std::string candidate = base + std::to_string(suffix);
    // The material's own (temporary) name counts as free: the hint stays, since the name is
    // still taken by it afterwards.
    if (NameIsFree(candidate, except)) return candidate;
  }
}

void TLibMaterials::Rename(TLibMaterial& material, std::string name) {
  auto old = nameCount_.find(material.name_);
  if (old != nameCount_.end() && --old->second == 0) {
    nameCount_.erase(old);
    NameFreed(material.name_);
  }
  material.name_ = std::move(name);
  material.nameHashKey_ = paseo::NameHashKey(material.name_);
  material.revision_.Bump();
  ++nameCount_[material.name_];
  revision_.Bump();
}

void TLibMaterials::NameFreed(const std::string& name) {
  // The freed name may be base + k for every split that leaves a decimal suffix without a
  // leading zero; each such base may again find k free.
  std::int64_t k = 0;
  std::int64_t place = 1;
  for (std::size_t j = name.size(); j-- > 0 && place <= 100'000'000'000'000'000;) {
    const char c = name[j];
    if (c < '0' || c > '9') break;
    k += (c - '0') * place;
    place *= 10;
    if (c == '0') continue;
    auto hint = suffixHint_.find(name.substr(0, j));
    if (hint != suffixHint_.end() && hint->second > k) hint->second = k;
  }
}

TLibMaterial& TLibMaterials::Add() {
  auto material = std::make_unique<TLibMaterial>(library_);
  material->name_ = NameIsFree(kDefaultName, nullptr) ? std::string(kDefaultName) : FreeNameFrom(kDefaultName);
  material->nameHashKey_ = paseo::NameHashKey(material->name_);
  material->listed_ = true;
  ++nameCount_[material->name_];
  items_.push_back(std::move(material));
  revision_.Bump();
  return *items_.back();
}

void TLibMaterials::Delete(std::int32_t index) {
  PASEO_ASSERT(index >= 0 && index < Count());
  const auto at = items_.begin() + index;
  const std::string name = (*at)->name_;
  items_.erase(at);
  auto count = nameCount_.find(name);
  if (count != nameCount_.end() && --count->second == 0) {
    nameCount_.erase(count);
    NameFreed(name);
  }
  revision_.Bump();
}

void TLibMaterials::Clear() {
  items_.clear();
  nameCount_.clear();
  suffixHint_.clear();
  revision_.Bump();
}

std::int32_t TLibMaterials::IndexOf(const TLibMaterial* material) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == material) return static_cast<std::int32_t>(i);
  return -1;
}

TLibMaterial* TMaterialLibrary::MaterialByName(std::string_view name) {
  const std::int32_t key = NameHashKey(name);
  for (const auto& material : materials_)
    if (material->NameHashKey() == key && material->Name() == name) return material.get();
  return nullptr;
}

const TLibMaterial* TMaterialLibrary::MaterialByName(std::string_view name) const {
  return const_cast<TMaterialLibrary*>(this)->MaterialByName(name);
}

TLibMaterial& TMaterialLibrary::AddTextureMaterial(const std::string& name, TPicture bitmap) {
  TLibMaterial& material = materials_.Add();
  material.SetName(name);
  TTexture& texture = material.Material().Texture();
  texture.SetMinFilter(miLinearMipmapLinear);
  texture.SetMagFilter(maLinear);
  texture.SetTextureMode(tmModulate);
  texture.SetDisabled(false);
  texture.Image().SetPicture(std::move(bitmap));
  return material;
}

}  // namespace paseo

/*
 * Keeps an ordered list of uniquely named materials, with a name index and numbering hints that
 * speed up lookups and automatic names. Adding, renaming and deleting must keep the list, each
 * material's stored position, the index and the hints in step. Index keys are views into the
 * materials' own name strings, so an entry goes before its name changes or its material is
 * destroyed. A listed material's SetName goes through the list to get a free name; an unlisted one
 * takes the name as given.
 */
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
  // Unsigned steps make the wrap well defined, and the byte cast keeps characters above 127 from
  // counting as negative. "ab" starts at 2, then 2 * 2 + 97 = 101, then 101 * 2 + 98 = 300.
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
  // Passing the material itself as the exception lets it be given its current name again without
  // gaining a number.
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
  const auto found = byName_.find(name);
  return found == byName_.end() || (except != nullptr && found->second == except);
}

TLibMaterial* TLibMaterials::FindByName(std::string_view name) const {
  const auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : found->second;
}

std::string TLibMaterials::FreeNameFrom(const std::string& base, const TLibMaterial* except) {
  // A reference into the map, so the loop's steps are remembered. With base1 and base2 taken, the
  // hint moves from 1 to 3 and the next search starts there.
  std::int64_t& suffix = suffixHint_.try_emplace(base, 1).first->second;
  for (;; ++suffix) {
    std::string candidate = base + std::to_string(suffix);
    // The material's own (temporary) name counts as free: the hint stays, since the name is
    // still taken by it afterwards.
    if (NameIsFree(candidate, except)) return candidate;
  }
}

void TLibMaterials::Rename(TLibMaterial& material, std::string name) {
  // The index's key views the material's name: it goes before the name changes.
  const auto old = byName_.find(material.name_);
  if (old != byName_.end() && old->second == &material) {
    byName_.erase(old);
    NameFreed(material.name_);
  }
  material.name_ = std::move(name);
  material.nameHashKey_ = paseo::NameHashKey(material.name_);
  material.revision_.Bump();
  // The name must be free by now: an entry left by another material would be redirected here while
  // its key still viewed that material's string.
  byName_[material.name_] = &material;
  revision_.Bump();
}

void TLibMaterials::NameFreed(const std::string& name) {
  // The freed name may be base + k for every split that leaves a decimal suffix without a
  // leading zero; each such base may again find k free.
  std::int64_t k = 0;
  std::int64_t place = 1;
  // Stops after 18 digits, which keeps k below 10^18 and within 64 bits.
  for (std::size_t j = name.size(); j-- > 0 && place <= 100'000'000'000'000'000;) {
    const char c = name[j];
    if (c < '0' || c > '9') break;
    k += (c - '0') * place;
    place *= 10;
    // A zero still counts as a place but cannot begin a suffix. "Rock120" therefore lowers the
    // hints of "Rock1" to 20 and of "Rock" to 120, if they were higher.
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
  material->index_ = Count();
  // The key stays valid when the pointer moves into the list, because the material itself stays
  // where it was allocated.
  byName_[material->name_] = material.get();
  items_.push_back(std::move(material));
  revision_.Bump();
  return *items_.back();
}

void TLibMaterials::Delete(std::int32_t index) {
  PASEO_ASSERT(index >= 0 && index < Count());
  const auto at = items_.begin() + index;
  // A copy, since the name is still needed after the material is destroyed.
  const std::string name = (*at)->name_;
  const auto named = byName_.find(name);
  if (named != byName_.end() && named->second == at->get()) byName_.erase(named);
  items_.erase(at);
  for (std::size_t i = static_cast<std::size_t>(index); i < items_.size(); ++i)
    items_[i]->index_ = static_cast<std::int32_t>(i);
  if (!byName_.contains(name)) NameFreed(name);
  revision_.Bump();
}

void TLibMaterials::Clear() {
  byName_.clear();  // its keys view the materials' names
  items_.clear();
  suffixHint_.clear();
  revision_.Bump();
}

std::int32_t TLibMaterials::IndexOf(const TLibMaterial* material) const {
  // Reads the material's own fields, so the pointer must be null or point to a living material.
  if (material == nullptr || !material->listed_ || material->library_ != library_) return -1;
  const std::int32_t index = material->index_;
  return index >= 0 && index < Count() && items_[static_cast<std::size_t>(index)].get() == material ? index : -1;
}

TLibMaterial* TMaterialLibrary::MaterialByName(std::string_view name) { return materials_.FindByName(name); }

const TLibMaterial* TMaterialLibrary::MaterialByName(std::string_view name) const {
  return const_cast<TMaterialLibrary*>(this)->MaterialByName(name);
}

TLibMaterial& TMaterialLibrary::AddTextureMaterial(const std::string& name, TPicture bitmap) {
  TLibMaterial& material = materials_.Add();
  // The material first carries a default name, then takes the requested one or a numbered form of
  // it, so callers should read Name() back.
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

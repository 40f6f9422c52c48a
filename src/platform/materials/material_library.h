#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/vector_types.h"
#include "platform/materials/material.h"
#include "platform/materials/picture.h"
#include "platform/materials/revision.h"

namespace paseo {

class TMaterialLibrary;

// A material's name key, kept with its name: the name's length, then key * 2 + byte for every
// byte, wrapping at 32 bits.
std::int32_t NameHashKey(std::string_view name);

// A named material of a library.
class TLibMaterial {
public:
  // Only a library creates its materials (TLibMaterials::Add).
  explicit TLibMaterial(TMaterialLibrary* library) : library_(library) {}
  TLibMaterial(const TLibMaterial&) = delete;
  TLibMaterial& operator=(const TLibMaterial&) = delete;

  const std::string& Name() const { return name_; }
  // A name another material of the library already has becomes the first free one of name1,
  // name2, ...
  void SetName(const std::string& name);
  std::int32_t NameHashKey() const { return nameHashKey_; }

  TMaterial& Material() { return material_; }
  const TMaterial& Material() const { return material_; }

  const TAffineVector& TextureOffset() const { return textureOffset_; }
  void SetTextureOffset(const TAffineVector& offset);
  const TAffineVector& TextureScale() const { return textureScale_; }
  void SetTextureScale(const TAffineVector& scale);
  const std::string& Texture2Name() const { return texture2Name_; }
  void SetTexture2Name(const std::string& name);

  // The owning library (none for a material outside any library) and the position in its
  // material list (-1 outside any library).
  TMaterialLibrary* Library() const { return library_; }
  std::int32_t Index() const;

  // The newest stamp of the library material and its material.
  std::uint64_t Revision() const;

private:
  friend class TLibMaterials;
  TMaterialLibrary* library_;
  bool listed_ = false;  // in its library's list (TLibMaterials::Add)
  std::int32_t index_ = -1;  // its position there, kept by the list
  std::string name_;
  std::int32_t nameHashKey_ = paseo::NameHashKey("");
  TMaterial material_;
  TAffineVector textureOffset_{0, 0, 0};
  TAffineVector textureScale_{1, 1, 1};
  std::string texture2Name_;
  TRevision revision_;
};

// The materials of a library, in order; owns them.
class TLibMaterials {
public:
  explicit TLibMaterials(TMaterialLibrary* library) : library_(library) {}
  TLibMaterials(const TLibMaterials&) = delete;
  TLibMaterials& operator=(const TLibMaterials&) = delete;

  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  // An index outside 0 .. Count() - 1 raises EAssertionFailed.
  TLibMaterial& Items(std::int32_t index);
  const TLibMaterial& Items(std::int32_t index) const;
  TLibMaterial& operator[](std::int32_t index) { return Items(index); }
  const TLibMaterial& operator[](std::int32_t index) const { return Items(index); }

  // Appends a new material named "LibMaterial" or the first free "LibMaterial1",
  // "LibMaterial2", ...
  TLibMaterial& Add();
  void Delete(std::int32_t index);
  void Clear();
  // -1 when the material is not in this list. Constant time: each material knows its place.
  std::int32_t IndexOf(const TLibMaterial* material) const;
  // The material of that name (bytes compared exactly), none when there is none; names in a
  // list are unique. Constant time on average.
  TLibMaterial* FindByName(std::string_view name) const;

  // A name not taken by any material other than except.
  bool NameIsFree(std::string_view name, const TLibMaterial* except) const;

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  // Moves when materials are added, removed or renamed.
  std::uint64_t Revision() const { return revision_.Value(); }

private:
  friend class TLibMaterial;
  // The first free name among base + 1, base + 2, ...; a name only except carries is free.
  std::string FreeNameFrom(const std::string& base, const TLibMaterial* except = nullptr);
  void Rename(TLibMaterial& material, std::string name);
  // Keeps the suffix hints true when no material carries name any more.
  void NameFreed(const std::string& name);

  TMaterialLibrary* library_;
  std::vector<std::unique_ptr<TLibMaterial>> items_;
  // The material carrying each name (names in a list are unique), so that lookups and renaming
  // stay cheap in long lists.
  std::unordered_map<std::string_view, TLibMaterial*> byName_;
  // For each base name, a suffix below which every base + suffix is known to be taken; valid
  // until a name is freed.
  std::unordered_map<std::string, std::int64_t> suffixHint_;
  TRevision revision_;
};

// A library of named materials. Scene objects refer to its materials by name; a material may
// disappear when the library is reloaded, so a reference is looked up again with
// MaterialByName whenever Materials().Revision() has moved.
class TMaterialLibrary {
public:
  TMaterialLibrary() = default;
  TMaterialLibrary(const TMaterialLibrary&) = delete;
  TMaterialLibrary& operator=(const TMaterialLibrary&) = delete;

  TLibMaterials& Materials() { return materials_; }
  const TLibMaterials& Materials() const { return materials_; }

  // When on, loading a file updates materials of the same name instead of replacing all.
  bool MergeOnLoad() const { return mergeOnLoad_; }
  void SetMergeOnLoad(bool merge) { mergeOnLoad_ = merge; }

  // The material whose name equals the name, bytes compared exactly (names in a library are
  // unique); none when there is no such material. Found through the list's name index.
  TLibMaterial* MaterialByName(std::string_view name);
  const TLibMaterial* MaterialByName(std::string_view name) const;

  // Appends a material named through the renaming rule, with an enabled texture showing the
  // bitmap (tmModulate, miLinearMipmapLinear, maLinear).
  TLibMaterial& AddTextureMaterial(const std::string& name, TPicture bitmap);

private:
  TLibMaterials materials_{this};
  bool mergeOnLoad_ = false;
};

// MaterialByName on a library that may be none.
inline TLibMaterial* MaterialByName(TMaterialLibrary* library, std::string_view name) {
  return library != nullptr ? library->MaterialByName(name) : nullptr;
}

}  // namespace paseo

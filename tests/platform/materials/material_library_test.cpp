/*
 * Exercises the defaults, ranges, copying and change stamps of a single material, and the naming,
 * lookup and order of materials in a library. SetName keeps names unique by appending the lowest
 * free number when another material holds the name. Change stamps nest: a change to a face,
 * texture or extra layer shows in the material and its library entry, while the list's own stamp
 * ignores such changes but moves on a rename. The tests hold references from Add while other
 * materials come and go, so entries must stay put in memory.
 */
#include "platform/materials/material_library.h"

#include <gtest/gtest.h>

#include "support/picture_files.h"

namespace paseo {
namespace {

// Gives the names in list order, so one comparison checks both naming and positions.
std::vector<std::string> Names(const TMaterialLibrary& library) {
  std::vector<std::string> names;
  for (const auto& m : library.Materials()) names.push_back(m->Name());
  return names;
}

TEST(MaterialTest, ANewMaterialHasTheDocumentedDefaults) {
  TMaterialLibrary library;
  const TLibMaterial& lib = library.Materials().Add();
  const TMaterial& m = lib.Material();
  for (const TFaceProperties* face : {&m.FrontProperties(), &m.BackProperties()}) {
    EXPECT_EQ(face->Ambient(), (TVector{0.2f, 0.2f, 0.2f, 1}));
    EXPECT_EQ(face->Diffuse(), (TVector{0.8f, 0.8f, 0.8f, 1}));
    EXPECT_EQ(face->Emission(), (TVector{0, 0, 0, 1}));
    EXPECT_EQ(face->Specular(), (TVector{0, 0, 0, 1}));
    EXPECT_EQ(face->Shininess(), 0);
    EXPECT_EQ(face->PolygonMode(), pmFill);
  }
  EXPECT_EQ(m.BlendingMode(), bmOpaque);
  EXPECT_EQ(m.MaterialOptions(), TMaterialOptions{});
  EXPECT_TRUE(m.Texture().Disabled());
  EXPECT_EQ(m.Texture().MinFilter(), miLinearMipmapLinear);
  EXPECT_EQ(m.Texture().MagFilter(), maLinear);
  // A bare material starts with tmDecal and a disabled texture; AddTextureMaterial switches both,
  // as the last test checks.
  EXPECT_EQ(m.Texture().TextureMode(), tmDecal);
  EXPECT_FALSE(m.Texture().Image().Picture().HasGraphic());
  EXPECT_EQ(m.TextureExCount(), 0);
  EXPECT_EQ(lib.TextureOffset(), (TAffineVector{0, 0, 0}));
  EXPECT_EQ(lib.TextureScale(), (TAffineVector{1, 1, 1}));
  EXPECT_EQ(lib.Texture2Name(), "");
}

TEST(MaterialTest, SettersKeepValuesInRange) {
  TFaceProperties face;
  face.SetShininess(200);
  // Shininess is clamped to 0..128, while an enumeration value out of range is an assertion, not a
  // correction.
  EXPECT_EQ(face.Shininess(), 128);
  face.SetShininess(-5);
  EXPECT_EQ(face.Shininess(), 0);
  EXPECT_THROW(face.SetPolygonMode(static_cast<TPolygonMode>(3)), EAssertionFailed);

  TMaterial material;
  EXPECT_THROW(material.SetBlendingMode(static_cast<TBlendingMode>(6)), EAssertionFailed);
  EXPECT_THROW(material.TextureEx(0), EAssertionFailed);

  TTextureExItem item;
  item.SetTextureIndex(-3);
  EXPECT_EQ(item.TextureIndex(), 0);
  item.SetTextureIndex(4);
  EXPECT_EQ(item.TextureIndex(), 4);

  // Only two bits survive: 0x01 is moIgnoreFog and 0x02 is moNoLighting, so 0xFF comes down to
  // both.
  EXPECT_EQ(TMaterialOptions::FromByte(0xFF), (TMaterialOptions{moIgnoreFog, moNoLighting}));
  EXPECT_EQ(TMaterialOptions::FromByte(0x02).AsByte(), 0x02);
  EXPECT_TRUE(TMaterialOptions::FromByte(0x01).Contains(moIgnoreFog));
  EXPECT_FALSE(TMaterialOptions::FromByte(0x01).Contains(moNoLighting));
}

TEST(MaterialTest, AssignCopiesEverythingDeeply) {
  TMaterial source;
  source.FrontProperties().SetDiffuse({0.1f, 0.2f, 0.3f, 0.4f});
  source.BackProperties().SetShininess(77);
  source.SetBlendingMode(bmAdditive);
  source.SetMaterialOptions({moNoLighting});
  source.Texture().SetDisabled(false);
  source.Texture().SetTextureMode(tmReplace);
  source.Texture().Image().SetPicture(test::TestPattern(2, 2));
  source.AddTextureEx().SetTextureIndex(3);

  TMaterial copy;
  // Two layers stand here beforehand so that Assign must replace them; merging would leave three
  // instead of one.
  copy.AddTextureEx();
  copy.AddTextureEx();
  copy.Assign(source);
  EXPECT_EQ(copy.FrontProperties().Diffuse(), (TVector{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(copy.BackProperties().Shininess(), 77);
  EXPECT_EQ(copy.BlendingMode(), bmAdditive);
  EXPECT_EQ(copy.MaterialOptions(), TMaterialOptions{moNoLighting});
  EXPECT_FALSE(copy.Texture().Disabled());
  EXPECT_EQ(copy.Texture().TextureMode(), tmReplace);
  EXPECT_EQ(copy.Texture().Image().Picture(), test::TestPattern(2, 2));
  ASSERT_EQ(copy.TextureExCount(), 1);
  EXPECT_EQ(copy.TextureEx(0).TextureIndex(), 3);
  source.TextureEx(0).SetTextureIndex(9);
  EXPECT_EQ(copy.TextureEx(0).TextureIndex(), 3) << "the items are copies, not shared";
}

TEST(MaterialTest, RevisionsMoveWithEveryChangeAndOnlyThen) {
  TMaterialLibrary library;
  TLibMaterial& lib = library.Materials().Add();
  TMaterial& m = lib.Material();
  const auto list = library.Materials().Revision();

  // Takes both stamps before the change and compares them after it, so a nested change that fails
  // to reach the material or its library entry is named in the failure.
  auto moves = [&](const char* what, auto change) {
    const auto material = m.Revision();
    const auto libMaterial = lib.Revision();
    change();
    EXPECT_NE(m.Revision(), material) << what;
    EXPECT_NE(lib.Revision(), libMaterial) << what;
  };
  moves("front colour", [&] { m.FrontProperties().SetAmbient({1, 0, 0, 1}); });
  moves("back polygon mode", [&] { m.BackProperties().SetPolygonMode(pmLines); });
  moves("blending", [&] { m.SetBlendingMode(bmModulate); });
  moves("texture setting", [&] { m.Texture().SetMinFilter(miNearest); });
  moves("texture picture", [&] { m.Texture().Image().SetPicture(test::TestPattern(1, 1)); });
  moves("extra layer", [&] { m.AddTextureEx(); });
  // Needs the layer added by the step above, as TextureEx asserts on a missing index.
  moves("extra layer picture", [&] { m.TextureEx(0).Texture().Image().SetPicture(test::TestPattern(1, 1)); });
  EXPECT_EQ(library.Materials().Revision(), list) << "no material was added, removed or renamed";

  // The picture has a stamp of its own, so a new image can be told from a changed setting such as
  // the texture mode.
  const auto picture = m.Texture().Image().Revision();
  m.Texture().SetTextureMode(tmBlend);
  EXPECT_EQ(m.Texture().Image().Revision(), picture) << "settings leave the picture's stamp alone";
  const auto unchanged = m.Revision();
  EXPECT_EQ(m.Revision(), unchanged);

  lib.SetName("Stone");
  EXPECT_NE(library.Materials().Revision(), list);
}

TEST(MaterialLibraryTest, NewMaterialsTakeTheFirstFreeDefaultName) {
  TMaterialLibrary library;
  for (int i = 0; i < 4; ++i) library.Materials().Add();
  EXPECT_EQ(Names(library), (std::vector<std::string>{"LibMaterial", "LibMaterial1", "LibMaterial2", "LibMaterial3"}));
  // The higher index goes first, because deleting 0 would shift the rest down. That leaves
  // LibMaterial2 and LibMaterial3, so the three additions take the bare name, then 1, then 4.
  library.Materials().Delete(1);
  library.Materials().Delete(0);
  library.Materials().Add();
  library.Materials().Add();
  library.Materials().Add();
  EXPECT_EQ(Names(library), (std::vector<std::string>{"LibMaterial2", "LibMaterial3", "LibMaterial",
                                                       "LibMaterial1", "LibMaterial4"}));
}

TEST(MaterialLibraryTest, RenamingToATakenNameAppendsTheFirstFreeNumber) {
  TMaterialLibrary library;
  TLibMaterial& a = library.Materials().Add();
  TLibMaterial& b = library.Materials().Add();
  TLibMaterial& c = library.Materials().Add();
  TLibMaterial& d = library.Materials().Add();
  a.SetName("Wall");
  b.SetName("Wall");
  c.SetName("Wall");
  EXPECT_EQ(Names(library), (std::vector<std::string>{"Wall", "Wall1", "Wall2", "LibMaterial3"}));
  a.SetName("Wall");
  EXPECT_EQ(a.Name(), "Wall") << "its own name is not taken by another";
  b.SetName("Floor");  // frees Wall1
  // Wall is still held by a and Wall2 by c, so the freed 1 is the lowest number left.
  d.SetName("Wall");
  EXPECT_EQ(d.Name(), "Wall1");
  d.SetName("Wall1");
  EXPECT_EQ(d.Name(), "Wall1");
  EXPECT_EQ(b.Name(), "Floor");
  EXPECT_EQ(a.NameHashKey(), NameHashKey("Wall"));
  EXPECT_EQ(b.NameHashKey(), NameHashKey("Floor"));
}

TEST(MaterialLibraryTest, ADefaultNameTakenAgainGetsOneNotTwo) {
  // The second material's temporary name is LibMaterial1 itself; it is not taken by another.
  TMaterialLibrary library;
  library.Materials().Add();
  TLibMaterial& second = library.Materials().Add();
  second.SetName("LibMaterial");
  EXPECT_EQ(second.Name(), "LibMaterial1");
  // The rename above used up no number, so 2 is the next one free.
  EXPECT_EQ(library.Materials().Add().Name(), "LibMaterial2");
}

TEST(MaterialLibraryTest, AFreedNameIsFoundAgainUnderEveryBaseItExtends) {
  TMaterialLibrary library;
  std::vector<TLibMaterial*> walls;
  for (int i = 0; i < 14; ++i) {
    walls.push_back(&library.Materials().Add());
    walls.back()->SetName("Wall");
  }
  EXPECT_EQ(walls[13]->Name(), "Wall13");
  TLibMaterial& extra = library.Materials().Add();
  extra.SetName("Wall1");
  // Wall1 is taken, and so are Wall11, Wall12 and Wall13, which read as Wall1 followed by 1, 2 and
  // 3; 4 is the first suffix free.
  EXPECT_EQ(extra.Name(), "Wall14");
  // "Wall12" is Wall + 12 and Wall1 + 2: freeing it makes it the answer for both bases.
  walls[12]->SetName("Gone");
  extra.SetName("Wall1");
  EXPECT_EQ(extra.Name(), "Wall12");
  walls[12]->SetName("Wall12");
  // The name is now held by extra, so the suffix goes on the whole requested name: Wall12 + 1.
  EXPECT_EQ(walls[12]->Name(), "Wall121");
  extra.SetName("Other");
  // With Wall12 given up by extra, the base Wall finds 1 to 11 in use and takes 12. The new entry
  // follows fourteen walls and extra, hence index 15.
  library.Materials().Add().SetName("Wall");
  EXPECT_EQ(library.Materials()[15].Name(), "Wall12");
}

TEST(MaterialLibraryTest, ManyEqualNamesStayCheap) {
  TMaterialLibrary library;
  // Trying numbers from 1 at each rename would cost about 200 million attempts (20000 * 19999 /
  // 2).
  for (int i = 0; i < 20000; ++i) library.Materials().Add().SetName("Same");
  EXPECT_EQ(library.Materials()[19999].Name(), "Same19999");
}

TEST(MaterialLibraryTest, NameHashKeyDoublesAndAddsUnsignedBytes) {
  // The key starts as the length, then doubles and adds each byte: "ab" gives 2 * 2 + 97 = 101,
  // then 101 * 2 + 98 = 300. Overflow wraps in 32 bits: 33 bytes of 1 add up to 2^33 - 1, whose
  // low 32 bits are all set.
  EXPECT_EQ(NameHashKey(""), 0);
  EXPECT_EQ(NameHashKey("A"), 1 * 2 + 65);
  EXPECT_EQ(NameHashKey("ab"), (2 * 2 + 97) * 2 + 98);
  EXPECT_EQ(NameHashKey("\xFF"), 1 * 2 + 255) << "bytes count as 0..255";
  // 33 bytes: the length and the first byte's bits are shifted out of 32 bits.
  EXPECT_EQ(NameHashKey(std::string(33, '\x01')), static_cast<std::int32_t>(0xFFFFFFFFu));
}

TEST(MaterialLibraryTest, MaterialByNameComparesExactly) {
  TMaterialLibrary library;
  library.Materials().Add().SetName("Suelo");
  TLibMaterial& second = library.Materials().Add();
  second.SetName("suelo");
  EXPECT_EQ(library.MaterialByName("suelo"), &second);
  EXPECT_EQ(library.MaterialByName("Suelo")->Index(), 0);
  EXPECT_EQ(library.MaterialByName("SUELO"), nullptr);
  EXPECT_EQ(library.MaterialByName(""), nullptr);
  // The free function accepts a null library and finds nothing in it.
  EXPECT_EQ(MaterialByName(nullptr, "Suelo"), nullptr);
  EXPECT_EQ(second.Index(), 1);
  library.Materials().Delete(0);
  EXPECT_EQ(second.Index(), 0);
  EXPECT_EQ(library.MaterialByName("Suelo"), nullptr) << "deleted";
  // Renamed: found by the new name only; positions follow every deletion.
  second.SetName("Techo");
  EXPECT_EQ(library.MaterialByName("suelo"), nullptr);
  EXPECT_EQ(library.MaterialByName("Techo"), &second);
  for (const char* name : {"a", "b", "c"}) library.Materials().Add().SetName(name);
  library.Materials().Delete(1);
  // Techo, a, b, c became Techo, b, c, so the positions after the deleted one dropped by one.
  EXPECT_EQ(library.MaterialByName("c")->Index(), 2);
  EXPECT_EQ(library.MaterialByName("b")->Index(), 1);
  TMaterialLibrary other;
  // A material of another library is unknown here, as is null: both answer -1 rather than raise an
  // error.
  EXPECT_EQ(other.Materials().IndexOf(&second), -1);
  EXPECT_EQ(library.Materials().IndexOf(nullptr), -1);
}

TEST(MaterialLibraryTest, AddTextureMaterialEnablesTheTexture) {
  TMaterialLibrary library;
  library.Materials().Add().SetName("Brick");
  TLibMaterial& m = library.AddTextureMaterial("Brick", test::TestPattern(4, 2));
  // AddTextureMaterial goes through the same unique naming, so a caller must read the name back
  // rather than assume it.
  EXPECT_EQ(m.Name(), "Brick1");
  EXPECT_EQ(m.Index(), 1);
  const TTexture& t = m.Material().Texture();
  EXPECT_FALSE(t.Disabled());
  EXPECT_EQ(t.TextureMode(), tmModulate);
  EXPECT_EQ(t.MinFilter(), miLinearMipmapLinear);
  EXPECT_EQ(t.MagFilter(), maLinear);
  EXPECT_EQ(t.Image().Picture(), test::TestPattern(4, 2));
}

}  // namespace
}  // namespace paseo

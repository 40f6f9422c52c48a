#include "archive/material_library_file.h"

#include <gtest/gtest.h>

#include "support/archive_writer.h"
#include "support/material_file_writer.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

using test::ExtraTextureRecord;
using test::MaterialLibraryFile;
using test::MaterialRecord;
using test::TestPattern;

// Gives every call its own stream, so reading starts at the first byte. The library is not emptied
// here: whether earlier materials survive is decided by ReadLibraryStream. Exceptions pass through
// to the test.
void Read(TMaterialLibrary& library, const std::string& bytes) {
  TMemoryStream stream(bytes);
  ReadLibraryStream(library, stream);
}

std::string Written(const TMaterialLibrary& library) {
  TMemoryStream stream;
  WriteLibraryStream(library, stream);
  return stream.AsString();
}

// Catches only E and types derived from it; anything else leaves the function and fails the test.
// When nothing is thrown, the returned text matches no expected message, so the comparison fails
// with a readable reason.
template <class E>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.what();
  }
  return "(nothing raised)";
}

std::vector<std::string> Names(const TMaterialLibrary& library) {
  std::vector<std::string> names;
  for (const auto& m : library.Materials()) names.push_back(m->Name());
  return names;
}

// Compares only what is stored for a texture. Texture mode and filters are not in the file, so two
// libraries may differ in them and still count as equal here.
void ExpectSameTexture(const TTexture& a, const TTexture& b) {
  EXPECT_EQ(a.Disabled(), b.Disabled());
  EXPECT_EQ(a.Image().Picture(), b.Image().Picture());
}

// Floats are compared exactly, because the file must return the very values that were set, without
// rounding or clamping.
void ExpectSameFace(const TFaceProperties& a, const TFaceProperties& b) {
  EXPECT_EQ(a.Ambient(), b.Ambient());
  EXPECT_EQ(a.Diffuse(), b.Diffuse());
  EXPECT_EQ(a.Emission(), b.Emission());
  EXPECT_EQ(a.Specular(), b.Specular());
  EXPECT_EQ(a.Shininess(), b.Shininess());
  EXPECT_EQ(a.PolygonMode(), b.PolygonMode());
}

// Everything the file stores.
void ExpectSameLibrary(const TMaterialLibrary& a, const TMaterialLibrary& b) {
  ASSERT_EQ(a.Materials().Count(), b.Materials().Count());
  for (std::int32_t i = 0; i < a.Materials().Count(); ++i) {
    const TLibMaterial& x = a.Materials()[i];
    const TLibMaterial& y = b.Materials()[i];
    SCOPED_TRACE(x.Name());
    EXPECT_EQ(x.Name(), y.Name());
    EXPECT_EQ(x.NameHashKey(), y.NameHashKey());
    ExpectSameFace(x.Material().FrontProperties(), y.Material().FrontProperties());
    ExpectSameFace(x.Material().BackProperties(), y.Material().BackProperties());
    EXPECT_EQ(x.Material().BlendingMode(), y.Material().BlendingMode());
    EXPECT_EQ(x.Material().MaterialOptions(), y.Material().MaterialOptions());
    EXPECT_EQ(x.Material().OneSided(), y.Material().OneSided());
    ExpectSameTexture(x.Material().Texture(), y.Material().Texture());
    const TSurface& s = x.Material().Surface();
    const TSurface& t = y.Material().Surface();
    EXPECT_EQ(s.Present(), t.Present());
    EXPECT_EQ(s.Metallic(), t.Metallic());
    EXPECT_EQ(s.Roughness(), t.Roughness());
    EXPECT_EQ(s.NormalScale(), t.NormalScale());
    EXPECT_EQ(s.OcclusionStrength(), t.OcclusionStrength());
    EXPECT_EQ(s.EmissionFactor(), t.EmissionFactor());
    for (int map = 0; map < kSurfaceMapCount; ++map)
      ExpectSameTexture(s.Map(static_cast<TSurfaceMap>(map)), t.Map(static_cast<TSurfaceMap>(map)));
    EXPECT_EQ(x.TextureOffset(), y.TextureOffset());
    EXPECT_EQ(x.TextureScale(), y.TextureScale());
    EXPECT_EQ(x.Texture2Name(), y.Texture2Name());
    ASSERT_EQ(x.Material().TextureExCount(), y.Material().TextureExCount());
    for (std::int32_t j = 0; j < x.Material().TextureExCount(); ++j) {
      const TTextureExItem& p = x.Material().TextureEx(j);
      const TTextureExItem& q = y.Material().TextureEx(j);
      ExpectSameTexture(p.Texture(), q.Texture());
      EXPECT_EQ(p.TextureIndex(), q.TextureIndex());
      EXPECT_EQ(p.TextureOffset(), q.TextureOffset());
      EXPECT_EQ(p.TextureScale(), q.TextureScale());
    }
  }
}

// A library that uses every field with values other than the defaults.
void FillLibrary(TMaterialLibrary& library) {
  TLibMaterial& stone = library.AddTextureMaterial("Stone", TestPattern(5, 3));
  TMaterial& m = stone.Material();
  m.FrontProperties().SetAmbient({0.1f, 0.2f, 0.3f, 1});
  m.FrontProperties().SetDiffuse({0.4f, 0.5f, 0.6f, 0.7f});
  m.FrontProperties().SetEmission({0.01f, 0.02f, 0.03f, 1});
  m.FrontProperties().SetSpecular({0.9f, 0.8f, 0.7f, 1});
  m.FrontProperties().SetShininess(128);
  m.FrontProperties().SetPolygonMode(pmLines);
  m.BackProperties().SetAmbient({-1.5f, 2.5f, 1e-3f, 1});
  m.BackProperties().SetShininess(17);
  m.BackProperties().SetPolygonMode(pmPoints);
  m.SetBlendingMode(bmAlphaTest100);
  m.SetMaterialOptions({moIgnoreFog, moNoLighting});
  stone.SetTextureOffset({0.25f, -0.5f, 3});
  stone.SetTextureScale({2, 4, 0.125f});
  stone.SetTexture2Name("detail\\stone2.jpg");
  TTextureExItem& lightMap = m.AddTextureEx();
  lightMap.Texture().Image().SetPicture(TestPattern(2, 7, true));
  lightMap.Texture().SetDisabled(false);
  lightMap.SetTextureIndex(1);
  lightMap.SetTextureOffset({1, 2, 3});
  lightMap.SetTextureScale({4, 5, 6});
  m.AddTextureEx().SetTextureIndex(300);  // no picture: stored without one

  TLibMaterial& glass = library.Materials().Add();
  glass.SetName(std::string(300, 'g'));  // a name long enough for a long string
  glass.Material().SetBlendingMode(bmTransparency);
  glass.Material().SetOneSided(true);
  glass.Material().FrontProperties().SetDiffuse({1, 1, 1, 0.25f});

  TLibMaterial& hidden = library.AddTextureMaterial("Hidden picture", TestPattern(2, 2));
  hidden.Material().Texture().SetDisabled(true);

  // A glTF surface with two of its maps, on a two-sided material.
  TSurface& metal = library.Materials().Add().Material().Surface();
  library.Materials()[3].SetName("Metal");
  metal.SetPresent(true);
  metal.SetMetallic(0.75f);
  metal.SetRoughness(0.125f);
  metal.SetNormalScale(2.5f);
  metal.SetOcclusionStrength(0.5f);
  metal.SetEmissionFactor({0.25f, 0.5f, 1});
  metal.Map(smNormal).Image().SetPicture(TestPattern(3, 3));
  metal.Map(smNormal).SetDisabled(false);
  metal.Map(smMetalRough).Image().SetPicture(TestPattern(1, 2, true));
  metal.Map(smMetalRough).SetDisabled(false);
}

TEST(MaterialLibraryFileTest, WrittenLibrariesReadBackEqual) {
  TMaterialLibrary original;
  FillLibrary(original);
  const std::string bytes = Written(original);
  TMaterialLibrary copy;
  // Merging is off in this library, so the earlier material has to disappear; if it stayed, the
  // material counts would differ.
  copy.Materials().Add().SetName("Earlier");
  Read(copy, bytes);

  // A disabled texture's picture is not stored.
  original.Materials()[2].Material().Texture().Image().Clear();
  ExpectSameLibrary(copy, original);
  // Writing the copy again must give identical bytes, which also catches differences in stored
  // data that ExpectSameLibrary does not look at.
  EXPECT_EQ(Written(copy), bytes);
}

TEST(MaterialLibraryFileTest, TheWriterProducesTheDocumentedBytes) {
  TMaterialLibrary library;
  TLibMaterial& lib = library.AddTextureMaterial("Wall", TestPattern(3, 2));
  lib.Material().FrontProperties().SetSpecular({0.5f, 0.5f, 0.5f, 1});
  lib.Material().BackProperties().SetShininess(9);
  lib.Material().SetBlendingMode(bmModulate);
  lib.Material().SetMaterialOptions({moNoLighting});
  lib.SetTexture2Name("x");
  lib.Material().AddTextureEx().SetTextureIndex(2);

  MaterialRecord record;
  record.name = "Wall";
  record.picture = EncodeBitmap(TestPattern(3, 2));
  record.front.specular = {0.5f, 0.5f, 0.5f};
  record.back.shininess = 9;
  record.blendingMode = 5;
  record.optionBytes = "\x02";
  record.texture2Name = "x";
  record.extras.push_back({std::nullopt, 2, {0, 0, 0}, {1, 1, 1}});
  EXPECT_EQ(Written(library), MaterialLibraryFile(2, {record}));
  // A one-sided material's flag follows its options byte.
  lib.Material().SetOneSided(true);
  record.optionsCount = 2;
  record.optionBytes = std::string("\x02\x01", 2);
  EXPECT_EQ(Written(library), MaterialLibraryFile(2, {record}));
  EXPECT_EQ(Written(TMaterialLibrary()), std::string("\x02\x02\x02\x00", 4));
}

// A glTF surface rides in the option bytes after Paseo's flags byte (bit 1 set): the signature
// "PSF\x01", the metallic, roughness, normal scale and occlusion strength and the emission
// factor as singles, then each map's picture as the library stores pictures. A reader that
// knows one or two option bytes skips it, and reads the same material as before, surface aside;
// a material without one is written as it always was.
TEST(MaterialLibraryFileTest, TheSurfaceRidesInTheOptionBytes) {
  TMaterialLibrary library;
  TLibMaterial& lib = library.Materials().Add();
  lib.SetName("Metal");
  lib.SetTexture2Name("after the options");
  TSurface& surface = lib.Material().Surface();
  surface.SetPresent(true);
  surface.SetMetallic(1);
  surface.Map(smOcclusion).Image().SetPicture(TestPattern(2, 2));
  surface.Map(smOcclusion).SetDisabled(false);

  TMemoryStream record;
  TBinaryWriter writer(record);
  writer.WriteBytes("PSF\x01", 4);
  const float singles[7] = {1, 1, 1, 1, 1, 1, 1};
  writer.WriteBytes(singles, sizeof singles);
  writer.WriteBool(false);
  writer.WriteBool(true);
  writer.WriteText(EncodeBitmap(TestPattern(2, 2)));
  writer.WriteBool(false);
  writer.WriteBool(false);
  MaterialRecord expected;
  expected.name = "Metal";
  expected.texture2Name = "after the options";
  expected.optionBytes = std::string("\x00\x02", 2) + record.AsString();
  expected.optionsCount = static_cast<std::int32_t>(expected.optionBytes.size());
  EXPECT_EQ(Written(library), MaterialLibraryFile(2, {expected}));

  // What a reader that knows nothing of the surface sees: the flag's bit cleared, the bytes
  // skipped, everything after them read.
  MaterialRecord old = expected;
  old.optionBytes[1] = '\x00';
  TMaterialLibrary read;
  Read(read, MaterialLibraryFile(2, {old}));
  EXPECT_FALSE(read.Materials()[0].Material().Surface().Present());
  EXPECT_EQ(read.Materials()[0].Texture2Name(), "after the options");
  // Bytes of another layout after the flag are skipped as before.
  MaterialRecord other = expected;
  other.optionBytes[5] = '\x02';
  Read(read, MaterialLibraryFile(2, {other}));
  EXPECT_FALSE(read.Materials()[0].Material().Surface().Present());
  EXPECT_EQ(read.Materials()[0].Texture2Name(), "after the options");
  // A record cut short inside its bytes is damage, named.
  MaterialRecord cut = expected;
  cut.optionBytes.resize(20);
  cut.optionsCount = 20;
  EXPECT_EQ(MessageOf<EReadError>([&] { Read(read, MaterialLibraryFile(2, {cut})); }).rfind(
                "TMaterialLibrary: the surface of material \"Metal\" is damaged", 0),
            0u);
}

TEST(MaterialLibraryFileTest, ReadsEveryFieldOfEachVersion) {
  MaterialRecord record;
  record.name = "Floor";
  record.picture = test::BitmapFile(TestPattern(4, 4));
  // The order is ambient, diffuse, emission, specular, shininess, polygon mode. Only diffuse has
  // four components. Front and back use different values throughout, so swapping the faces or two
  // fields would be noticed.
  record.front = {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f, 0.7f}, {0.7f, 0.8f, 0.9f}, {1, 0.5f, 0.25f}, 64, 1};
  record.back = {{0.3f, 0.2f, 0.1f}, {0.6f, 0.5f, 0.4f, 0.3f}, {0.9f, 0.8f, 0.7f}, {0.25f, 0.5f, 1}, 3, 2};
  record.blendingMode = 3;
  record.optionBytes = "\x01";
  record.offset = {1, 2, 3};
  record.scale = {0.5f, 0.25f, 2};
  record.texture2Name = "second.bmp";
  record.extras = {{test::BitmapFile(TestPattern(2, 2)), 4, {7, 8, 9}, {-1, -2, -3}}, {std::nullopt, -6, {}, {}}};

  // One record serves all three versions. Fields that a version does not carry must come back with
  // the defaults of a new material, not with the values in the record.
  for (std::int32_t version : {0, 1, 2}) {
    SCOPED_TRACE("version " + std::to_string(version));
    TMaterialLibrary library;
    Read(library, MaterialLibraryFile(version, {record}));
    ASSERT_EQ(library.Materials().Count(), 1);
    const TLibMaterial& lib = library.Materials()[0];
    const TMaterial& m = lib.Material();
    EXPECT_EQ(lib.Name(), "Floor");
    EXPECT_EQ(m.Texture().Image().Picture(), TestPattern(4, 4));
    EXPECT_FALSE(m.Texture().Disabled());
    // Mode and filters are not read from the file. They are what a material gets when a picture is
    // loaded into it; a record without a picture leaves the mode at tmDecal.
    EXPECT_EQ(m.Texture().TextureMode(), tmModulate);
    EXPECT_EQ(m.Texture().MinFilter(), miLinearMipmapLinear);
    EXPECT_EQ(m.Texture().MagFilter(), maLinear);
    const TFaceProperties& front = m.FrontProperties();
    EXPECT_EQ(front.Ambient(), (TVector{0.1f, 0.2f, 0.3f, 1})) << "alpha is not stored and stays 1";
    EXPECT_EQ(front.Diffuse(), (TVector{0.4f, 0.5f, 0.6f, 0.7f}));
    EXPECT_EQ(front.Emission(), (TVector{0.7f, 0.8f, 0.9f, 1}));
    EXPECT_EQ(front.Specular(), (TVector{1, 0.5f, 0.25f, 1}));

    const TFaceProperties& back = m.BackProperties();
    // Version 0 supplies the name, the picture and the four front colours checked above.
    // Everything from shininess onwards, and the whole back face, stays at its default.
    if (version == 0) {
      EXPECT_EQ(front.Shininess(), 0);
      EXPECT_EQ(front.PolygonMode(), pmFill);
      EXPECT_EQ(back.Ambient(), (TVector{0.2f, 0.2f, 0.2f, 1}));
      EXPECT_EQ(back.Diffuse(), (TVector{0.8f, 0.8f, 0.8f, 1}));
      EXPECT_EQ(back.Shininess(), 0);
      EXPECT_EQ(back.PolygonMode(), pmFill);
      EXPECT_EQ(m.BlendingMode(), bmOpaque);
      EXPECT_EQ(m.MaterialOptions(), TMaterialOptions{});
      EXPECT_EQ(lib.TextureOffset(), (TAffineVector{0, 0, 0}));
      EXPECT_EQ(lib.TextureScale(), (TAffineVector{1, 1, 1}));
      EXPECT_EQ(lib.Texture2Name(), "");
    } else {
      EXPECT_EQ(front.Shininess(), 64);
      EXPECT_EQ(front.PolygonMode(), pmLines);
      EXPECT_EQ(back.Ambient(), (TVector{0.3f, 0.2f, 0.1f, 1}));
      EXPECT_EQ(back.Diffuse(), (TVector{0.6f, 0.5f, 0.4f, 0.3f}));
      EXPECT_EQ(back.Emission(), (TVector{0.9f, 0.8f, 0.7f, 1}));
      EXPECT_EQ(back.Specular(), (TVector{0.25f, 0.5f, 1, 1}));
      EXPECT_EQ(back.Shininess(), 3);
      EXPECT_EQ(back.PolygonMode(), pmPoints);
      EXPECT_EQ(m.BlendingMode(), bmAlphaTest50);
      EXPECT_EQ(m.MaterialOptions(), TMaterialOptions{moIgnoreFog});
      EXPECT_EQ(lib.TextureOffset(), (TAffineVector{1, 2, 3}));
      EXPECT_EQ(lib.TextureScale(), (TAffineVector{0.5f, 0.25f, 2}));
      EXPECT_EQ(lib.Texture2Name(), "second.bmp");
    }

    // Extra textures exist from version 2 on, so the checks below would index an empty list for
    // the older versions.
    if (version < 2) {
      EXPECT_EQ(m.TextureExCount(), 0);
      continue;
    }
    ASSERT_EQ(m.TextureExCount(), 2);
    const TTextureExItem& first = m.TextureEx(0);
    EXPECT_EQ(first.Texture().Image().Picture(), TestPattern(2, 2));
    EXPECT_FALSE(first.Texture().Disabled());
    EXPECT_EQ(first.TextureIndex(), 4);
    EXPECT_EQ(first.TextureOffset(), (TAffineVector{7, 8, 9}));
    EXPECT_EQ(first.TextureScale(), (TAffineVector{-1, -2, -3}));
    const TTextureExItem& second = m.TextureEx(1);
    EXPECT_TRUE(second.Texture().Disabled());
    EXPECT_FALSE(second.Texture().Image().Picture().HasGraphic());
    EXPECT_EQ(second.TextureIndex(), 0) << "a negative index becomes 0";
  }
}

TEST(MaterialLibraryFileTest, RecordsWithoutPictureAndRepeatedNames) {
  MaterialRecord plain;
  plain.name = "Metal";
  MaterialRecord textured = plain;
  textured.picture = test::BitmapFile(TestPattern(1, 1));
  MaterialRecord longName = plain;
  // This record differs from the first only in how its name is stored, so it must still count as a
  // repeat of "Metal".
  longName.longName = true;

  TMaterialLibrary library;
  Read(library, MaterialLibraryFile(2, {plain, textured, longName}));
  // Without merging, a repeated name creates a new material with a number added: the second
  // "Metal" becomes "Metal1" and the third "Metal2".
  EXPECT_EQ(Names(library), (std::vector<std::string>{"Metal", "Metal1", "Metal2"}));
  EXPECT_TRUE(library.Materials()[0].Material().Texture().Disabled());
  EXPECT_EQ(library.Materials()[0].Material().Texture().TextureMode(), tmDecal);
  EXPECT_FALSE(library.Materials()[1].Material().Texture().Disabled());

  MaterialRecord defaultName;
  defaultName.name = "LibMaterial";  // the name a new material holds for a moment itself
  // Reading into the same library again drops the three earlier materials. The first record must
  // keep its name unchanged: a new material that counted itself as a name clash would end up as
  // "LibMaterial1".
  Read(library, MaterialLibraryFile(2, {defaultName, defaultName}));
  EXPECT_EQ(Names(library), (std::vector<std::string>{"LibMaterial", "LibMaterial1"}));
}

TEST(MaterialLibraryFileTest, EveryPrefixAndEveryFlippedByteEndsInADocumentedError) {
  TMaterialLibrary original;
  TLibMaterial& stone = original.AddTextureMaterial("Stone", TestPattern(2, 1));
  stone.Material().AddTextureEx().Texture().Image().SetPicture(TestPattern(1, 1));
  stone.Material().TextureEx(0).Texture().SetDisabled(false);
  stone.Material().Surface().SetPresent(true);
  stone.Material().Surface().Map(smEmission).Image().SetPicture(TestPattern(1, 1));
  stone.Material().Surface().Map(smEmission).SetDisabled(false);
  original.Materials().Add().SetName("Plain");
  const std::string bytes = Written(original);
  // Only the errors the reader documents for bad data; never an assertion or another error.
  const auto readFails = [](const std::string& data, std::string& unexpected) {
    TMaterialLibrary library;
    try {
      Read(library, data);
      return false;
    } catch (const EFilerException&) {
    } catch (const EInvalidGraphic&) {
    } catch (const std::exception& e) {
      unexpected = e.what();
    }
    return true;
  };
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    std::string unexpected;
    EXPECT_TRUE(readFails(bytes.substr(0, n), unexpected)) << "a prefix of " << n << " bytes was accepted";
    EXPECT_EQ(unexpected, "") << "prefix of " << n << " bytes";
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string flipped = bytes;
    flipped[at] = static_cast<char>(flipped[at] ^ 0xA5);
    std::string unexpected;
    readFails(flipped, unexpected);
    EXPECT_EQ(unexpected, "") << "byte " << at << " flipped";
  }
}

TEST(MaterialLibraryFileTest, VersionTwoWithNoMaterialsEmptiesTheLibrary) {
  TMaterialLibrary library;
  library.Materials().Add();
  library.Materials().Add();
  Read(library, std::string("\x02\x02\x02\x00", 4));
  EXPECT_EQ(library.Materials().Count(), 0);

  library.Materials().Add();
  // The library is cleared even though the count is negative, so the material added just above is
  // gone as well.
  Read(library, test::ArchiveBytes().Int(1).Int(-4));
  EXPECT_EQ(library.Materials().Count(), 0) << "a negative count reads no records";
}

TEST(MaterialLibraryFileTest, UnknownVersionsFailBeforeAnythingIsRemoved) {
  // 3 and -1 lie directly outside the accepted range 0 to 2; 1000 is a value far beyond it.
  for (std::int32_t version : {3, -1, 1000}) {
    TMaterialLibrary library;
    library.Materials().Add().SetName("Kept");
    const std::string message =
        MessageOf<EFilerException>([&] { Read(library, test::ArchiveBytes().Int(version).Int(0)); });
    EXPECT_EQ(message, "TMaterialLibrary : unknown archive version " + std::to_string(version));
    // The version has to be checked before the old materials are cleared, otherwise a file of an
    // unknown version would cost the user the current library.
    EXPECT_EQ(Names(library), std::vector<std::string>{"Kept"});
  }
}

TEST(MaterialLibraryFileTest, MergeOnLoadUpdatesMaterialsOfTheSameName) {
  TMaterialLibrary library;
  library.SetMergeOnLoad(true);
  TLibMaterial& wall = library.AddTextureMaterial("Wall", TestPattern(3, 3));
  // Neither this mode nor miNearest below is what loading a picture sets by itself, so a reader
  // that reset the texture would be caught.
  wall.Material().Texture().SetTextureMode(tmReplace);
  wall.Material().AddTextureEx().SetTextureIndex(7);
  TLibMaterial& floor = library.AddTextureMaterial("Floor", TestPattern(2, 2));
  floor.Material().Texture().SetMinFilter(miNearest);
  library.Materials().Add().SetName("Untouched");

  MaterialRecord wallRecord;
  wallRecord.name = "Wall";
  wallRecord.front.diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
  wallRecord.blendingMode = 2;
  // The wall already has one extra texture with index 7. Index 1 makes the one from the file
  // distinguishable, so the order after merging can be checked.
  wallRecord.extras.push_back({std::nullopt, 1, {}, {1, 1, 1}});
  MaterialRecord floorRecord;
  floorRecord.name = "Floor";
  floorRecord.picture = test::BitmapFile(TestPattern(4, 1));
  MaterialRecord newRecord;
  newRecord.name = "New";
  Read(library, MaterialLibraryFile(2, {wallRecord, floorRecord, newRecord}));

  // Matching materials keep their place, materials absent from the file stay, and unknown names
  // are added at the end.
  EXPECT_EQ(Names(library), (std::vector<std::string>{"Wall", "Floor", "Untouched", "New"}));
  // wall and floor were taken before the read added "New", so this relies on materials staying at
  // the same address while the list grows.
  const TMaterial& w = wall.Material();
  EXPECT_EQ(w.Texture().Image().Picture(), TestPattern(3, 3)) << "a record without picture keeps the texture";
  EXPECT_EQ(w.Texture().TextureMode(), tmReplace);
  EXPECT_EQ(w.FrontProperties().Diffuse(), (TVector{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(w.BlendingMode(), bmAdditive);
  ASSERT_EQ(w.TextureExCount(), 2) << "the file's extra textures come after the earlier ones";
  EXPECT_EQ(w.TextureEx(0).TextureIndex(), 7);
  EXPECT_EQ(w.TextureEx(1).TextureIndex(), 1);
  const TTexture& f = floor.Material().Texture();
  EXPECT_EQ(f.Image().Picture(), TestPattern(4, 1));
  EXPECT_EQ(f.MinFilter(), miNearest) << "only the picture of the texture changes";
}

TEST(MaterialLibraryFileTest, JpegPicturesAreStoredAsBitmaps) {
  test::TempDir dir;
  const std::string jpeg = dir.Write("suelo.jpg", test::JpegFile(TestPattern(8, 8)));
  TMaterialLibrary library;
  TLibMaterial& suelo = library.Materials().Add();
  suelo.SetName("Suelo");
  suelo.Material().Texture().Image().LoadFromFile(jpeg);
  suelo.Material().Texture().SetDisabled(false);
  // Without this precondition the pfBitmap check at the end would prove nothing about a
  // conversion.
  ASSERT_EQ(suelo.Material().Texture().Image().Picture().Format(), pfJpeg);

  const std::string bytes = Written(library);
  // JPEG compression loses detail, so the expected bitmap is made from the decoded picture and not
  // from the test pattern.
  const std::string bitmap = EncodeBitmap(suelo.Material().Texture().Image().Picture());
  EXPECT_NE(bytes.find(bitmap), std::string::npos);
  TMaterialLibrary copy;
  Read(copy, bytes);
  EXPECT_EQ(copy.Materials()[0].Material().Texture().Image().Picture(),
            suelo.Material().Texture().Image().Picture());
  // The picture comparison just above holds although one side is a JPEG and the other a bitmap, so
  // the format needs its own check.
  EXPECT_EQ(copy.Materials()[0].Material().Texture().Image().Picture().Format(), pfBitmap);
}

TEST(MaterialLibraryFileTest, OptionByteCounts) {
  MaterialRecord record;
  record.name = "M";
  record.texture2Name = "after the options";
  struct Case {
    std::int32_t count;
    std::string bytes;
    std::uint8_t options;
    bool oneSided;  // bit 0 of a second byte
  };
  const Case cases[] = {
      {1, "\x03", 0x03, false},
      {0, "", 0x00, false},                     // nothing to take: the options stay as they were
      {3, "\x02\x01\x01", 0x02, true},         // the first two bytes are taken, the rest skipped
      {2, "\x01\xFE", 0x01, false},            // other bits of the second byte say nothing
      {1, "\xFC", 0x00, false},                 // bits that name no option are dropped
      {300, "\x01" + std::string(299, '\x7F'), 0x01, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    record.optionsCount = c.count;
    record.optionBytes = c.bytes;
    TMaterialLibrary library;
    Read(library, MaterialLibraryFile(1, {record}));
    EXPECT_EQ(library.Materials()[0].Material().MaterialOptions().AsByte(), c.options);
    EXPECT_EQ(library.Materials()[0].Material().OneSided(), c.oneSided);
    EXPECT_EQ(library.Materials()[0].Texture2Name(), "after the options");
  }
}

TEST(MaterialLibraryFileTest, ShininessAboveTheRangeIsClamped) {
  MaterialRecord record;
  record.name = "Shiny";
  record.front.shininess = 200;
  record.back.shininess = 255;
  TMaterialLibrary library;
  Read(library, MaterialLibraryFile(1, {record}));
  // Values above the range are corrected, not rejected: 200 and 255 both become 128. This differs
  // from polygon and blending modes, where a value out of range is an error.
  EXPECT_EQ(library.Materials()[0].Material().FrontProperties().Shininess(), 128);
  EXPECT_EQ(library.Materials()[0].Material().BackProperties().Shininess(), 128);
}

TEST(MaterialLibraryFileTest, BrokenFilesRaiseClearErrors) {
  MaterialRecord good;
  good.name = "Good";
  // The bytes of one record without the version and count in front, so that a case below can put
  // its own header before them and change the end.
  const std::string goodBytes = test::MaterialRecordBytes(2, good);
  auto withRecord = [](const MaterialRecord& r) { return MaterialLibraryFile(2, {r}); };
  MaterialRecord badPicture = good;
  // 80 bytes are more than the 54 of the usual bitmap headers, so the picture is refused for its
  // content and not merely for being too short.
  badPicture.picture = std::string(80, 'x');
  MaterialRecord cutPicture = good;
  cutPicture.picture = test::BitmapFile(TestPattern(8, 8)).substr(0, 100);
  MaterialRecord badPolygon = good;
  // The first value past the valid modes 0 to 2.
  badPolygon.back.polygonMode = 3;
  MaterialRecord badBlending = good;
  badBlending.blendingMode = -1;
  MaterialRecord negativeOptions = good;
  negativeOptions.optionsCount = -1;
  negativeOptions.optionBytes = "";
  MaterialRecord extraPicture = good;
  extraPicture.extras.push_back({std::string(60, 'y'), 0, {}, {}});

  const std::string padding(60, '\0');  // so that the record count itself is plausible
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  // Cases go from wrong tags to broken pictures, values out of range and counts too large for the
  // data. In the last one the final two bytes of a good record, its extra texture count of 0 with
  // the tag, are replaced by a count of 100000.
  const Case cases[] = {
      {"a name with an integer tag", test::ArchiveBytes().Int(2).Int(1).Int(5).Raw(padding).str(),
       "TBinaryReader, read type error"},
      {"a picture flag with a string tag", test::ArchiveBytes().Int(2).Int(1).Text("A").Text("B").Raw(padding).str(),
       "TBinaryReader, read type error"},
      {"the file ends early", withRecord(good).substr(0, withRecord(good).size() - 5),
       "Stream read error: the data ends early"},
      {"picture bytes that are no bitmap", withRecord(badPicture), "Bitmap image is not valid"},
      {"a bitmap cut short", withRecord(cutPicture), "Bitmap image is not valid"},
      {"an extra texture's picture that is no bitmap", withRecord(extraPicture), "Bitmap image is not valid"},
      {"a polygon mode out of range", withRecord(badPolygon),
       "TMaterialLibrary: polygon mode 3 is out of range in material \"Good\""},
      {"a blending mode out of range", withRecord(badBlending),
       "TMaterialLibrary: blending mode -1 is out of range in material \"Good\""},
      {"a negative options byte count", withRecord(negativeOptions),
       "TBinaryReader: negative options byte count -1"},
      {"more materials than the data can hold", MaterialLibraryFile(2, {good}, 1'000'000),
       "TBinaryReader: material count 1000000 runs past the end of the data"},
      {"more extra textures than the data can hold",
       test::ArchiveBytes().Int(2).Int(1).Raw(goodBytes.substr(0, goodBytes.size() - 2)).Int(100000).str(),
       "TBinaryReader: extra texture count 100000 runs past the end of the data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMaterialLibrary library;
    // The cases throw different types, so the common base is caught and the message alone tells
    // them apart.
    EXPECT_EQ(MessageOf<Exception>([&] { Read(library, c.bytes); }), c.message);
  }
}

TEST(MaterialLibraryFileTest, AnErrorKeepsWhatWasReadSoFar) {
  MaterialRecord first;
  first.name = "First";
  MaterialRecord broken = first;
  broken.name = "Broken";
  // One past the last valid blending mode, 5.
  broken.blendingMode = 6;
  TMaterialLibrary library;
  library.Materials().Add().SetName("Earlier");
  EXPECT_THROW(Read(library, MaterialLibraryFile(1, {first, broken})), EReadError);
  // There is no rollback. "Earlier" is gone because clearing comes before the records are read,
  // and "Broken" is present because a material is added and named before its blending mode is
  // checked.
  EXPECT_EQ(Names(library), (std::vector<std::string>{"First", "Broken"}));
}

TEST(MaterialLibraryFileTest, LoadLibraryFileOpensNamesLikeEveryFile) {
  test::TempDir dir;
  MaterialRecord record;
  record.name = "Suelo";
  dir.Write("Scenes/Level.MAT", MaterialLibraryFile(2, {record}));
  // The relative name below is looked up from this directory. Being declared after dir, this
  // object is destroyed before it.
  test::ScopedWorkingDir here(dir.path());
  TMaterialLibrary library;
  // Backslashes and different letter case must still find "Scenes/Level.MAT", also on systems
  // where file names are case sensitive.
  LoadLibraryFile(library, "scenes\\level.mat");
  EXPECT_EQ(Names(library), std::vector<std::string>{"Suelo"});

  const std::string message = MessageOf<EFOpenError>([&] { LoadLibraryFile(library, "missing.mat"); });
  EXPECT_EQ(message, "File not found: \"missing.mat\"");
  // A file that cannot be opened fails before the library is touched, so the material loaded
  // earlier remains.
  EXPECT_EQ(Names(library), std::vector<std::string>{"Suelo"});
}

}  // namespace
}  // namespace paseo

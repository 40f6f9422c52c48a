/*
 * Builds small 3DS files in memory, opens them and checks the material records decoded from their
 * chunks. Many tests pass a lambda that adds chunks to a single entry; a helper opens the result,
 * decodes that entry and hands the record back. A record is decoded when it is first asked for,
 * not when the file is opened, so tests on broken entries open the file first and expect the
 * exception from the lookup. The order in which chunks are written matters in several tests,
 * because some chunks act on values set by earlier ones.
 */
#include "formats/3ds/materials_3ds.h"

#include <functional>

#include <gtest/gtest.h>

#include "formats/3ds/file_3ds_fixtures.h"

namespace paseo {
namespace {

using test::OpenFile3DS;

// A scene file with one material entry named "M" whose other children the caller writes.
std::string MaterialFile(const std::function<void(ChunkWriter3DS&)>& children) {
  ChunkWriter3DS w;
  w.Begin(ckSceneFile);
  w.Begin(ckEditorData);
  w.Begin(ckMaterialEntry);
  // The name goes first, so the caller's chunks follow it inside the entry. The three End calls
  // below then close the entry, the editor data and the scene file.
  w.String(ckMaterialName, "M");
  children(w);
  w.End();
  w.End();
  w.End();
  return w.Finish();
}

TMaterial3DS Decoded(const std::function<void(ChunkWriter3DS&)>& children) {
  OpenFile3DS f(MaterialFile(children));
  TMaterial3DS* material = f.file.Materials().MaterialAt(0);
  // The pointer leads into the open file, which is destroyed on return, so the record itself is
  // moved out.
  return std::move(*material);
}

TEST(Materials3DS, DefaultsWithoutChildren) {
  const TMaterial3DS m = Decoded([](ChunkWriter3DS&) {});
  EXPECT_EQ(m.Name, "M");
  // An entry that holds only a name shows the starting values: colours are black, but the second
  // tint is white and the scale is 1, so a map without parameters is not shrunk to nothing.
  EXPECT_EQ(m.Shading, 3);
  EXPECT_EQ(m.WireSize, 1.0f);
  EXPECT_EQ(m.Diffuse, (TColor3DS{0, 0, 0}));
  EXPECT_EQ(m.TextureSet.Map.UScale, 1.0f);
  EXPECT_EQ(m.TextureSet.Map.Tint2, (TColor3DS{1, 1, 1}));
  EXPECT_EQ(m.ReflectionSet.AutoSize, 100);
  EXPECT_EQ(m.ReflectionSet.AutoFrameStep, 1);
}

TEST(Materials3DS, UnknownChildOfTheEntryIsAnInvalidChunkButNotOfAMap) {
  // Opening succeeds although the entry holds an unknown chunk; only the decoding in MaterialAt
  // rejects it.
  OpenFile3DS bad(MaterialFile([](ChunkWriter3DS& w) { w.F32(0xA086, 1); }));
  try {
    bad.file.Materials().MaterialAt(0);
    ADD_FAILURE();
  } catch (const E3DSError& e) {
    EXPECT_STREQ(e.what(), kInvalidChunkText3DS);
  }
  // The failed record is not kept: the next access fails again instead of answering garbage.
  EXPECT_THROW(bad.file.Materials().MaterialAt(0), E3DSError);
  EXPECT_THROW(bad.file.Materials().FindMaterial("M"), E3DSError);

  // Inside a map the same unknown chunk is passed over, and the file name written after it is
  // still read.
  const TMaterial3DS m = Decoded([](ChunkWriter3DS& w) {
    w.Begin(ckMapTexture);
    w.F32(0xA086, 1);
    w.String(ckMapFileName, "wood.bmp");
    w.End();
  });
  EXPECT_EQ(m.TextureSet.Map.FileName, "wood.bmp");
}

TEST(Materials3DS, ColourChunksPreferLinearBytesThenFloatsThenBytes) {
  const TMaterial3DS m = Decoded([](ChunkWriter3DS& w) {
    // Each colour gets rival chunks of different hues, so the result names the winner. Ambient has
    // red bytes and green floats and reads green; diffuse has blue linear bytes ahead of both
    // other kinds and stays blue. A byte of 255 reads as 1.
    w.Begin(ckMaterialAmbient);
    w.ColorBytes(ckColorByte, 255, 0, 0);
    w.ColorFloat(ckColorFloat, 0, 1, 0);
    w.End();
    w.Begin(ckMaterialDiffuse);
    w.ColorBytes(ckColorByteLinear, 0, 0, 255);
    w.ColorFloat(ckColorFloat, 0, 1, 0);
    w.ColorBytes(ckColorByte, 255, 0, 0);
    w.End();
    w.Begin(ckMaterialSpecular);
    w.ColorFloat(ckColorFloatLinear, 1, 1, 1);  // not consulted
    w.End();
  });
  EXPECT_EQ(m.Ambient, (TColor3DS{0, 1, 0}));
  EXPECT_EQ(m.Diffuse, (TColor3DS{0, 0, 1}));
  EXPECT_EQ(m.Specular, (TColor3DS{0, 0, 0}));
}

TEST(Materials3DS, PercentagesAndFlags) {
  const TMaterial3DS m = Decoded([](ChunkWriter3DS& w) {
    w.PercentInt(ckMaterialShininess, 75);
    w.Begin(ckMaterialShinStrength);  // the integer form wins over the float one
    w.F32(ckPercentFloat, 0.2f);
    w.I16(ckPercentInt, 75);
    w.End();
    w.Begin(ckMaterialReflectBlur);
    w.F32(ckPercentFloat, 0.2f);
    w.End();
    w.Empty(ckMaterialFalloffIn);  // before the transparency: negates nothing
    w.PercentInt(ckMaterialTransparency, 50);
    w.Empty(ckMaterialWire);
    w.I16(ckMaterialShading, 2);
    w.Empty(ckMaterialTwoSided);
    w.Empty(ckMaterialDecal);
  });
  EXPECT_EQ(m.Shininess, 0.75f);
  EXPECT_EQ(m.ShinStrength, 0.75f);
  EXPECT_EQ(m.ReflectBlur, 0.2f);
  EXPECT_EQ(m.Transparency, 0.5f);
  EXPECT_EQ(m.Shading, 2);
  EXPECT_TRUE(m.TwoSided);
  EXPECT_FALSE(m.Additive);

  // Here the order is turned round. The falloff flag now finds a transparency of 0.5 and negates
  // it to -0.5. The wire flag comes after shading 2 and sets it to 0, while in the first material
  // the shading word came later and kept its 2.
  const TMaterial3DS n = Decoded([](ChunkWriter3DS& w) {
    w.PercentInt(ckMaterialTransparency, 50);
    w.Empty(ckMaterialFalloffIn);
    w.I16(ckMaterialShading, 2);
    w.Empty(ckMaterialWire);
  });
  EXPECT_EQ(n.Transparency, -0.5f);
  EXPECT_EQ(n.Shading, 0);
}

TEST(Materials3DS, BumpPercentOverridesTheMapPercentage) {
  const TMaterial3DS m = Decoded([](ChunkWriter3DS& w) {
    w.Begin(ckMapBump);
    w.I16(ckPercentInt, 100);
    // The general percentage alone would give 1.0; the bump percentage gives 40 / 100 = 0.4 in the
    // same field.
    w.I16(ckMapBumpPercent, 40);
    w.End();
  });
  EXPECT_EQ(m.BumpSet.Map.Percent, 0.4f);
}

TEST(Materials3DS, TilingWord) {
  struct Case {
    std::uint16_t word;
    std::int32_t tiling, source, filter;
    bool mirror, negative, ignoreAlpha;
  };
  // Bit 0x01 alone gives tiling 2, and together with 0x10 it gives 1. Bit 0x40 alone gives source
  // 1, with 0x80 it gives 3 and with 0x200 it gives 4. The last word combines 0x100, 0x20, 0x08
  // and 0x02, which turns on the filter and all three flags but leaves tiling and source at 0.
  const Case cases[] = {
      {0x0011, 1, 0, 0, false, false, false}, {0x0001, 2, 0, 0, false, false, false},
      {0x0000, 0, 0, 0, false, false, false}, {0x00C0, 0, 3, 0, false, false, false},
      {0x0080, 0, 2, 0, false, false, false}, {0x0240, 0, 4, 0, false, false, false},
      {0x0040, 0, 1, 0, false, false, false}, {0x012A, 0, 0, 1, true, true, true},
  };
  for (const Case& c : cases) {
    const TMaterial3DS m = Decoded([&](ChunkWriter3DS& w) {
      w.Begin(ckMaskOpacity);
      w.U16(ckMapTiling, c.word);
      w.End();
    });
    const TBitmap3DS& b = m.OpacitySet.Mask;
    EXPECT_EQ(b.Tiling, c.tiling) << c.word;
    EXPECT_EQ(b.Source, c.source) << c.word;
    EXPECT_EQ(b.Filter, c.filter) << c.word;
    EXPECT_EQ(b.Mirror, c.mirror) << c.word;
    EXPECT_EQ(b.Negative, c.negative) << c.word;
    EXPECT_EQ(b.IgnoreAlpha, c.ignoreAlpha) << c.word;
  }
}

TEST(Materials3DS, MapParametersProceduresAndAutoReflection) {
  const TMaterial3DS m = Decoded([](ChunkWriter3DS& w) {
    w.Begin(ckMapSelfIllum);
    w.String(ckMapFileName, "glow.bmp");
    w.I16(ckPercentInt, 30);
    w.F32(ckPercentFloat, 0.6f);  // the later of the two wins inside a map
    w.F32(ckMapUScale, 2);
    w.F32(ckMapVOffset, 0.5f);
    w.ColorBytes(ckMapTint1, 255, 0, 255);
    w.End();
    w.Begin(ckProcBumpMask);
    // Procedure data is kept as raw bytes, so only its size is checked: one 32-bit word is 4
    // bytes.
    w.Bytes().U32(0xDEADBEEF);
    w.End();
    w.Begin(ckMaterialAutoReflect);
    w.Bytes().U8(0);
    w.Bytes().U8(0);
    // After two single bytes comes the flag word: 0x10 turns on AutoFlat and leaves AutoFirstFrame
    // off. The size and the frame step follow as 32-bit numbers.
    w.Bytes().U16(0x10);
    w.Bytes().I32(256);
    w.Bytes().I32(3);
    w.End();
  });
  EXPECT_EQ(m.SelfIllumSet.Map.FileName, "glow.bmp");
  EXPECT_EQ(m.SelfIllumSet.Map.Percent, 0.6f);
  EXPECT_EQ(m.SelfIllumSet.Map.UScale, 2.0f);
  EXPECT_EQ(m.SelfIllumSet.Map.VOffset, 0.5f);
  EXPECT_EQ(m.SelfIllumSet.Map.Tint1, (TColor3DS{1, 0, 1}));
  EXPECT_EQ(m.BumpSet.Mask.ProcDataSize, 4u);
  EXPECT_EQ(m.BumpSet.Mask.ProcData.size(), 4u);
  EXPECT_TRUE(m.ReflectionSet.UseAutoReflect);
  EXPECT_FALSE(m.ReflectionSet.AutoFirstFrame);
  EXPECT_TRUE(m.ReflectionSet.AutoFlat);
  EXPECT_EQ(m.ReflectionSet.AutoSize, 256);
  EXPECT_EQ(m.ReflectionSet.AutoFrameStep, 3);
}

TEST(Materials3DS, FindMaterialIgnoresLetterCaseAndDecodesOnce) {
  Model3DSDescription model;
  model.materials = {{.name = "Stone"}, {.name = "Wood"}};
  OpenFile3DS f(Write3DSFile(model));
  EXPECT_EQ(f.file.Materials().MaterialCount(), 2);
  const TMaterial3DS* wood = f.file.Materials().FindMaterial("wOOD");
  ASSERT_NE(wood, nullptr);
  EXPECT_EQ(wood->Name, "Wood");
  // The same pointer as from the search shows that both ways in share one decoded record.
  EXPECT_EQ(f.file.Materials().MaterialAt(1), wood);
  EXPECT_EQ(f.file.Materials().FindMaterial("Glass"), nullptr);
  EXPECT_THROW(f.file.Materials().MaterialAt(2), EAssertionFailed);
}

TEST(Materials3DS, FindMaterialDecodesOnlyAsFarAsTheFirstMatch) {
  ChunkWriter3DS w;
  w.Begin(ckSceneFile);
  w.Begin(ckEditorData);
  WriteMaterial3DS(w, {.name = "First"});
  // The search decodes entries in file order and stops at the first match. "first" is found before
  // this broken entry is reached, but "last" lies behind it and fails on every try. MaterialAt(2)
  // goes straight to its own entry and is not affected.
  w.Begin(ckMaterialEntry);
  w.String(ckMaterialName, "Broken");
  w.Empty(0xA086);
  w.End();
  WriteMaterial3DS(w, {.name = "Last"});
  WriteMaterial3DS(w, {.name = "FIRST"});
  w.End();
  w.End();
  OpenFile3DS f(w.Finish());
  TMaterial3DS* first = f.file.Materials().FindMaterial("first");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name, "First");
  EXPECT_THROW(f.file.Materials().FindMaterial("last"), E3DSError);
  EXPECT_THROW(f.file.Materials().FindMaterial("last"), E3DSError);
  EXPECT_EQ(f.file.Materials().FindMaterial("First"), first);
  EXPECT_EQ(f.file.Materials().MaterialAt(2)->Name, "Last");
}

TEST(Materials3DS, FileWithoutMaterials) {
  Model3DSDescription model;
  model.meshes = {test::TriangleMesh("t")};
  OpenFile3DS f(Write3DSFile(model));
  EXPECT_EQ(f.file.Materials().MaterialCount(), 0);
  // With no materials at all, index 0 answers null, unlike index 2 of two materials, which raises
  // an assertion.
  EXPECT_EQ(f.file.Materials().MaterialAt(0), nullptr);
}

TEST(Materials3DS, MaterialLibraryFilesListTheirMaterials) {
  ChunkWriter3DS w;
  // In a library file the entries hang directly from the root chunk, with no editor data between.
  w.Begin(ckMaterialLibraryFile);
  WriteMaterial3DS(w, {.name = "A", .diffuse = {0, 255, 0}});
  w.End();
  OpenFile3DS f(w.Finish());
  ASSERT_EQ(f.file.Materials().MaterialCount(), 1);
  EXPECT_EQ(f.file.Materials().MaterialAt(0)->Diffuse, (TColor3DS{0, 1, 0}));
}

}  // namespace
}  // namespace paseo

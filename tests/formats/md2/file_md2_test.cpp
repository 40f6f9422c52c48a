/*
 * Checks the MD2 parser on files made in memory by WriteMD2: how frame names become animations,
 * how corners, texture coordinates and packed vertices are decoded, and which damaged files are
 * refused. The damage tests overwrite fields at known byte offsets of a good file, so they depend
 * on the order of the blocks the writer produces. Failures are expected as EReadError, and after
 * one the object must be empty even if it held a model before.
 */
#include "formats/md2/file_md2.h"

#include <gtest/gtest.h>

#include <cstring>

#include "md2_fixtures.h"
#include "platform/core/exceptions.h"
#include "support/vector_expect.h"

namespace paseo {
namespace {

TFileMD2 Parse(const std::string& bytes) {
  TMemoryStream stream(bytes);
  TFileMD2 md2;
  md2.ParseStream(stream);
  return md2;
}

// Numbers from 1, with a leading zero below 10 if asked: stand01 to stand40, or run1 to run6.
std::vector<std::string> Names(int count, const std::string& prefix, bool twoDigits) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i)
    names.push_back(prefix + (twoDigits && i < 10 ? "0" : "") + std::to_string(i));
  return names;
}

void ExpectAnimationNames(const TFileMD2& md2, const std::vector<TMD2AnimationName>& expected) {
  // A failed assertion leaves only this helper, which is enough to keep the loop from indexing
  // past the shorter list.
  ASSERT_EQ(md2.AnimationNames().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(md2.AnimationNames()[i].Name, expected[i].Name) << i;
    EXPECT_EQ(md2.AnimationNames()[i].FirstFrame, expected[i].FirstFrame) << i;
  }
}

// Writes the low byte first, as MD2 stores its numbers: 12345, or 0x3039, becomes 39 30 00 00. The
// shift is done unsigned, so -1 gives four FF bytes.
void Patch32(std::string& bytes, std::size_t offset, std::int32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
}

TEST(FileMD2Test, AnimationNamesStartAtTheFirstFrameThatBearsThem) {
  std::vector<std::string> names = Names(40, "stand", true);
  for (const std::string& n : Names(6, "run", false)) names.push_back(n);
  ExpectAnimationNames(Parse(WriteMD2(test::NamedFramesModel(names))), {{"stand", 0}, {"run", 40}});
  // Letter case does not start an animation; the first spelling stays.
  ExpectAnimationNames(Parse(WriteMD2(test::NamedFramesModel({"stand01", "Stand02"}))), {{"stand", 0}});
  // A name seen again later starts nothing.
  ExpectAnimationNames(Parse(WriteMD2(test::NamedFramesModel({"a1", "b1", "a2"}))), {{"a", 0}, {"b", 1}});
  // Only ASCII letters fold: accented ones of the code page stay apart.
  ExpectAnimationNames(Parse(WriteMD2(test::NamedFramesModel({"Run1", "\xC9x1", "rUN2", "\xE9x2", "\xC9X3"}))),
                       {{"Run", 0}, {"\xC9x", 1}, {"\xE9x", 3}});
}

TEST(FileMD2Test, DeriveAnimationName) {
  const struct {
    const char* frame;
    const char* animation;
  } cases[] = {
      {"pain101", "pain1"}, {"crattak9", "crattak"}, {"jump", "jum"}, {"stand01", "stand"},
      {"a1", "a"},          {"7", ""},               {"x", ""},      {"", ""},
  };
  // The last character goes whatever it is, so jump becomes jum. A digit before it goes too, but
  // no more than that: pain101 loses 01 and keeps its first 1. Names of one character or none give
  // an empty name.
  for (const auto& c : cases) EXPECT_EQ(DeriveAnimationName(c.frame), c.animation) << c.frame;
}

TEST(FileMD2Test, FrameNamesAreCutAtTheirZeroAndTrimmed) {
  // The second name fills all 16 bytes of the field and has no closing zero, so the reader must
  // stop at the field's end. The third is blank and becomes an empty name, which still starts an
  // animation.
  MD2Model model = test::NamedFramesModel({" \trun1  ", "0123456789abcdef", "   "});
  const TFileMD2 md2 = Parse(WriteMD2(model));
  EXPECT_EQ(md2.FrameNames(), (std::vector<std::string>{"run1", "0123456789abcdef", ""}));
  ExpectAnimationNames(md2, {{"run", 0}, {"0123456789abcde", 1}, {"", 2}});
}

TEST(FileMD2Test, CornersAreReversedWithTheirTextureCoordinates) {
  MD2Model model;
  model.skinWidth = 256;
  model.skinHeight = 128;
  model.texCoords = {{128, 32}, {-64, 0}, {256, 128}};
  model.triangles = {{{10, 11, 12}, {0, 1, 2}}};
  // One more than the highest vertex index used, 12; a smaller count would have the triangle
  // refused.
  model.vertexCount = 13;
  const TFileMD2 md2 = Parse(WriteMD2(model));
  ASSERT_EQ(md2.TriangleCount(), 1);
  const TTexturedTriangle& t = md2.Triangles()[0];
  EXPECT_EQ(t.CornerIndices, (std::array<std::int32_t, 3>{12, 11, 10}));
  // The coordinates are reversed along with the vertices and divided by the skin's size. Corner 0
  // takes the last pair, 256/256 and 128/128; corner 1 is -64/256 = -0.25, so negative values are
  // kept; corner 2 is 128/256 and 32/128.
  EXPECT_EQ(t.CornerCoords[0], (TTexPoint{1, 1}));
  EXPECT_EQ(t.CornerCoords[1], (TTexPoint{-0.25f, 0}));
  EXPECT_EQ(t.CornerCoords[2], (TTexPoint{0.5f, 0.25f}));
}

TEST(FileMD2Test, PackedVerticesDecodeWithTheFramesScaleAndTranslation) {
  MD2Model model;
  model.frames.push_back({"stand01", {0.5f, 1, 2}, {-10, 0, 5}, {{255, 0, 128}, {0, 255, 0}}});
  const TFileMD2 md2 = Parse(WriteMD2(model));
  ASSERT_EQ(md2.FrameCount(), 1);
  ASSERT_EQ(md2.VertexCount(), 2);
  // Each byte is multiplied by the scale and then moved: 255 * 0.5 - 10 = 117.5, 0 * 1 + 0 = 0 and
  // 128 * 2 + 5 = 261.
  EXPECT_EQ(md2.FrameVertices(0)[0], (TAffineVector{117.5f, 0, 261}));
  EXPECT_EQ(md2.FrameVertices(0)[1], (TAffineVector{-10, 255, 5}));
}

TEST(FileMD2Test, NoFramesStillReadsTheTriangles) {
  MD2Model model = test::NamedFramesModel({});
  const TFileMD2 md2 = Parse(WriteMD2(model));
  EXPECT_EQ(md2.FrameCount(), 0);
  EXPECT_TRUE(md2.AnimationNames().empty());
  EXPECT_EQ(md2.TriangleCount(), 1);
  EXPECT_EQ(md2.Triangles()[0].CornerIndices, (std::array<std::int32_t, 3>{2, 1, 0}));
  // A zero-sized skin gives infinities, not an error.
  model.skinWidth = 0;
  // Corner 2 holds the file's first coordinate pair because of the reversal. Its s must not be 0
  // for this check, since 0 / 0 would give a NaN and not an infinity.
  EXPECT_TRUE(std::isinf(Parse(WriteMD2(model)).Triangles()[0].CornerCoords[2].s));
}

TEST(FileMD2Test, OffsetsAndGLCommandsAreNotRead) {
  const std::string good = WriteMD2(test::NamedFramesModel({"run1", "run2"}));
  std::string odd = good;
  Patch32(odd, 0, 0);   // identifier
  Patch32(odd, 4, 99);  // version
  Patch32(odd, 36, 12345);
  // The six offset fields at the end of the header. With all of them pointing nowhere, the blocks
  // can only be found by reading them one after another.
  for (std::size_t offset = 44; offset <= 64; offset += 4) Patch32(odd, offset, 0x7fffffff);
  odd += std::string(100, '\x7f');  // whatever follows the frames
  const TFileMD2 a = Parse(good), b = Parse(odd);
  EXPECT_EQ(b.FrameCount(), 2);
  // The second frame is compared because its place depends on the sizes of all the blocks before
  // it.
  EXPECT_EQ(std::vector<TAffineVector>(b.FrameVertices(1).begin(), b.FrameVertices(1).end()),
            std::vector<TAffineVector>(a.FrameVertices(1).begin(), a.FrameVertices(1).end()));
}

TEST(FileMD2Test, DamagedOrOverLimitFilesAreRejectedBeforeUse) {
  const std::string good = WriteMD2(test::NamedFramesModel({"run1"}));
  // Offset 144. A triangle is three 16-bit vertex indices followed by three 16-bit texture
  // indices, so + 6 is the first texture index and + 10 the last.
  constexpr std::size_t triangle = 68 + 64 + 3 * 4;  // behind the header, the skin, 3 texture coordinates
  const struct {
    std::size_t offset;
    std::int32_t value;
    // Bytes to overwrite: 4 for the header's fields, 2 for the indices in a triangle.
    int width;
    const char* message;
  } cases[] = {
      {md2NumSkins, -1, 4, "a negative number of skins (-1)"},
      {md2NumSkins, 33, 4, "33 skins, at most 32 are allowed"},
      {md2NumVertices, -3, 4, "a negative number of vertices (-3)"},
      {md2NumTexCoords, -1, 4, "a negative number of texture coordinates (-1)"},
      {md2NumTexCoords, 2049, 4, "2049 texture coordinates, at most 2048 are allowed"},
      {md2NumTriangles, -1, 4, "a negative number of triangles (-1)"},
      {md2NumFrames, -2, 4, "a negative number of frames (-2)"},
      {md2NumFrames, 0x7fffffff, 4, "the file ends before its blocks are complete"},
      {md2NumTriangles, 0x10000000, 4, "the file ends before its blocks are complete"},
      {md2NumTriangles, 0x2AAAAAAB, 4, "715827883 triangles, at most 715827882 are allowed"},
      {md2FrameSize, 8324, 4, "frames of 8324 bytes, at most 8320 are allowed"},
      {md2FrameSize, 51, 4, "frames of 51 bytes cannot hold 3 vertices"},
      {md2NumVertices, 2, 4, "triangle 0 uses vertex 2 of 2"},
      {triangle, -1, 2, "triangle 0 uses vertex -1 of 3"},
      {triangle + 6, 3, 2, "triangle 0 uses texture coordinate 3 of 3"},
      {triangle + 10, -7, 2, "triangle 0 uses texture coordinate -7 of 3"},
  };
  // The limits are tried just past their edge. 715827882 triangles have 2147483646 corners, which
  // still fit a signed 32-bit number; one triangle more does not. A frame needs 40 bytes for
  // scale, translation and name and 4 for each vertex, so 3 vertices take 52 and 51 is too small.
  for (const auto& c : cases) {
    std::string bytes = good;
    for (int i = 0; i < c.width; ++i)
      bytes[c.offset + static_cast<std::size_t>(i)] = static_cast<char>(static_cast<std::uint32_t>(c.value) >> (8 * i));
    TFileMD2 md2;
    TMemoryStream first(good);  // a good file first, so that a failure must empty the object
    md2.ParseStream(first);
    ASSERT_EQ(md2.FrameCount(), 1);
    TMemoryStream stream(bytes);
    try {
      md2.ParseStream(stream);
      ADD_FAILURE() << c.message;
    } catch (const EReadError& e) {
      // Only the start of the message is compared, so text may follow it.
      EXPECT_EQ(std::string(e.what()).rfind(std::string("Not a valid MD2 file: ") + c.message, 0), 0u) << e.what();
    }
    EXPECT_EQ(md2.FrameCount(), 0) << c.message;
    EXPECT_TRUE(md2.Triangles().empty()) << c.message;
  }
}

TEST(FileMD2Test, NormalsWorkIsBoundedByTheFileSize) {
  // Frames x triangles, the triangle normals a load computes, may be at most 8 per byte of the
  // blocks: 100 frames of 1000 triangles over 3 vertices are 17,212 bytes, asking for 100,000
  // normals (fine); 1000 frames are 64,012 bytes asking for 1,000,000 (refused before anything
  // is allocated).
  const auto model = [](int frames) {
    MD2Model m;
    // Without skins the blocks are 12 bytes of texture coordinates, 12,000 of triangles and 52 for
    // each frame.
    m.skins.clear();
    m.texCoords = {{0, 0}, {1, 0}, {0, 1}};
    m.triangles.assign(1000, MD2Triangle{{0, 1, 2}, {0, 1, 2}});
    for (int f = 0; f < frames; ++f) m.frames.push_back({"f" + std::to_string(f), {1, 1, 1}, {0, 0, 0}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
    return WriteMD2(m);
  };
  // 8 * 17,212 = 137,696 is above the 100,000 normals asked for. With 1000 frames the bound is 8 *
  // 64,012 = 512,096, below the 1,000,000 needed.
  EXPECT_EQ(Parse(model(100)).FrameCount(), 100);
  try {
    Parse(model(1000));
    ADD_FAILURE() << "read";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(),
                 "Not a valid MD2 file: 1000 frames of 1000 triangles ask for more than 8 triangle normals per byte "
                 "of the file's 64012 bytes of blocks");
  }
}

// Every prefix of a file fails with the reader's error; flipped bytes either read or fail the
// same way, never anything else.
TEST(FileMD2Test, EveryTruncationAndFlippedByteGivesTheReadersError) {
  const std::string good = WriteMD2(test::NamedFramesModel({"stand01", "stand02", "run1"}));
  // Even one missing byte must be noticed, as the frames come last and are needed to their end.
  for (std::size_t length = 0; length < good.size(); ++length)
    EXPECT_THROW(Parse(good.substr(0, length)), EReadError) << length;
  // Three masks for each byte: the top bit alone, which makes counts negative or huge, all bits,
  // and the lowest bit, which moves a value by one. A changed file may still be readable, so no
  // exception is demanded; one of another type would escape the catch and fail the test.
  for (std::size_t at = 0; at < good.size(); ++at)
    for (const char flip : {'\x80', '\xff', '\x01'}) {
      std::string bytes = good;
      bytes[at] = static_cast<char>(bytes[at] ^ flip);
      try {
        Parse(bytes);
      } catch (const EReadError&) {
      }
    }
}

}  // namespace
}  // namespace paseo

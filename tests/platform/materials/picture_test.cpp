/*
 * Checks how pictures move between bytes, files and images. Bitmaps are encoded and decoded
 * directly, while files pass through LoadPictureFile, which recognises the format by content and
 * reports a failure as an ETexture that names the file. Much of the bad input is made by altering
 * good files. A TPersistentImage keeps its picture, stamp and file name when a load fails.
 */
#include "platform/materials/picture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/materials/texture.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

using test::BitmapFile;
using test::TestPattern;

// Builds the number from its highest byte down, as the low byte is stored first. The cast to an
// unsigned byte stops values from 0x80 up from being sign-extended over the bits already gathered.
std::uint32_t Le32At(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

struct RoundTripCase {
  std::int32_t width, height;
  bool alpha;
  std::uint32_t bitCount;
};

TEST(BitmapTest, EncodedFilesDecodeToTheSamePixels) {
  // Widths 1 to 5 cover every row padding; alpha decides between 24 and 32 bits.
  const RoundTripCase cases[] = {{1, 1, false, 24}, {2, 3, false, 24}, {3, 2, false, 24}, {5, 4, false, 24},
                                 {4, 4, false, 24}, {1, 1, true, 32},  {3, 5, true, 32}};
  // At 24 bits a row of width 1, 2, 3, 4 or 5 has 3, 6, 9, 12 or 15 bytes and is padded to a
  // multiple of four by 1, 2, 3, 0 or 1.
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.alpha ? " alpha" : ""));
    const TPicture original = TestPattern(c.width, c.height, c.alpha);
    const std::string file = EncodeBitmap(original);
    // Must hold before the header is read: 54 bytes are the 14-byte file header and the 40-byte
    // information header, and the bit count sits at byte 28.
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(Le32At(file, 2), file.size()) << "the header's file size";
    EXPECT_EQ(file[28], static_cast<char>(c.bitCount));
    const TPicture decoded = DecodeBitmap(file);
    EXPECT_EQ(decoded, original);
    EXPECT_EQ(decoded.Format(), pfBitmap);
  }
}

TEST(BitmapTest, DecodesBitmapsWrittenElsewhere) {
  const TPicture original = TestPattern(5, 3);
  EXPECT_EQ(DecodeBitmap(BitmapFile(original, 24, false)), original);
  EXPECT_EQ(DecodeBitmap(BitmapFile(original, 24, true)), original) << "rows stored top-down";
  const TPicture withAlpha = TestPattern(3, 2, true);
  EXPECT_EQ(DecodeBitmap(BitmapFile(withAlpha, 32)), withAlpha);
}

TEST(BitmapTest, RefusesBytesThatAreNoValidBitmap) {
  const std::string good = BitmapFile(TestPattern(4, 4));
  // Overwrites one little-endian field in a copy of the good file: patched(18, 16000, 4) writes 80
  // 3E 00 00 from byte 18 on.
  auto patched = [&](std::size_t at, std::uint32_t value, int bytes) {
    std::string b = good;
    for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    return b;
  };
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"no signature", "XY" + good.substr(2)},
      {"header only", good.substr(0, 54)},
      {"pixel rows cut short", good.substr(0, good.size() - 1)},
      {"width zero", patched(18, 0, 4)},
      {"height zero", patched(22, 0, 4)},
      {"absurd width", patched(18, 1'000'000, 4)},
      {"wide and tall beyond the pixel limit", patched(18, 16000, 4).replace(22, 4, std::string("\x80\x3e\0\0", 4))},
      {"unknown depth", patched(28, 7, 2)},
      {"run-length compressed", patched(30, 1, 4)},
      {"unknown header size", patched(14, 20, 4)},
      {"pixel data offset past the end", patched(10, 1'000, 4)},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    try {
      DecodeBitmap(bytes);
      // Returning without an exception is a failure too; ADD_FAILURE lets the remaining cases
      // still run.
      ADD_FAILURE() << "decoded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "Bitmap image is not valid");
    }
  }
}

TEST(PictureFileTest, LoadsEveryFormatByContent) {
  test::TempDir dir;
  const TPicture original = TestPattern(6, 4);
  struct Case {
    const char* name;
    std::string bytes;
    TPictureFormat format;
    // Largest channel difference allowed; JPEG is lossy, while the other formats must match
    // exactly.
    int tolerance;
  };
  const Case cases[] = {
      {"wall.bmp", BitmapFile(original), pfBitmap, 0},
      {"wall.png", test::PngFile(original), pfPng, 0},
      {"wall.tga", test::TargaFile(original), pfOther, 0},
      {"wall.jpg", test::JpegFile(original, 100), pfJpeg, 12},
      // The content decides, not the extension.
      {"really_a_bitmap.jpg", BitmapFile(original), pfBitmap, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TPicture loaded = LoadPictureFile(dir.Write(c.name, c.bytes));
    EXPECT_EQ(loaded.Format(), c.format);
    const int difference = test::MaxChannelDifference(loaded, original);
    // A negative difference would pass the tolerance check below, so it is refused first, with the
    // loaded size in the message.
    EXPECT_GE(difference, 0) << "size " << loaded.Width() << "x" << loaded.Height();
    EXPECT_LE(difference, c.tolerance);
  }
}

TEST(PictureFileTest, NamesResolveLikeWindowsNames) {
  test::TempDir dir;
  dir.Write("Textures/Wall.BMP", BitmapFile(TestPattern(2, 2)));
  test::ScopedWorkingDir here(dir.path());
  // Both the separator and the letter case differ from the name on disk.
  EXPECT_EQ(LoadPictureFile("textures\\wall.bmp").Width(), 2);
}

TEST(PictureFileTest, MissingOrUndecodableFilesRaiseTheTextureError) {
  test::TempDir dir;
  // The first three bytes are those of a JPEG, so the file looks like one until its decoding
  // fails.
  const std::string garbage = dir.Write("garbage.jpg", "\xFF\xD8\xFF this is no picture");
  const std::string text = dir.Write("notes.bmp", "hello");
  const std::string badBitmap = dir.Write("cut.bmp", BitmapFile(TestPattern(8, 8)).substr(0, 80));
  // A sparse file larger than any picture may be: refused by its size, before it is read (it
  // would take gigabytes and seconds).
  const std::string huge = dir.Write("huge.png", BitmapFile(TestPattern(8, 8)));
  // The file begins with a complete bitmap, so its length, one byte over the limit, is what gets
  // it refused.
  std::filesystem::resize_file(huge, static_cast<std::uintmax_t>(kMaxPictureFileBytes) + 1);
  for (const std::string& name : {dir.File("missing.jpg"), garbage, text, badBitmap, huge}) {
    SCOPED_TRACE(name);
    try {
      LoadPictureFile(name);
      ADD_FAILURE() << "loaded";
    } catch (const ETexture& e) {
      EXPECT_EQ(std::string(e.what()), "Could not open file: " + name);
    }
  }
}

// Patches the frame header of a JPEG file to announce another size.
std::string WithJpegSize(std::string jpeg, std::uint16_t width, std::uint16_t height) {
  // FF C0 opens the baseline frame header. Two length bytes and one precision byte follow, so
  // height starts at offset 5 and width at 7, high byte first: 60000 is EA 60. A file without this
  // marker gives an empty result.
  const std::size_t sof = jpeg.find("\xFF\xC0");
  if (sof == std::string::npos) return {};
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width);
  return jpeg;
}

TEST(PictureFileTest, RefusesAbsurdSizesBeforeDecoding) {
  const std::string jpeg = test::JpegFile(TestPattern(8, 8));
  // An empty result would let the checks below throw for the wrong reason. Writing the true size
  // back then shows that patching alone does not spoil the file.
  ASSERT_FALSE(WithJpegSize(jpeg, 8, 8).empty());
  EXPECT_EQ(DecodePicture(WithJpegSize(jpeg, 8, 8), "same.jpg").Width(), 8);
  EXPECT_THROW(DecodePicture(WithJpegSize(jpeg, 60000, 60000), "huge.jpg"), ETexture);
  // Sides of 16384 still make 268,435,456 pixels, which is refused as well.
  EXPECT_THROW(DecodePicture(WithJpegSize(jpeg, 16384, 16384), "too_many_pixels.jpg"), ETexture);
}

TEST(PersistentImageTest, AFailedLoadKeepsThePicture) {
  TPersistentImage image;
  image.SetPicture(TestPattern(3, 3));
  const auto before = image.Revision();
  EXPECT_THROW(image.LoadFromFile("/nonexistent/wall.jpg"), ETexture);
  EXPECT_EQ(image.Picture(), TestPattern(3, 3));
  EXPECT_EQ(image.Revision(), before);
}

TEST(PersistentImageTest, KnowsTheFileItsPictureCameFrom) {
  test::TempDir dir;
  const std::string name = dir.Write("wall.bmp", BitmapFile(TestPattern(2, 2)));
  TTexture texture;
  texture.Image().LoadFromFile(name);
  EXPECT_EQ(texture.Image().FileName(), name);
  TTexture copy;
  copy.Assign(texture);
  EXPECT_EQ(copy.Image().FileName(), name);
  EXPECT_THROW(texture.Image().LoadFromFile(dir.File("missing.bmp")), ETexture);
  EXPECT_EQ(texture.Image().FileName(), name);
  texture.Image().SetPicture(TestPattern(1, 1));
  // A picture set directly came from no file, so the old name must not linger.
  EXPECT_EQ(texture.Image().FileName(), "");
}

}  // namespace
}  // namespace paseo

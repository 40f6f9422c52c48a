/*
 * Checks the snapshot tool at two levels. The plain tests feed text to the option parsers and look
 * at the values or the EConvertError that comes back. The fixture tests run TakeSnapshot from
 * start to finish: a scene file and a floor mesh are written to a temporary folder, the picture is
 * drawn, and the PNG is read back to look at its pixels or compare it with a stored picture. The
 * fixture prepares options that work, and a test changes only what it is about.
 */
#include <gtest/gtest.h>

#include "models/base_mesh.h"
#include "models/face_groups.h"
#include "models/mesh_object.h"
#include "platform/core/exceptions.h"
#include "golden.h"
#include "render/image.h"
#include "render/render_error.h"
#include "support/temp_dir.h"
#include "formats/register_formats.h"
#include "tools/snapshot.h"

namespace paseo::test {
namespace {

TEST(SnapshotOptionsTest, SizesAreWidthByHeightWithinLimits) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t width, height;
  };
  // The separator may be x or X, and a side of 8192 passes while 9000 does not. Zero, negative
  // numbers, a missing side, inner spaces and trailing text are all refused.
  const Case cases[] = {{"64x48", true, 64, 48}, {"1X8192", true, 1, 8192}, {"0x5", false, 0, 0},
                        {"64", false, 0, 0},     {"64x", false, 0, 0},      {"x48", false, 0, 0},
                        {"64x48x", false, 0, 0}, {"9000x1", false, 0, 0},   {"-3x4", false, 0, 0},
                        {"6 4x4", false, 0, 0}};
  for (const Case& c : cases) {
    // Starting from -1 means a parser that returned without setting its results would fail the
    // comparisons.
    std::int32_t w = -1, h = -1;
    if (c.ok) {
      ParseSnapshotSize(c.text, w, h);
      EXPECT_EQ(w, c.width) << c.text;
      EXPECT_EQ(h, c.height) << c.text;
    } else {
      EXPECT_THROW(ParseSnapshotSize(c.text, w, h), EConvertError) << c.text;
    }
  }
}

// The first equals sign ends the object name, so "a=b=c" names object a and file "b=c". Both parts
// must be non-empty.
TEST(SnapshotOptionsTest, ModelsAreObjectEqualsFile) {
  EXPECT_EQ(ParseModelAssignment("Malla0=level.3ds"), (std::pair<std::string, std::string>{"Malla0", "level.3ds"}));
  EXPECT_EQ(ParseModelAssignment("a=b=c"), (std::pair<std::string, std::string>{"a", "b=c"}));
  EXPECT_THROW(ParseModelAssignment("=level.3ds"), EConvertError);
  EXPECT_THROW(ParseModelAssignment("level.3ds"), EConvertError);
  EXPECT_THROW(ParseModelAssignment("Nivel="), EConvertError);  // no file: nothing would load
}

// A red ball above a floor whose model comes from a native mesh file.
class SnapshotTest : public ::testing::Test {
protected:
  TempDir dir;
  // Each test gets a new fixture, so changes made to these options never reach another test.
  SnapshotOptions options;

  void SetUp() override {
    // The last argument 0 keeps a value already in the environment, so a caller can still choose
    // another driver.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    RegisterModelFormats();
    TFreeForm model;
    TMeshObject& mo = TMeshObject::CreateAttached(model.MeshObjects);
    mo.Layout = mlFaceGroups;
    // The corners run counter-clockwise seen from above, which agrees with the +y normals added
    // beside them.
    for (const TAffineVector& p : {TAffineVector{-3, 0, 3}, TAffineVector{3, 0, 3}, TAffineVector{3, 0, -3},
                                   TAffineVector{-3, 0, -3}}) {
      mo.Positions.Add(p);
      mo.VertexNormals.Add({0, 1, 0});
    }
    TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
    // As a quad list, four indices make one face; indices 0 to 3 use the four corners in the order
    // they were added.
    group.Primitive = fgpQuadList;
    for (int i : {0, 1, 2, 3}) group.AddIndex(i);
    model.SaveModelFile(dir.File("floor.glsm"));

    // Lighting is off for both materials, so a drawn pixel holds exactly the diffuse colour and
    // can be compared without a tolerance. The high camera stands 0.01 off the vertical through
    // the ball, which keeps its line of sight from being parallel to the y axis.
    options.sceneFile = dir.Write("scene.json", R"({
      "format": "paseo-scene", "version": 1,
      "objects": [
        {"class": "TSphere", "name": "ball", "position": [0, 0.5, 0],
         "material": {"front": {"diffuse": [1, 0, 0, 1]}, "materialOptions": ["moNoLighting"]}},
        {"class": "TFreeForm", "name": "floor",
         "material": {"front": {"diffuse": [0, 1, 0, 1]}, "materialOptions": ["moNoLighting"]}},
        {"class": "TCamera", "name": "high", "position": [0, 6, 0.01], "targetObject": "ball"},
        {"class": "TCamera", "name": "side", "position": [0, 0.5, 6], "targetObject": "ball"}
      ]})");
    options.outFile = dir.File("out.png");
    options.width = 40;
    options.height = 30;
  }

  // Leaves out alpha, so the expectations speak of colour alone.
  std::array<int, 3> Pixel(const RgbaImage& image, int x, int y) {
    const std::uint8_t* p = image.PixelAt(x, y);
    return {p[0], p[1], p[2]};
  }
};

TEST_F(SnapshotTest, DrawsTheFirstCameraWithTheModelsLoaded) {
  // The scene calls this object "floor"; the upper-case name shows that objects are matched
  // without regard to case. No camera is named, so the first in the file, "high", is used.
  options.models = {{"FLOOR", dir.File("floor.glsm")}};
  TakeSnapshot(options);
  const RgbaImage image = ReadPng(options.outFile);
  ASSERT_EQ(image.width, 40);
  ASSERT_EQ(image.height, 30);
  EXPECT_EQ(Pixel(image, 20, 15), (std::array<int, 3>{255, 0, 0}));  // the ball from above
  EXPECT_EQ(Pixel(image, 2, 2), (std::array<int, 3>{0, 255, 0}));    // the floor around it
}

TEST_F(SnapshotTest, NamedCameraAndNoModel) {
  // This camera is second in the file, so it is used only if the name is honoured. Leaving the
  // floor without a model is allowed: the object simply draws nothing.
  options.camera = "side";
  TakeSnapshot(options);
  const RgbaImage image = ReadPng(options.outFile);
  EXPECT_EQ(Pixel(image, 20, 15), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(Pixel(image, 2, 28), (std::array<int, 3>{0, 0, 0}));  // no floor loaded
}

TEST_F(SnapshotTest, ShowsCollisionVolumesWhenAsked) {
  // The character's collision object as the walkthrough has it, without a behaviour in the
  // file: the snapshot gives it its sphere, and the loaded floor its (flat) box.
  options.sceneFile = dir.Write("character.json", R"({
    "format": "paseo-scene", "version": 1,
    "objects": [
      {"class": "TFreeForm", "name": "floor"},
      {"class": "TDummyCube", "name": "col_personaje", "position": [0, 0.5, 0], "cubeSize": 1},
      {"class": "TCamera", "name": "side", "position": [0, 0.5, 6], "targetObject": "col_personaje"}
    ]})");
  options.models = {{"floor", dir.File("floor.glsm")}};
  // Reads the output file afresh at each call, so it counts pixels of the latest snapshot. Only an
  // exact colour match counts.
  const auto count = [&](std::array<int, 3> colour) {
    const RgbaImage image = ReadPng(options.outFile);
    int n = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) n += Pixel(image, x, y) == colour;
    return n;
  };
  const std::array<int, 3> sphere{255, 255, 51}, box{51, 255, 51};
  // The first picture is the control: neither colour may occur in the ordinary drawing, or the
  // later counts would prove nothing.
  TakeSnapshot(options);
  EXPECT_EQ(count(sphere), 0);
  EXPECT_EQ(count(box), 0);
  options.showCollision = true;
  TakeSnapshot(options);
  // The radius is half the diagonal of the unit cube: the square root of 3, halved, is about 0.87.
  EXPECT_GT(count(sphere), 20);  // the circle of radius 0.87 about the character
  EXPECT_GT(count(box), 10);     // the floor's box, edge on: a line
}

TEST(SnapshotOptionsTest, PosesAreObjectEqualsAnimationColonFrame) {
  const SnapshotPose pose = ParsePose("knight=run:2.5");
  EXPECT_EQ(pose.object, "knight");
  EXPECT_EQ(pose.animation, "run");
  EXPECT_EQ(pose.frame, 2.5f);
  // The animation runs from the first equals sign to the last colon, so it may hold both
  // characters itself: here the object is a, the animation "b=c:d" and the frame 0.
  EXPECT_EQ(ParsePose("a=b=c:d:0").animation, "b=c:d");
  // Every part must be present, and the frame must be a finite number, not negative, with nothing
  // after it.
  for (const char* bad : {"knight=run", "=run:1", "knight=:1", "knight=run:", "knight=run:-1", "knight=run:x",
                          "knight=run:1x", "knight=run:nan", "knight=run:inf"})
    EXPECT_THROW(ParsePose(bad), EConvertError) << bad;
}

// The knight of Debian's gambas3-examples halfway between the third and fourth frames of its
// run, seen from the front and side.
TEST_F(SnapshotTest, KnightInARunningPose) {
  const std::string knight = "/usr/share/doc/gambas3-examples/examples/OpenGL/Md2Model/knight.md2";
  // The direction and up vectors stand the z-up model upright along the scene's y axis. The camera
  // is about 90 units from the origin, well within the depth of view of 500.
  options.sceneFile = dir.Write("knight.json", R"({
    "format": "paseo-scene", "version": 1,
    "objects": [
      {"class": "TLightSource", "name": "sun", "position": [40, 60, 80]},
      {"class": "TActor", "name": "knight", "direction": [0, 1, 0], "up": [0, 0, -1],
       "material": {"front": {"diffuse": [0.8, 0.7, 0.5, 1], "ambient": [0.3, 0.3, 0.3, 1]}}},
      {"class": "TCamera", "name": "eye", "position": [55, 15, 70], "targetObject": "knight",
       "depthOfView": 500}
    ]})");
  options.width = 160;
  options.height = 160;
  options.models = {{"knight", knight}};
  // Frames count from 0, so 2.5 is midway between the third and the fourth.
  options.poses = {ParsePose("knight=run:2.5")};
  TakeSnapshot(options);
  EXPECT_TRUE(MatchesGolden(ReadPng(options.outFile), "knight_running"));

  // A copy of options that have just worked, so the pose is the only possible cause of the errors
  // below.
  SnapshotOptions bad = options;
  bad.poses = {ParsePose("knight=walk:0")};
  EXPECT_THROW(TakeSnapshot(bad), Exception);
  bad.poses = {ParsePose("knight=run:6")};  // run has frames 0 to 5
  // The inner catch checks the message and throws again, so EXPECT_THROW still sees the exception.
  // Without the rethrow the assertion would fail.
  EXPECT_THROW(
      {
        try {
          TakeSnapshot(bad);
        } catch (const Exception& e) {
          EXPECT_STREQ(e.what(), "Frame 6 is outside the animation \"run\" (frames 0 to 5)");
          throw;
        }
      },
      Exception);
  // The object exists but is a light, which has no animations to pose.
  bad.poses = {ParsePose("sun=run:0")};
  EXPECT_THROW(TakeSnapshot(bad), Exception);
}

TEST_F(SnapshotTest, ErrorsNameWhatIsWrong) {
  // Every case starts again from the working options, so one mistake cannot hide behind another.
  SnapshotOptions bad = options;
  // The name belongs to an object in the scene, but a sphere does not count as a camera.
  bad.camera = "ball";
  EXPECT_THROW(
      {
        try {
          TakeSnapshot(bad);
        } catch (const Exception& e) {
          EXPECT_STREQ(e.what(), "No camera named \"ball\" in the scene");
          throw;
        }
      },
      Exception);
  bad = options;
  // The file is good; the error comes from giving a model to a sphere.
  bad.models = {{"ball", dir.File("floor.glsm")}};
  EXPECT_THROW(TakeSnapshot(bad), Exception);
  bad = options;
  bad.models = {{"floor", dir.File("missing.glsm")}};
  try {
    TakeSnapshot(bad);
    // Reached only when nothing was thrown; without it the test would pass silently.
    ADD_FAILURE() << "a missing model was accepted";
  } catch (const Exception& e) {  // the failing model is named first
    EXPECT_EQ(e.what(), "floor: " + dir.File("missing.glsm") + ": File not found: \"" + dir.File("missing.glsm") + "\"");
  }
  bad = options;
  // On Linux this device opens normally and refuses every write as if the disk were full, so the
  // error must be noticed while writing.
  bad.outFile = "/dev/full";  // a picture that cannot be written is an error, not a cut-off file
  EXPECT_THROW(TakeSnapshot(bad), ERenderError);
  bad = options;
  bad.sceneFile = "";
  EXPECT_THROW(TakeSnapshot(bad), EFOpenError);
  bad = options;
  // A well-formed scene, but with no camera to draw from.
  bad.sceneFile = dir.Write("empty.json", R"({"format": "paseo-scene", "version": 1, "objects": []})");
  EXPECT_THROW(TakeSnapshot(bad), Exception);
  bad = options;
  // The folders in this path were never created.
  bad.outFile = dir.File("no/folder/out.png");
  EXPECT_THROW(TakeSnapshot(bad), Exception);
}

}  // namespace
}  // namespace paseo::test

#include <gtest/gtest.h>

#include <cmath>

#include "app/walkthrough_map.h"
#include "test_level.h"

namespace paseo {
namespace {

// Two floors side by side, one 3 up: x -5..0 at 0, x 1..6 at 3 (a storey apart).
WalkableSpace TwoStoreys() {
  test::Level level;
  level.AddBox({-5, -0.2f, -2}, {0, 0, 2});
  level.AddBox({1, 2.8f, -2}, {6, 3, 2});
  return WalkableSpace::Build(level.Build());
}

// Where the storey's ground lies on the plan: the smallest and largest x of its corners.
std::array<float, 2> GroundSpanX(const MapPicture& picture) {
  std::array<float, 2> span{1e9f, -1e9f};
  for (const MapPicture::Polygon& polygon : picture.ground)
    for (const auto& c : polygon.corners) {
      const float x = picture.frame.ToWorld(c[0], c[1])[0];
      span = {std::min(span[0], x), std::max(span[1], x)};
    }
  return span;
}

TEST(StoreyMapTest, ShowsTheStoreyOfTheFeet) {
  const WalkableSpace space = TwoStoreys();
  ASSERT_FALSE(space.Empty());
  struct Case {
    const char* what;
    TAffineVector feet;
    float lowX, highX;
  };
  const Case cases[] = {{"on the lower floor", {-2, 0, 0}, -5, 0},
                        {"on the upper floor", {3, 3, 0}, 1, 6},
                        {"a metre above the lower floor", {-2, 1, 0}, -5, 0},
                        {"flying far above the upper floor: the ground nearest in height", {3, 12, 0}, 1, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreyMap map;
    map.SetSpace(&space);
    map.Follow(c.feet);
    ASSERT_FALSE(map.Empty());
    const MapPicture picture = map.Picture(640, 400, c.feet, {1, 0, 0});
    const std::array<float, 2> span = GroundSpanX(picture);
    // The walkable ground keeps the body's radius from the edges.
    EXPECT_GT(span[0], c.lowX - 0.01f);
    EXPECT_LT(span[0], c.lowX + 0.6f);
    EXPECT_GT(span[1], c.highX - 0.6f);
    EXPECT_LT(span[1], c.highX + 0.01f);
  }
}

TEST(StoreyMapTest, SitsInTheTopRightCornerWithTheCharacterHeadingItsWay) {
  const WalkableSpace space = TwoStoreys();
  StoreyMap map;
  map.SetSpace(&space);
  const TAffineVector feet{-2, 0, 1};
  map.Follow(feet);
  const MapPicture picture = map.Picture(640, 400, feet, {0, 0, 1});
  const MapFrame& f = picture.frame;
  EXPECT_NEAR(f.left + f.width, 632, 0.5);
  EXPECT_NEAR(f.top, 8, 0.5);
  // Every corner of the ground within the map's rectangle.
  for (const MapPicture::Polygon& polygon : picture.ground)
    for (const auto& c : polygon.corners) EXPECT_TRUE(f.Contains(c[0], c[1])) << c[0] << ", " << c[1];
  // The marker stands where the feet are and points along +z, which is down the plan.
  const auto at = f.ToView(feet.x, feet.z);
  EXPECT_NEAR(picture.marker[0][0], at[0], 1e-3);
  EXPECT_GT(picture.marker[0][1], at[1] + 5);
  // Pixels and places map back and forth.
  const auto back = f.ToWorld(at[0], at[1]);
  EXPECT_NEAR(back[0], feet.x, 1e-4);
  EXPECT_NEAR(back[1], feet.z, 1e-4);
}

// Filled by pixel centres, blended, and kept within the map's rectangle.
TEST(StoreyMapTest, TheSnapshotsMapIsFilledWithinItsRectangle) {
  RgbaImage image{20, 10, std::vector<std::uint8_t>(20 * 10 * 4, 0)};
  MapPicture picture;
  picture.frame.left = 10;
  picture.frame.top = 0;
  picture.frame.width = 10;
  picture.frame.height = 10;
  // A square reaching out of the map on the left: only its part inside is drawn.
  picture.ground.push_back({{{{-50, 2}, {16, 2}, {16, 6}, {-50, 6}}}, false});
  picture.marker = {{{100, 100}, {101, 100}, {100, 101}}};
  DrawMapPicture(image, picture);
  const auto pixel = [&](int x, int y) { return std::array<int, 3>{image.PixelAt(x, y)[0], image.PixelAt(x, y)[1], image.PixelAt(x, y)[2]}; };
  EXPECT_EQ(pixel(5, 4), (std::array<int, 3>{0, 0, 0})) << "drawn outside the map";
  const std::array<int, 3> background = pixel(12, 0);
  EXPECT_NE(background, (std::array<int, 3>{0, 0, 0}));
  EXPECT_NE(pixel(12, 3), background) << "the ground is not drawn";
  EXPECT_EQ(pixel(15, 3), pixel(12, 3));
  EXPECT_EQ(pixel(16, 3), background) << "a pixel whose centre is outside the ground";
  EXPECT_EQ(pixel(12, 6), background);
  EXPECT_EQ(image.PixelAt(12, 3)[3], 255);
}

}  // namespace
}  // namespace paseo

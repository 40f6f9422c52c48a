#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/vector_types.h"
#include "render/image.h"
#include "walk/walkable_space.h"

namespace paseo {

// Where the map sits in a view and how the ground maps into it: the storey's plan, x to the
// right and z downwards (seen from above, so that nothing is mirrored), scaled to fit.
struct MapFrame {
  // The map's rectangle in the view's pixels.
  float left = 0, top = 0, width = 0, height = 0;
  // A world x, z and the pixel it is drawn at.
  float scale = 1;  // pixels per unit
  float originX = 0, originZ = 0;  // the world place at the rectangle's top left
  bool Contains(float x, float y) const { return x >= left && y >= top && x < left + width && y < top + height; }
  std::array<float, 2> ToView(float x, float z) const { return {left + (x - originX) * scale, top + (z - originZ) * scale}; }
  std::array<float, 2> ToWorld(float x, float y) const { return {originX + (x - left) / scale, originZ + (y - top) / scale}; }
};

// What the map shows, in the view's pixels, for whoever draws it (the window's painter, the
// headless snapshot).
struct MapPicture {
  MapFrame frame;
  struct Polygon {
    std::vector<std::array<float, 2>> corners;
    bool covered = false;  // under a roof: drawn in another colour than open ground
  };
  std::vector<Polygon> ground;
  // The character: an arrow's tip, then its two back corners.
  std::array<std::array<float, 2>, 3> marker{};
  // Colours (RGBA).
  static constexpr std::array<std::uint8_t, 4> kBackground{20, 24, 32, 170};
  static constexpr std::array<std::uint8_t, 4> kOpen{176, 196, 168, 230};
  static constexpr std::array<std::uint8_t, 4> kCovered{222, 206, 176, 230};
  static constexpr std::array<std::uint8_t, 4> kMarker{220, 40, 32, 255};
};

// The map of the storey the character is on: the walkable space's polygons whose middle is
// within kStoreyReach of the feet's height (or, when none is, of the ground nearest in height,
// so that a flight keeps the map of what is below), seen from above.
class StoreyMap {
public:
  static constexpr float kStoreyReach = 1.5f;

  // The space whose polygons are mapped (none: an empty map); they are taken from it once, the
  // first time a storey is chosen, so a walkthrough whose map is never shown never copies them.
  // The space must outlive the map or be replaced first.
  void SetSpace(const WalkableSpace* space);
  // Chooses the storey of the feet again once they are more than a step's height from where
  // it was chosen, so that the map does not change with every bump of the ground.
  void Follow(const TAffineVector& feet);
  bool Empty() const { return storey_.empty(); }
  // The height the storey is taken round: the feet's, or the nearest ground's when they are
  // far from any.
  float StoreyHeight() const { return storey_height_; }

  // The map's place in a view of that size (its top right corner) with the storey fitted in.
  MapFrame Frame(std::int32_t viewWidth, std::int32_t viewHeight) const;
  MapPicture Picture(std::int32_t viewWidth, std::int32_t viewHeight, const TAffineVector& feet,
                     const TAffineVector& direction) const;

private:
  void ChooseStorey(float height);

  const WalkableSpace* space_ = nullptr;
  bool taken_ = false;
  std::vector<WalkablePolygon> polygons_;
  std::vector<std::size_t> storey_;  // indices into polygons_
  float storey_height_ = 0;
  float chosen_at_ = 0;  // the feet's height when it was chosen
  bool chosen_ = false;
  TAffineVector min_{0, 0, 0}, max_{0, 0, 0};  // the storey's bounds
};

// Draws the map over a picture of the view (the headless snapshot): filled polygons blended
// with their colours' alpha, clipped to the map's rectangle.
void DrawMapPicture(RgbaImage& image, const MapPicture& map);

}  // namespace paseo

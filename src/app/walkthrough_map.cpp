#include "app/walkthrough_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace paseo {

namespace {

// The map's side is about a third of the view's smaller side, kept readable on small views and
// small on large ones; it stays this far from the view's edges, the storey this far inside it.
constexpr float kViewShare = 0.35f;
constexpr float kSmallestSide = 64, kLargestSide = 280;
constexpr float kViewMargin = 8, kInnerMargin = 6;
// The storey is chosen again when the feet are this far above or below where it was chosen.
constexpr float kRechooseHeight = 0.25f;
// The character's arrow: from its place to the tip, and back to its back corners (pixels).
constexpr float kMarkerAhead = 10, kMarkerBack = 6, kMarkerHalfWidth = 6;

bool Finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

void Blend(RgbaImage& image, std::int32_t x, std::int32_t y, const std::array<std::uint8_t, 4>& colour) {
  std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
  const int a = colour[3];
  for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((colour[static_cast<std::size_t>(c)] * a + p[c] * (255 - a) + 127) / 255);
  p[3] = 255;
}

// Fills the polygon by the even-odd rule over pixel centres, within the clip rectangle (whole
// pixels x0 <= x < x1, y0 <= y < y1).
void FillPolygon(RgbaImage& image, const std::vector<std::array<float, 2>>& corners, const std::array<std::uint8_t, 4>& colour,
                 std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  if (corners.size() < 3) return;
  float top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();
  for (const auto& c : corners) {
    if (!Finite(c[0], c[1])) return;
    top = std::min(top, c[1]);
    bottom = std::max(bottom, c[1]);
  }
  // Clamped before the casts, so that a corner far outside cannot overflow them.
  const float lowest = static_cast<float>(y0) - 1, highest = static_cast<float>(y1) + 1;
  const std::int32_t from = std::max(y0, static_cast<std::int32_t>(std::floor(std::clamp(top, lowest, highest))));
  const std::int32_t to = std::min(y1, static_cast<std::int32_t>(std::ceil(std::clamp(bottom, lowest, highest))));
  std::vector<float> crossings;
  for (std::int32_t y = from; y < to; ++y) {
    const float centre = static_cast<float>(y) + 0.5f;
    crossings.clear();
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const auto& a = corners[i];
      const auto& b = corners[(i + 1) % corners.size()];
      // Half-open in y, so that a corner on the scan line is crossed once.
      if ((a[1] <= centre) == (b[1] <= centre)) continue;
      crossings.push_back(a[0] + (centre - a[1]) / (b[1] - a[1]) * (b[0] - a[0]));
    }
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // Pixels whose centre lies within [left, right).
      const float left = std::clamp(crossings[i] - 0.5f, static_cast<float>(x0), static_cast<float>(x1));
      const float right = std::clamp(crossings[i + 1] - 0.5f, static_cast<float>(x0), static_cast<float>(x1));
      for (auto x = static_cast<std::int32_t>(std::ceil(left)); static_cast<float>(x) < right; ++x) Blend(image, x, y, colour);
    }
  }
}

}  // namespace

void StoreyMap::SetSpace(const WalkableSpace* space) {
  space_ = space;
  taken_ = false;
  polygons_.clear();
  storey_.clear();
  chosen_ = false;
}

void StoreyMap::Follow(const TAffineVector& feet) {
  if (!std::isfinite(feet.y)) return;
  if (chosen_ && std::fabs(feet.y - chosen_at_) <= kRechooseHeight) return;
  ChooseStorey(feet.y);
  if (storey_.empty()) {
    min_ = {feet.x - 5, feet.y, feet.z - 5};
    max_ = {feet.x + 5, feet.y, feet.z + 5};
  }
}

void StoreyMap::ChooseStorey(float height) {
  if (!taken_ && space_ != nullptr) polygons_ = space_->Polygons();
  taken_ = true;
  chosen_ = true;
  chosen_at_ = height;
  storey_.clear();
  // The ground nearest in height stands for the feet when no ground is within reach of them.
  float nearest = std::numeric_limits<float>::max(), reference = height;
  for (const WalkablePolygon& p : polygons_)
    if (const float d = std::fabs(p.centre.point.y - height); d < nearest) {
      nearest = d;
      reference = p.centre.point.y;
    }
  if (nearest <= kStoreyReach) reference = height;
  storey_height_ = reference;
  min_ = {std::numeric_limits<float>::max(), 0, std::numeric_limits<float>::max()};
  max_ = {std::numeric_limits<float>::lowest(), 0, std::numeric_limits<float>::lowest()};
  for (std::size_t i = 0; i < polygons_.size(); ++i) {
    if (std::fabs(polygons_[i].centre.point.y - reference) > kStoreyReach) continue;
    storey_.push_back(i);
    for (const TAffineVector& c : polygons_[i].corners) {
      min_.x = std::min(min_.x, c.x);
      min_.z = std::min(min_.z, c.z);
      max_.x = std::max(max_.x, c.x);
      max_.z = std::max(max_.z, c.z);
    }
  }
}

MapFrame StoreyMap::Frame(std::int32_t viewWidth, std::int32_t viewHeight) const {
  MapFrame frame;
  const float smaller = static_cast<float>(std::max(1, std::min(viewWidth, viewHeight)));
  const float side = std::max(1.0f, std::min(std::clamp(std::round(smaller * kViewShare), kSmallestSide, kLargestSide),
                                             smaller - 2 * kViewMargin));
  frame.width = frame.height = side;
  frame.left = std::max(0.0f, static_cast<float>(viewWidth) - kViewMargin - side);
  frame.top = std::min(kViewMargin, std::max(0.0f, static_cast<float>(viewHeight) - side));
  // At least a metre each way, so that a storey of one spot is not blown up without end.
  const float spanX = std::max(max_.x - min_.x, 1.0f), spanZ = std::max(max_.z - min_.z, 1.0f);
  const float inner = std::max(1.0f, side - 2 * kInnerMargin);
  frame.scale = std::min(inner / spanX, inner / spanZ);
  if (!std::isfinite(frame.scale) || frame.scale <= 0) frame.scale = 1;
  frame.originX = (min_.x + max_.x) / 2 - side / 2 / frame.scale;
  frame.originZ = (min_.z + max_.z) / 2 - side / 2 / frame.scale;
  return frame;
}

MapPicture StoreyMap::Picture(std::int32_t viewWidth, std::int32_t viewHeight, const TAffineVector& feet,
                              const TAffineVector& direction) const {
  MapPicture picture;
  picture.frame = Frame(viewWidth, viewHeight);
  picture.ground.reserve(storey_.size());
  for (const std::size_t i : storey_) {
    MapPicture::Polygon polygon;
    polygon.covered = polygons_[i].covered;
    for (const TAffineVector& c : polygons_[i].corners) polygon.corners.push_back(picture.frame.ToView(c.x, c.z));
    picture.ground.push_back(std::move(polygon));
  }
  const std::array<float, 2> at = picture.frame.ToView(feet.x, feet.z);
  // The heading on the plan; the map's y grows with z, as the plan is drawn.
  float dx = direction.x, dy = direction.z;
  const float length = std::hypot(dx, dy);
  if (!(length > 1e-6f) || !std::isfinite(length)) {
    dx = 0;
    dy = 1;
  } else {
    dx /= length;
    dy /= length;
  }
  picture.marker = {{{at[0] + dx * kMarkerAhead, at[1] + dy * kMarkerAhead},
                     {at[0] - dx * kMarkerBack - dy * kMarkerHalfWidth, at[1] - dy * kMarkerBack + dx * kMarkerHalfWidth},
                     {at[0] - dx * kMarkerBack + dy * kMarkerHalfWidth, at[1] - dy * kMarkerBack - dx * kMarkerHalfWidth}}};
  return picture;
}

void DrawMapPicture(RgbaImage& image, const MapPicture& map) {
  const MapFrame& f = map.frame;
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
    return;
  const std::int32_t x0 = std::clamp(static_cast<std::int32_t>(std::lround(f.left)), 0, image.width);
  const std::int32_t y0 = std::clamp(static_cast<std::int32_t>(std::lround(f.top)), 0, image.height);
  const std::int32_t x1 = std::clamp(static_cast<std::int32_t>(std::lround(f.left + f.width)), x0, image.width);
  const std::int32_t y1 = std::clamp(static_cast<std::int32_t>(std::lround(f.top + f.height)), y0, image.height);
  for (std::int32_t y = y0; y < y1; ++y)
    for (std::int32_t x = x0; x < x1; ++x) Blend(image, x, y, MapPicture::kBackground);
  for (const MapPicture::Polygon& polygon : map.ground)
    FillPolygon(image, polygon.corners, polygon.covered ? MapPicture::kCovered : MapPicture::kOpen, x0, y0, x1, y1);
  FillPolygon(image, {map.marker.begin(), map.marker.end()}, MapPicture::kMarker, x0, y0, x1, y1);
}

}  // namespace paseo

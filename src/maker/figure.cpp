#include "maker/figure.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "platform/core/matrix.h"
#include "maker/paint.h"

namespace paseo {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSkinSize = 128;
constexpr int kAround = 10;  // sides of every limb and ring

// The figure's bones. Each part of the body hangs from one of them.
enum Bone : int { bPelvis, bTorso, bHead, bUpperArmL, bUpperArmR, bForearmL, bForearmR,
                  bThighL, bThighR, bShinL, bShinR, bFootL, bFootR, kBoneCount };

// Joint angles in degrees; index 0 is the left side (+y), 1 the right.
struct Pose {
  TAffineVector root;  // the pelvis moved from its rest place
  float lean = 0;      // the whole body pitched forward about the pelvis
  float roll = 0;      // tipped towards its right
  float yaw = 0;       // turned to its left
  float spine = 0;     // the torso bent forward
  float twist = 0;     // the torso turned to its left
  float headPitch = 0, headYaw = 0;
  float shoulder[2] = {0, 0};  // the arm swung forward
  float raise[2] = {8, 8};     // the arm lifted sideways
  float elbow[2] = {12, 12};   // the forearm bent forward
  float hip[2] = {0, 0};       // the leg swung forward
  float spread[2] = {2, 2};    // the leg moved sideways
  float knee[2] = {0, 0};      // the shin bent back
  float ankle[2] = {0, 0};     // the toes lifted
};

TMatrix RotX(float degrees) { return CreateRotationMatrix({1, 0, 0}, DegToRad(degrees)); }
TMatrix RotY(float degrees) { return CreateRotationMatrix({0, 1, 0}, DegToRad(degrees)); }
TMatrix RotZ(float degrees) { return CreateRotationMatrix({0, 0, 1}, DegToRad(degrees)); }
TMatrix Move(float x, float y, float z) { return CreateTranslationMatrix({x, y, z}); }

constexpr float kPelvisHeight = 0.97f;

// Each bone's frame in model space for a pose (row vectors: the bone's own rotation first,
// then its joint's place in the parent, then the parent's frame).
std::array<TMatrix, kBoneCount> BoneFrames(const Pose& p) {
  std::array<TMatrix, kBoneCount> m;
  m[bPelvis] = RotX(p.roll) * RotY(p.lean) * RotZ(p.yaw) * Move(p.root.x, p.root.y, kPelvisHeight + p.root.z);
  m[bTorso] = RotZ(p.twist) * RotY(p.spine) * Move(0, 0, 0.1f) * m[bPelvis];
  m[bHead] = RotZ(p.headYaw) * RotY(p.headPitch) * Move(0, 0, 0.46f) * m[bTorso];
  for (int s = 0; s < 2; ++s) {
    const float side = s == 0 ? 1.0f : -1.0f;
    m[bUpperArmL + s] = RotX(-side * p.raise[s]) * RotY(p.shoulder[s]) * Move(0, side * 0.22f, 0.41f) * m[bTorso];
    m[bForearmL + s] = RotY(p.elbow[s]) * Move(0, 0, -0.29f) * m[bUpperArmL + s];
    m[bThighL + s] = RotX(-side * p.spread[s]) * RotY(p.hip[s]) * Move(0, side * 0.1f, -0.04f) * m[bPelvis];
    m[bShinL + s] = RotY(-p.knee[s]) * Move(0, 0, -0.44f) * m[bThighL + s];
    m[bFootL + s] = RotY(p.ankle[s]) * Move(0, 0, -0.42f) * m[bShinL + s];
  }
  return m;
}

// A rectangle of the skin, in pixels.
struct SkinRect {
  int x, y, w, h;
};

// The skin's layout: where each part of the body takes its colours from.
constexpr SkinRect kHeadRect{0, 0, 64, 48};
constexpr SkinRect kTorsoRect{64, 0, 64, 48};
constexpr SkinRect kPelvisRect{64, 48, 64, 16};
constexpr SkinRect kUpperArmRect{0, 48, 32, 32};
constexpr SkinRect kForearmRect{32, 48, 32, 32};
constexpr SkinRect kThighRect{0, 80, 32, 32};
constexpr SkinRect kShinRect{32, 80, 32, 32};
constexpr SkinRect kFootRect{64, 64, 32, 32};
constexpr SkinRect kHandRect{96, 64, 32, 16};
constexpr SkinRect kNeckRect{96, 80, 32, 16};

// A ring of a part: its height along the bone, its two radii and where its centre lies.
struct Ring {
  float z;
  float rx, ry;
  float cx = 0;
};

// The rest shape being built: positions with their bone, texture coordinates and triangles
// (counter-clockwise seen from outside while building; the file turns them round).
class FigureBuilder {
public:
  // A closed solid of rings around the bone's z axis, with caps; ring 0 maps to the top of
  // the rectangle. The solid is convex, so faces are turned to face away from its centre.
  void Solid(Bone bone, const std::vector<Ring>& rings, const SkinRect& rect) {
    const int first = static_cast<int>(positions_.size());
    TAffineVector centre{};
    for (std::size_t r = 0; r < rings.size(); ++r)
      for (int a = 0; a < kAround; ++a) {
        const float angle = 2 * kPi * static_cast<float>(a) / kAround;
        // Angle 0 is the front (+x): the middle of the rectangle, so the seam is at the back.
        const TAffineVector p{rings[r].cx + rings[r].rx * std::cos(angle), rings[r].ry * std::sin(angle), rings[r].z};
        positions_.push_back(p);
        bones_.push_back(bone);
        centre += p;
      }
    const int ringCount = static_cast<int>(rings.size());
    centre = centre * (1.0f / static_cast<float>(ringCount * kAround));
    const auto vertex = [&](int r, int a) { return first + r * kAround + a % kAround; };
    for (int r = 0; r + 1 < ringCount; ++r)
      for (int a = 0; a < kAround; ++a) {
        // The front (angle 0) is the middle of the rectangle and the seam is at the back, so
        // side a spans u from its column to the next; the side past the seam restarts at 0.
        const int column = (a + kAround / 2) % kAround;
        const float u0 = static_cast<float>(column) / kAround, u1 = static_cast<float>(column + 1) / kAround;
        const float v0 = static_cast<float>(r) / static_cast<float>(ringCount - 1);
        const float v1 = static_cast<float>(r + 1) / static_cast<float>(ringCount - 1);
        const int t00 = TexCoord(rect, u0, v0), t01 = TexCoord(rect, u1, v0);
        const int t10 = TexCoord(rect, u0, v1), t11 = TexCoord(rect, u1, v1);
        Triangle(vertex(r, a), vertex(r + 1, a), vertex(r + 1, a + 1), t00, t10, t11, centre);
        Triangle(vertex(r, a), vertex(r + 1, a + 1), vertex(r, a + 1), t00, t11, t01, centre);
      }
    // Caps: fans round the first and the last ring, coloured from the rectangle's edge rows.
    for (int end = 0; end < 2; ++end) {
      const int r = end == 0 ? 0 : ringCount - 1;
      const int tip = TexCoord(rect, 0.5f, end == 0 ? 0.0f : 1.0f);
      for (int a = 1; a + 1 < kAround; ++a)
        Triangle(vertex(r, 0), vertex(r, a), vertex(r, a + 1), tip, tip, tip, centre);
    }
  }

  // An ellipsoid as rings from its top to its bottom.
  void Ellipsoid(Bone bone, const TAffineVector& centre, const TAffineVector& radii, int rings, const SkinRect& rect) {
    std::vector<Ring> list;
    for (int r = 0; r < rings; ++r) {
      const float lat = kPi * (static_cast<float>(r) + 0.5f) / static_cast<float>(rings);
      list.push_back({centre.z + radii.z * std::cos(lat), radii.x * std::sin(lat), radii.y * std::sin(lat), centre.x});
    }
    Solid(bone, list, rect);
  }

  CharacterModel Finish(const std::function<Pose(int frame)>& pose, const std::vector<CharacterAnimation>& animations) {
    CharacterModel model;
    model.texCoords = tex_coords_;
    for (const auto& t : triangles_) model.triangles.push_back({{t[0], t[2], t[1]}, {t[3], t[5], t[4]}});
    for (const CharacterAnimation& animation : animations)
      for (int f = animation.start; f <= animation.end; ++f) {
        const std::array<TMatrix, kBoneCount> frames = BoneFrames(pose(f));
        CharacterModel::Frame frame;
        char name[16];
        const int number = f - animation.start + 1;
        // Quake II's own naming: two digits when the animation has ten frames or more, and
        // animations whose name ends in a digit always take two.
        const bool twoDigits = animation.end - animation.start >= 9 || std::isdigit(static_cast<unsigned char>(animation.name.back()));
        std::snprintf(name, sizeof name, twoDigits ? "%s%02d" : "%s%d", animation.name.c_str(), number);
        frame.name = name;
        for (std::size_t i = 0; i < positions_.size(); ++i) frame.positions.push_back(TransformPoint(positions_[i], frames[bones_[i]]));
        model.frames.push_back(std::move(frame));
      }
    return model;
  }

private:
  int TexCoord(const SkinRect& rect, float u, float v) {
    const auto s = static_cast<std::int16_t>(std::lround(static_cast<float>(rect.x) + 0.5f + u * static_cast<float>(rect.w - 1)));
    const auto t = static_cast<std::int16_t>(std::lround(static_cast<float>(rect.y) + 0.5f + v * static_cast<float>(rect.h - 1)));
    const auto [at, added] = tex_coord_index_.try_emplace({s, t}, static_cast<int>(tex_coords_.size()));
    if (added) tex_coords_.push_back({s, t});
    return at->second;
  }

  void Triangle(int a, int b, int c, int ta, int tb, int tc, const TAffineVector& centre) {
    const TAffineVector n = Cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
    const TAffineVector mid = (positions_[a] + positions_[b] + positions_[c]) * (1.0f / 3);
    if (Dot(n, mid - centre) < 0) {
      std::swap(b, c);
      std::swap(tb, tc);
    }
    triangles_.push_back({static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(c),
                          static_cast<std::uint16_t>(ta), static_cast<std::uint16_t>(tb), static_cast<std::uint16_t>(tc)});
  }

  std::vector<TAffineVector> positions_;
  std::vector<Bone> bones_;
  std::vector<std::array<std::int16_t, 2>> tex_coords_;
  std::map<std::pair<std::int16_t, std::int16_t>, int> tex_coord_index_;
  std::vector<std::array<std::uint16_t, 6>> triangles_;
};

void BuildBody(FigureBuilder& b) {
  b.Solid(bPelvis, {{0.12f, 0.12f, 0.17f}, {0.0f, 0.13f, 0.18f}, {-0.1f, 0.11f, 0.16f}}, kPelvisRect);
  b.Solid(bTorso, {{0.0f, 0.12f, 0.17f}, {0.2f, 0.12f, 0.18f}, {0.38f, 0.13f, 0.22f}, {0.46f, 0.09f, 0.16f}}, kTorsoRect);
  b.Solid(bHead, {{0.09f, 0.05f, 0.05f}, {-0.02f, 0.055f, 0.055f}}, kNeckRect);
  b.Ellipsoid(bHead, {0.01f, 0, 0.19f}, {0.11f, 0.095f, 0.125f}, 7, kHeadRect);
  for (int s = 0; s < 2; ++s) {
    b.Solid(static_cast<Bone>(bUpperArmL + s), {{0.03f, 0.06f, 0.06f}, {-0.15f, 0.055f, 0.055f}, {-0.3f, 0.045f, 0.045f}}, kUpperArmRect);
    b.Solid(static_cast<Bone>(bForearmL + s), {{0.0f, 0.045f, 0.045f}, {-0.26f, 0.035f, 0.035f}}, kForearmRect);
    b.Ellipsoid(static_cast<Bone>(bForearmL + s), {0.0f, 0, -0.32f}, {0.03f, 0.045f, 0.07f}, 4, kHandRect);
    b.Solid(static_cast<Bone>(bThighL + s), {{0.04f, 0.085f, 0.085f}, {-0.22f, 0.075f, 0.075f}, {-0.44f, 0.06f, 0.06f}}, kThighRect);
    b.Solid(static_cast<Bone>(bShinL + s), {{0.0f, 0.06f, 0.06f}, {-0.2f, 0.055f, 0.055f}, {-0.42f, 0.045f, 0.045f}}, kShinRect);
    b.Solid(static_cast<Bone>(bFootL + s), {{0.0f, 0.08f, 0.05f, 0.05f}, {-0.07f, 0.12f, 0.055f, 0.06f}}, kFootRect);
  }
}

// Poses, with t running from 0 to just below 1 across the animation.
float Wave(float t, float cycles = 1) { return std::sin(2 * kPi * cycles * t); }
float Bump(float t) { return std::sin(kPi * std::clamp(t, 0.0f, 1.0f)); }

Pose Stand(float t) {
  Pose p;
  p.spine = 2 + 1.5f * Wave(t, 2);
  p.raise[0] = p.raise[1] = 8 + 2 * Wave(t, 2);
  p.headYaw = 20 * Wave(t);
  p.headPitch = 3 * Wave(t, 2);
  p.root.z = -0.005f + 0.005f * Wave(t, 2);
  return p;
}

Pose Run(float t) {
  Pose p;
  const float phase = 2 * kPi * t;
  p.lean = 10;
  p.root.z = -0.04f + 0.03f * std::cos(2 * phase);
  p.twist = 8 * std::sin(phase);
  for (int s = 0; s < 2; ++s) {
    const float side = s == 0 ? 1.0f : -1.0f;
    p.hip[s] = side * 32 * std::sin(phase) - 8;
    p.knee[s] = 20 + 55 * std::max(0.0f, side * std::cos(phase));
    p.ankle[s] = 10 * side * std::sin(phase);
    p.shoulder[s] = -side * 35 * std::sin(phase);
    p.elbow[s] = 75;
    p.raise[s] = 10;
  }
  return p;
}

Pose Crouch(float t) {
  Pose p = Stand(t);
  p.root.z = -0.38f;
  p.lean = 20;
  for (int s = 0; s < 2; ++s) {
    p.hip[s] = 75;
    p.knee[s] = 120;
    p.ankle[s] = -25;
    p.shoulder[s] = 20;
    p.elbow[s] = 50;
  }
  return p;
}

Pose Punch(Pose p, float t) {
  const float reach = std::clamp((t - 0.3f) / 0.3f, 0.0f, 1.0f) * (1 - std::clamp((t - 0.7f) / 0.3f, 0.0f, 1.0f));
  const float windUp = Bump(t / 0.4f) * (t < 0.4f ? 1.0f : 0.0f);
  p.shoulder[1] = -30 * windUp + 85 * reach;
  p.elbow[1] = 100 * (1 - reach);
  p.raise[1] = 10;
  p.twist = 15 * windUp - 25 * reach;
  p.shoulder[0] = 45;
  p.elbow[0] = 110;
  return p;
}

Pose Pain(float t, int kind) {
  Pose p;
  const float hit = Bump(t);
  p.lean = -12 * hit;
  p.headPitch = -20 * hit;
  p.twist = kind == 2 ? 25 * hit : 0;
  p.roll = kind == 3 ? 12 * hit : 0;
  for (int s = 0; s < 2; ++s) {
    p.raise[s] = 8 + 25 * hit;
    p.elbow[s] = 12 + 60 * hit;
  }
  p.knee[1] = kind == 3 ? 30 * hit : 0;
  return p;
}

Pose Jump(float t) {
  Pose p;
  // Crouch, spring up with the knees tucked, land.
  const float crouch = t < 0.25f ? Bump(t / 0.5f) : (t > 0.8f ? Bump((t - 0.6f) / 0.4f) : 0.0f);
  const float air = Bump((t - 0.2f) / 0.65f);
  p.root.z = -0.2f * crouch + 0.35f * air;
  for (int s = 0; s < 2; ++s) {
    p.hip[s] = 40 * crouch + 50 * air;
    p.knee[s] = 80 * crouch + 90 * air;
    p.shoulder[s] = -30 * crouch + 60 * air;
    p.raise[s] = 15;
  }
  return p;
}

Pose Flip(float t) {
  Pose p = Jump(t);
  p.root.z = 0.5f * Bump(t);
  p.lean = -360 * std::clamp((t - 0.15f) / 0.7f, 0.0f, 1.0f);
  return p;
}

Pose Salute(float t) {
  Pose p;
  const float hand = std::clamp(Bump(t) * 1.6f, 0.0f, 1.0f);
  p.raise[1] = 8 + 72 * hand;
  p.shoulder[1] = 25 * hand;
  p.elbow[1] = 12 + 128 * hand;
  p.headPitch = -3 * hand;
  return p;
}

Pose Taunt(float t) {
  Pose p;
  p.roll = 8 * Wave(t, 2);
  p.root.y = 0.05f * Wave(t, 2);
  for (int s = 0; s < 2; ++s) {
    p.shoulder[s] = 50;
    p.raise[s] = 35;
    p.elbow[s] = 60 + 40 * Wave(t, 4);
  }
  p.headYaw = 10 * Wave(t, 2);
  return p;
}

Pose WaveHand(float t) {
  Pose p;
  const float up = std::clamp(Bump(t) * 2, 0.0f, 1.0f);
  p.raise[1] = 8 + 140 * up;
  p.elbow[1] = 12 + up * (35 + 30 * Wave(t, 3));
  p.headYaw = -10 * up;
  return p;
}

Pose Point(float t) {
  Pose p;
  const float up = std::clamp(Bump(t) * 2, 0.0f, 1.0f);
  p.shoulder[1] = 85 * up;
  p.raise[1] = 8 + 7 * up;
  p.elbow[1] = 12 * (1 - up);
  p.headYaw = -5 * up;
  return p;
}

Pose Death(float t, int kind) {
  Pose p;
  const float fall = std::clamp(t * 1.25f, 0.0f, 1.0f);
  p.root.z = -0.82f * fall * fall;
  if (kind == 1) p.lean = -88 * fall;
  if (kind == 2) p.lean = 85 * fall;
  if (kind == 3) {
    p.yaw = 160 * fall;
    p.roll = 85 * fall;
  }
  for (int s = 0; s < 2; ++s) {
    p.raise[s] = 8 + 50 * fall;
    p.elbow[s] = 12 + 30 * fall;
    p.knee[s] = 40 * Bump(fall);
  }
  p.headPitch = -15 * fall;
  return p;
}

Pose PoseFor(const std::string& name, float t) {
  if (name == "stand") return Stand(t);
  if (name == "run") return Run(t);
  if (name == "attack") return Punch(Stand(0), t);
  if (name == "pain1") return Pain(t, 1);
  if (name == "pain2") return Pain(t, 2);
  if (name == "pain3") return Pain(t, 3);
  if (name == "jump") return Jump(t);
  if (name == "flip") return Flip(t);
  if (name == "salute") return Salute(t);
  if (name == "taunt") return Taunt(t);
  if (name == "wave") return WaveHand(t);
  if (name == "point") return Point(t);
  if (name == "crstnd") return Crouch(t);
  if (name == "crwalk") {
    Pose p = Crouch(0);
    for (int s = 0; s < 2; ++s) p.hip[s] += (s == 0 ? 1 : -1) * 20 * Wave(t);
    return p;
  }
  if (name == "crattak") return Punch(Crouch(0), t);
  if (name == "crpain") {
    Pose p = Crouch(0);
    p.lean -= 20 * Bump(t);
    return p;
  }
  if (name == "crdeath") {
    Pose p = Crouch(0);
    p.roll = 80 * t;
    p.root.z -= 0.3f * t;
    return p;
  }
  if (name == "death1") return Death(t, 1);
  if (name == "death2") return Death(t, 2);
  return Death(t, 3);
}

// Colours of the skin.
struct Rgb {
  float r, g, b;
};
constexpr Rgb kSkinTone{222, 176, 140};
constexpr Rgb kShirt{46, 98, 150};
constexpr Rgb kTrousers{58, 58, 72};
constexpr Rgb kShoes{92, 58, 36};
constexpr Rgb kHair{60, 38, 24};

void Fill(TPicture& skin, const SkinRect& rect, Rgb colour, std::uint32_t seed) {
  for (int y = rect.y; y < rect.y + rect.h; ++y)
    for (int x = rect.x; x < rect.x + rect.w; ++x) {
      const float n = 0.9f + 0.2f * TileNoise(x / 3.0f, y / 3.0f, kSkinSize, seed);
      PutPixel(skin, x, y, colour.r * n, colour.g * n, colour.b * n);
    }
}

void Dot(TPicture& skin, float cx, float cy, float radius, Rgb colour) {
  for (int y = static_cast<int>(cy - radius); y <= static_cast<int>(cy + radius); ++y)
    for (int x = static_cast<int>(cx - radius); x <= static_cast<int>(cx + radius); ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) PutPixel(skin, x, y, colour.r, colour.g, colour.b);
}

TPicture PaintSkin() {
  TPicture skin(kSkinSize, kSkinSize);
  Fill(skin, {0, 0, kSkinSize, kSkinSize}, {128, 128, 128}, 1);
  // The head: face in the middle of its rectangle (the front), hair over the top and back.
  Fill(skin, kHeadRect, kSkinTone, 2);
  for (int y = kHeadRect.y; y < kHeadRect.y + kHeadRect.h; ++y)
    for (int x = kHeadRect.x; x < kHeadRect.x + kHeadRect.w; ++x) {
      const float u = static_cast<float>(x - kHeadRect.x) / kHeadRect.w, v = static_cast<float>(y - kHeadRect.y) / kHeadRect.h;
      const float fromFront = std::fabs(u - 0.5f);
      if (v < 0.28f || (v < 0.62f && fromFront > 0.3f)) {
        const float n = 0.85f + 0.3f * TileNoise(x / 1.5f, y / 6.0f, kSkinSize, 3);
        PutPixel(skin, x, y, kHair.r * n, kHair.g * n, kHair.b * n);
      }
    }
  const float eyeY = kHeadRect.y + kHeadRect.h * 0.43f;
  for (float side : {-1.0f, 1.0f}) {
    const float eyeX = kHeadRect.x + kHeadRect.w * (0.5f + side * 0.075f);
    Dot(skin, eyeX, eyeY, 2.2f, {245, 245, 240});
    Dot(skin, eyeX, eyeY, 1.1f, {40, 60, 90});
  }
  for (int x = -4; x <= 4; ++x) PutPixel(skin, kHeadRect.x + kHeadRect.w / 2 + x, static_cast<int>(kHeadRect.y + kHeadRect.h * 0.63f), 150, 70, 60);
  // Shirt with a collar, sleeves, trousers with a belt, shoes, bare hands and neck.
  Fill(skin, kTorsoRect, kShirt, 4);
  for (int y = kTorsoRect.y; y < kTorsoRect.y + 4; ++y)
    for (int x = kTorsoRect.x; x < kTorsoRect.x + kTorsoRect.w; ++x) PutPixel(skin, x, y, 225, 225, 215);
  for (int y = kTorsoRect.y + 6; y < kTorsoRect.y + kTorsoRect.h; y += 9)
    for (int x = kTorsoRect.x; x < kTorsoRect.x + kTorsoRect.w; ++x) PutPixel(skin, x, y, kShirt.r * 0.7f, kShirt.g * 0.7f, kShirt.b * 0.7f);
  Fill(skin, kPelvisRect, kTrousers, 5);
  for (int y = kPelvisRect.y; y < kPelvisRect.y + 4; ++y)
    for (int x = kPelvisRect.x; x < kPelvisRect.x + kPelvisRect.w; ++x) PutPixel(skin, x, y, 40, 28, 20);
  Fill(skin, kUpperArmRect, kShirt, 6);
  Fill(skin, kForearmRect, kSkinTone, 7);
  for (int y = kForearmRect.y; y < kForearmRect.y + 6; ++y)
    for (int x = kForearmRect.x; x < kForearmRect.x + kForearmRect.w; ++x) PutPixel(skin, x, y, kShirt.r * 0.9f, kShirt.g * 0.9f, kShirt.b * 0.9f);
  Fill(skin, kHandRect, kSkinTone, 8);
  Fill(skin, kNeckRect, kSkinTone, 9);
  Fill(skin, kThighRect, kTrousers, 10);
  Fill(skin, kShinRect, kTrousers, 11);
  Fill(skin, kFootRect, kShoes, 12);
  return skin;
}

}  // namespace

std::vector<CharacterAnimation> QuakeAnimations() {
  return {{"stand", 0, 39},      {"run", 40, 45},     {"attack", 46, 53},   {"pain1", 54, 57},    {"pain2", 58, 61},
          {"pain3", 62, 65},     {"jump", 66, 71},    {"flip", 72, 83},     {"salute", 84, 94},   {"taunt", 95, 111},
          {"wave", 112, 122},    {"point", 123, 134}, {"crstnd", 135, 153}, {"crwalk", 154, 159}, {"crattak", 160, 168},
          {"crpain", 169, 172},  {"crdeath", 173, 177}, {"death1", 178, 183}, {"death2", 184, 189}, {"death3", 190, 197}};
}

CharacterModel BuildCharacter() {
  FigureBuilder builder;
  BuildBody(builder);
  const std::vector<CharacterAnimation> animations = QuakeAnimations();
  const auto pose = [&](int frame) {
    for (const CharacterAnimation& a : animations)
      if (frame >= a.start && frame <= a.end) {
        const float t = static_cast<float>(frame - a.start) / static_cast<float>(a.end - a.start + 1);
        return PoseFor(a.name, t);
      }
    return Pose{};
  };
  CharacterModel model = builder.Finish(pose, animations);
  model.skinName = "personaje.jpg";
  model.skin = PaintSkin();
  return model;
}

}  // namespace paseo

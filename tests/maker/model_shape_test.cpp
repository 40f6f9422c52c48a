#include "maker/model_shape.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <numbers>

#include "formats/register_formats.h"
#include "house_model.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

using Meshes = std::vector<std::unique_ptr<TMeshObject>>;
using Quad = std::array<TAffineVector, 4>;

class ModelShapeTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterModelFormats(); }
  test::TempDir dir_;
};

// A model as the maker holds it before choosing its axis.
Meshes Load(const std::string& file) {
  LoadedModel model = LoadLevelModel(file);
  Meshes meshes;
  for (auto& mesh : model.meshes) meshes.push_back(AsIndexedTriangles(std::move(mesh)));
  return meshes;
}

// One mesh object of quads, each corner a vertex of its own, as AsIndexedTriangles leaves them.
Meshes FromQuads(const std::vector<Quad>& quads) {
  auto mesh = std::make_unique<TMeshObject>();
  mesh->Layout = mlFaceGroups;
  auto& group = TFGVertexIndexList::CreateAttached(mesh->FaceGroupList);
  for (const Quad& q : quads)
    for (const std::size_t k : {0, 1, 2, 0, 2, 3}) group.AddIndex(mesh->Positions.Add(q[k]));
  Meshes meshes;
  meshes.push_back(std::move(mesh));
  return meshes;
}

Meshes Transformed(Meshes meshes, const std::function<TAffineVector(TAffineVector)>& f) {
  for (auto& mesh : meshes)
    for (TAffineVector& p : mesh->Positions) p = f(p);
  return meshes;
}

// A y-up model stored z up (the inverse of TurnZUpToYUp), and a z-up one turned upright.
TAffineVector ToZUp(TAffineVector p) { return {p.x, -p.z, p.y}; }
TAffineVector ToYUp(TAffineVector p) { return {p.x, p.z, -p.y}; }

std::function<TAffineVector(TAffineVector)> Scaled(float s) {
  return [s](TAffineVector p) { return p * s; };
}

void AddBox(std::vector<Quad>& quads, TAffineVector lo, TAffineVector hi) {
  const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
  quads.push_back({{{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}});
  quads.push_back({{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}});
  quads.push_back({{{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}});
  quads.push_back({{{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}});
  quads.push_back({{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}});
  quads.push_back({{{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}});
}

std::vector<Quad> Box(TAffineVector lo, TAffineVector hi) {
  std::vector<Quad> quads;
  AddBox(quads, lo, hi);
  return quads;
}

// Tilted 30 degrees about x: what ran along z rises.
TAffineVector Tilted(TAffineVector p) {
  const float c = std::cos(std::numbers::pi_v<float> / 6), s = std::sin(std::numbers::pi_v<float> / 6);
  return {p.x, p.y * c + p.z * s, p.z * c - p.y * s};
}

// A ramp 4 wide and 6 long, y up.
Meshes SlopeQuad() { return Transformed(FromQuads({{{{0, 0, 0}, {4, 0, 0}, {4, 0, 6}, {0, 0, 6}}}}), Tilted); }
Meshes SlopeSlab() { return Transformed(FromQuads(Box({0, 0, 0}, {4, 0.1f, 6})), Tilted); }

Meshes Sphere() {
  std::vector<Quad> quads;
  const int rings = 12, segments = 24;
  const auto at = [&](int ring, int segment) {
    const float theta = std::numbers::pi_v<float> * static_cast<float>(ring) / rings;
    const float phi = 2 * std::numbers::pi_v<float> * static_cast<float>(segment) / segments;
    return TAffineVector{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
  };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) quads.push_back({at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s + 1)});
  return FromQuads(quads);
}

const char* Name(UpAxis axis) { return axis == UpAxis::y ? "y" : axis == UpAxis::z ? "z" : "automatic"; }

TEST_F(ModelShapeTest, RealFilesStandTheWayTheyWereModelled) {
  struct Case {
    std::string file;
    UpAxis up;
    const char* reason;
  };
  const Case cases[] = {
      // On its hooves y up; z up it would lie on its flank, which is the flatter way.
      {"/usr/share/glmark2/models/horse.3ds", UpAxis::y, "it stands on its feet with y up"},
      // A terrain with a skirt: y up it rests on a skirt's side as firmly, but stands on edge.
      {"/usr/share/games/stormbaancoureur/models/terrain3.3ds", UpAxis::z, "most of its surface lies flat with z up"},
      // A floor in x-z; z up would stand it on its edge.
      {std::string(PASEO_SAMPLES_DIR) + "/suelo.3ds", UpAxis::y, "most of its surface lies flat with y up"},
  };
  std::string missing;
  for (const Case& c : cases) {
    if (!std::filesystem::exists(c.file)) {
      missing += " " + c.file;
      continue;
    }
    SCOPED_TRACE(c.file);
    const UpGuess guess = GuessUpAxis(Load(c.file));
    EXPECT_EQ(Name(guess.axis), std::string(Name(c.up)));
    EXPECT_FALSE(guess.close);
    EXPECT_NE(guess.other, guess.axis);
    EXPECT_EQ(guess.reason, c.reason);
  }
  if (!missing.empty()) GTEST_SKIP() << "not installed:" << missing;
}

TEST_F(ModelShapeTest, MadeShapesStandTheWayTheyWereModelled) {
  struct Case {
    const char* name;
    std::function<Meshes()> make;
    UpAxis up;
  };
  const std::string dir = dir_.path();
  const Case cases[] = {
      {"slope quad y up", SlopeQuad, UpAxis::y},
      {"slope quad z up", [] { return Transformed(SlopeQuad(), ToZUp); }, UpAxis::z},
      {"slope slab y up", SlopeSlab, UpAxis::y},
      {"slope slab z up", [] { return Transformed(SlopeSlab(), ToZUp); }, UpAxis::z},
      // The house's walls face every way; only its floors and ceilings tell.
      {"house 3ds z up", [&] { return Load(test::WriteHouse3DS(dir)); }, UpAxis::z},
      {"house 3ds y up", [&] { return Transformed(Load(test::WriteHouse3DS(dir)), ToYUp); }, UpAxis::y},
      {"house obj y up", [&] { return Load(test::WriteHouseObj(dir)); }, UpAxis::y},
      {"house obj z up", [&] { return Transformed(Load(test::WriteHouseObj(dir)), ToZUp); }, UpAxis::z},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UpGuess guess = GuessUpAxis(c.make());
    EXPECT_EQ(Name(guess.axis), std::string(Name(c.up)));
    EXPECT_EQ(Name(guess.other), std::string(Name(c.up == UpAxis::y ? UpAxis::z : UpAxis::y)));
    EXPECT_FALSE(guess.close);
    EXPECT_NE(guess.reason.find(std::string("with ") + Name(c.up) + " up"), std::string::npos) << guess.reason;
  }
}

// Shapes that look the same either way are close, so the caller keeps the format's own axis.
TEST_F(ModelShapeTest, SymmetricShapesAreClose) {
  const std::pair<const char*, std::function<Meshes()>> cases[] = {
      {"cube", [] { return FromQuads(Box({0, 0, 0}, {1, 1, 1})); }},
      {"cube z up", [] { return Transformed(FromQuads(Box({0, 0, 0}, {1, 1, 1})), ToZUp); }},
      {"sphere", Sphere},
      {"sphere z up", [] { return Transformed(Sphere(), ToZUp); }},
      // Products of such coordinates overflow a float.
      {"cube as large as floats go", [] { return FromQuads(Box({-3e38f, -3e38f, -3e38f}, {3e38f, 3e38f, 3e38f})); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    const UpGuess guess = GuessUpAxis(make());
    EXPECT_TRUE(guess.close);
    EXPECT_EQ(guess.reason, "it looks much the same with y up and with z up");
    EXPECT_NEAR(guess.y.score, guess.z.score, 0.05);
  }
}

// Units are unknown when the axis is chosen: scaling or moving the model changes no figure.
TEST_F(ModelShapeTest, UpFiguresDoNotDependOnUnitsOrPlace) {
  const UpGuess metres = GuessUpAxis(Load(test::WriteHouseObj(dir_.path())));
  for (const float scale : {0.001f, 1000.0f}) {
    SCOPED_TRACE(scale);
    const UpGuess other = GuessUpAxis(Transformed(Load(test::WriteHouseObj(dir_.path())), [scale](TAffineVector p) {
      return (p + TAffineVector{-50, 3, 120}) * scale;
    }));
    EXPECT_NEAR(other.y.flat, metres.y.flat, 1e-4);
    EXPECT_NEAR(other.y.rest, metres.y.rest, 1e-3);
    EXPECT_NEAR(other.z.flat, metres.z.flat, 1e-4);
    EXPECT_NEAR(other.z.rest, metres.z.rest, 1e-3);
    EXPECT_EQ(other.axis, metres.axis);
  }
}

// Meshes with corners that are not finite, and indices past the positions, judged as if those
// triangles were not there.
Meshes WithBrokenTriangles(Meshes meshes) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  TMeshObject& mesh = *meshes.front();
  auto& group = static_cast<TFGVertexIndexList&>(*mesh.FaceGroupList.ItemAt(0));
  for (const TAffineVector bad : {TAffineVector{nan, 0, 0}, TAffineVector{0, inf, 0}, TAffineVector{0, 0, -inf}}) {
    group.AddIndex(mesh.Positions.Add(bad));
    group.AddIndex(mesh.Positions.Add({0, 0, 0}));
    group.AddIndex(mesh.Positions.Add({1, 5, 9}));
  }
  for (const int index : {0, 1, mesh.Positions.Count()}) group.AddIndex(index);
  for (const int index : {-1, 0, 1}) group.AddIndex(index);
  auto empty = std::make_unique<TMeshObject>();
  meshes.push_back(std::move(empty));
  meshes.push_back(nullptr);
  return meshes;
}

TEST_F(ModelShapeTest, BrokenTrianglesAreLeftOut) {
  const UpGuess plain = GuessUpAxis(SlopeQuad());
  const UpGuess broken = GuessUpAxis(WithBrokenTriangles(SlopeQuad()));
  EXPECT_EQ(broken.axis, plain.axis);
  EXPECT_DOUBLE_EQ(broken.y.flat, plain.y.flat);
  EXPECT_DOUBLE_EQ(broken.z.flat, plain.z.flat);
  EXPECT_DOUBLE_EQ(broken.y.rest, plain.y.rest);

  const auto room = [] { return Transformed(FromQuads(Box({0, 0, 0}, {5, 2.8f, 4})), Scaled(100)); };
  const UnitGuess units = GuessUnits(WithBrokenTriangles(room()));
  EXPECT_EQ(units.reason, GuessUnits(room()).reason);
  EXPECT_EQ(units.scale, 0.01);

  // Nothing left to judge by.
  const UpGuess none = GuessUpAxis(WithBrokenTriangles(FromQuads({})));
  EXPECT_TRUE(none.close);
  EXPECT_EQ(none.reason, "it has no surface to judge by");
}

TEST_F(ModelShapeTest, StoreysTellTheUnits) {
  struct Case {
    const char* name;
    std::function<Meshes()> make;
    double scale;
    const char* unit;
    const char* reason;
  };
  const std::string dir = dir_.path();
  const auto house = [dir](float scale) { return [dir, scale] { return Transformed(Load(test::WriteHouseObj(dir)), Scaled(scale)); }; };
  // Slabs 300 mm thick read as centimetres would be storeys, but then the rooms between them
  // would be 27 m high.
  const auto thickSlabs = [] {
    std::vector<Quad> quads;
    for (const float bottom : {0.0f, 3000.0f, 6000.0f}) AddBox(quads, {0, bottom, 0}, {10000, bottom + 300, 8000});
    return FromQuads(quads);
  };
  const Case cases[] = {
      {"house in metres", house(1), 1, "metres", "storeys 2.8 apart: metres"},
      {"house in centimetres", house(100), 0.01, "centimetres", "storeys 280 apart: centimetres"},
      {"house in millimetres", house(1000), 0.001, "millimetres", "storeys 2800 apart: millimetres"},
      {"room of 280 cm", [] { return Transformed(FromQuads(Box({0, 0, 0}, {5, 2.8f, 4})), Scaled(100)); }, 0.01, "centimetres",
       "storeys 280 apart: centimetres"},
      {"slabs of 300 mm", thickSlabs, 0.001, "millimetres", "storeys 2700 apart: millimetres"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UnitGuess guess = GuessUnits(c.make());
    EXPECT_DOUBLE_EQ(guess.scale, c.scale);
    EXPECT_EQ(guess.unit, c.unit);
    EXPECT_EQ(guess.reason, c.reason);
  }
}

// The overall size alone never tells: a floor 50 across, or 5,000, may be in any unit.
TEST_F(ModelShapeTest, WithoutStoreysTheUnitsAreUnknown) {
  struct Case {
    std::string name;
    std::function<Meshes()> make;
  };
  const std::string horse = "/usr/share/glmark2/models/horse.3ds";
  const std::string terrain = "/usr/share/games/stormbaancoureur/models/terrain3.3ds";
  const Case cases[] = {
      {"floor of 50", [] { return FromQuads(Box({0, 0, 0}, {50, 0.2f, 50})); }},
      {"floor of 5000", [] { return FromQuads(Box({0, 0, 0}, {5000, 20, 5000})); }},
      {"sphere", Sphere},
      {"slope", SlopeSlab},
      {horse, [&] { return Load(horse); }},
      {terrain, [&] { return Transformed(Load(terrain), ToYUp); }},
  };
  for (const Case& c : cases) {
    if (c.name.front() == '/' && !std::filesystem::exists(c.name)) continue;
    SCOPED_TRACE(c.name);
    const UnitGuess guess = GuessUnits(c.make());
    EXPECT_EQ(guess.scale, 1);
    EXPECT_EQ(guess.unit, "units");
    EXPECT_EQ(guess.reason, "no floors and ceilings a storey apart tell its units");
  }
}

}  // namespace
}  // namespace paseo

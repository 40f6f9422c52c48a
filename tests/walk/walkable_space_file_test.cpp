#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "house_model.h"
#include "test_level.h"
#include "walk/walkable_space.h"

namespace paseo {
namespace {

using test::Level;

// A floor 6 x 6 with a terrace on it: two regions, one reaching the other.
WalkableSpace SmallSpace() {
  Level level;
  level.AddBox({0, -0.2f, 0}, {6, 0, 6});
  level.AddBox({3, 0, 1}, {5.5f, 0.5f, 5});
  return WalkableSpace::Build(level.Build());
}

WalkableSpace HouseSpace() {
  Level level;
  for (const test::HouseMesh& mesh : test::MakeHouse().meshes) level.Add(mesh.quads);
  return WalkableSpace::Build(level.Build());
}

// Asks a space the questions whose answers a round trip must keep; on a damaged file that
// loaded, asking them must be safe.
std::vector<float> Answers(const WalkableSpace& space) {
  std::vector<float> answers;
  const auto place = [&](const WalkablePlace& p) {
    answers.insert(answers.end(), {p.point.x, p.point.y, p.point.z, static_cast<float>(p.region), static_cast<float>(p.polygon)});
  };
  const std::vector<WalkablePolygon> polygons = space.Polygons();
  for (const WalkablePolygon& polygon : polygons) {
    place(polygon.centre);
    answers.push_back(polygon.area);
    answers.push_back(polygon.covered ? 1 : 0);
    for (const TAffineVector& c : polygon.corners) answers.insert(answers.end(), {c.x, c.y, c.z});
  }
  for (const WalkableRegion& r : space.Regions()) {
    answers.insert(answers.end(), {r.area, r.coveredArea, r.height, r.min.x, r.min.y, r.min.z, r.max.x, r.max.y, r.max.z});
    for (const std::int32_t to : r.reaches) answers.push_back(static_cast<float>(to));
  }
  if (polygons.empty()) return answers;
  const WalkablePlace& first = polygons.front().centre;
  const WalkablePlace& last = polygons.back().centre;
  for (float x = -1; x < 11; x += 0.7f)
    for (float z = -1; z < 9; z += 0.7f) {
      WalkablePlace p;
      if (space.Nearest({x, 1, z}, 0.5f, 5, p)) place(p);
      for (const WalkablePlace& s : space.SurfacesAt(x, z, 0.2f)) place(s);
    }
  answers.push_back(space.DistanceToEdge(first, 50));
  answers.push_back(space.WalkableDistance(first, {1, 0, 0.5f}, 50));
  for (const TAffineVector& corner : space.Path(first, last)) answers.insert(answers.end(), {corner.x, corner.y, corner.z});
  return answers;
}

WalkableSpace Load(const std::string& bytes) { return WalkableSpace::Load(bytes, "suelo.walk"); }

// A space loaded for walking, which lets the tiles' meshes go once Detour has them, answers as
// the built one does; one loaded for saving writes the same bytes again.
TEST(WalkableSpaceFileTest, ARoundTripKeepsTheRegionsAndTheAnswers) {
  for (const bool house : {false, true}) {
    SCOPED_TRACE(house ? "the house" : "the terrace");
    const WalkableSpace built = house ? HouseSpace() : SmallSpace();
    const std::string bytes = built.Save();
    const WalkableSpace loaded = Load(bytes);
    const WalkableSpace kept = WalkableSpace::Load(bytes, "suelo.walk", WalkableSpace::LoadFor::saving);
    ASSERT_EQ(loaded.Regions().size(), built.Regions().size());
    EXPECT_EQ(loaded.Shape().radius, built.Shape().radius);
    EXPECT_EQ(Answers(loaded), Answers(built));
    EXPECT_EQ(Answers(kept), Answers(built));
    EXPECT_EQ(kept.Save(), bytes);
    EXPECT_THROW((void)loaded.Save(), EAssertionFailed);
  }
  const WalkableSpace empty;
  EXPECT_TRUE(Load(empty.Save()).Empty());
}

TEST(WalkableSpaceFileTest, EveryTruncationIsAnErrorNamingTheFile) {
  const std::string bytes = SmallSpace().Save();
  ASSERT_GT(bytes.size(), 1000u);
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    try {
      Load(bytes.substr(0, n));
      ADD_FAILURE() << "a file cut at " << n << " of " << bytes.size() << " loaded";
    } catch (const EWalkableSpaceFile& e) {
      EXPECT_NE(std::string(e.what()).find("suelo.walk"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(Load(bytes + '\0'), EWalkableSpaceFile) << "a byte after the end";
}

// A damaged byte either makes the file fail with its error or leaves one that is safe to ask.
TEST(WalkableSpaceFileTest, DamagedBytesFailOrLoadSomethingSafe) {
  const std::string bytes = SmallSpace().Save();
  int failed = 0, loaded = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    for (const unsigned char mask : {0x01, 0x80, 0xff}) {
      std::string damaged = bytes;
      damaged[i] = static_cast<char>(static_cast<unsigned char>(damaged[i]) ^ mask);
      try {
        (void)Answers(Load(damaged));
        ++loaded;
      } catch (const EWalkableSpaceFile&) {
        ++failed;
      }
    }
  EXPECT_GT(failed, 0);
  EXPECT_GT(loaded, 0) << "coordinates and areas may take any finite value";
}

TEST(WalkableSpaceFileTest, BrokenRulesAreNamed) {
  const std::string good = SmallSpace().Save();
  const auto with = [&](std::size_t at, std::uint32_t value) {
    std::string bytes = good;
    for (int k = 0; k < 4; ++k) bytes[at + static_cast<std::size_t>(k)] = static_cast<char>(value >> (8 * k));
    return bytes;
  };
  // The header: magic and version (8 bytes), the body (16), the grid (52); then the regions'
  // count and the first region (36 bytes and its count of reaches).
  struct Case {
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {with(0, 0x4b4c4157), "not a walkable space"},
      {with(4, 2), "a version this program does not read"},
      {with(8, 0), "a body of no size"},
      {with(76, 0xffffffffu), "the regions"},
      {with(76 + 4 + 36, 7), "a region reaching more regions than there are"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      Load(c.bytes);
      ADD_FAILURE() << "loaded";
    } catch (const EWalkableSpaceFile& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// PASEO_UPDATE_CORPUS=1 writes the seeds of fuzz_walkable_space from these spaces.
TEST(WalkableSpaceFileTest, SeedsOfTheFuzzTarget) {
  const char* update = std::getenv("PASEO_UPDATE_CORPUS");
  const char* source = std::getenv("PASEO_SOURCE_DIR");
  if (update == nullptr || source == nullptr) GTEST_SKIP() << "PASEO_UPDATE_CORPUS is not set";
  const std::filesystem::path folder = std::filesystem::path(source) / "fuzz/corpus/fuzz_walkable_space";
  std::filesystem::create_directories(folder);
  Level floor;
  floor.AddBox({0, -0.2f, 0}, {3, 0, 3});
  const std::pair<const char*, std::string> seeds[] = {
      {"empty.walk", WalkableSpace().Save()}, {"floor.walk", WalkableSpace::Build(floor.Build()).Save()}, {"terrace.walk", SmallSpace().Save()}};
  for (const auto& [name, bytes] : seeds) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    EXPECT_NO_THROW(Load(bytes));
  }
}

}  // namespace
}  // namespace paseo

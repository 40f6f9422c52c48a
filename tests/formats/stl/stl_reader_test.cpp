#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "formats/stl/vector_file_stl.h"
#include "models/base_mesh.h"
#include "models/model_formats.h"
#include "platform/core/streams.h"
#include "support/fuzz_seeds.h"
#include "writers/stl_writer.h"

namespace paseo {
namespace {

class StlReaderTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterSTLModule(); }
  void Load(const std::string& bytes, const std::string& name = "pieza.stl") {
    TMemoryStream stream(bytes);
    mesh.LoadModelStream(name, stream);
  }
  TMeshObject& Object(int i = 0) { return *mesh.MeshObjects.ItemAt(i); }
  TFreeForm mesh;
};

// A closed box of twelve facets, each with its own three corners as STL gives them.
std::vector<StlOutTriangle> Box() {
  const TAffineVector c[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
  std::vector<StlOutTriangle> triangles;
  for (const auto& q : quads) {
    triangles.push_back({c[q[0]], c[q[1]], c[q[2]]});
    triangles.push_back({c[q[0]], c[q[2]], c[q[3]]});
  }
  return triangles;
}

// A sphere of latitude and longitude bands: neighbouring facets meet at small angles.
std::vector<StlOutTriangle> Sphere(int bands) {
  std::vector<StlOutTriangle> triangles;
  const auto at = [&](int i, int j) {
    const float theta = std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(bands);
    const float phi = 2 * std::numbers::pi_v<float> * static_cast<float>(j) / static_cast<float>(2 * bands);
    return TAffineVector{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)} * 10.0f;
  };
  for (int i = 0; i < bands; ++i)
    for (int j = 0; j < 2 * bands; ++j) {
      const TAffineVector a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      if (i > 0) triangles.push_back({a, b, d});
      if (i + 1 < bands) triangles.push_back({b, c, d});
    }
  return triangles;
}

TEST_F(StlReaderTest, RegisteredForStl) {
  const TVectorFileClass* reader = ModelFormats().FindByExtension("STL");
  ASSERT_NE(reader, nullptr);
  EXPECT_STREQ(reader->ClassName, "TSTLVectorFile");
}

// Binary is told by the size, also under a header that starts with "solid"; ASCII by its first
// word when the size does not fit.
TEST_F(StlReaderTest, BinaryAndAsciiFilesGiveTheSameBox) {
  const std::pair<const char*, std::string> files[] = {
      {"binary", WriteBinaryStl(Box())},
      {"binary under a header saying solid", WriteBinaryStl(Box(), "solid box exported by a CAD program")},
      {"ASCII", WriteAsciiStl({{"caja", Box()}})},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    Load(bytes);
    ASSERT_EQ(mesh.MeshObjects.Count(), 1);
    EXPECT_EQ(Object().MeshName, std::string(name) == "ASCII" ? "caja" : "pieza");
    EXPECT_EQ(Object().CountTriangles(), 12);
    // The eight corners merged, each split three ways by the box's edges: its faces meet at
    // right angles, each keeps its own flat normal.
    EXPECT_EQ(Object().Positions.Count(), 24);
    for (int v = 0; v < Object().VertexNormals.Count(); ++v) {
      const TAffineVector& n = Object().VertexNormals[v];
      EXPECT_NEAR(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), 1, 1e-6f) << "vertex " << v;
    }
  }
}

// Facets that meet at small angles share their corners and a smooth normal: on a sphere, the
// direction from the centre. Corners a hair apart (as exporters round them) merge as well.
TEST_F(StlReaderTest, SmoothSurfacesShareVerticesAndNormals) {
  std::vector<StlOutTriangle> sphere = Sphere(16);
  std::mt19937 random(5);
  for (StlOutTriangle& t : sphere)
    for (TAffineVector& p : t) p.x += static_cast<float>(random() % 3) * 1e-6f;  // below a millionth of the size
  Load(WriteBinaryStl(sphere));
  TMeshObject& object = Object();
  EXPECT_EQ(object.CountTriangles(), static_cast<int>(sphere.size()));
  EXPECT_EQ(object.Positions.Count(), 2 + 15 * 32);
  for (int v = 0; v < object.Positions.Count(); ++v) {
    const TAffineVector out = Normalized(object.Positions[v]);
    EXPECT_GT(Dot(object.VertexNormals[v], out), 0.98f) << "vertex " << v;
  }
}

// Each solid of an ASCII file is a mesh object; facets of four corners (some exporters write
// them) are split; a file may end without endsolid.
TEST_F(StlReaderTest, AsciiSolidsFacetsAndEndings) {
  std::string text = WriteAsciiStl({{"uno", {Box()[0]}}, {"dos", {Box()[1], Box()[2]}}});
  text += "solid cuadro\nfacet normal 0 0 1\nouter loop\nvertex 0 0 5\nvertex 1 0 5\nvertex 1 1 5\nvertex 0 1 5\nendloop\nendfacet\n";
  Load(text);
  ASSERT_EQ(mesh.MeshObjects.Count(), 3);
  EXPECT_EQ(Object(0).MeshName, "uno");
  EXPECT_EQ(Object(1).MeshName, "dos");
  EXPECT_EQ(Object(1).CountTriangles(), 2);
  EXPECT_EQ(Object(2).MeshName, "cuadro");
  EXPECT_EQ(Object(2).CountTriangles(), 2);
}

TEST_F(StlReaderTest, FaultsAreToldWithTheFileName) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* expected;
  };
  const Case cases[] = {
      {"too short", "abc", "too short for an STL file"},
      {"fewer facets than counted", WriteBinaryStl(Box()).substr(0, 84 + 50 * 3 + 10), "a binary STL file of 12 facets takes 684 bytes; the file has 244"},
      {"a word where a facet starts", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nfacts\n",
       ":9: \"facts\" where a facet should start"},
      {"a word that is no number", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 zero 0\n", ":4: \"zero\" is not a number"},
      {"a loop that is not closed", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nendfacet\n", "\"vertex\" or \"endloop\" expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Load(c.bytes);
      ADD_FAILURE() << "loaded";
    } catch (const ESTLError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("pieza.stl:", 0), 0u) << message;
      EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
  }
}

// Every prefix of a small binary file is refused (none is a binary file by its size, and none
// starts with "solid"), and files with bytes changed load or are refused, never worse.
TEST_F(StlReaderTest, EveryTruncationAndFlippedBytesAreRefusedOrRead) {
  const std::string bytes = WriteBinaryStl({Box()[0], Box()[1], Box()[4]});
  for (std::size_t n = 0; n < bytes.size(); ++n) EXPECT_THROW(Load(bytes.substr(0, n)), ESTLError) << "prefix of " << n << " bytes";
  std::mt19937 random(11);
  for (int k = 0; k < 500; ++k) {
    std::string changed = bytes;
    for (int flips = 0; flips < 2; ++flips) changed[random() % changed.size()] = static_cast<char>(random() % 256);
    try {
      Load(changed);
      for (int i = 0; i < mesh.MeshObjects.Count(); ++i) mesh.MeshObjects.ItemAt(i)->CheckIndices();
    } catch (const ESTLError&) {
    }
  }
}

// The fuzz target's seeds: the box as binary (under a header saying solid) and as ASCII. Every
// seed loads.
TEST_F(StlReaderTest, FuzzSeedsAreTheWritersFiles) {
  const std::vector<std::pair<std::string, std::string>> seeds = {{"box_binary.stl", WriteBinaryStl(Box(), "solid box")},
                                                                  {"box_ascii.stl", WriteAsciiStl({{"caja", Box()}})}};
  if (!test::CheckFuzzSeeds("fuzz_stl", seeds)) GTEST_SKIP() << "PASEO_SOURCE_DIR is not set";
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    ASSERT_NO_THROW(Load(bytes));
    EXPECT_EQ(mesh.MeshObjects.CountTriangles(), 12);
  }
}

}  // namespace
}  // namespace paseo

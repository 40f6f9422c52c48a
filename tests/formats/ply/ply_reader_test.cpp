#include <gtest/gtest.h>

#include <random>

#include "formats/ply/vector_file_ply.h"
#include "models/base_mesh.h"
#include "models/model_formats.h"
#include "platform/core/streams.h"
#include "support/fuzz_seeds.h"
#include "writers/ply_writer.h"

namespace paseo {
namespace {

class PlyReaderTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterPLYModule(); }
  void Load(const std::string& bytes, const std::string& name = "casa.ply") {
    TMemoryStream stream(bytes);
    mesh.LoadModelStream(name, stream);
  }
  TMeshObject& Object() { return *mesh.MeshObjects.ItemAt(0); }
  const TIntegerList& Corners() { return static_cast<const TFGVertexIndexList&>(*Object().FaceGroupList.ItemAt(0)).PositionIndices; }
  TFreeForm mesh;
};

void ExpectNear(const TAffineVector& got, const TAffineVector& want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// A square of two triangles and a quad beside it, with everything a vertex can carry.
PlyOutModel Squares(const std::string& format) {
  PlyOutModel m;
  m.format = format;
  m.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
  m.normals.assign(6, {0, 0, 1});
  for (const TAffineVector& p : m.positions) m.texCoords.push_back({p.x / 2, p.y});
  for (std::uint8_t v = 0; v < 6; ++v) m.colours.push_back({static_cast<std::uint8_t>(v * 51), 0, 255, 128});
  m.faces = {{0, 1, 2}, {0, 2, 3}, {1, 4, 5, 2}};
  return m;
}

TEST_F(PlyReaderTest, RegisteredForPly) {
  const TVectorFileClass* reader = ModelFormats().FindByExtension("PLY");
  ASSERT_NE(reader, nullptr);
  EXPECT_STREQ(reader->ClassName, "TPLYVectorFile");
}

// The same model in each of the three formats, with each of the names texture coordinates go
// by, and an element nothing draws before the vertices.
TEST_F(PlyReaderTest, EveryFormatReadsTheSameModel) {
  for (const char* format : {"ascii", "binary_little_endian", "binary_big_endian"}) {
    for (const std::array<std::string, 2>& names : {std::array<std::string, 2>{"s", "t"}, {"u", "v"}, {"texture_u", "texture_v"}}) {
      SCOPED_TRACE(std::string(format) + " " + names[0]);
      PlyOutModel model = Squares(format);
      model.texNames = names;
      model.extraElement = "material";
      model.comments = {"made for a test"};
      Load(WritePly(model));
      ASSERT_EQ(mesh.MeshObjects.Count(), 1);
      EXPECT_EQ(Object().MeshName, "casa");
      ASSERT_EQ(Object().Positions.Count(), 6);
      EXPECT_EQ(Object().CountTriangles(), 4);
      ExpectNear(Object().Positions[5], {2, 1, 0});
      ExpectNear(Object().VertexNormals[4], {0, 0, 1});
      ExpectNear(Object().TexturePoints[5], {1, 1, 0});
      ASSERT_EQ(Object().VertexColors.Count(), 6);
      EXPECT_NEAR(Object().VertexColors[5].x, 1, 1e-6f);
      EXPECT_NEAR(Object().VertexColors[1].x, 0.2f, 1e-6f);
      EXPECT_NEAR(Object().VertexColors[1].w, 128 / 255.0f, 1e-6f);
      // The quad's two triangles use its four corners.
      for (int c = 6; c < 12; ++c) EXPECT_TRUE(Corners()[c] == 1 || Corners()[c] == 4 || Corners()[c] == 5 || Corners()[c] == 2);
      EXPECT_TRUE(mesh.LoadWarnings().empty());
    }
  }
}

// A concave face of six corners (an L) is split by ear clipping: a fan from its first corner
// would cover the notch. Without normals in the file, normals are built facing the way it turns.
TEST_F(PlyReaderTest, ConcaveFacesAreSplitByEarClipping) {
  PlyOutModel model;
  model.format = "binary_little_endian";
  model.positions = {{3, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}, {0, 0, 0}, {3, 0, 0}};
  model.faces = {{0, 1, 2, 3, 4, 5}};
  Load(WritePly(model));
  ASSERT_EQ(Corners().Count(), 12);
  float area = 0;
  for (int i = 0; i < 12; i += 3) {
    const TAffineVector a = Object().Positions[Corners()[i]], b = Object().Positions[Corners()[i + 1]], c = Object().Positions[Corners()[i + 2]];
    const float twice = Cross(b - a, c - a).z;
    EXPECT_GT(twice, 0);
    area += twice / 2;
    const TAffineVector centre = (a + b + c) * (1.0f / 3);
    EXPECT_FALSE(centre.x > 1 && centre.y > 1) << "triangle " << i / 3 << " covers the notch";
  }
  EXPECT_FLOAT_EQ(area, 5);
  for (const TAffineVector& n : Object().VertexNormals) ExpectNear(n, {0, 0, 1});
}

// A file of points only (or faces of fewer than three corners) shows nothing and says so.
TEST_F(PlyReaderTest, PointsAreNotDrawn) {
  PlyOutModel model = Squares("ascii");
  model.faces = {};
  Load(WritePly(model));
  EXPECT_EQ(mesh.MeshObjects.Count(), 0);
  ASSERT_EQ(mesh.LoadWarnings().size(), 1u);
  EXPECT_NE(mesh.LoadWarnings()[0].find("points and lines are not drawn"), std::string::npos);
}

TEST_F(PlyReaderTest, FaultsAreToldWithTheFileName) {
  const std::string header = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                             "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
  struct Case {
    const char* name;
    std::string bytes;
    const char* expected;
  };
  const Case cases[] = {
      {"not PLY", "solid nothing\n", "not a PLY file"},
      {"no end of header", "ply\nformat ascii 1.0\nelement vertex 1\n", "the header has no end_header"},
      {"another format", "ply\nformat binary_middle_endian 1.0\nend_header\n", "is none of ascii"},
      {"an unknown type", "ply\nformat ascii 1.0\nelement vertex 1\nproperty quad x\nend_header\n", "has an unknown type"},
      {"a property before any element", "ply\nformat ascii 1.0\nproperty float x\nend_header\n", "a property comes before any element"},
      {"a count past 2^31", "ply\nformat ascii 1.0\nelement vertex 3000000000\nend_header\n", "has no count below 2^31"},
      {"more vertices than bytes", "ply\nformat binary_little_endian 1.0\nelement vertex 1000\nproperty float x\nproperty float y\nproperty float z\nend_header\n",
       "element vertex counts 1000 items, more than the file holds"},
      {"no positions", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float q\nend_header\n1\n", "element vertex has no x, y and z"},
      {"a word that is no number", header + "0 0 0\n1 zero 0\n0 1 0\n3 0 1 2\n", "\"zero\", which is not a number"},
      {"a corner past the vertices", header + "0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n", "a face names a vertex the file does not have"},
      {"a negative corner", header + "0 0 0\n1 0 0\n0 1 0\n3 0 -1 2\n", "a face names a vertex the file does not have"},
      {"a corner that is no index", header + "0 0 0\n1 0 0\n0 1 0\n3 0 1.5 2\n", "a face's corner is no index"},
      {"a list longer than the file", header + "0 0 0\n1 0 0\n0 1 0\n200 0 1 2\n", "counts more values than the file holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Load(c.bytes);
      ADD_FAILURE() << "loaded";
    } catch (const EPLYError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("casa.ply: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
  }
}

// Every prefix of a small binary file of either byte order is refused with the reader's error,
// and files with bytes changed load or are refused, never worse.
TEST_F(PlyReaderTest, EveryTruncationAndFlippedBytesAreRefusedOrRead) {
  for (const char* format : {"binary_little_endian", "binary_big_endian"}) {
    SCOPED_TRACE(format);
    PlyOutModel model = Squares(format);
    model.extraElement = "material";
    const std::string bytes = WritePly(model);
    for (std::size_t n = 0; n < bytes.size(); ++n) EXPECT_THROW(Load(bytes.substr(0, n)), EPLYError) << "prefix of " << n << " bytes";
    std::mt19937 random(3);
    for (int k = 0; k < 500; ++k) {
      std::string changed = bytes;
      for (int flips = 0; flips < 2; ++flips) changed[random() % changed.size()] = static_cast<char>(random() % 256);
      try {
        Load(changed);
        for (int i = 0; i < mesh.MeshObjects.Count(); ++i) mesh.MeshObjects.ItemAt(i)->CheckIndices();
      } catch (const EPLYError&) {
      }
    }
  }
}

// The fuzz target's seeds: the squares in each format, with an element nothing draws. Every seed
// loads.
TEST_F(PlyReaderTest, FuzzSeedsAreTheWritersFiles) {
  std::vector<std::pair<std::string, std::string>> seeds;
  for (const char* format : {"ascii", "binary_little_endian", "binary_big_endian"}) {
    PlyOutModel model = Squares(format);
    model.extraElement = "material";
    seeds.emplace_back(std::string("squares_") + format + ".ply", WritePly(model));
  }
  if (!test::CheckFuzzSeeds("fuzz_ply", seeds)) GTEST_SKIP() << "PASEO_SOURCE_DIR is not set";
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    ASSERT_NO_THROW(Load(bytes));
    EXPECT_EQ(mesh.MeshObjects.CountTriangles(), 4);
  }
}

}  // namespace
}  // namespace paseo

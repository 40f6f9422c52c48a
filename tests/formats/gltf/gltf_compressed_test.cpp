/*
 * Loads compressed glTF models and checks that their geometry survives. One test writes a
 * generated grid, packs it with the external gltfpack tool in several ways and compares triangle
 * count and extents with the plain file; it is skipped where the tool is not installed. The other
 * encodes a square with the Draco library, wraps it in a document built by hand, loads it, and
 * then loads a damaged copy that must be refused. The glTF format is registered once for the
 * suite, before any file is loaded.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <draco/compression/encode.h>
#include <draco/mesh/triangle_soup_mesh_builder.h>
#include <nlohmann/json.hpp>

#include "formats/gltf/vector_file_gltf.h"
#include "gltf_fixtures.h"
#include "models/base_mesh.h"
#include "platform/core/file_open.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

using nlohmann::json;

class GltfCompressedTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterGLTFModule(); }
};

// A wavy grid of n x n quads with normals: enough vertices for the codecs to work on.
GltfOutModel Grid(int n) {
  GltfOutPrimitive p;
  // Rows of constant z are written one after another with x running fastest, and the index formula
  // below depends on this order. A grid of n quads has n + 1 points a side, so n = 40 gives 41 *
  // 41 = 1681 vertices.
  for (int k = 0; k <= n; ++k)
    for (int i = 0; i <= n; ++i) {
      const float x = static_cast<float>(i), z = static_cast<float>(k);
      p.positions.insert(p.positions.end(), {x, 0.25f * std::sin(x) * std::cos(z), z});
      // The normals point straight up and do not follow the wave; the comparison looks only at
      // triangle counts and extents.
      p.normals.insert(p.normals.end(), {0, 1, 0});
      p.texCoords.insert(p.texCoords.end(), {x / static_cast<float>(n), z / static_cast<float>(n)});
    }
  // With n = 40, column 1 of row 2 is vertex 2 * 41 + 1 = 83.
  const auto at = [&](int i, int k) { return static_cast<std::uint32_t>(k * (n + 1) + i); };
  // Each quad is split along the diagonal from (i, k) to (i + 1, k + 1), and both halves face up.
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < n; ++i) p.indices.insert(p.indices.end(), {at(i, k), at(i, k + 1), at(i + 1, k + 1), at(i, k), at(i + 1, k + 1), at(i + 1, k)});
  GltfOutModel model;
  model.meshes = {{"Grid", {p}}};
  model.materials = {{"Suelo", {0.5f, 0.5f, 0.5f, 1}, "", "", "", false, false}};
  model.meshes[0].primitives[0].material = 0;
  return model;
}

// The figures that are compared, kept by value so that the loaded mesh can be dropped.
struct Loaded {
  int triangles;
  TAffineVector min, max;
};

Loaded LoadFile(const std::string& file) {
  TFreeForm mesh;
  mesh.LoadModelFile(file);
  Loaded result{mesh.MeshObjects.CountTriangles(), {}, {}};
  mesh.MeshExtents(result.min, result.max);
  return result;
}

void ExpectSameShape(const Loaded& got, const Loaded& want, float tolerance) {
  // The count must match exactly, as packing may not lose a face; the extents get a tolerance
  // because quantised positions shift a little.
  EXPECT_EQ(got.triangles, want.triangles);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR((&got.min.x)[axis], (&want.min.x)[axis], tolerance) << "axis " << axis;
    EXPECT_NEAR((&got.max.x)[axis], (&want.max.x)[axis], tolerance) << "axis " << axis;
  }
}

// gltfpack (Debian's meshoptimizer) quantises by default (KHR_mesh_quantization) and with -cc
// also compresses (EXT_meshopt_compression): both read as the plain file, within the
// quantisation's steps.
TEST_F(GltfCompressedTest, GltfpackFilesReadLikeThePlainOne) {
  if (std::system("command -v gltfpack >/dev/null 2>&1") != 0) GTEST_SKIP() << "gltfpack is not installed";
  test::TempDir dir;
  const std::string plain = dir.Write("plain.glb", GlbFile(Grid(40)));
  const Loaded reference = LoadFile(plain);
  // Checks the reference itself first: if the plain file loaded empty, two empty results would
  // agree.
  ASSERT_EQ(reference.triangles, 40 * 40 * 2);
  for (const char* options : {"", "-cc", "-c -noq"}) {
    SCOPED_TRACE(options);
    const std::string packed = dir.File("packed.glb");
    const std::string command = "gltfpack -i '" + plain + "' -o '" + packed + "' " + options + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string bytes = ReadWholeFile(packed);
    // Both option sets with a "c" ask for compression. The extension's name stands as readable
    // text in the file's JSON, and finding it proves that the compressed path is really tested.
    if (std::string(options).find('c') != std::string::npos) {
      EXPECT_NE(bytes.find("EXT_meshopt_compression"), std::string::npos);
    }
    ExpectSameShape(LoadFile(packed), reference, 0.02f);
  }
}

TEST_F(GltfCompressedTest, DracoPrimitiveIsDecoded) {
  // Two triangles of a unit square, through Draco's own encoder.
  draco::TriangleSoupMeshBuilder builder;
  builder.Start(2);
  const int position = builder.AddAttribute(draco::GeometryAttribute::POSITION, 3, draco::DT_FLOAT32);
  const int normal = builder.AddAttribute(draco::GeometryAttribute::NORMAL, 3, draco::DT_FLOAT32);
  const draco::Vector3f p[4] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
  const draco::Vector3f up(0, 1, 0);
  // The faces use corners 0, 1, 2 and 0, 2, 3, so corners 0 and 2 are given twice.
  builder.SetAttributeValuesForFace(position, draco::FaceIndex(0), p[0].data(), p[1].data(), p[2].data());
  builder.SetAttributeValuesForFace(position, draco::FaceIndex(1), p[0].data(), p[2].data(), p[3].data());
  for (int f = 0; f < 2; ++f) builder.SetAttributeValuesForFace(normal, draco::FaceIndex(f), up.data(), up.data(), up.data());
  std::unique_ptr<draco::Mesh> square = builder.Finalize();
  ASSERT_NE(square, nullptr);
  draco::Encoder encoder;
  draco::EncoderBuffer encoded;
  ASSERT_TRUE(encoder.EncodeMeshToBuffer(*square, &encoded).ok());
  const std::string bin(encoded.data(), encoded.size());
  // The builder can merge equal corners, so the accessor counts come from the finished mesh and
  // not from the six corners put in.
  const int points = static_cast<int>(square->num_points());
  // The accessors name no buffer view: they give only type and count, and the values come from the
  // Draco data. Inside the extension the attributes are named by Draco's unique ids, not by
  // accessor indices. Component type 5126 is float and 5125 is unsigned int.
  json doc = {{"asset", {{"version", "2.0"}}},
              {"extensionsRequired", {"KHR_draco_mesh_compression"}},
              {"buffers", {{{"byteLength", bin.size()}}}},
              {"bufferViews", {{{"buffer", 0}, {"byteLength", bin.size()}}}},
              {"accessors", {{{"componentType", 5126}, {"count", points}, {"type", "VEC3"}},
                             {{"componentType", 5126}, {"count", points}, {"type", "VEC3"}},
                             {{"componentType", 5125}, {"count", 6}, {"type", "SCALAR"}}}},
              {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}}},
                                            {"indices", 2},
                                            {"extensions", {{"KHR_draco_mesh_compression",
                                                             {{"bufferView", 0},
                                                              {"attributes", {{"POSITION", square->attribute(position)->unique_id()},
                                                                              {"NORMAL", square->attribute(normal)->unique_id()}}}}}}}}}}}}},
              {"nodes", {{{"mesh", 0}}}}};
  TFreeForm mesh;
  TMemoryStream stream(GlbFromParts(doc.dump(), bin));
  mesh.LoadModelStream("draco.glb", stream);
  EXPECT_EQ(mesh.MeshObjects.CountTriangles(), 2);
  TAffineVector min, max;
  mesh.MeshExtents(min, max);
  EXPECT_NEAR(min.x, 0, 1e-3);
  EXPECT_NEAR(max.x, 1, 1e-3);
  EXPECT_NEAR(max.z, 1, 1e-3);
  EXPECT_NEAR(mesh.MeshObjects.ItemAt(0)->VertexNormals[0].y, 1, 1e-2);

  // Damaged Draco data is refused, naming the extension.
  std::string broken = bin;
  // The first eight bytes stay, among them Draco's magic word, so the data is still recognised and
  // fails further on. The size is unchanged, so the same document still fits.
  for (std::size_t i = 8; i < broken.size(); ++i) broken[i] = static_cast<char>(0xFF);
  TMemoryStream bad(GlbFromParts(doc.dump(), broken));
  try {
    mesh.LoadModelStream("draco.glb", bad);
    FAIL() << "damaged data loaded";
  } catch (const EGLTFError& e) {
    EXPECT_NE(std::string(e.what()).find("KHR_draco_mesh_compression"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace paseo

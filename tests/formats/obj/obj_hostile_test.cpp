/*
 * Feeds the OBJ reader damaged, cut-off and very large input. Each load must end in one of two
 * ways: an EOBJError whose message begins with the file's name, or a mesh that ExpectSound
 * accepts. The first tests compare whole messages. The later ones take SmallFile, shorten it or
 * change single bytes, and pass the result to LoadEither, which accepts both endings. The last
 * test builds two shapes that would be slow with a careless algorithm.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "obj_fixtures.h"
#include "platform/materials/material_library.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

using test::LoadOBJ;
using test::OBJErrorOf;

const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n";

TEST(OBJHostile, BadStatementsRaiseErrorsNamingFileAndLine) {
  struct Case {
    std::string text;
    std::string message;  // after "hostile.obj:"
  };
  // Indices may refer only to what is defined above them, and negative ones count back from the
  // latest, so -4 fails with three positions. 4294967299 is 2^32 + 3 and would pass for a valid 3
  // if cut to 32 bits; 4294967296 is likewise one more than an unsigned 32-bit number can hold.
  // The last text is given its length, 16, because a string made from the literal alone would end
  // at the zero byte.
  const Case cases[] = {
      {kTriangle + "f 0 1 2\n", "6: position index 0 in \"0\" (indices count from 1)"},
      {kTriangle + "f 1 2 4\n", "6: position index in \"4\" is out of range: 3 positions defined so far"},
      {kTriangle + "f 1 2 -4\n", "6: position index in \"-4\" is out of range: 3 positions defined so far"},
      {kTriangle + "f 1 2 -99999999999999999999999\n",
       "6: position index in \"-99999999999999999999999\" is out of range: 3 positions defined so far"},
      {kTriangle + "f 1 2 4294967299\n",
       "6: position index in \"4294967299\" is out of range: 3 positions defined so far"},
      {kTriangle + "f 1/2 2/1 3/1\n",
       "6: texture coordinate index in \"2\" is out of range: 1 texture coordinate defined so far"},
      {kTriangle + "f 1//0 2//1 3//1\n", "6: normal index 0 in \"0\" (indices count from 1)"},
      {kTriangle + "f 1//-2 2//1 3//1\n", "6: normal index in \"-2\" is out of range: 1 normal defined so far"},
      {"f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\n",
       "1: position index in \"1\" is out of range: 0 positions defined so far"},
      {kTriangle + "f 1\n", "6: a face needs at least 3 corners, this one has 1"},
      {kTriangle + "f 1 2\n", "6: a face needs at least 3 corners, this one has 2"},
      {kTriangle + "f\n", "6: a face needs at least 3 corners, this one has 0"},
      {kTriangle + "f 1/1/1/1 2 3\n", "6: a face corner is v, v/vt, v//vn or v/vt/vn, not \"1/1/1/1\""},
      {kTriangle + "f 1 2x 3\n", "6: a face corner is v, v/vt, v//vn or v/vt/vn, not \"2x\""},
      {kTriangle + "f 1 two 3\n", "6: expected a position index, found \"two\""},
      {kTriangle + "f 1 2 --3\n", "6: expected a position index, found \"--3\""},
      {kTriangle + "f 1/x 2 3\n", "6: expected a texture coordinate index, found \"x\""},
      {"v 1 x 3\n", "1: expected a y coordinate, found \"x\""},
      {"v 1 2\n", "1: missing a z coordinate"},
      {"v 1,5 2 3\n", "1: expected an x coordinate, found \"1,5\""},
      {"v 1e999 0 0\n", "1: expected an x coordinate, found \"1e999\""},
      {"v nan 0 0\n", "1: expected an x coordinate, found \"nan\""},
      {"v 0 inf 0\n", "1: expected a y coordinate, found \"inf\""},
      {"v 0 0 +-1\n", "1: expected a z coordinate, found \"+-1\""},
      {"vt\n", "1: missing a texture coordinate"},
      {"vn 0 0 0x1\n", "1: expected a normal's z, found \"0x1\""},
      {"s on\n", "1: expected a smoothing group number or off, found \"on\""},
      {"s 4294967296\n", "1: expected a smoothing group number or off, found \"4294967296\""},
      {"s -1\n", "1: expected a smoothing group number or off, found \"-1\""},
      {"s\n", "1: missing a smoothing group number or off"},
      {std::string("v 0 0 0\nv \0 0 0\n", 16), "2: expected an x coordinate, found \"\\x00\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(OBJErrorOf(c.text, "hostile.obj"), "hostile.obj:" + c.message);
  }
}

TEST(OBJHostile, DamagedMaterialLibrariesRaiseErrorsNamingThem) {
  const test::TempDir dir;
  // The bad number is in the third statement, hence the 3 in the expected message, which names the
  // library and not the model.
  dir.Write("lib.mtl", "newmtl a\nKd 1 1 1\nNs lots\n");
  TMaterialLibrary library;
  TFreeForm mesh;
  // The reader opens material libraries only when the mesh has a library to put the materials
  // into.
  mesh.SetMaterialLibrary(&library);
  try {
    LoadOBJ(mesh, "mtllib lib.mtl\n", dir.File("m.obj"));
    // Reached only if nothing was thrown; without it a successful load would pass the test.
    ADD_FAILURE() << "loaded";
  } catch (const EOBJError& e) {
    EXPECT_EQ(std::string(e.what()), dir.File("lib.mtl") + ":3: expected a shininess, found \"lots\"");
  }
}

// A small file with every kind of statement the reader decodes.
std::string SmallFile() {
  // The four-cornered face gives two triangles and the other three faces one each, five in total;
  // the line statement adds none. The names one and two give two mesh objects.
  return "mtllib none.mtl\n"
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 0.5 1\n"
         "vt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\nvn 0 1 0\n"
         "o one\ns 1\nusemtl a\n"
         "f 1/1/1 2/2/1 3/3/1 4/1/1\n"
         "f -1/-1 -2/-2 -3/-3\n"
         "g two\ns off\nusemtl b\n"
         "f 1//2 2//2 5//2\n"
         "l 1 2\n"
         "f 2 3 5\n";
}

// A load that does not fail must give mesh objects whose every index is inside its lists.
void ExpectSound(const TBaseMesh& mesh) {
  // A mesh without objects passes, as it must for a prefix that ends before the first face.
  // Normals must match the positions one to one, while texture coordinates may be absent
  // altogether.
  for (int i = 0; i < mesh.MeshObjects.Count(); ++i) {
    const TMeshObject& mo = *mesh.MeshObjects.ItemAt(i);
    EXPECT_NO_THROW(mo.CheckIndices());
    EXPECT_EQ(mo.VertexNormals.Count(), mo.Positions.Count());
    EXPECT_TRUE(mo.TexturePoints.Count() == 0 || mo.TexturePoints.Count() == mo.Positions.Count());
    EXPECT_GT(mo.CountTriangles(), 0);
  }
}

void LoadEither(const std::string& bytes, const std::string& what) {
  TMaterialLibrary library;
  TFreeForm mesh;
  mesh.SetMaterialLibrary(&library);
  try {
    LoadOBJ(mesh, bytes, "hostile.obj");
  } catch (const EOBJError& e) {
    // rfind with position 0 looks only at the start of the string, so this asks whether the
    // message begins with the name. Exceptions of other types are not caught here and fail the
    // test.
    EXPECT_EQ(std::string(e.what()).rfind("hostile.obj:", 0), 0u) << what;
    return;
  }
  SCOPED_TRACE(what);
  ExpectSound(mesh);
}

TEST(OBJHostile, EveryPrefixLoadsOrFailsCleanly) {
  const std::string whole = SmallFile();
  {
    TMaterialLibrary library;
    TFreeForm mesh;
    mesh.SetMaterialLibrary(&library);
    // The undamaged file has to load first. If it did not, the prefixes could all fail too and the
    // loop below would still pass.
    LoadOBJ(mesh, whole, "hostile.obj");
    ASSERT_EQ(mesh.MeshObjects.Count(), 2);
    ASSERT_EQ(mesh.MeshObjects.CountTriangles(), 5);
  }
  // Sizes run from 0, the empty file, up to and including the whole text.
  for (std::size_t size = 0; size <= whole.size(); ++size)
    LoadEither(whole.substr(0, size), std::to_string(size) + " bytes");
}

TEST(OBJHostile, ChangedBytesLoadOrFailCleanly) {
  const std::string whole = SmallFile();
  for (std::size_t at = 0; at < whole.size(); ++at)
    for (const char c : {'/', '-', '0', '9', ' ', '\n', '\\', 'f', '\0'}) {
      std::string bytes = whole;
      bytes[at] = c;
      // std::to_string takes the character as an int, so the trace shows its code, 47 for a slash,
      // which stays readable for a zero byte or a line break.
      LoadEither(bytes, std::to_string(at) + " set to " + std::to_string(c));
    }
}

TEST(OBJHostile, CostlyShapesStillLoad) {
  // A face of thousands of corners zig-zagging (concave throughout), and one position used
  // with a hundred thousand texture coordinates in one object. Neither may take long, which a
  // person running the tests would notice; no time is measured here.
  std::string comb = "v 0 -1 0\n";
  std::string face = "f 1";
  constexpr int kTeeth = 5000;
  for (int t = 0; t < kTeeth; ++t) {
    comb += "v " + std::to_string(2 * t) + " 0 0\nv " + std::to_string(2 * t + 1) + " 5 0\n";
    // Position 1 is the corner below the comb, so tooth t owns positions 2 + 2t and 3 + 2t: 2 and
    // 3 for the first tooth, 4 and 5 for the next.
    face += " " + std::to_string(2 + 2 * t) + " " + std::to_string(3 + 2 * t);
  }
  comb += "v " + std::to_string(2 * kTeeth) + " 0 0\nv " + std::to_string(2 * kTeeth) + " -1 0\n";
  face += " " + std::to_string(2 + 2 * kTeeth) + " " + std::to_string(3 + 2 * kTeeth) + "\n";
  TFreeForm combMesh;
  LoadOBJ(combMesh, comb + face);
  // The outline has 1 + 2 * 5000 + 2 = 10003 corners, and a simple polygon of n corners splits
  // into n - 2 triangles, here 10001.
  EXPECT_EQ(combMesh.MeshObjects.CountTriangles(), 2 * kTeeth + 1);
  ExpectSound(combMesh);

  std::string fan = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  constexpr int kCoordinates = 100000;
  for (int k = 0; k < kCoordinates; ++k) fan += "vt 0 " + std::to_string(k) + "\n";
  // Position 1 meets a new texture coordinate in each face. Since texture points run parallel to
  // positions, it must be split into 100000 vertices; scanning the earlier ones for each face
  // would take about five billion comparisons.
  for (int k = 1; k <= kCoordinates; ++k) fan += "f 1/" + std::to_string(k) + " 2/1 3/1\n";
  TFreeForm fanMesh;
  LoadOBJ(fanMesh, fan);
  EXPECT_EQ(fanMesh.MeshObjects.CountTriangles(), kCoordinates);
  ExpectSound(fanMesh);
  // The first corner is 1/1, whose texture coordinate is the first one written, 0 0.
  EXPECT_EQ(fanMesh.MeshObjects.ItemAt(0)->TexturePoints[0], (TAffineVector{0, 0, 0}));
}

}  // namespace
}  // namespace paseo

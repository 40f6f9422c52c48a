#include <gtest/gtest.h>

#include "models/model_formats.h"
#include "obj_fixtures.h"
#include "support/vector_expect.h"

namespace paseo {
namespace {

using test::GroupOf;
using test::LoadOBJ;
using test::ObjectNames;
using test::TrianglesOf;

TEST(OBJStatements, RegisteredForObj) {
  RegisterOBJModule();
  const TVectorFileClass* reader = ModelFormats().FindByExtension("OBJ");
  ASSERT_NE(reader, nullptr);
  EXPECT_STREQ(reader->ClassName, "TOBJVectorFile");
  EXPECT_EQ(reader->Capabilities, dfcRead);
}

TEST(OBJStatements, VertexDataWithExtraComponents) {
  // A weight and vertex colours after positions, a depth after texture coordinates, a lone u,
  // a number too small for a float, an exponent and a plus sign.
  TFreeForm mesh;
  LoadOBJ(mesh,
          "v 1 2 3 0.5 0.2 0.1\n"
          "v +4 5e0 6 1\n"
          "v 7 8 1e-50\n"
          "vt 0.25\n"
          "vt 0.5 0.75 0.1\n"
          "vn 0 0 2\n"
          "f 1/1/1 2/2/1 3/1/1\n");
  ASSERT_EQ(mesh.MeshObjects.Count(), 1);
  const TMeshObject& mo = *mesh.MeshObjects.ItemAt(0);
  EXPECT_EQ(mo.Layout, mlFaceGroups);
  ASSERT_EQ(mo.Positions.Count(), 3);
  EXPECT_EQ(mo.Positions[0], (TAffineVector{1, 2, 3}));
  EXPECT_EQ(mo.Positions[1], (TAffineVector{4, 5, 6}));
  EXPECT_EQ(mo.Positions[2], (TAffineVector{7, 8, 0}));
  ASSERT_EQ(mo.TexturePoints.Count(), 3);
  EXPECT_EQ(mo.TexturePoints[0], (TAffineVector{0.25f, 0, 0}));
  EXPECT_EQ(mo.TexturePoints[1], (TAffineVector{0.5f, 0.75f, 0}));
  EXPECT_EQ(mo.TexturePoints[2], (TAffineVector{0.25f, 0, 0}));
  // Normals from the file come normalised.
  for (const TAffineVector& n : mo.VertexNormals) EXPECT_EQ(n, (TAffineVector{0, 0, 1}));
}

TEST(OBJStatements, CornerForms) {
  struct Case {
    const char* face;
    bool texturePoints;
    bool fileNormals;
  };
  const Case cases[] = {
      {"f 1 2 3", false, false},
      {"f 1/1 2/2 3/3", true, false},
      {"f 1//1 2//1 3//1", false, true},
      {"f 1/1/1 2/2/1 3/3/1", true, true},
      {"f 1/ 2/ 3//", false, false},
      {"f\t1/1/1  2/2/1\t3/3/1 ", true, true},
  };
  // The file normal points away from the face's own normal, so that it shows which was used.
  const std::string vertices = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 -1\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    TFreeForm mesh;
    LoadOBJ(mesh, vertices + c.face + "\n");
    ASSERT_EQ(mesh.MeshObjects.Count(), 1);
    const TMeshObject& mo = *mesh.MeshObjects.ItemAt(0);
    EXPECT_EQ(mo.Positions.Count(), 3);
    EXPECT_EQ(mo.TexturePoints.Count(), c.texturePoints ? 3 : 0);
    if (c.texturePoints) {
      EXPECT_EQ(mo.TexturePoints[1], (TAffineVector{1, 0, 0}));
    }
    ASSERT_EQ(mo.VertexNormals.Count(), 3);
    EXPECT_EQ(mo.VertexNormals[0], (TAffineVector{0, 0, c.fileNormals ? -1.0f : 1.0f}));
  }
}

TEST(OBJStatements, NegativeIndicesCountBackFromTheLastDefined) {
  OBJModelDescription model;
  model.objects.push_back(OBJGrid("a", 2, {0, 0, 0}, true, true));
  model.objects.push_back(OBJGrid("b", 3, {5, 0, 1}, true, true));
  TFreeForm absolute, relative;
  LoadOBJ(absolute, WriteOBJ(model));
  for (OBJObjectDescription& o : model.objects) o.negativeIndices = true;
  const std::string text = WriteOBJ(model);
  ASSERT_NE(text.find("f -"), std::string::npos);
  LoadOBJ(relative, text);
  ASSERT_EQ(relative.MeshObjects.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TMeshObject& a = *absolute.MeshObjects.ItemAt(i);
    const TMeshObject& r = *relative.MeshObjects.ItemAt(i);
    EXPECT_EQ(TrianglesOf(r), TrianglesOf(a));
    EXPECT_EQ(r.TexturePoints, a.TexturePoints);
  }
  EXPECT_EQ(relative.MeshObjects.ItemAt(1)->Positions[0], (TAffineVector{5, 0, 1}));
}

TEST(OBJStatements, ObjectsGroupsAndMaterials) {
  TFreeForm mesh;
  LoadOBJ(mesh,
          "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 5 5 5\n"
          "o House\n"
          "g Walls\n"  // names the object: it has no faces yet
          "f 1 2 3\n"
          "usemtl Brick\n"
          "f 2 4 3\n"
          "usemtl Glass\n"
          "usemtl Brick\n"  // no face in between: no group
          "f 1 2 4\n"
          "usemtl Glass\n"
          "f 1 4 3\n"
          "usemtl Brick\n"
          "f 1 3 4\n"
          "g Roof\n"  // the material goes on
          "f 1 2 3\n"
          "o Empty\n"
          "o\n"
          "f 1 2 3\n"
          "g Tail\n");
  EXPECT_EQ(ObjectNames(mesh), (std::vector<std::string>{"Walls", "Roof", ""}));
  const TMeshObject& walls = *mesh.MeshObjects.ItemAt(0);
  ASSERT_EQ(walls.FaceGroupList.Count(), 3);
  EXPECT_EQ(GroupOf(walls, 0).MaterialKey, "");
  EXPECT_EQ(GroupOf(walls, 1).MaterialKey, "Brick");
  EXPECT_EQ(GroupOf(walls, 2).MaterialKey, "Glass");
  EXPECT_EQ(GroupOf(walls, 0).CountTriangles(), 1);
  EXPECT_EQ(GroupOf(walls, 1).CountTriangles(), 3);
  EXPECT_EQ(GroupOf(walls, 2).CountTriangles(), 1);
  // Only the positions the object uses, the fifth one not among them.
  EXPECT_EQ(walls.Positions.Count(), 4);
  const TMeshObject& roof = *mesh.MeshObjects.ItemAt(1);
  ASSERT_EQ(roof.FaceGroupList.Count(), 1);
  EXPECT_EQ(GroupOf(roof, 0).MaterialKey, "Brick");
  EXPECT_EQ(roof.Positions.Count(), 3);
}

TEST(OBJStatements, OneVertexPerDistinctCornerWithinAnObject) {
  // A quad as two triangles shares two corners; the same position with another texture
  // coordinate or normal is another vertex; a second object has vertices of its own.
  TFreeForm mesh;
  LoadOBJ(mesh,
          "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 1\nvn 0 0 1\nvn 0 1 0\n"
          "f 1/1/1 2/1/1 3/1/1\nf 2/1/1 4/1/1 3/1/1\n"
          "f 1/2/1 2/1/1 3/1/2\n"
          "o second\nf 1/1/1 2/1/1 3/1/1\n");
  ASSERT_EQ(mesh.MeshObjects.Count(), 2);
  const TMeshObject& first = *mesh.MeshObjects.ItemAt(0);
  EXPECT_EQ(first.Positions.Count(), 6);
  const TIntegerList& k = GroupOf(first, 0).PositionIndices;
  EXPECT_EQ(std::vector<std::int32_t>(k.begin(), k.end()), (std::vector<std::int32_t>{0, 1, 2, 1, 3, 2, 4, 1, 5}));
  EXPECT_EQ(mesh.MeshObjects.ItemAt(1)->Positions.Count(), 3);
}

TEST(OBJStatements, LineFormsReadAlike) {
  const std::string plain = "v 0 0 0\nv 2 0 0\nv 0 2 0\nv 2 2 1\nf 1 2 4 3\n";
  const std::string forms[] = {
      "v 0 0 0\r\nv 2 0 0\r\nv 0 2 0\r\nv 2 2 1\r\nf 1 2 4 3\r\n",
      "v 0 0 0\nv 2 0 0\nv 0 2 0\nv 2 2 1\nf 1 2 4 3",
      "v 0 0 0\nv 2 0 0\nv 0 2 0\nv 2 2 1\r\nf 1 2 4 3\r",
      "# a comment\n\n  v 0 0 0\n\tv 2 0 0\nv 0 2 0 # with a comment\nv 2 2 1\nf 1 2 4 3 # the quad\n",
      "v 0 0 \\\n0\nv 2 0 0\nv 0 2 0\nv 2 2 1\nf 1 2 \\\n4 \\\n3\n",
      "v 0 0 0\nv 2 0 0\nv 0 2 0\nv 2 2 1\nf 1 2\\\r\n4 3",
      "vp 0.5\ncstype bezier\nv 0 0 0\nv 2 0 0\nv 0 2 0\nv 2 2 1\nf 1 2 4 3\nbevel off\nunknown statement\n",
  };
  TFreeForm reference;
  LoadOBJ(reference, plain);
  ASSERT_EQ(reference.MeshObjects.Count(), 1);
  ASSERT_EQ(reference.MeshObjects.ItemAt(0)->CountTriangles(), 2);
  for (const std::string& text : forms) {
    SCOPED_TRACE(text);
    TFreeForm mesh;
    LoadOBJ(mesh, text);
    ASSERT_EQ(mesh.MeshObjects.Count(), 1);
    EXPECT_EQ(TrianglesOf(*mesh.MeshObjects.ItemAt(0)), TrianglesOf(*reference.MeshObjects.ItemAt(0)));
    EXPECT_EQ(mesh.LoadWarnings(), std::vector<std::string>{});
  }
}

TEST(OBJStatements, ErrorsNameTheLineAStatementStartsOn) {
  EXPECT_EQ(test::OBJErrorOf("# one\nv 1 \\\n2 \\\nx\nv 1 2 3\n", "dir/m.obj"),
            "dir/m.obj:2: expected a z coordinate, found \"x\"");
  EXPECT_EQ(test::OBJErrorOf("v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 4\r\n"),
            "model.obj:4: position index in \"4\" is out of range: 3 positions defined so far");
}

TEST(OBJStatements, PointsAndLinesArePassedOverWithOneWarning) {
  TFreeForm mesh;
  LoadOBJ(mesh, "v 0 0 0\nv 1 0 0\nv 0 1 0\np 1\nl 1 2\nf 1 2 3\nl 2 3\np 3\n");
  EXPECT_EQ(mesh.MeshObjects.CountTriangles(), 1);
  EXPECT_EQ(mesh.LoadWarnings(),
            (std::vector<std::string>{"model.obj:4: points and lines are not drawn; they were passed over"}));
  // Only points and lines: nothing to draw, no mesh object.
  TFreeForm lines;
  LoadOBJ(lines, "v 0 0 0\nv 1 0 0\nl 1 2\n");
  EXPECT_EQ(lines.MeshObjects.Count(), 0);
}

TEST(OBJStatements, EmptyFilesGiveNoMeshObjects) {
  for (const char* text : {"", "\n", "# nothing\n", "o a\ng b\nusemtl m\ns 1\n", "v 1 2 3\nvn 0 0 1\n"}) {
    TFreeForm mesh;
    LoadOBJ(mesh, text);
    EXPECT_EQ(mesh.MeshObjects.Count(), 0) << text;
  }
}

TEST(OBJStatements, NamesWrittenInUtf8AreKeptInTheCodePage) {
  TFreeForm mesh;
  LoadOBJ(mesh, "v 0 0 0\nv 1 0 0\nv 0 1 0\no Caf\xC3\xA9\nusemtl M\xC3\xBCller\nf 1 2 3\no Caf\xE9 2\nf 1 2 3\n");
  EXPECT_EQ(ObjectNames(mesh), (std::vector<std::string>{"Caf\xE9", "Caf\xE9 2"}));
  EXPECT_EQ(GroupOf(*mesh.MeshObjects.ItemAt(0), 0).MaterialKey, "M\xFCller");
}

}  // namespace
}  // namespace paseo

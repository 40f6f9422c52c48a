#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fbx_fixtures.h"
#include "formats/fbx/vector_file_fbx.h"
#include "models/face_groups.h"
#include "support/vector_expect.h"

namespace paseo {
namespace {

using test::LoadFbx;
using test::OneModel;
using test::UnitQuad;

const TMeshObject& OnlyMesh(const test::LoadedFbx& loaded) {
  EXPECT_EQ(loaded.mesh->MeshObjects.Count(), 1);
  return *loaded.mesh->MeshObjects.ItemAt(0);
}

const TFGVertexIndexList& Group(const TMeshObject& mesh, int index) {
  return dynamic_cast<const TFGVertexIndexList&>(*mesh.FaceGroupList.ItemAt(index));
}

void ExpectNear(const TAffineVector& actual, const TAffineVector& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A mesh of one point at (2, 0, 0), carried as a triangle (2,0,0) (2,1,0) (2,0,1) so that it
// survives; its first corner shows where a model's transform puts the point.
FbxOutMesh PointMesh() {
  FbxOutMesh mesh;
  mesh.name = "Point";
  mesh.positions = {2, 0, 0, 2, 1, 0, 2, 0, 1};
  mesh.polygonIndex = {0, 1, ~2};
  return mesh;
}

TAffineVector PlacedPoint(const std::vector<FbxOutProperty>& properties) {
  const test::LoadedFbx loaded = LoadFbx(FbxBinaryScene(OneModel(PointMesh(), properties)));
  return OnlyMesh(loaded).Positions[0];
}

// Each part of a node's transform, on the point (2, 0, 0), worked out by hand.
TEST(FbxTransforms, EachPartOfTheLocalTransform) {
  struct Case {
    const char* what;
    std::vector<FbxOutProperty> properties;
    TAffineVector expected;
  };
  const Case cases[] = {
      {"translation", {{"Lcl Translation", {10, 20, 30}}}, {12, 20, 30}},
      {"rotation about z", {{"Lcl Rotation", {0, 0, 90}}}, {0, 2, 0}},
      {"scaling", {{"Lcl Scaling", {3, 1, 1}}}, {6, 0, 0}},
      // About the pivot (1, 0, 0): the point is 1 from it and turns half round.
      {"rotation about its pivot", {{"Lcl Rotation", {0, 0, 180}}, {"RotationPivot", {1, 0, 0}}}, {0, 0, 0}},
      {"pre-rotation before the rotation", {{"PreRotation", {0, 0, 90}}, {"Lcl Rotation", {0, 0, 90}}, {"RotationPivot", {1, 0, 0}}},
       {0, 0, 0}},
      {"post-rotation undone after the rotation", {{"PostRotation", {0, 0, 90}}}, {0, -2, 0}},
      {"rotation offset", {{"RotationOffset", {0, 5, 0}}}, {2, 5, 0}},
      {"scaling about its pivot", {{"Lcl Scaling", {2, 2, 2}}, {"ScalingPivot", {1, 0, 0}}}, {3, 0, 0}},
      {"scaling offset", {{"ScalingOffset", {0, 0, 4}}}, {2, 0, 4}},
      {"geometric translation", {{"GeometricTranslation", {0, 7, 0}}}, {2, 7, 0}},
      {"geometric rotation", {{"GeometricRotation", {0, 90, 0}}}, {0, 0, -2}},
      {"geometric scaling", {{"GeometricScaling", {0.5, 1, 1}}}, {1, 0, 0}},
      {"all at once", {{"Lcl Translation", {1, 1, 1}}, {"Lcl Scaling", {2, 2, 2}}, {"GeometricTranslation", {1, 0, 0}}}, {7, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectNear(PlacedPoint(c.properties), c.expected);
  }
}

// The rotation order decides which axis turns first: (0, 1, 0) turned 90 degrees about x and
// about y ends on x when x goes first, on z when y does.
TEST(FbxTransforms, RotationOrderDecidesWhichAxisTurnsFirst) {
  FbxOutMesh mesh;
  mesh.name = "Up";
  mesh.positions = {0, 1, 0, 0, 1, 1, 1, 1, 0};
  mesh.polygonIndex = {0, 1, ~2};
  struct Case {
    int order;
    TAffineVector expected;
  };
  for (const Case& c : {Case{0, {1, 0, 0}}, Case{5, {0, 0, 1}}, Case{3, {0, 0, 1}}, Case{1, {1, 0, 0}}}) {
    SCOPED_TRACE(c.order);
    const test::LoadedFbx loaded = LoadFbx(FbxBinaryScene(OneModel(
        mesh, {{"Lcl Rotation", {90, 90, 0}}, {"RotationOrder", {static_cast<double>(c.order)}, true}})));
    ExpectNear(OnlyMesh(loaded).Positions[0], c.expected);
  }
}

// A tree of models: a child is placed within its parent; a parent's geometric transform stays
// its own; one geometry under two models is shown twice.
TEST(FbxTransforms, NodeTreeAndInstances) {
  FbxOutScene scene;
  scene.settings = test::MetresYUp();
  scene.meshes.push_back(PointMesh());
  scene.models.push_back({"Parent", 0, -1, {}, {{"Lcl Scaling", {2, 2, 2}}, {"GeometricTranslation", {100, 0, 0}}}});
  scene.models.push_back({"Child", 0, 0, {}, {{"Lcl Translation", {0, 1, 0}}}});
  scene.models.push_back({"Grandchild", 0, 1, {}, {{"Lcl Rotation", {0, 0, 90}}}});
  scene.models.push_back({"Group", -1, -1, {}, {{"Lcl Translation", {0, 0, -5}}}});
  scene.models.push_back({"InGroup", 0, 3, {}, {}});
  const test::LoadedFbx loaded = LoadFbx(FbxBinaryScene(scene));
  ASSERT_EQ(loaded.mesh->MeshObjects.Count(), 4);
  const auto first = [&](int i) { return loaded.mesh->MeshObjects.ItemAt(i)->Positions[0]; };
  EXPECT_EQ(loaded.mesh->MeshObjects.ItemAt(0)->MeshName, "Parent");
  ExpectNear(first(0), {204, 0, 0});
  ExpectNear(first(1), {4, 2, 0});
  ExpectNear(first(2), {0, 6, 0});
  ExpectNear(first(3), {2, 0, -5});
}

// A model that is its own ancestor through the connections is refused, naming the file.
TEST(FbxTransforms, CyclesAmongModelsAreRefused) {
  FbxOutScene scene;
  scene.settings = test::MetresYUp();
  scene.meshes.push_back(PointMesh());
  scene.models.push_back({"A", 0, 1, {}, {}});
  scene.models.push_back({"B", 0, 0, {}, {}});
  try {
    LoadFbx(FbxBinaryScene(scene), "loop.fbx");
    FAIL() << "loaded";
  } catch (const EFBXError& error) {
    EXPECT_NE(std::string(error.what()).find("loop.fbx"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("cycle"), std::string::npos) << error.what();
  }
}

// Defaults for properties a model does not give come from the Definitions' template.
TEST(FbxTransforms, TemplatesGiveDefaults) {
  FbxOutScene scene = OneModel(PointMesh());
  scene.templates.push_back({"Model", {{"Lcl Translation", {0, 3, 0}}}});
  ExpectNear(OnlyMesh(LoadFbx(FbxBinaryScene(scene))).Positions[0], {2, 3, 0});
  scene.models[0].properties = {{"Lcl Translation", {0, 0, 1}}};
  ExpectNear(OnlyMesh(LoadFbx(FbxBinaryScene(scene))).Positions[0], {2, 0, 1});
}

// The file's axes and unit are turned into y up and metres: the point (1, 2, 3).
TEST(FbxSystem, AxesAndUnitsOfEachKind) {
  struct Case {
    const char* what;
    std::vector<FbxOutProperty> settings;
    TAffineVector expected;
  };
  const auto axes = [](int up, int upSign, int front, int frontSign, int coord, int coordSign, double unit) {
    return std::vector<FbxOutProperty>{{"UpAxis", {double(up)}, true},       {"UpAxisSign", {double(upSign)}, true},
                                       {"FrontAxis", {double(front)}, true}, {"FrontAxisSign", {double(frontSign)}, true},
                                       {"CoordAxis", {double(coord)}, true}, {"CoordAxisSign", {double(coordSign)}, true},
                                       {"UnitScaleFactor", {unit}}};
  };
  const Case cases[] = {
      {"no settings: y up, centimetres", {}, {0.01f, 0.02f, 0.03f}},
      {"y up, metres", axes(1, 1, 2, 1, 0, 1, 100), {1, 2, 3}},
      {"y up, centimetres", axes(1, 1, 2, 1, 0, 1, 1), {0.01f, 0.02f, 0.03f}},
      {"y up, inches", axes(1, 1, 2, 1, 0, 1, 2.54), {0.0254f, 0.0508f, 0.0762f}},
      {"y up, kilometres", axes(1, 1, 2, 1, 0, 1, 100000), {1000, 2000, 3000}},
      {"z up as 3ds Max writes it", axes(2, 1, 1, -1, 0, 1, 100), {1, 3, -2}},
      {"z up, front +y, right -x", axes(2, 1, 1, 1, 0, -1, 100), {-1, 3, 2}},
      {"y down", axes(1, -1, 2, -1, 0, 1, 100), {1, -2, -3}},
      {"x up", axes(0, 1, 2, 1, 1, 1, 100), {2, 1, 3}},
  };
  FbxOutMesh mesh;
  mesh.name = "P";
  mesh.positions = {1, 2, 3, 1, 2, 4, 1, 3, 3};
  mesh.polygonIndex = {0, 1, ~2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FbxOutScene scene = OneModel(mesh);
    scene.settings = c.settings;
    ExpectNear(OnlyMesh(LoadFbx(FbxBinaryScene(scene))).Positions[0], c.expected, 1e-4f);
  }
}

// Faces keep facing out when the file's axes are mirrored against Paseo's (x up, z front, y
// right is left-handed): the corners turn round with the normals.
TEST(FbxSystem, MirroredAxesKeepFacesFacingOut) {
  FbxOutScene scene = OneModel(UnitQuad());
  scene.settings = {{"UpAxis", {0}, true}, {"FrontAxis", {2}, true}, {"CoordAxis", {1}, true}, {"UnitScaleFactor", {100}}};
  const test::LoadedFbx loaded = LoadFbx(FbxBinaryScene(scene));
  const TMeshObject& mesh = OnlyMesh(loaded);
  const TFGVertexIndexList& group = Group(mesh, 0);
  for (int t = 0; t + 2 < group.PositionIndices.Count(); t += 3) {
    const TAffineVector a = mesh.Positions[group.PositionIndices[t]], b = mesh.Positions[group.PositionIndices[t + 1]],
                        c = mesh.Positions[group.PositionIndices[t + 2]];
    const TAffineVector u = b - a, v = c - a;
    const TAffineVector face{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const TAffineVector n = mesh.VertexNormals[group.PositionIndices[t]];
    EXPECT_GT(face.x * n.x + face.y * n.y + face.z * n.z, 0) << "triangle " << t / 3;
  }
}

// Every mapping and reference of normals and texture coordinates deals its items to the right
// corners. The mesh: two triangles (0 1 2) and (0 2 3) over four control points.
TEST(FbxLayers, EveryMappingAndReference) {
  struct Case {
    const char* what;
    FbxOutLayer normals;
    FbxOutLayer uvs;
    std::vector<TAffineVector> expectedNormals;  // per corner: 0 1 2, 0 2 3
    std::vector<TAffineVector> expectedUvs;
  };
  const TAffineVector X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1}, Zero{0, 0, 0};
  const Case cases[] = {
      {"by polygon vertex, direct",
       {"ByPolygonVertex", "Direct", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0}, {}},
       {"ByPolygonVertex", "Direct", {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1}, {}},
       {X, Y, Z, Z, X, Y},
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
      {"by polygon vertex, index to direct",
       {"ByPolygonVertex", "IndexToDirect", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {2, 2, 2, 0, 0, 1}},
       {"ByPolygonVertex", "IndexToDirect", {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 0, 2, 3}},
       {Z, Z, Z, X, X, Y},
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
      {"by vertex (\"ByVertice\"), direct",
       {"ByVertice", "Direct", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0}, {}},
       {"ByVertice", "Direct", {0, 0, 1, 0, 1, 1, 0, 1}, {}},
       {X, Y, Z, X, Z, Y},
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
      {"by vertex, index to direct; -1 is none",
       {"ByVertex", "IndexToDirect", {1, 0, 0, 0, 1, 0}, {0, 1, 0, -1}},
       {"ByVertex", "Index", {0.5, 0.5}, {0, 0, 0, 0}},
       {X, Y, X, X, X, Zero},
       {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}}},
      {"by polygon", {"ByPolygon", "Direct", {0, 1, 0, 0, 0, 1}, {}}, {"ByPolygon", "IndexToDirect", {0, 0, 1, 1}, {1, 0}},
       {Y, Y, Y, Z, Z, Z},
       {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {"all same", {"AllSame", "Direct", {0, 0, 1}, {}}, {"AllSame", "IndexToDirect", {0.25, 0.75}, {0}},
       {Z, Z, Z, Z, Z, Z},
       {{0.25f, 0.75f, 0}, {0.25f, 0.75f, 0}, {0.25f, 0.75f, 0}, {0.25f, 0.75f, 0}, {0.25f, 0.75f, 0}, {0.25f, 0.75f, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FbxOutMesh mesh;
    mesh.name = "Two";
    mesh.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    mesh.polygonIndex = {0, 1, ~2, 0, 2, ~3};
    mesh.normals = c.normals;
    mesh.uvs = c.uvs;
    const test::LoadedFbx loaded = LoadFbx(FbxBinaryScene(OneModel(mesh)));
    const TMeshObject& m = OnlyMesh(loaded);
    ASSERT_EQ(m.VertexNormals.Count(), 6);
    ASSERT_EQ(m.TexturePoints.Count(), 6);
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE(k);
      ExpectNear(m.VertexNormals[k], c.expectedNormals[static_cast<std::size_t>(k)]);
      ExpectNear(m.TexturePoints[k], c.expectedUvs[static_cast<std::size_t>(k)]);
    }
    EXPECT_TRUE(loaded.mesh->LoadWarnings().empty());
  }
}

// Layers that cannot be used are left out with a warning naming the mesh, and the geometry is
// kept: mapped by edge, too few items, an index past the items. Without normals each polygon's
// own is used.
TEST(FbxLayers, UnusableLayersAreLeftOutWithAWarning) {
  struct Case {
    const char* what;
    FbxOutLayer normals;
    const char* warning;
  };
  const Case cases[] = {
      {"by edge", {"ByEdge", "Direct", {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}, {}}, "mapped by edge"},
      {"too few", {"ByPolygonVertex", "Direct", {1, 0, 0}, {}}, "fewer than the 4"},
      {"index past the items", {"ByPolygonVertex", "IndexToDirect", {1, 0, 0}, {0, 0, 1, 0}}, "names no item"},
      {"not whole items", {"ByPolygonVertex", "Direct", {1, 0, 0, 1}, {}}, "multiple of 3"},
      {"unknown mapping", {"ByMagic", "Direct", {1, 0, 0}, {}}, "no mapping"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FbxOutMesh mesh = UnitQuad();
    mesh.normals = c.normals;
    const test::LoadedFbx loaded = LoadFbx(FbxBinaryScene(OneModel(mesh)));
    const TMeshObject& m = OnlyMesh(loaded);
    EXPECT_EQ(m.CountTriangles(), 2);
    for (int k = 0; k < m.VertexNormals.Count(); ++k) ExpectNear(m.VertexNormals[k], {0, 0, 1});
    ASSERT_EQ(loaded.mesh->LoadWarnings().size(), 1u);
    EXPECT_NE(loaded.mesh->LoadWarnings()[0].find(c.warning), std::string::npos) << loaded.mesh->LoadWarnings()[0];
    EXPECT_NE(loaded.mesh->LoadWarnings()[0].find("\"Thing\""), std::string::npos) << loaded.mesh->LoadWarnings()[0];
  }
}

// Polygons of any size are split into n - 2 triangles covering them exactly, concave ones too;
// polygons of one or two corners, and those without area, are dropped with one warning.
TEST(FbxPolygons, ConcaveAndDegeneratePolygons) {
  FbxOutMesh mesh;
  mesh.name = "L";
  // An L of area 3 (a 2 x 2 square less its top-right quarter), a line, a point and a flat
  // triangle.
  mesh.positions = {0, 0, 0, 2, 0, 0, 2, 1, 0, 1, 1, 0, 1, 2, 0, 0, 2, 0, 5, 5, 0, 6, 6, 0, 7, 7, 0};
  mesh.polygonIndex = {0, 1, 2, 3, 4, ~5, 6, ~7, ~8, 6, 7, ~8};
  const test::LoadedFbx loaded = LoadFbx(FbxBinaryScene(OneModel(mesh)));
  const TMeshObject& m = OnlyMesh(loaded);
  const TFGVertexIndexList& group = Group(m, 0);
  ASSERT_EQ(group.PositionIndices.Count(), 12);
  double area = 0;
  for (int t = 0; t < 12; t += 3) {
    const TAffineVector a = m.Positions[group.PositionIndices[t]], b = m.Positions[group.PositionIndices[t + 1]],
                        c = m.Positions[group.PositionIndices[t + 2]];
    const double twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    EXPECT_GT(twice, 0) << "triangle " << t / 3 << " turned or empty";
    area += twice / 2;
    // The notch (x and y both above 1) is outside the L.
    const float cx = (a.x + b.x + c.x) / 3, cy = (a.y + b.y + c.y) / 3;
    EXPECT_FALSE(cx > 1 && cy > 1) << "triangle " << t / 3 << " covers the notch";
  }
  EXPECT_NEAR(area, 3, 1e-6);
  EXPECT_EQ(m.Positions.Count(), 6) << "the dropped polygons' corners are no vertices";
  ASSERT_EQ(loaded.mesh->LoadWarnings().size(), 1u);
  EXPECT_NE(loaded.mesh->LoadWarnings()[0].find("fewer than three corners or without area"), std::string::npos);
}

// One face group per material slot the polygons use, keyed by the model's materials in the
// order of its connections; slots the model lacks are drawn without a material, with a warning.
TEST(FbxLayers, MaterialsPerPolygon) {
  FbxOutMesh mesh;
  mesh.name = "Two";
  mesh.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  mesh.polygonIndex = {0, 1, ~2, 0, 2, ~3, 0, 1, ~3};
  mesh.materials = {"ByPolygon", "IndexToDirect", {1, 0, 7}, {}};
  FbxOutScene scene = OneModel(mesh);
  scene.materials = {{"Stone", {}, -1}, {"Wood", {}, -1}};
  scene.models[0].materials = {0, 1};
  const test::LoadedFbx loaded = LoadFbx(FbxBinaryScene(scene));
  const TMeshObject& m = OnlyMesh(loaded);
  ASSERT_EQ(m.FaceGroupList.Count(), 3);
  EXPECT_EQ(Group(m, 0).MaterialKey, "Stone");
  EXPECT_EQ(Group(m, 0).PositionIndices.Count(), 3);
  EXPECT_EQ(Group(m, 1).MaterialKey, "Wood");
  EXPECT_EQ(Group(m, 2).MaterialKey, "");
  ASSERT_EQ(loaded.mesh->LoadWarnings().size(), 1u);

  scene.meshes[0].materials = {"AllSame", "IndexToDirect", {1}, {}};
  const test::LoadedFbx same = LoadFbx(FbxBinaryScene(scene));
  ASSERT_EQ(OnlyMesh(same).FaceGroupList.Count(), 1);
  EXPECT_EQ(Group(OnlyMesh(same), 0).MaterialKey, "Wood");
}

// The same scene reads the same from every form of file: binary of 32- and 64-bit records,
// plain and compressed arrays, and text.
TEST(FbxForms, EveryFormReadsTheSame) {
  FbxOutMesh mesh = UnitQuad();
  mesh.uvs = {"ByPolygonVertex", "IndexToDirect", {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 3}};
  FbxOutScene scene = OneModel(mesh, {{"Lcl Translation", {1, 2, 3}}, {"Lcl Rotation", {10, 20, 30}}});
  const test::LoadedFbx reference = LoadFbx(FbxBinaryScene(scene, 7400));
  const std::vector<TAffineVector> positions = test::AllPositions(*reference.mesh);
  ASSERT_EQ(positions.size(), 4u);
  FbxOutScene packed = scene;
  packed.compress = true;
  const std::pair<const char*, std::string> forms[] = {
      {"binary 7500", FbxBinaryScene(scene, 7500)},
      {"binary 7400, compressed", FbxBinaryScene(packed, 7400)},
      {"binary 7700, compressed", FbxBinaryScene(packed, 7700)},
      {"text", FbxTextScene(scene)},
  };
  for (const auto& [what, bytes] : forms) {
    SCOPED_TRACE(what);
    const test::LoadedFbx loaded = LoadFbx(bytes);
    const std::vector<TAffineVector> other = test::AllPositions(*loaded.mesh);
    ASSERT_EQ(other.size(), positions.size());
    for (std::size_t i = 0; i < other.size(); ++i) ExpectNear(other[i], positions[i], 1e-6f);
    const TMeshObject& m = OnlyMesh(loaded);
    ASSERT_EQ(m.TexturePoints.Count(), 4);
    ExpectNear(m.TexturePoints[2], {1, 1, 0});
    EXPECT_EQ(m.MeshName, "Thing");
  }
}

// Arrays of every element type of binary files, as a mesh's numbers: floats, 64-bit integers.
TEST(FbxForms, ArraysOfEveryType) {
  FbxOutScene scene = OneModel(UnitQuad());
  FbxOutNode root = FbxSceneNodes(scene, true);
  FbxOutNode& geometry = *root.Find("Objects")->Find("Geometry");
  geometry.Find("Vertices")->values[0] = FbxFloats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, true);
  geometry.Find("PolygonVertexIndex")->values[0] = FbxLongs({0, 1, 2, ~3}, false);
  const test::LoadedFbx loaded = LoadFbx(FbxBinaryFile(root));
  EXPECT_EQ(OnlyMesh(loaded).CountTriangles(), 2);
  ExpectNear(OnlyMesh(loaded).Positions[2], {1, 1, 0});
}

// A text file of version 6: objects named "Class::name", the mesh inside its model,
// Properties60, connections by name, arrays as plain lists over several lines.
TEST(FbxForms, TextVersion6) {
  const std::string file =
      "; FBX 6.1.0 project file\n"
      "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 6100\n}\n"
      "Objects:  {\n"
      "\tModel: \"Model::Box\", \"Mesh\" {\n"
      "\t\tVersion: 232\n"
      "\t\tProperties60:  {\n"
      "\t\t\tProperty: \"Lcl Translation\", \"Lcl Translation\", \"A+\",100,0,0\n"
      "\t\t\tProperty: \"Lcl Scaling\", \"Lcl Scaling\", \"A+\",1,1,1\n"
      "\t\t}\n"
      "\t\tShading: Y\n"
      "\t\tVertices: 0,0,0,100,0,0,\n\t\t100,100,0,0,100,0\n"
      "\t\tPolygonVertexIndex: 0,1,2,-4\n"
      "\t\tLayerElementNormal: 0 {\n"
      "\t\t\tMappingInformationType: \"ByVertice\"\n"
      "\t\t\tReferenceInformationType: \"Direct\"\n"
      "\t\t\tNormals: 0,0,1,0,0,1,0,0,1,0,0,1\n"
      "\t\t}\n"
      "\t\tLayerElementMaterial: 0 {\n"
      "\t\t\tMappingInformationType: \"AllSame\"\n"
      "\t\t\tReferenceInformationType: \"IndexToDirect\"\n"
      "\t\t\tMaterials: 0\n"
      "\t\t}\n"
      "\t}\n"
      "\tMaterial: \"Material::Red\", \"\" {\n"
      "\t\tProperties60:  {\n"
      "\t\t\tProperty: \"DiffuseColor\", \"ColorRGB\", \"\",1,0,0\n"
      "\t\t}\n"
      "\t}\n"
      "\tGlobalSettings:  {\n"
      "\t\tProperties60:  {\n"
      "\t\t\tProperty: \"UpAxis\", \"int\", \"\",1\n"
      "\t\t\tProperty: \"UnitScaleFactor\", \"double\", \"\",1\n"
      "\t\t}\n"
      "\t}\n"
      "}\n"
      "Connections:  {\n"
      "\tConnect: \"OO\", \"Model::Box\", \"Model::Scene\"\n"
      "\tConnect: \"OO\", \"Material::Red\", \"Model::Box\"\n"
      "}\n";
  const test::LoadedFbx loaded = LoadFbx(file);
  const TMeshObject& m = OnlyMesh(loaded);
  EXPECT_EQ(m.MeshName, "Box");
  EXPECT_EQ(m.CountTriangles(), 2);
  ExpectNear(m.Positions[2], {2, 1, 0});
  EXPECT_EQ(Group(m, 0).MaterialKey, "Red");
  ASSERT_EQ(loaded.library->Materials().Count(), 1);
  EXPECT_FLOAT_EQ(loaded.library->Materials().Items(0).Material().FrontProperties().Diffuse().x, 1);
}

// What Paseo does not show is said once per file, however often the file has it.
TEST(FbxWarnings, PassedOverPartsAreToldOnce) {
  FbxOutScene scene = OneModel(UnitQuad());
  scene.models.push_back({"Second", 0, -1, {}, {}});
  FbxOutNode root = FbxSceneNodes(scene, true);
  FbxOutNode& objects = *root.Find("Objects");
  for (int i = 0; i < 3; ++i) {
    objects.Add("Deformer", {FbxLong(9000 + i), FbxString(std::string("Skin\0\1Deformer", 14)), FbxString("Skin")});
    objects.Add("AnimationStack", {FbxLong(9100 + i), FbxString("Take"), FbxString("")});
    objects.Add("NodeAttribute", {FbxLong(9200 + i), FbxString("Cam"), FbxString("Camera")});
    root.Find("Connections")->Add("C", {FbxString("OO"), FbxLong(9200 + i), FbxLong(2000)});
  }
  const test::LoadedFbx loaded = LoadFbx(FbxBinaryFile(root), "scene.fbx");
  EXPECT_EQ(loaded.mesh->MeshObjects.Count(), 2);
  const std::vector<std::string>& warnings = loaded.mesh->LoadWarnings();
  ASSERT_EQ(warnings.size(), 3u);
  for (const char* said : {"skins", "animation", "cameras"}) {
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(), [&](const std::string& w) { return w.find(said) != std::string::npos; }), 1)
        << said;
  }
  for (const std::string& w : warnings) EXPECT_EQ(w.rfind("scene.fbx: ", 0), 0u) << w;
}

}  // namespace
}  // namespace paseo

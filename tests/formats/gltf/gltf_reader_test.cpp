#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "formats/gltf/vector_file_gltf.h"
#include "gltf_fixtures.h"
#include "models/base_mesh.h"
#include "models/model_formats.h"
#include "platform/materials/material_library.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

using nlohmann::json;
using test::SmallScene;
using test::Triangle;
using test::UpSquare;

// Gives each test a new mesh tied to a new material library, since gtest builds the fixture afresh
// for every test. Materials left by one test therefore cannot change the names or counts another
// one sees.
class GltfReaderTest : public ::testing::Test {
protected:
  // Runs once, before the first test of the suite, because the reader has to be registered before
  // a file can be loaded by its extension.
  static void SetUpTestSuite() { RegisterGLTFModule(); }

  // Reads from memory, yet the name matters: it carries the extension, and
  // BrokenFilesAreRefusedWithAReason expects it at the front of the error message.
  void Load(const std::string& name, const std::string& bytes) {
    TMemoryStream stream(bytes);
    mesh.LoadModelStream(name, stream);
  }
  void LoadGlb(const GltfOutModel& model) { Load("model.glb", GlbFile(model)); }

  TMeshObject& Object(int i) { return *mesh.MeshObjects.ItemAt(i); }
  // The cast is unchecked and relies on the reader making groups of this type; another kind of
  // face group here would be undefined behaviour.
  const TFGVertexIndexList& Group(int object, int group) {
    return static_cast<const TFGVertexIndexList&>(*Object(object).FaceGroupList.ItemAt(group));
  }

  // Declared before the mesh so that it is destroyed after it, as SetUp hands the mesh a pointer
  // to this library.
  TMaterialLibrary library;
  TFreeForm mesh;
  void SetUp() override { mesh.SetMaterialLibrary(&library); }
};

void ExpectNear(const TAffineVector& got, const TAffineVector& want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// Every triangle's corners turn the way its vertex normals point (faces keep facing out).
void ExpectWindingFollowsNormals(const TMeshObject& object) {
  // An object without face groups passes with nothing compared, so the number of triangles has to
  // be tested separately where it matters.
  for (int g = 0; g < object.FaceGroupList.Count(); ++g) {
    const auto& group = static_cast<const TFGVertexIndexList&>(*object.FaceGroupList.ItemAt(g));
    // Corners are taken in threes; one or two left over at the end are passed by instead of being
    // read past the list.
    for (int c = 0; c + 2 < group.PositionIndices.Count(); c += 3) {
      const TAffineVector a = object.Positions[group.PositionIndices[c]], b = object.Positions[group.PositionIndices[c + 1]],
                          d = object.Positions[group.PositionIndices[c + 2]];
      const TAffineVector u = b - a, v = d - a;
      // The cross product u x v points to the side from which a, b, d run anticlockwise. For
      // (0,0,0), (1,0,0), (0,1,0) it is (0,0,1).
      const TAffineVector n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
      // The position index also picks the normal, so both lists have to run in parallel. Only the
      // first corner's normal is compared.
      const TAffineVector& stored = object.VertexNormals[group.PositionIndices[c]];
      // Strictly above zero: a triangle with two equal corners has a zero cross product and fails
      // as well, so degenerate triangles are caught too.
      EXPECT_GT(n.x * stored.x + n.y * stored.y + n.z * stored.z, 0) << "triangle " << c / 3 << " of " << object.MeshName;
    }
  }
}

TEST_F(GltfReaderTest, RegisteredForGltfAndGlb) {
  // The upper-case spelling checks that the lookup ignores letter case.
  for (const char* extension : {"gltf", "GLB"}) {
    const TVectorFileClass* reader = ModelFormats().FindByExtension(extension);
    ASSERT_NE(reader, nullptr) << extension;
    EXPECT_STREQ(reader->ClassName, "TGLTFVectorFile");
  }
}

TEST_F(GltfReaderTest, NodeTreeTransformsPositionsAndNormals) {
  LoadGlb(SmallScene());
  ASSERT_EQ(mesh.MeshObjects.Count(), 2);
  EXPECT_EQ(Object(0).MeshName, "Root");
  EXPECT_EQ(Object(1).MeshName, "Child");
  // The root moves its square 10 along x.
  ExpectNear(Object(0).Positions[2], {11, 0, 1});
  // The child: scaled by 2, a quarter turn about y (x to -z), moved up 1, then the root's 10.
  const TMeshObject& child = Object(1);
  ASSERT_EQ(child.Positions.Count(), 3);
  ExpectNear(child.Positions[0], {10, 1, 0});
  // Corner (1,0,0) is scaled to (2,0,0), turned to (0,0,-2), moved to (0,1,-2) by the child and to
  // (10,1,-2) by the root. Another order of the steps would land elsewhere.
  ExpectNear(child.Positions[1], {10, 1, -2});
  ExpectNear(child.Positions[2], {10, 3, 0});
  // The turn takes +z to +x. The length stays 1 although the positions grow by 2, so the scale
  // must not reach the stored normals.
  ExpectNear(child.VertexNormals[0], {1, 0, 0});
  ExpectWindingFollowsNormals(child);
}

TEST_F(GltfReaderTest, MatrixAndTrsGiveTheSamePlace) {
  GltfOutModel trs = SmallScene();
  GltfOutModel matrix = SmallScene();
  // The child's T * R * S written out as a column-major matrix.
  matrix.nodes[1].translation.reset();
  matrix.nodes[1].rotation.reset();
  matrix.nodes[1].scale.reset();
  // Read four numbers at a time, as columns: x goes to -2z, y to 2y, z to 2x, and the last column
  // moves by (0,1,0). The separate parts are reset above so that the matrix alone places the
  // child.
  matrix.nodes[1].matrix = std::array<float, 16>{0, 0, -2, 0, 0, 2, 0, 0, 2, 0, 0, 0, 0, 1, 0, 1};
  LoadGlb(trs);
  // Copied out before the second load, which replaces the objects these positions belong to.
  std::vector<TAffineVector> expected;
  for (int i = 0; i < 3; ++i) expected.push_back(Object(1).Positions[i]);
  LoadGlb(matrix);
  for (int i = 0; i < 3; ++i) ExpectNear(Object(1).Positions[i], expected[static_cast<std::size_t>(i)]);
}

TEST_F(GltfReaderTest, AMeshShownByTwoNodesAppearsTwice) {
  GltfOutModel model;
  // Both nodes below name mesh 0. Each has to yield its own object with its own translation worked
  // into the positions, here 0 and 5 along y.
  model.meshes = {{"Square", {UpSquare()}}};
  model.nodes = {{"A", 0, {}, std::array<float, 3>{0, 0, 0}, {}, {}, {}}, {"B", 0, {}, std::array<float, 3>{0, 5, 0}, {}, {}, {}}};
  LoadGlb(model);
  ASSERT_EQ(mesh.MeshObjects.Count(), 2);
  EXPECT_FLOAT_EQ(Object(0).Positions[0].y, 0);
  EXPECT_FLOAT_EQ(Object(1).Positions[0].y, 5);
}

TEST_F(GltfReaderTest, OnlyTheDefaultSceneIsShown) {
  GltfOutFiles parts = GltfParts(SmallScene(), "", false);
  json doc = json::parse(parts.json);
  // Scene 0 shows node 0, which brings its child along; scene 1 shows nothing. Naming scene 1 must
  // therefore give no objects, even though the file still holds both meshes.
  doc["scenes"] = json::array({{{"nodes", {0}}}, {{"nodes", json::array()}}});
  doc["scene"] = 1;
  Load("model.glb", GlbFromParts(doc.dump(), parts.buffer));
  EXPECT_EQ(mesh.MeshObjects.Count(), 0);
  doc.erase("scene");  // none named: the first
  Load("model.glb", GlbFromParts(doc.dump(), parts.buffer));
  EXPECT_EQ(mesh.MeshObjects.Count(), 2);
}

TEST_F(GltfReaderTest, MirroringTransformKeepsFacesFacingOut) {
  GltfOutModel model;
  model.meshes = {{"Tri", {Triangle(true)}}};
  model.nodes = {{"Mirror", 0, {}, {}, std::array<float, 3>{-1, 1, 1}, {}, {}}};
  LoadGlb(model);
  // Vertex 1 keeps its place in the list and only its x changes sign, so any change of winding has
  // to come from the order of the indices.
  ExpectNear(Object(0).Positions[1], {-1, 0, 0});
  ExpectNear(Object(0).VertexNormals[0], {0, 0, 1});
  // With the corner order left alone the mirrored triangle (0,0,0), (-1,0,0), (0,1,0) would have
  // the cross product (0,0,-1), against its normal (0,0,1). The reader has to swap two corners
  // when a transform mirrors.
  ExpectWindingFollowsNormals(Object(0));
}

TEST_F(GltfReaderTest, StripsAndFansBecomeTrianglesFacingOneWay) {
  struct Case {
    int mode;
    // Left empty, the vertices are used in their stored order.
    std::vector<std::uint32_t> indices;
    int triangles;
  };
  // A row of 4 vertices in the x-y plane, all facing +z.
  const Case cases[] = {{5, {0, 1, 2, 3}, 2}, {6, {0, 1, 2, 3}, 2}, {5, {}, 2}, {4, {0, 1, 2, 3}, 1}, {5, {0, 1, 2, 3, 3}, 2}};
  // In glTF mode 4 is separate triangles, 5 a strip and 6 a fan. Four corners give two triangles
  // as a strip or a fan, but only one as separate triangles, where the fourth index is left over.
  // The strip ending in 3, 3 would give a third triangle with two equal corners, which must be
  // dropped.
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " with " + std::to_string(c.indices.size()) + " indices");
    GltfOutPrimitive p;
    p.mode = c.mode;
    // Strip order zig-zags; fan order goes round the first vertex.
    p.positions = c.mode == 6 ? std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0} : std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    p.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    p.indices = c.indices;
    GltfOutModel model;
    model.meshes = {{"M", {p}}};
    LoadGlb(model);
    EXPECT_EQ(mesh.MeshObjects.CountTriangles(), c.triangles);
    // Each second triangle of a strip runs the other way: 1, 2, 3 of the zig-zag has a cross
    // product along -z, so two of its corners must be exchanged to match the +z normals.
    ExpectWindingFollowsNormals(Object(0));
  }
}

TEST_F(GltfReaderTest, MissingNormalsAreMadeFacingOutAndSmoothOnGentleGround) {
  GltfOutModel model;
  model.meshes = {{"Tri", {Triangle(false)}}};
  LoadGlb(model);
  ASSERT_EQ(Object(0).VertexNormals.Count(), 3);
  for (int i = 0; i < 3; ++i) ExpectNear(Object(0).VertexNormals[i], {0, 0, 1});
  // Gently rolling ground of 4 x 4 squares, written with shared vertices and with a vertex per
  // corner: either way its 25 places are 25 vertices, with normals facing up.
  for (const bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "indexed" : "a vertex per corner");
    GltfOutPrimitive ground;
    const auto height = [](int x, int z) { return 0.05f * static_cast<float>((x * 3 + z * 5) % 4); };
    const auto corner = [&](int x, int z) {
      if (!indexed) ground.positions.insert(ground.positions.end(), {static_cast<float>(x), height(x, z), static_cast<float>(z)});
      else ground.indices.push_back(static_cast<std::uint32_t>(z * 5 + x));
    };
    if (indexed)
      for (int z = 0; z <= 4; ++z)
        for (int x = 0; x <= 4; ++x) ground.positions.insert(ground.positions.end(), {static_cast<float>(x), height(x, z), static_cast<float>(z)});
    for (int z = 0; z < 4; ++z)
      for (int x = 0; x < 4; ++x) {
        corner(x, z), corner(x, z + 1), corner(x + 1, z);
        corner(x + 1, z), corner(x, z + 1), corner(x + 1, z + 1);
      }
    model.meshes = {{"Ground", {ground}}};
    LoadGlb(model);
    EXPECT_EQ(Object(0).Positions.Count(), 25);
    EXPECT_EQ(mesh.MeshObjects.CountTriangles(), 32);
    for (int i = 0; i < Object(0).VertexNormals.Count(); ++i) EXPECT_GT(Object(0).VertexNormals[i].y, 0.9f) << i;
    ExpectWindingFollowsNormals(Object(0));
  }
}

TEST_F(GltfReaderTest, OneFaceGroupPerMaterialAndMaterialsMadeOnce) {
  GltfOutModel model = SmallScene();
  // The floor mesh gets a second primitive of its material and one of the other.
  model.meshes[0].primitives.push_back(UpSquare(1, 0));
  model.meshes[0].primitives.push_back(UpSquare(2, 1));
  LoadGlb(model);
  const TMeshObject& floor = Object(0);
  ASSERT_EQ(floor.FaceGroupList.Count(), 2);
  EXPECT_EQ(Group(0, 0).MaterialKey, "Floor");
  EXPECT_EQ(Group(0, 0).PositionIndices.Count(), 12);
  EXPECT_EQ(Group(0, 1).MaterialKey, "Red");
  EXPECT_EQ(floor.Positions.Count(), 12);
  EXPECT_EQ(library.Materials().Count(), 2);
  const TMaterial& floorLook = library.MaterialByName("Floor")->Material();
  EXPECT_FALSE(floorLook.Texture().Disabled());
  EXPECT_EQ(floorLook.Texture().Image().Picture().Width(), 2);
  // 0.5 linear is about 0.735 in the pictures' space; the ambient follows the diffuse.
  EXPECT_NEAR(floorLook.FrontProperties().Diffuse().x, 0.7354f, 1e-3f);
  EXPECT_EQ(floorLook.FrontProperties().Ambient(), floorLook.FrontProperties().Diffuse());
  // doubleSided is false unless a material says so: its back faces are not drawn.
  EXPECT_TRUE(floorLook.OneSided());
  // The texture's t runs upwards in the renderer, downwards in glTF.
  EXPECT_FLOAT_EQ(floor.TexturePoints[1].y, 0);
  EXPECT_FLOAT_EQ(floor.TexturePoints[0].y, 1);
  // A second load finds the materials in the library and adds none.
  LoadGlb(model);
  EXPECT_EQ(library.Materials().Count(), 2);
}

TEST_F(GltfReaderTest, MaterialNamesTakenEarlierInTheFileGetTheIndexAdded) {
  struct Case {
    std::vector<std::string> names;  // the file's materials
    std::vector<int> used;           // by the primitives, in order
    std::vector<std::string> keys;   // the face groups' keys, in the same order
  };
  const Case cases[] = {
      {{"A", "A"}, {0, 1}, {"A", "A_1"}},
      // Used in the other order, the later one (in the file) is still told apart.
      {{"A", "A"}, {1, 0}, {"A", "A_0"}},
      // A name with the index added that another material already has is told apart too.
      {{"A_2", "A", "A"}, {0, 1, 2}, {"A_2", "A", "A_2_2"}},
      {{"", "material0"}, {0, 1}, {"material0", "material0_1"}},
  };
  for (const Case& c : cases) {
    GltfOutModel model;
    for (const std::string& name : c.names) model.materials.push_back({name, {1, 1, 1, 1}, "", "", "", false, false});
    GltfOutMesh mesh{"Parts", {}};
    for (std::size_t k = 0; k < c.used.size(); ++k) mesh.primitives.push_back(UpSquare(static_cast<float>(k), c.used[k]));
    model.meshes.push_back(std::move(mesh));
    library.Materials().Clear();
    LoadGlb(model);
    ASSERT_EQ(Object(0).FaceGroupList.Count(), static_cast<int>(c.keys.size())) << c.names[0];
    for (std::size_t k = 0; k < c.keys.size(); ++k) EXPECT_EQ(Group(0, static_cast<int>(k)).MaterialKey, c.keys[k]) << c.names[0] << " " << k;
    EXPECT_EQ(library.Materials().Count(), static_cast<int>(c.keys.size()));
  }
}

TEST_F(GltfReaderTest, MaterialSettings) {
  GltfOutFiles parts = GltfParts(SmallScene(), "", false);
  json doc = json::parse(parts.json);
  json& red = doc["materials"][1];
  red["alphaMode"] = "BLEND";
  red["emissiveFactor"] = {1, 0, 0};
  red["extensions"] = {{"KHR_materials_unlit", json::object()}};
  doc["materials"][0]["alphaMode"] = "MASK";
  doc["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["extensions"] = {
      {"KHR_texture_transform", {{"offset", {0.5, 0}}, {"scale", {2, 2}}}}};
  doc["materials"][1]["name"] = "Floor";  // the same name as the first
  doc["materials"][1]["doubleSided"] = true;
  Load("model.glb", GlbFromParts(doc.dump(), parts.buffer));
  const TMaterial& floor = library.MaterialByName("Floor")->Material();
  EXPECT_EQ(floor.BlendingMode(), bmAlphaTest50);
  const TLibMaterial* second = library.MaterialByName("Floor_1");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Material().BlendingMode(), bmTransparency);
  EXPECT_FALSE(second->Material().OneSided());
  EXPECT_EQ(second->Material().BackProperties().Diffuse(), second->Material().FrontProperties().Diffuse());
  EXPECT_TRUE(second->Material().MaterialOptions().Contains(moNoLighting));
  EXPECT_NEAR(second->Material().FrontProperties().Emission().x, 1, 1e-5);
  // (1, 1) scaled by 2 and moved 0.5 along s: (2.5, 2), t then turned upwards.
  const TMeshObject& square = Object(0);
  EXPECT_FLOAT_EQ(square.TexturePoints[2].x, 2.5f);
  EXPECT_FLOAT_EQ(square.TexturePoints[2].y, -1);
}

// A square facing up with every map: the surface keeps the factors and the maps' pictures, and
// the face's emission colour stays black when an emission map shows (readers that know no
// maps would show the factor all over). A material without maps still has its surface, without
// tangents on its mesh.
GltfOutModel MappedSquare() {
  GltfOutModel model;
  model.meshes.push_back({"floor", {test::UpSquare(0, 0)}});
  GltfOutMaterial m;
  m.name = "Metal";
  m.metallic = 0.5f;
  m.roughness = 0.25f;
  m.emissive = {0.2f, 0.4f, 0.6f};
  m.normalPicture = test::PngFile(test::TestPattern(2, 2));
  m.occlusionPicture = test::PngFile(test::TestPattern(3, 1));
  m.emissivePicture = test::PngFile(test::TestPattern(1, 3));
  m.metallicRoughnessPicture = test::PngFile(test::TestPattern(4, 1));
  m.normalScale = 0.75f;
  m.occlusionStrength = 0.5f;
  model.materials.push_back(m);
  return model;
}

TEST_F(GltfReaderTest, SurfaceFactorsAndMapsAreRead) {
  LoadGlb(MappedSquare());
  EXPECT_TRUE(mesh.LoadWarnings().empty());
  const TMaterial& metal = library.MaterialByName("Metal")->Material();
  const TSurface& surface = metal.Surface();
  EXPECT_TRUE(surface.Present());
  EXPECT_FLOAT_EQ(surface.Metallic(), 0.5f);
  EXPECT_FLOAT_EQ(surface.Roughness(), 0.25f);
  EXPECT_FLOAT_EQ(surface.NormalScale(), 0.75f);
  EXPECT_FLOAT_EQ(surface.OcclusionStrength(), 0.5f);
  ExpectNear(surface.EmissionFactor(), {0.2f, 0.4f, 0.6f});
  const std::pair<TSurfaceMap, TPicture> maps[] = {{smNormal, test::TestPattern(2, 2)},
                                                   {smOcclusion, test::TestPattern(3, 1)},
                                                   {smEmission, test::TestPattern(1, 3)},
                                                   {smMetalRough, test::TestPattern(4, 1)}};
  for (const auto& [map, picture] : maps) {
    SCOPED_TRACE(static_cast<int>(map));
    EXPECT_FALSE(surface.Map(map).Disabled());
    EXPECT_EQ(surface.Map(map).Image().Picture(), picture);
  }
  EXPECT_EQ(metal.FrontProperties().Emission(), (TVector{0, 0, 0, 1}));
  EXPECT_EQ(Object(0).Tangents.Count(), Object(0).Positions.Count());

  GltfOutModel plain = MappedSquare();
  plain.materials[0] = GltfOutMaterial{};
  plain.materials[0].name = "Plain";
  plain.materials[0].emissive = {1, 0, 0};
  TFreeForm other;
  TMaterialLibrary otherLibrary;
  other.SetMaterialLibrary(&otherLibrary);
  TMemoryStream stream(GlbFile(plain));
  other.LoadModelStream("plain.glb", stream);
  const TMaterial& look = otherLibrary.MaterialByName("Plain")->Material();
  EXPECT_TRUE(look.Surface().Present());
  for (int map = 0; map < kSurfaceMapCount; ++map) EXPECT_TRUE(look.Surface().Map(static_cast<TSurfaceMap>(map)).Disabled());
  EXPECT_NEAR(look.FrontProperties().Emission().x, 1, 1e-5);
  EXPECT_TRUE(other.MeshObjects.ItemAt(0)->Tangents.Empty());
}

// A normal-mapped square's tangents point where the texture's s grows, w on the side its t
// (upwards, as Paseo reads pictures) grows: the file's TANGENT and tangents worked out from the
// coordinates agree, straight and through a mirroring node, which turns w round.
TEST_F(GltfReaderTest, TangentsComeFromTheFileOrTheTextureCoordinates) {
  struct Case {
    const char* name;
    bool fromFile;
    bool mirrored;
    TVector expected;
  };
  const Case cases[] = {
      {"file", true, false, {1, 0, 0, 1}},
      {"worked out", false, false, {1, 0, 0, 1}},
      {"file, mirrored", true, true, {-1, 0, 0, -1}},
      {"worked out, mirrored", false, true, {-1, 0, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GltfOutModel model = MappedSquare();
    if (c.fromFile) model.meshes[0].primitives[0].tangents = {1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1};
    GltfOutNode node;
    node.mesh = 0;
    if (c.mirrored) node.scale = std::array<float, 3>{-1, 1, 1};
    model.nodes = {node};
    TFreeForm loaded;
    TMaterialLibrary lib;
    loaded.SetMaterialLibrary(&lib);
    TMemoryStream stream(GlbFile(model));
    loaded.LoadModelStream("square.glb", stream);
    const TMeshObject& square = *loaded.MeshObjects.ItemAt(0);
    ASSERT_EQ(square.Tangents.Count(), 4);
    for (const TVector& t : square.Tangents) {
      EXPECT_NEAR(t.x, c.expected.x, 1e-5f);
      EXPECT_NEAR(t.y, c.expected.y, 1e-5f);
      EXPECT_NEAR(t.z, c.expected.z, 1e-5f);
      EXPECT_EQ(t.w, c.expected.w);
    }
  }
}

// References a material's maps cannot have cost the map, with a warning, never the model: a
// texture index past the textures, a texture without a picture, a picture file that is
// missing, a TANGENT of the wrong type (the tangents are then worked out). A TANGENT whose
// count differs from the positions' breaks the file's rules and is refused by name.
TEST_F(GltfReaderTest, HostileMapReferencesCostTheMapAndWarn) {
  const GltfOutFiles parts = GltfParts(MappedSquare(), "", false);
  struct Case {
    const char* name;
    std::function<void(json&)> edit;
    const char* warning;  // empty: none
    TSurfaceMap lost;
  };
  const Case cases[] = {
      {"index past the textures", [](json& d) { d["materials"][0]["normalTexture"]["index"] = 99; },
       "normalTexture: \"index\" 99", smNormal},
      {"negative index", [](json& d) { d["materials"][0]["occlusionTexture"]["index"] = -1; }, "occlusionTexture", smOcclusion},
      // The writer makes the metallic-roughness, normal, occlusion and emission textures in turn.
      {"texture without picture", [](json& d) { d["textures"][2].erase("source"); }, "", smOcclusion},
      {"missing picture file",
       [](json& d) {
         d["images"][3].erase("bufferView");
         d["images"][3]["uri"] = "no-such-map.png";
       },
       "Could not open file", smEmission},
      {"info not an object", [](json& d) { d["materials"][0]["emissiveTexture"] = 3; }, "emissiveTexture", smEmission},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json doc = json::parse(parts.json);
    c.edit(doc);
    TFreeForm loaded;
    TMaterialLibrary lib;
    loaded.SetMaterialLibrary(&lib);
    TMemoryStream stream(GlbFromParts(doc.dump(), parts.buffer));
    loaded.LoadModelStream("hostile.glb", stream);
    EXPECT_EQ(loaded.MeshObjects.CountTriangles(), 2);
    const TSurface& surface = lib.MaterialByName("Metal")->Material().Surface();
    EXPECT_TRUE(surface.Map(c.lost).Disabled());
    if (*c.warning == '\0') continue;
    ASSERT_EQ(loaded.LoadWarnings().size(), 1u);
    EXPECT_NE(loaded.LoadWarnings()[0].find(c.warning), std::string::npos) << loaded.LoadWarnings()[0];
  }

  GltfOutModel model = MappedSquare();
  model.meshes[0].primitives[0].tangents = {1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1};
  const GltfOutFiles tangents = GltfParts(model, "", false);
  json doc = json::parse(tangents.json);
  const std::size_t accessor = doc["meshes"][0]["primitives"][0]["attributes"]["TANGENT"].get<std::size_t>();
  doc["accessors"][accessor]["type"] = "VEC3";
  doc["accessors"][accessor]["count"] = 5;
  TMemoryStream wrongType(GlbFromParts(doc.dump(), tangents.buffer));
  mesh.LoadModelStream("tangents.glb", wrongType);
  ASSERT_EQ(mesh.LoadWarnings().size(), 1u);
  EXPECT_NE(mesh.LoadWarnings()[0].find("its TANGENT is left out"), std::string::npos) << mesh.LoadWarnings()[0];
  EXPECT_EQ(Object(0).Tangents.Count(), 4);
  doc["accessors"][accessor]["type"] = "VEC4";
  doc["accessors"][accessor]["count"] = 3;
  TMemoryStream short_(GlbFromParts(doc.dump(), tangents.buffer));
  TFreeForm refused;
  try {
    refused.LoadModelStream("tangents.glb", short_);
    FAIL() << "a TANGENT of 3 for 4 positions was read";
  } catch (const EGLTFError& e) {
    EXPECT_NE(std::string(e.what()).find("TANGENT and POSITION differ in count"), std::string::npos) << e.what();
  }
}

TEST_F(GltfReaderTest, QuantisedAndSparseAccessors) {
  // Positions as normalised shorts, normals as normalised bytes, indices as bytes; a sparse
  // accessor then moves one vertex.
  std::string bin;
  // Appends the two bytes of a short, so the offsets in bufferViews below count bytes and not
  // items.
  const auto put16 = [&](std::int16_t v) { bin.append(reinterpret_cast<const char*>(&v), 2); };
  for (std::int16_t v : {0, 0, 0, 0, 32767, 0, 0, 0, 0, 32767, 0, 0}) put16(v);  // 3 vertices + padding, 8 bytes each
  // Three normals of (0, 0, 127) with a padding byte each. Normalised signed bytes are divided by
  // 127, which gives exactly 1.
  for (std::int8_t v : {0, 0, 127, 0, 0, 0, 127, 0, 0, 0, 127, 0}) bin += static_cast<char>(v);
  // Three indices from byte 36, then one byte of padding so that the sparse part starts at 40.
  for (std::uint8_t v : {0, 1, 2, 0}) bin += static_cast<char>(v);
  // Sparse: vertex 2 gets (0, 1, -1), in the accessor's own normalised shorts.
  for (std::uint8_t v : {2, 0, 0, 0}) bin += static_cast<char>(v);
  // Without padding, as the view of the sparse values has no stride: 6 bytes from 44. Divided by
  // 32767 they give (0, 1, -1), in place of the (0, 1, 0) stored for vertex 2.
  for (std::int16_t v : {0, 32767, -32767}) put16(v);
  // The quantisation extension is listed as required, so the reader has to know it; an unknown one
  // is refused, as the broken files show. There is no scenes entry at all, and the node must still
  // be shown.
  json doc = {{"asset", {{"version", "2.0"}}},
              {"extensionsRequired", {"KHR_mesh_quantization"}},
              {"buffers", {{{"byteLength", bin.size()}}}},
              {"bufferViews", {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 24}, {"byteStride", 8}},
                               {{"buffer", 0}, {"byteOffset", 24}, {"byteLength", 12}, {"byteStride", 4}},
                               {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 3}},
                               {{"buffer", 0}, {"byteOffset", 40}, {"byteLength", 1}},
                               {{"buffer", 0}, {"byteOffset", 44}, {"byteLength", 6}}}},
              {"accessors", {{{"bufferView", 0}, {"componentType", 5122}, {"normalized", true}, {"count", 3}, {"type", "VEC3"},
                              {"sparse", {{"count", 1}, {"indices", {{"bufferView", 3}, {"componentType", 5121}}}, {"values", {{"bufferView", 4}}}}}},
                             {{"bufferView", 1}, {"componentType", 5120}, {"normalized", true}, {"count", 3}, {"type", "VEC3"}},
                             {{"bufferView", 2}, {"componentType", 5121}, {"count", 3}, {"type", "SCALAR"}}}},
              {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}}}, {"indices", 2}}}}}}},
              {"nodes", {{{"mesh", 0}}}}};
  Load("model.glb", GlbFromParts(doc.dump(), bin));
  ASSERT_EQ(mesh.MeshObjects.Count(), 1);
  ExpectNear(Object(0).Positions[1], {1, 0, 0});
  ExpectNear(Object(0).Positions[2], {0, 1, -1});
  ExpectNear(Object(0).VertexNormals[0], {0, 0, 1});
  EXPECT_EQ(mesh.MeshObjects.CountTriangles(), 1);
}

TEST_F(GltfReaderTest, PointsAndLinesAreSkippedWithAWarning) {
  GltfOutModel model;
  // Points and lines stand before the triangle, so skipping them must not end the reading of the
  // mesh.
  GltfOutPrimitive points = Triangle(false);
  points.mode = 0;
  GltfOutPrimitive lines = Triangle(false);
  lines.mode = 1;
  model.meshes = {{"M", {points, lines, Triangle(true)}}};
  LoadGlb(model);
  EXPECT_EQ(mesh.MeshObjects.CountTriangles(), 1);
  // Two primitives are skipped but only one warning is expected, so the message is given once for
  // the load. The assertion also guards the index in the next line.
  ASSERT_EQ(mesh.LoadWarnings().size(), 1u);
  EXPECT_NE(mesh.LoadWarnings()[0].find("points and lines"), std::string::npos);
}

TEST_F(GltfReaderTest, GltfWithBufferAndPictureFilesBesideIt) {
  test::TempDir dir;
  GltfOutModel model = SmallScene();
  model.materials[0].picture.clear();
  model.materials[0].pictureUri = "pictures/suelo%20claro.png";
  const GltfOutFiles parts = GltfParts(model, "casa.bin", false);
  dir.Write("casa.bin", parts.buffer);
  dir.Write("casa.gltf", parts.json);
  TPicture picture(4, 2);
  dir.Write("pictures/suelo claro.png", test::PngFile(picture));
  mesh.LoadModelFile(dir.File("casa.gltf"));
  EXPECT_EQ(mesh.MeshObjects.CountTriangles(), 3);
  EXPECT_EQ(library.MaterialByName("Floor")->Material().Texture().Image().Picture().Width(), 4);
  EXPECT_TRUE(mesh.LoadWarnings().empty());

  // Without its picture the material keeps its colours and the load says so.
  std::filesystem::remove(dir.File("pictures/suelo claro.png"));
  TMaterialLibrary fresh;
  mesh.SetMaterialLibrary(&fresh);
  mesh.LoadModelFile(dir.File("casa.gltf"));
  ASSERT_EQ(mesh.LoadWarnings().size(), 1u);
  EXPECT_EQ(mesh.LoadWarnings()[0].rfind("Could not open file: ", 0), 0u) << mesh.LoadWarnings()[0];
  // Left for the caller to judge, naming the picture that is not there.
  EXPECT_EQ(mesh.LoadWarningsWithKinds()[0].kind, pkPictureNotLoaded);
  EXPECT_EQ(mesh.LoadWarnings()[0], "Could not open file: " + mesh.LoadWarningsWithKinds()[0].file);
  EXPECT_TRUE(fresh.MaterialByName("Floor")->Material().Texture().Disabled());

  // Without its buffer nothing can be read.
  std::filesystem::remove(dir.File("casa.bin"));
  try {
    mesh.LoadModelFile(dir.File("casa.gltf"));
    FAIL() << "loaded without its buffer";
  } catch (const EGLTFError& e) {
    EXPECT_NE(std::string(e.what()).find("casa.bin"), std::string::npos) << e.what();
  }
}

TEST_F(GltfReaderTest, EmbeddedGltfLoadsLikeGlb) {
  // The same scene with its buffer inside the JSON, so no file beside it is needed.
  Load("model.gltf", GltfEmbeddedFile(SmallScene()));
  EXPECT_EQ(mesh.MeshObjects.Count(), 2);
  EXPECT_EQ(mesh.MeshObjects.CountTriangles(), 3);
}

// Files that break the format's rules, each refused with a message that says why.
TEST_F(GltfReaderTest, BrokenFilesAreRefusedWithAReason) {
  struct Case {
    const char* what;
    // Makes one change to a good document, so that the refusal can be put down to that change
    // alone.
    std::function<void(json&)> edit;
    // A piece of the expected message; it has to name the real cause, not just any error.
    const char* message;
  };
  // Several entries carry numbers meant to defeat careless arithmetic. The huge offset is 2^64 -
  // 1, so adding the view's length would wrap round to a small value. An accessor without a view
  // stands for zeros, so its count alone could ask for 4,000,000,000 items with no bytes behind
  // them.
  const Case cases[] = {
      {"glTF 1.0", [](json& d) { d["asset"]["version"] = "1.0"; }, "glTF 1.0"},
      {"no asset", [](json& d) { d.erase("asset"); }, "glTF 1.0"},
      {"required extension", [](json& d) { d["extensionsRequired"] = {"KHR_materials_volume"}; }, "KHR_materials_volume"},
      {"own ancestor", [](json& d) { d["nodes"][1]["children"] = {0}; }, "own ancestor"},
      {"own parent", [](json& d) { d["nodes"][1]["children"] = {1}; }, "own parent"},
      {"two parents", [](json& d) { d["nodes"].push_back({{"children", {1}}}); }, "more than one parent"},
      {"child past the nodes", [](json& d) { d["nodes"][0]["children"] = {7}; }, "names no node"},
      {"mesh past the meshes", [](json& d) { d["nodes"][0]["mesh"] = 9; }, "names nothing"},
      {"accessor past its view", [](json& d) { d["accessors"][0]["count"] = 1000; }, "past the end"},
      {"view past its buffer", [](json& d) { d["bufferViews"][0]["byteLength"] = 1u << 30; }, "past the end"},
      {"huge offset", [](json& d) { d["bufferViews"][0]["byteOffset"] = 18446744073709551615u; }, "past the end"},
      {"float indices", [](json& d) { d["accessors"][3]["componentType"] = 5126; }, "unsigned"},
      {"unknown component", [](json& d) { d["accessors"][0]["componentType"] = 5124; }, "componentType"},
      {"wrong type", [](json& d) { d["accessors"][0]["type"] = "VEC2"; }, "wrong type"},
      {"bad mode", [](json& d) { d["meshes"][0]["primitives"][0]["mode"] = 9; }, "mode"},
      {"no POSITION", [](json& d) { d["meshes"][0]["primitives"][0]["attributes"].erase("POSITION"); }, "POSITION"},
      {"zeros without end", [](json& d) { d["accessors"][0].erase("bufferView"); d["accessors"][0]["count"] = 4000000000u; }, "without data"},
      {"http buffer", [](json& d) { d["buffers"][0]["uri"] = "http://example.invalid/a.bin"; }, "http"},
      {"bad data URI", [](json& d) { d["buffers"][0]["uri"] = "data:application/octet-stream;base64,@@@@"; }, "base64"},
      {"nested too deeply", [](json& d) { json deep = json::array(); for (int i = 0; i < 1000; ++i) deep = json::array({deep}); d["extras"] = deep; }, "nested"},
      {"sparse past items", [](json& d) { d["accessors"][0]["sparse"] = {{"count", 5}, {"indices", {{"bufferView", 0}, {"componentType", 5121}}}, {"values", {{"bufferView", 0}}}}; }, "sparse"},
      {"meshopt claims much", [](json& d) {
         // 4,000,000,000 items of 12 bytes are 48 GB claimed from 16 compressed bytes; the claim
         // has to be refused before memory is set aside for it.
         d["bufferViews"][0]["extensions"] = {{"EXT_meshopt_compression", {{"buffer", 0}, {"byteLength", 16}, {"byteStride", 12}, {"count", 4000000000u}, {"mode", "ATTRIBUTES"}}}};
       }, "claims"},
  };
  const GltfOutFiles parts = GltfParts(SmallScene(), "", false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Parsed anew for each case, so that one edit does not leak into the next.
    json doc = json::parse(parts.json);
    c.edit(doc);
    try {
      // Another exception type than EGLTFError is not caught below and fails the test.
      Load("broken.glb", GlbFromParts(doc.dump(), parts.buffer));
      ADD_FAILURE() << "loaded";
    } catch (const EGLTFError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("broken.glb: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }
}

// An optional attribute whose data is damaged (out of its buffer) is left out with a warning
// naming it, and the geometry stays; damaged positions still refuse the file.
TEST_F(GltfReaderTest, ADamagedOptionalAttributeIsLeftOut) {
  const GltfOutFiles parts = GltfParts(SmallScene(), "", false);
  for (const char* attribute : {"NORMAL", "POSITION"}) {
    SCOPED_TRACE(attribute);
    json doc = json::parse(parts.json);
    const std::size_t accessor = doc["meshes"][0]["primitives"][0]["attributes"][attribute].get<std::size_t>();
    doc["accessors"][accessor]["count"] = 100000;
    TFreeForm loaded;
    loaded.SetMaterialLibrary(&library);
    TMemoryStream stream(GlbFromParts(doc.dump(), parts.buffer));
    if (std::string(attribute) == "POSITION") {
      EXPECT_THROW(loaded.LoadModelStream("roto.glb", stream), EGLTFError);
      continue;
    }
    loaded.LoadModelStream("roto.glb", stream);
    EXPECT_GT(loaded.MeshObjects.CountTriangles(), 0);
    ASSERT_FALSE(loaded.LoadWarnings().empty());
    EXPECT_NE(loaded.LoadWarnings()[0].find("its NORMAL is left out"), std::string::npos) << loaded.LoadWarnings()[0];
  }
}

// Many views decoding one meshopt-compressed range, each within its own bound, are refused
// together before they ask for more than a bounded multiple of the file; one such view reads.
TEST_F(GltfReaderTest, ViewsDecodingOneCompressedRangeAreBoundedTogether) {
  constexpr std::size_t kVertices = 16384, kStride = 12;
  const std::vector<float> zeros(kVertices * 3, 0.0f);
  std::vector<unsigned char> packed(meshopt_encodeVertexBufferBound(kVertices, kStride));
  packed.resize(meshopt_encodeVertexBuffer(packed.data(), packed.size(), zeros.data(), kVertices, kStride));
  std::string bin(reinterpret_cast<const char*>(packed.data()), packed.size());
  while (bin.size() % 4 != 0) bin += '\0';
  for (const int views : {1, 64}) {
    SCOPED_TRACE(views);
    json doc = {{"asset", {{"version", "2.0"}}}, {"buffers", {{{"byteLength", bin.size()}}}}, {"bufferViews", json::array()}};
    for (int v = 0; v < views; ++v)
      doc["bufferViews"].push_back({{"buffer", 0},
                                    {"byteLength", kVertices * kStride},
                                    {"extensions",
                                     {{"EXT_meshopt_compression",
                                       {{"buffer", 0}, {"byteLength", packed.size()}, {"byteStride", kStride}, {"count", kVertices}, {"mode", "ATTRIBUTES"}}}}}});
    doc["extensionsUsed"] = {"EXT_meshopt_compression"};
    if (views == 1) {
      EXPECT_NO_THROW(Load("una.glb", GlbFromParts(doc.dump(), bin)));
      continue;
    }
    try {
      Load("muchas.glb", GlbFromParts(doc.dump(), bin));
      ADD_FAILURE() << "loaded";
    } catch (const EGLTFError& e) {
      EXPECT_NE(std::string(e.what()).find("decode to more than"), std::string::npos) << e.what();
    }
  }
}

// Bytes that are no glTF at all, named .glb, are told as not a binary glTF file, not as bad
// JSON; a .gltf's text named .glb still reads.
TEST_F(GltfReaderTest, RandomBytesNamedGlbAreNoBinaryGltf) {
  std::string noise(64, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 37 + 11) % 256);
  for (const char* name : {"ruido.glb", "RUIDO.GLB"}) {
    try {
      Load(name, noise);
      ADD_FAILURE() << "loaded";
    } catch (const EGLTFError& e) {
      EXPECT_NE(std::string(e.what()).find("not a binary glTF file"), std::string::npos) << e.what();
    }
  }
  try {
    Load("ruido.gltf", noise);
    ADD_FAILURE() << "loaded";
  } catch (const EGLTFError& e) {
    EXPECT_EQ(std::string(e.what()).find("not a binary glTF file"), std::string::npos) << e.what();
  }
  Load("texto.glb", GltfEmbeddedFile(SmallScene()));
  EXPECT_GT(mesh.MeshObjects.CountTriangles(), 0);
}

// Accessors of no items (a primitive left empty by an exporter) give no triangles and read
// nothing.
TEST_F(GltfReaderTest, EmptyAccessorsGiveNoTriangles) {
  GltfOutFiles parts = GltfParts(SmallScene(), "", false);
  json doc = json::parse(parts.json);
  for (json& accessor : doc["accessors"]) accessor["count"] = 0;
  Load("empty.glb", GlbFromParts(doc.dump(), parts.buffer));
  EXPECT_EQ(mesh.MeshObjects.CountTriangles(), 0);
}

TEST_F(GltfReaderTest, AnIndexPastTheVerticesIsRefused) {
  GltfOutModel model;
  GltfOutPrimitive p = Triangle(true);
  // The triangle has vertices 0 to 2, so 3 is the first index out of range.
  p.indices = {0, 1, 3};
  model.meshes = {{"M", {p}}};
  EXPECT_THROW(LoadGlb(model), EGLTFError);
}

// Every prefix of a small file, and the file with single bytes changed, is refused or read:
// never a crash or a hang (the sanitizers watch the rest).
TEST_F(GltfReaderTest, EveryTruncationAndFlippedByteIsHandled) {
  const std::string file = GlbFile(SmallScene());
  // A changed byte can fall in the embedded picture; with texture errors ignored the test stays on
  // the reader's own handling.
  mesh.SetIgnoreTextureErrors(true);
  const auto tryLoad = [&](const std::string& bytes) {
    try {
      Load("cut.glb", bytes);
    } catch (const EGLTFError&) {
    }
  };
  // Each step loads the first n bytes and then the whole file with byte n changed, so the work
  // grows with the square of the size and the scene has to stay small.
  for (std::size_t n = 0; n < file.size(); ++n) {
    tryLoad(file.substr(0, n));
    // The first 12 bytes are the GLB header; they are cut but not altered here.
    if (n < 12) continue;
    std::string flipped = file;
    // The mask is not zero, so the byte is bound to differ from the original.
    flipped[n] = static_cast<char>(flipped[n] ^ 0x5A);
    tryLoad(flipped);
  }
}

}  // namespace
}  // namespace paseo

namespace paseo {
namespace {

// The fuzz target's seeds are files of this writer; PASEO_UPDATE_SEEDS=1 rewrites them after a
// change, and every seed must load.
TEST_F(GltfReaderTest, FuzzSeedsAreTheWritersFiles) {
  GltfOutModel strips;
  GltfOutPrimitive strip = UpSquare();
  strip.mode = 5;
  // The square's corners go round its edge, while a strip zig-zags, so the last two are exchanged:
  // the triangles are 0, 1, 3 and 1, 3, 2.
  strip.indices = {0, 1, 3, 2};
  GltfOutPrimitive fan = Triangle(false);
  fan.mode = 6;
  strips.meshes = {{"Strip", {strip, fan}}};
  const std::pair<const char*, std::string> seeds[] = {
      {"small_scene.glb", GlbFile(SmallScene())}, {"embedded.gltf", GltfEmbeddedFile(SmallScene())}, {"strips.glb", GlbFile(strips)}};
  const char* source = std::getenv("PASEO_SOURCE_DIR");
  // Without the source folder there is nothing to compare with, so the test is skipped, not
  // passed.
  if (source == nullptr) GTEST_SKIP() << "PASEO_SOURCE_DIR is not set";
  const std::filesystem::path folder = std::filesystem::path(source) / "fuzz/corpus/fuzz_gltf";
  // Being set is enough; the value is not looked at, so even 0 rewrites the seeds.
  const bool update = std::getenv("PASEO_UPDATE_SEEDS") != nullptr;
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    const std::string path = (folder / name).string();
    if (update) {
      std::filesystem::create_directories(folder);
      // The stream is a temporary and is closed at the end of the statement, so the read below
      // sees the whole file.
      std::ofstream(path, std::ios::binary) << bytes;
    }
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A missing seed
    // reads as an empty string and fails the comparison.
    const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(committed, bytes) << "run with PASEO_UPDATE_SEEDS=1 to rewrite the seeds";
    EXPECT_NO_THROW(Load(name, bytes));
    EXPECT_GT(mesh.MeshObjects.CountTriangles(), 0);
  }
}

}  // namespace
}  // namespace paseo

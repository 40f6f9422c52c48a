#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "fbx_fixtures.h"
#include "formats/fbx/vector_file_fbx.h"

namespace paseo {
namespace {

using test::LoadFbx;
using test::OneModel;
using test::UnitQuad;

// The reader's error, naming the file, and what it says.
std::string ErrorOf(const std::string& bytes, const std::string& name = "bad.fbx") {
  try {
    LoadFbx(bytes, name);
  } catch (const EFBXError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.rfind(name, 0), 0u) << message;
    return message;
  }
  ADD_FAILURE() << "loaded";
  return {};
}

FbxOutScene SmallScene() {
  FbxOutMesh mesh = UnitQuad();
  mesh.uvs = {"ByPolygonVertex", "IndexToDirect", {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 3}};
  FbxOutScene scene = OneModel(mesh, {{"Lcl Translation", {1, 0, 0}}});
  scene.materials.push_back({"Look", {{"DiffuseColor", {1, 0, 0}}}, -1});
  scene.models[0].materials = {0};
  return scene;
}

// Every prefix of a small binary file, of 32- and 64-bit records, plain and compressed, is
// refused with the reader's error: never a crash, a hang, or a model made of what was there.
TEST(FbxHostile, EveryTruncationOfABinaryFile) {
  FbxOutScene packed = SmallScene();
  packed.compress = true;
  const std::pair<const char*, std::string> files[] = {
      {"7400", FbxBinaryScene(SmallScene(), 7400)}, {"7500", FbxBinaryScene(SmallScene(), 7500)}, {"7400 compressed", FbxBinaryScene(packed, 7400)}};
  for (const auto& [what, bytes] : files) {
    SCOPED_TRACE(what);
    ASSERT_NO_THROW(LoadFbx(bytes));
    for (std::size_t size = 0; size < bytes.size(); ++size) {
      SCOPED_TRACE(size);
      EXPECT_THROW(LoadFbx(bytes.substr(0, size)), EFBXError);
    }
  }
}

// A text file cut anywhere inside its nodes is refused too (a cut between two top-level nodes
// leaves a shorter file that is whole).
TEST(FbxHostile, TruncatedTextFiles) {
  const std::string text = FbxTextScene(SmallScene());
  ASSERT_NO_THROW(LoadFbx(text));
  const std::size_t objects = text.find("Objects:");
  const std::size_t connections = text.find("Connections:");
  ASSERT_NE(connections, std::string::npos);
  for (std::size_t size = text.find('{', objects) + 1; size + 3 < connections; size += 7) {
    SCOPED_TRACE(size);
    EXPECT_THROW(LoadFbx(text.substr(0, size)), EFBXError);
  }
}

// Bytes flipped anywhere in a binary file: the file loads or the reader refuses it, nothing
// else.
TEST(FbxHostile, DamagedBytes) {
  const std::string bytes = FbxBinaryScene(SmallScene(), 7500);
  std::srand(7);
  for (int round = 0; round < 3000; ++round) {
    std::string damaged = bytes;
    const int flips = 1 + round % 4;
    for (int f = 0; f < flips; ++f) damaged[static_cast<std::size_t>(std::rand()) % damaged.size()] ^= static_cast<char>(1 << (std::rand() % 8));
    SCOPED_TRACE(round);
    try {
      LoadFbx(damaged);
    } catch (const EFBXError&) {
    }
  }
}

// Files that break the format's rules, each refused with its own message.
TEST(FbxHostile, BrokenRules) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  std::vector<Case> cases;
  const auto edited = [](const std::function<void(FbxOutNode&)>& edit) {
    FbxOutScene scene = SmallScene();
    FbxOutNode root = FbxSceneNodes(scene, true);
    edit(root);
    return FbxBinaryFile(root);
  };
  const auto vertices = [](FbxOutNode& root) -> FbxOutValue& {
    return root.Find("Objects")->Find("Geometry")->Find("Vertices")->values[0];
  };
  {
    std::string bytes = FbxBinaryScene(SmallScene());
    bytes[21] = ' ';
    cases.push_back({"damaged header", bytes, "header is damaged"});
  }
  {
    std::string bytes = FbxBinaryScene(SmallScene());
    bytes[23] = 0x10, bytes[24] = 0x27;  // version 10000
    cases.push_back({"unknown version", bytes, "version 10000"});
  }
  {
    std::string bytes = FbxBinaryScene(SmallScene());
    bytes.resize(bytes.size() - 1);
    bytes += 'x';
    cases.push_back({"closing bytes", bytes, "closing bytes"});
  }
  {
    // The compressed Vertices claim one item more than they hold.
    FbxOutScene scene = SmallScene();
    scene.compress = true;
    std::string bytes = FbxBinaryScene(scene);
    const std::string name = "Vertices";
    const std::size_t at = bytes.find(name) + name.size() + 1;  // the type letter 'd'
    ASSERT_EQ(bytes[at - 1], 'd');
    bytes[at] = static_cast<char>(bytes[at] + 1);
    cases.push_back({"a compressed array that inflates to fewer items", bytes, "does not hold its 13 items"});
    // A count far beyond what the compressed bytes can hold is refused before anything is made.
    bytes[at] = 0, bytes[at + 1] = 0, bytes[at + 2] = 0, bytes[at + 3] = 0x40;
    cases.push_back({"a compressed array claiming a billion items", bytes, "compressed bytes can hold"});
    std::string plain = FbxBinaryScene(SmallScene());
    const std::size_t p = plain.find(name) + name.size() + 1;
    plain[p] = static_cast<char>(plain[p] + 1);
    cases.push_back({"a plain array whose count is not its bytes", plain, "an array of 13 items stored in 96 bytes"});
    plain[p] = static_cast<char>(plain[p] - 1);
    plain[p + 4] = 7;
    cases.push_back({"an unknown array encoding", plain, "unknown encoding 7"});
    plain[p + 4] = 0;
    plain[p - 1] = 'q';
    cases.push_back({"an unknown value type", plain, "unknown type 113"});
  }
  cases.push_back({"a corner naming a control point the mesh lacks",
                   edited([](FbxOutNode& root) { root.Find("Objects")->Find("Geometry")->Find("PolygonVertexIndex")->values[0] = FbxInts({0, 1, 4, ~3}); }),
                   "names control point 4 of 4"});
  cases.push_back({"vertices that are not whole points",
                   edited([&](FbxOutNode& root) { vertices(root).doubles.pop_back(); }), "not a multiple of three"});
  cases.push_back({"an index past 32 bits",
                   edited([](FbxOutNode& root) { root.Find("Objects")->Find("Geometry")->Find("PolygonVertexIndex")->values[0] = FbxLongs({0, 1, 2, std::int64_t{1} << 40}); }),
                   "32-bit"});
  cases.push_back({"no objects", edited([](FbxOutNode& root) { root.Find("Objects")->name = "Objectz"; }), "no Objects"});
  {
    // Nodes nested 100 deep.
    FbxOutNode root;
    FbxOutNode* at = &root;
    for (int i = 0; i < 100; ++i) at = &at->Add("Deep");
    cases.push_back({"binary nodes nested too deep", FbxBinaryFile(root), "deeper than 64"});
    std::string text;
    for (int i = 0; i < 100; ++i) text += "Deep: {\n";
    cases.push_back({"text nodes nested too deep", text, "deeper than 64"});
  }
  {
    // A child's end beyond its parent's: the first node's end offset is pointed past the file.
    std::string bytes = FbxBinaryScene(SmallScene());
    bytes[27 + 3] = 0x7F;
    cases.push_back({"a node's end outside its parent", bytes, "outside its parent"});
    // An end just past the record's start but inside its header (found by the fuzzer: the name's
    // and values' room came out negative and the values were read past the file).
    std::string inside = FbxBinaryScene(SmallScene());
    const std::uint32_t end = 27 + 5;
    std::memcpy(inside.data() + 27, &end, 4);
    cases.push_back({"a node's end inside its own header", inside, "inside its own header"});
  }
  cases.push_back({"text: a string never closed", "Objects: {\n Model: 1, \"Model::A\n", "never closed"});
  cases.push_back({"text: a name without its colon", "Objects {\n}\n", "not followed by a colon"});
  cases.push_back({"text: a brace too many", "Objects: {\n}\n}\n", "closes nothing"});
  cases.push_back({"text: an array of the wrong size", "Objects: {\n Geometry: 1, \"Geometry::\", \"Mesh\" {\n Vertices: *4 {\n a: 1,2,3\n }\n PolygonVertexIndex: *3 {\n a: 0,0,-1\n }\n }\n Model: 2, \"Model::M\", \"Mesh\" {\n }\n}\nConnections: {\n C: \"OO\",2,0\n C: \"OO\",1,2\n}\n",
                   "declares 4 values but holds 3"});
  cases.push_back({"text: a number that is none", "Objects: {\n Geometry: 1, \"Geometry::\", \"Mesh\" {\n Vertices: 1,2,3x\n PolygonVertexIndex: 0,0,-1\n }\n Model: 2, \"Model::M\", \"Mesh\" {\n }\n}\nConnections: {\n C: \"OO\",2,0\n C: \"OO\",1,2\n}\n",
                   "\"3x\" is not a number"});
  cases.push_back({"text: a zero byte", std::string("Objects: {\n\0\n}\n", 15), "zero byte"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string message = ErrorOf(c.bytes);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

// A small file may not show a mesh more often than its bytes can pay for: a thousand models of
// one large geometry are refused rather than filling the memory.
TEST(FbxHostile, InstancesAreBoundedByTheFileSize) {
  FbxOutMesh grid;
  grid.name = "Grid";
  constexpr int kSide = 120;
  for (int y = 0; y <= kSide; ++y)
    for (int x = 0; x <= kSide; ++x) grid.positions.insert(grid.positions.end(), {double(x), double(y), 0});
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const std::int64_t v = y * (kSide + 1) + x;
      grid.polygonIndex.insert(grid.polygonIndex.end(), {v, v + 1, v + kSide + 2, ~(v + kSide + 1)});
    }
  FbxOutScene scene = OneModel(grid);
  scene.compress = true;
  for (int i = 0; i < 3000; ++i) scene.models.push_back({"Copy", 0, -1, {}, {}});
  const std::string message = ErrorOf(FbxBinaryScene(scene));
  EXPECT_NE(message.find("more vertices than the file can hold"), std::string::npos) << message;
}

// The fuzz target's seeds are files these tests make; they are kept in fuzz/corpus/fuzz_fbx and
// must still read. PASEO_UPDATE_SEEDS=1 writes them anew.
TEST(FbxHostile, FuzzSeedsAreCurrent) {
  FbxOutScene packed = SmallScene();
  packed.compress = true;
  FbxOutScene tree = SmallScene();
  tree.models.push_back({"Child", 0, 0, {}, {{"RotationPivot", {1, 0, 0}}, {"PreRotation", {0, 0, 90}}, {"Lcl Rotation", {0, 45, 0}}}});
  const std::pair<const char*, std::string> seeds[] = {{"small_7400.fbx", FbxBinaryScene(SmallScene(), 7400)},
                                                       {"small_7500_compressed.fbx", FbxBinaryScene(packed, 7500)},
                                                       {"tree.fbx", FbxBinaryScene(tree, 7400)},
                                                       {"small_text.fbx", FbxTextScene(tree)}};
  const char* source = std::getenv("PASEO_SOURCE_DIR");
  if (source == nullptr) GTEST_SKIP() << "PASEO_SOURCE_DIR is not set";
  const std::filesystem::path folder = std::filesystem::path(source) / "fuzz/corpus/fuzz_fbx";
  const bool update = std::getenv("PASEO_UPDATE_SEEDS") != nullptr;
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    const std::string path = (folder / name).string();
    if (update) {
      std::filesystem::create_directories(folder);
      std::ofstream(path, std::ios::binary) << bytes;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(committed, bytes) << "run with PASEO_UPDATE_SEEDS=1 to rewrite the seeds";
    EXPECT_GT(LoadFbx(bytes).mesh->MeshObjects.CountTriangles(), 0);
  }
}

}  // namespace
}  // namespace paseo

#include <gtest/gtest.h>

#include <random>

#include "collada_fixtures.h"
#include "formats/collada/vector_file_collada.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

using test::LoadedCollada;
using test::OneNodeModel;
using test::SquareGeometry;

class ColladaHostileTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterCOLLADAModule(); }
};

// A document around a body of library elements and a visual scene.
std::string Document(const std::string& body, const std::string& scene = "") {
  return "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">" + body +
         "<library_visual_scenes><visual_scene id=\"s\">" + scene + "</visual_scene></library_visual_scenes>" +
         "<scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>";
}

// A geometry of three positions whose primitive is given.
std::string Geometry(const std::string& primitive, const std::string& positions = "0 0 0 1 0 0 0 1 0", int count = 3) {
  return "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"pa\">" + positions +
         "</float_array><technique_common><accessor source=\"#pa\" count=\"" + std::to_string(count) +
         "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>"
         "</accessor></technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>" +
         primitive + "</mesh></geometry></library_geometries>";
}

const char* kShowG = "<node id=\"n\"><instance_geometry url=\"#g\"/></node>";

std::string Triangles(const std::string& p) {
  return "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>" + p + "</p></triangles>";
}

// Each fault raises ECOLLADAError naming the file and what is wrong, before anything is shown.
TEST_F(ColladaHostileTest, FaultsAreToldWithTheFileName) {
  struct Case {
    const char* name;
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {"not XML", "this is no XML", "not well-formed XML"},
      {"an element left open", "<?xml version=\"1.0\"?><COLLADA><asset>", "not well-formed XML"},
      {"another root", "<?xml version=\"1.0\"?><X3D/>", "not a COLLADA file (its root element is <X3D>)"},
      {"an index past the positions", Document(Geometry(Triangles("0 1 3")), kShowG), "position index 3 is past the 3 of its source"},
      {"a triangle cut short", Document(Geometry(Triangles("0 1 2 0")), kShowG), "does not hold whole triangles"},
      {"a word that is no index", Document(Geometry(Triangles("0 1 x")), kShowG), "\"x\", which is not an index"},
      {"a negative index", Document(Geometry(Triangles("0 1 -2")), kShowG), "\"-2\", which is not an index"},
      {"an index past 2^31", Document(Geometry(Triangles("0 1 2147483648")), kShowG), "which is not an index"},
      {"a word that is no number", Document(Geometry(Triangles("0 1 2"), "0 0 0 1 zero 0 0 1 0"), kShowG), "\"zero\", which is not a number"},
      {"a number too large for a float", Document(Geometry(Triangles("0 1 2"), "0 0 0 1 1e39 0 0 1 0"), kShowG), "too large"},
      {"an accessor past its array", Document(Geometry(Triangles("0 1 2"), "0 0 0 1 0 0 0 1", 3), kShowG), "reads 3 items past its 8 numbers"},
      {"vcount past p",
       Document(Geometry("<polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><vcount>4</vcount><p>0 1 2</p></polylist>"), kShowG),
       "counts more corners than its <p> holds"},
      {"p past vcount",
       Document(Geometry("<polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><vcount>3</vcount><p>0 1 2 0</p></polylist>"), kShowG),
       "holds more corners than its <vcount> counts"},
      {"a polylist without vcount",
       Document(Geometry("<polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p></polylist>"), kShowG),
       "has no <vcount>"},
      {"an input naming nothing",
       Document(Geometry("<triangles><input semantic=\"VERTEX\" source=\"#nowhere\" offset=\"0\"/><p>0 1 2</p></triangles>"), kShowG),
       "names no <vertices>"},
      {"an offset that is no count",
       Document(Geometry("<triangles><input semantic=\"VERTEX\" source=\"#v\" offset=\"-1\"/><p>0 1 2</p></triangles>"), kShowG),
       "offset is no count"},
      {"a unit that is not positive", Document("<asset><unit meter=\"0\"/></asset>"), "its unit (meter=\"0\") is not a positive number"},
      {"a translate of two numbers", Document(Geometry(Triangles("0 1 2")), "<node id=\"n\"><translate>1 2</translate><instance_geometry url=\"#g\"/></node>"),
       "node \"n\": <translate> does not hold 3 numbers"},
      {"a node instancing itself", Document("", "<node id=\"n\"><instance_node url=\"#n\"/></node>"), "node \"n\" is instanced inside itself"},
      {"two nodes instancing each other",
       Document("<library_nodes><node id=\"a\"><instance_node url=\"#b\"/></node><node id=\"b\"><instance_node url=\"#a\"/></node></library_nodes>",
                "<node id=\"n\"><instance_node url=\"#a\"/></node>"),
       "is instanced inside itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedCollada loaded;
    try {
      loaded.Load(c.text, "casa.dae");
      ADD_FAILURE() << "loaded";
    } catch (const ECOLLADAError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("casa.dae: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
    EXPECT_EQ(loaded.mesh.MeshObjects.Count(), 0);
  }
}

// Nesting past the bound is refused before anything walks it, however deep.
TEST_F(ColladaHostileTest, DeepNestingIsRefused) {
  for (const int depth : {300, 100000}) {
    SCOPED_TRACE(depth);
    std::string nodes;
    for (int i = 0; i < depth; ++i) nodes += "<node>";
    for (int i = 0; i < depth; ++i) nodes += "</node>";
    LoadedCollada loaded;
    EXPECT_THROW(loaded.Load(Document("", nodes)), ECOLLADAError);
  }
}

// Nodes instancing the node below them twice, thirty levels deep, ask for 2^30 instances of one
// triangle from a file of a few kilobytes: refused, quickly.
TEST_F(ColladaHostileTest, InstancesMultiplyingPastTheFileAreRefused) {
  std::string library = "<library_nodes><node id=\"n0\"><instance_geometry url=\"#g\"/></node>";
  for (int i = 1; i <= 30; ++i) {
    const std::string below = "#n" + std::to_string(i - 1);
    library += "<node id=\"n" + std::to_string(i) + "\"><instance_node url=\"" + below + "\"/><instance_node url=\"" + below + "\"/></node>";
  }
  library += "</library_nodes>";
  LoadedCollada loaded;
  try {
    loaded.Load(Document(Geometry(Triangles("0 1 2")) + library, "<node id=\"top\"><instance_node url=\"#n30\"/></node>"));
    ADD_FAILURE() << "loaded";
  } catch (const ECOLLADAError& e) {
    EXPECT_NE(std::string(e.what()).find("more often than the file can hold"), std::string::npos) << e.what();
  }
}

// A library node of a thousand instances, instanced by 1,100 nodes: over a million mesh objects
// from 60 kilobytes, refused before anything is read or made.
TEST_F(ColladaHostileTest, MoreInstancesThanAWalkthroughHoldsAreRefused) {
  std::string library = "<library_nodes><node id=\"many\">";
  for (int i = 0; i < 1000; ++i) library += "<instance_geometry url=\"#g\"/>";
  library += "</node></library_nodes>";
  std::string scene;
  for (int i = 0; i < 1100; ++i) scene += "<node><instance_node url=\"#many\"/></node>";
  LoadedCollada loaded;
  try {
    loaded.Load(Document(Geometry(Triangles("0 1 2")) + library, scene));
    ADD_FAILURE() << "loaded";
  } catch (const ECOLLADAError& e) {
    EXPECT_NE(std::string(e.what()).find("more than 1048576 instances"), std::string::npos) << e.what();
  }
  EXPECT_EQ(loaded.mesh.MeshObjects.Count(), 0);
}

// XML's document type is never processed: an entity the file defines is not expanded, neither
// one naming a file outside (its text is not read) nor a billion laughs; the reference stays as
// written.
TEST_F(ColladaHostileTest, DocumentTypesAndEntitiesAreNotProcessed) {
  test::TempDir dir;
  const std::string secret = dir.Write("secreto.txt", "SECRETO");
  std::string laughs = "<!ENTITY a \"hahahahahahahahahaha\">";
  for (char c = 'b'; c <= 'j'; ++c) {
    const std::string below = std::string("&") + static_cast<char>(c - 1) + ";";
    laughs += std::string("<!ENTITY ") + c + " \"" + below + below + below + below + below + below + below + below + below + below + "\">";
  }
  const std::pair<std::string, std::string> cases[] = {
      {"<!DOCTYPE COLLADA [<!ENTITY xxe SYSTEM \"file://" + secret + "\">]>\n", "&xxe;"},
      {"<!DOCTYPE COLLADA [" + laughs + "]>\n", "&j;"},
  };
  for (const auto& [prologue, reference] : cases) {
    SCOPED_TRACE(reference);
    ColladaOutModel model = OneNodeModel(SquareGeometry("triangles"));
    model.scene[0].name = reference;
    model.prologue = prologue;
    LoadedCollada loaded;
    loaded.Load(WriteCollada(model));
    ASSERT_EQ(loaded.mesh.MeshObjects.Count(), 1);
    EXPECT_EQ(loaded.Object(0).MeshName, reference);
  }
}

// Every prefix of a small file is refused with the reader's error (an XML document cut anywhere
// is not well formed), and files with bytes changed load or are refused, never worse.
TEST_F(ColladaHostileTest, EveryTruncationAndFlippedBytesAreRefusedOrRead) {
  ColladaOutModel model = OneNodeModel(SquareGeometry("polylist", "sym"));
  model.materials.push_back({.id = "m", .name = "M"});
  model.scene[0].bindings = {{"sym", "m"}};
  model.unit = "0.5";
  model.upAxis = "Z_UP";
  const std::string text = WriteCollada(model);
  const std::size_t end = text.rfind('>');
  for (std::size_t n = 0; n < end; ++n) {
    LoadedCollada loaded;
    EXPECT_THROW(loaded.Load(text.substr(0, n)), ECOLLADAError) << "prefix of " << n << " bytes";
  }
  std::mt19937 random(7);
  for (int k = 0; k < 300; ++k) {
    std::string changed = text;
    for (int flips = 0; flips < 3; ++flips) changed[random() % changed.size()] = static_cast<char>(random() % 256);
    LoadedCollada loaded;
    try {
      loaded.Load(changed);
      for (int i = 0; i < loaded.mesh.MeshObjects.Count(); ++i) loaded.Object(i).CheckIndices();
    } catch (const ECOLLADAError&) {
    }
  }
}

}  // namespace
}  // namespace paseo

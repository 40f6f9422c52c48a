#include "tools/info_report.h"
#include "tools/info_kinds.h"

#include <gtest/gtest.h>

#include "formats/model_file_formats.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <cstdio>
#include <iostream>

#include <nlohmann/json.hpp>

#include "models/base_mesh.h"
#include "models/mesh_fixtures.h"
#include "support/temp_dir.h"
#include "formats/register_formats.h"
#include "tools/tool_output.h"
#include "platform/core/code_page.h"
#include "platform/core/file_open.h"

namespace paseo {
namespace {

class InfoReportTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterModelFormats(); }
  test::TempDir dir_;
};

TEST_F(InfoReportTest, NativeModelIsDescribedObjectByObject) {
  TFreeForm mesh;
  TMeshObject& plain = test::AddTriangleObject(mesh.MeshObjects, {{-1, 0, 0}, {1, 0.1f, 0}, {0, 2, -3}});
  // The name is one Windows-1252 byte string; the report must show it as the UTF-8 text "Café".
  plain.MeshName = "Caf\xe9";
  plain.VertexNormals.SetCount(3);
  TMorphableMeshObject& morph = TMorphableMeshObject::CreateAttached(mesh.MeshObjects);
  morph.Layout = mlFaceGroups;
  morph.Positions.SetCount(4);
  morph.VertexColors.SetCount(4);
  TMeshMorphTarget::CreateAttached(morph.TargetList);
  TFGVertexIndexList& quads = TFGVertexIndexList::CreateAttached(morph.FaceGroupList);
  quads.MaterialKey = "Suelo";
  quads.LightMapSlot = 2;
  // Four quad indices make one quad, counted as 2 triangles; with the plain object's single
  // triangle the model totals 3.
  quads.Primitive = fgpQuadList;
  quads.PositionIndices.AddSerie(0, 4);
  const std::string file = dir_.File("level.glsm");
  mesh.SaveModelFile(file);

  const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(R"({
    "file": ")" + file + R"(", "kind": "model",
    "meshObjects": [
      {"class": "TMeshObject", "name": "Café", "layout": "mlTriangleList", "positions": 3, "normals": 3,
       "texturePoints": 0, "lightMapPoints": 0, "colors": 0, "targets": 0, "faceGroups": []},
      {"class": "TMorphableMeshObject", "name": "", "layout": "mlFaceGroups", "positions": 4, "normals": 0,
       "texturePoints": 0, "lightMapPoints": 0, "colors": 4, "targets": 1,
       "faceGroups": [{"class": "TFGVertexIndexList", "materialKey": "Suelo", "lightMapSlot": 2,
                       "primitive": "fgpQuadList", "indices": 4, "triangles": 2}]}],
    "triangles": 3,
    "bounds": {"min": [-1, 0, -3], "max": [1, 2, 0]},
    "materials": [],
    "warnings": []})");
  const nlohmann::ordered_json actual = DescribeFile(file, {});
  // ordered_json compares objects member by member in sequence, so the order of the keys is
  // checked too.
  EXPECT_EQ(actual, expected) << actual.dump(2);
  EXPECT_EQ(actual.dump().find("0.10000000149"), std::string::npos);  // not in the output
  // JSON comparison treats -1 and -1.0 as equal, so only the dumped text can show a stray ".0".
  EXPECT_NE(actual.dump().find("\"min\":[-1,0,-3]"), std::string::npos) << "whole numbers without .0";
}

TEST_F(InfoReportTest, InfiniteBoundsAreToldApartFromAnAxisWithoutPositions) {
  TFreeForm mesh;
  // JSON has no literal for infinity, and null already stands for an axis without positions, so
  // infinite bounds are reported as strings.
  const float inf = INFINITY;
  test::AddTriangleObject(mesh.MeshObjects, {{-inf, 0, 0}, {inf, 1, 0}, {0, 2, 0}});
  const std::string file = dir_.File("far.glsm");
  mesh.SaveModelFile(file);
  const nlohmann::ordered_json bounds = DescribeFile(file, {})["bounds"];
  EXPECT_EQ(bounds["min"], nlohmann::ordered_json::parse(R"(["-Infinity", 0, 0])"));
  EXPECT_EQ(bounds["max"], nlohmann::ordered_json::parse(R"(["Infinity", 2, 0])"));
  EXPECT_EQ(JsonNumber(NAN), "NaN");
  // Whole numbers lose their ".0", but negative zero keeps it along with its sign.
  EXPECT_EQ(JsonNumber(-0.0f).dump(), "-0.0");
  EXPECT_EQ(JsonNumber(0.5f).dump(), "0.5");
}

TEST_F(InfoReportTest, EmptyNamesAndUnshowableBytesInMessages) {
  // Starts as true so that the test sees the call clear it.
  bool allRead = true;
  const nlohmann::ordered_json report = DescribeFiles({""}, {}, allRead);
  EXPECT_FALSE(allRead);
  EXPECT_EQ(report[0]["error"], "Empty file name");
  // The explicit length of 11 keeps the zero byte inside the string; a plain literal would end
  // there.
  const std::string odd = dir_.Write("odd.glsm", std::string("\x02\x00\x01\x06\x06TM\xc9s\x00h", 11));
  const std::string error = DescribeFile(odd, {})["error"];
  EXPECT_EQ(error, "Class TM\xc3\x89s\\x00h not found");  // UTF-8, the zero byte kept visibly
}

TEST_F(InfoReportTest, FilesThatCannotBeReadCarryPaseosMessage) {
  const std::string unknown = dir_.Write("scene.Xyz", "x");
  const std::string missing = dir_.File("none.glsm");
  const std::string broken = dir_.Write("broken.glsm", "\x02\x01");
  TFreeForm empty;
  const std::string good = dir_.File("empty.glsm");
  empty.SaveModelFile(good);
  bool allRead = true;
  const nlohmann::ordered_json report = DescribeFiles({unknown, good, missing, broken}, {}, allRead);
  EXPECT_FALSE(allRead);
  ASSERT_EQ(report.size(), 4u);
  nlohmann::ordered_json unknownEntry = nlohmann::ordered_json::object();
  unknownEntry["file"] = unknown;
  // Named, with the formats Paseo reads.
  unknownEntry["error"] = unknown + ": not a model Paseo reads (it reads " + ModelFileExtensionList() + ", and .md2 characters)";
  EXPECT_EQ(report[0], unknownEntry);
  EXPECT_NE(report[0]["error"].get<std::string>().find(".dae, "), std::string::npos);
  EXPECT_EQ(report[1]["kind"], "model");
  EXPECT_EQ(report[1]["bounds"]["min"][0], nullptr);  // no positions on the axis
  EXPECT_EQ(report[1]["bounds"]["max"][2], nullptr);
  EXPECT_EQ(report[2]["error"], "File not found: \"" + missing + "\"");
  EXPECT_EQ(report[3]["error"], "TMeshObjectList : unknown archive version 1");

  DescribeFiles({good}, {}, allRead);
  EXPECT_TRUE(allRead);
}

// paseo-info writes each entry as it is made; what it writes must be the text of the whole
// document, for every kind of file and every reader, read or refused. The files are a few seeds
// of each fuzz target (those named by a hash get their format's extension) and the sample.
TEST_F(InfoReportTest, StreamedOutputIsTheDocumentsText) {
  const std::filesystem::path root(PASEO_TEST_SOURCE_DIR);
  TInfoOptions actor, materials, description;
  actor.actor = true;
  materials.as = "materials";
  description.as = "description";
  struct Case {
    const char* folder;     // below the source folder
    const char* extension;  // given to seeds without one
    const TInfoOptions* options;
  };
  const TInfoOptions plain;
  const Case cases[] = {
      {"fuzz/corpus/fuzz_native_mesh", "", &plain},    {"fuzz/corpus/fuzz_3ds", "", &plain},
      {"fuzz/corpus/fuzz_obj", "", &plain},            {"fuzz/corpus/fuzz_gltf", ".gltf", &plain},
      {"fuzz/corpus/fuzz_collada", ".dae", &plain},    {"fuzz/corpus/fuzz_fbx", ".fbx", &plain},
      {"fuzz/corpus/fuzz_ply", ".ply", &plain},        {"fuzz/corpus/fuzz_stl", ".stl", &plain},
      {"fuzz/corpus/fuzz_md2", "", &plain},            {"fuzz/corpus/fuzz_native_mesh", "", &actor},
      {"fuzz/corpus/fuzz_animation_list", "", &plain}, {"fuzz/corpus/fuzz_scene_file", "", &plain},
      {"fuzz/corpus/fuzz_material_library", "", &materials}, {"fuzz/corpus/fuzz_ini", "", &description},
      {"samples", "", &plain},
  };
  int seed = 0;
  for (const Case& c : cases) {
    std::vector<std::string> files;
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(root / c.folder)) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    // Three that read and the first that does not (many seeds are inputs a fuzzer found).
    int read = 0;
    bool refused = false;
    for (const std::filesystem::path& file : found) {
      if (file.extension() == ".mtl" || file.extension() == ".walk" || file.extension() == ".md") continue;
      std::string name = file.string();
      if (!file.has_extension()) {
        // A glTF seed that is a binary file is a .glb.
        const std::string bytes = ReadWholeFile(file.string());
        const bool glb = std::string_view(c.extension) == ".gltf" && bytes.starts_with("glTF");
        name = dir_.Write("seed" + std::to_string(seed++) + (glb ? ".glb" : c.extension), bytes);
      }
      const bool reads = !DescribeFile(name, *c.options).contains("error");
      if (!reads && refused) continue;
      files.push_back(name);
      if (reads)
        ++read;
      else
        refused = true;
      if (read == 3) break;
    }
    EXPECT_GT(read, 0) << c.folder;
    files.push_back(dir_.File("none.glsm"));  // and one that fails
    files.push_back("");
    bool allRead = true;
    const std::string expected =
        DescribeFiles(files, *c.options, allRead).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
        "\n";
    std::ostringstream streamed;
    EXPECT_FALSE(WriteFileDescriptions(files, *c.options, streamed));
    EXPECT_EQ(streamed.str(), expected) << c.folder;
    files.resize(1);
    EXPECT_EQ(WriteFileDescriptions(files, *c.options, streamed), !DescribeFile(files[0], *c.options).contains("error"))
        << files[0];
  }
}

TEST(TextEncodingTest, Windows1252BecomesUtf8) {
  // Byte 0x80 is the euro sign in Windows-1252, while 0x81 has no character there and becomes
  // U+FFFD.
  EXPECT_EQ(Cp1252ToUtf8("a\xe9\x80\x81\xff"), "a\xc3\xa9\xe2\x82\xac\xef\xbf\xbd\xc3\xbf");
  // Messages: bytes that cannot be shown become \xNN instead of U+FFFD or a raw byte.
  EXPECT_EQ(MessageToUtf8(std::string("a\xe9-\x80\x81\x01\tb\x00", 9)), "a\xc3\xa9-\xe2\x82\xac\\x81\\x01\tb\\x00");
  // Text that is already valid UTF-8 must not be converted a second time; only the control byte is
  // escaped.
  EXPECT_EQ(MessageToUtf8("Sal\xc3\xb3n.glsm\x01"), "Sal\xc3\xb3n.glsm\\x01");  // typed here: UTF-8 already
  // For lines: a carriage return, alone or before a line feed, ends a line; JSON keeps it.
  EXPECT_EQ(MessageToUtf8("one\rtwo\r\nthree\n\r"), "one\rtwo\r\nthree\n\r");
  // A carriage return and line feed pair counts as one line end, but a line feed followed by a
  // carriage return counts as two.
  EXPECT_EQ(MessageToUtf8Lines("one\rtwo\r\nthree\n\r"), "one\ntwo\nthree\n\n");
  EXPECT_EQ(MessageToUtf8Lines(std::string("\xe9\r\x01", 3)), "\xc3\xa9\n\\x01");
}

TEST(ToolOutputTest, AReportThatCannotBeWrittenIsNoSuccess) {
  // Empties both buffers first, so that earlier test output is not sent to the full device.
  std::cout.flush();
  std::fflush(stdout);
  const int saved = dup(1);
  // Every write to /dev/full fails as on a full disk. The 100 characters may sit in a buffer, so
  // the failure may show only when StandardOutputWritten flushes.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  dup2(full, 1);
  std::cout << std::string(100, 'x') << '\n';
  const bool written = StandardOutputWritten("test");
  // Stream error flags stay set until cleared; left alone, they would make the later check fail as
  // well.
  std::cout.clear();
  std::clearerr(stdout);
  // The real output comes back before any expectation runs, because the test framework prints its
  // results there.
  dup2(saved, 1);
  close(saved);
  close(full);
  EXPECT_FALSE(written);
  EXPECT_TRUE(StandardOutputWritten("test"));
  EXPECT_THROW(RequireFileName("", "the scene file"), EFOpenError);
}

}  // namespace
}  // namespace paseo

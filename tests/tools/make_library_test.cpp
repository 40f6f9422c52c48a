#include "tools/make_library.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "archive/material_library_file.h"
#include "platform/core/file_open.h"
#include "platform/core/json_properties.h"
#include "support/material_file_writer.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"
#include "tools/file_replace.h"
#include "tools/info_report.h"

namespace paseo {
namespace {

using nlohmann::ordered_json;

// Counts direct entries only; a subfolder counts as one, whatever it holds.
std::size_t FilesIn(const std::string& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

ordered_json Describe(const std::string& file, const std::string& pictures = "") {
  TInfoOptions options;
  // Asks for the description as a material library. With a picture folder given, the report also
  // saves the pictures there and refers to them by names that start with that folder.
  options.as = "materials";
  options.pictures = pictures;
  return DescribeFile(file, options);
}

// A library with what a file can hold: pictures (one with alpha) in the material's texture
// and in an extra texture, both faces, modes, options, offsets, a second texture name, a name
// beyond ASCII, and names that would leave the picture folder if taken as file names.
std::string RichLibrary() {
  MaterialRecord wall;
  // A raw Windows-1252 byte. In picture file names both it and the space become underscores, which
  // gives "Pared__".
  wall.name = "Pared \xE9";
  wall.picture = BitmapFile(test::TestPattern(8, 4));
  wall.front.ambient = {0.1f, 0.2f, 0.3f};
  wall.front.diffuse = {0.4f, 0.5f, 0.6f, 0.7f};
  wall.front.shininess = 128;
  wall.back.polygonMode = pmLines;
  wall.blendingMode = bmAlphaTest50;
  wall.optionBytes = std::string(1, '\x03');
  wall.offset = {0.5f, -1, 2};
  // A scale this small survives only if the JSON numbers keep their exponent or enough digits.
  wall.scale = {2, 3, 1e-7f};
  wall.texture2Name = "luz.bmp";
  ExtraTextureRecord layer;
  layer.picture = BitmapFile(test::TestPattern(2, 2, true));
  layer.textureIndex = 3;
  layer.offset = {1, 2, 3};
  // The second extra texture has no picture, so this library yields four picture files: two from
  // this material and one from each of the next two.
  wall.extras = {layer, ExtraTextureRecord{}};
  MaterialRecord up;
  up.name = "../Suelo";
  up.picture = BitmapFile(test::TestPattern(4, 4));
  // The two names differ only in the kind of slash. Both become "___Suelo" as a file name, so the
  // second picture needs the suffix "-2" to avoid overwriting the first.
  MaterialRecord back = up;
  back.name = "..\\Suelo";
  MaterialRecord plain;
  plain.name = "Liso";
  return MaterialLibraryFile(2, {wall, up, back, plain});
}

TEST(MakeLibraryTest, InfoWithPicturesThenMakeLibraryGivesTheSameMaterials) {
  test::TempDir dir;
  const std::string original = dir.Write("original.mat", RichLibrary());
  {
    // Relative picture names, read later from the description's folder whatever the working
    // directory is.
    test::ScopedWorkingDir inDir(dir.path());
    const ordered_json described = Describe("original.mat", "pics");
    ASSERT_FALSE(described.contains("error")) << described.dump();
    // Wrapped in an array, because a list holding exactly one library description is accepted as
    // well as the bare object.
    dir.Write("library.json", ordered_json::array({described}).dump(2));
    EXPECT_EQ(described["materials"][0]["texture"]["picture"]["file"], "pics/Pared__.bmp");
    EXPECT_EQ(described["materials"][0]["textureEx"][0]["texture"]["picture"]["file"], "pics/Pared___ex1.bmp");
    EXPECT_EQ(described["materials"][1]["texture"]["picture"]["file"], "pics/___Suelo.bmp");
    EXPECT_EQ(described["materials"][2]["texture"]["picture"]["file"], "pics/___Suelo-2.bmp");
    EXPECT_EQ(FilesIn(dir.File("pics")), 4u) << "every picture in the folder, none outside it";
  }
  // From the root folder, "pics/..." can be found only by resolving it against the folder of
  // library.json.
  test::ScopedWorkingDir elsewhere("/");
  MakeLibraryFile(dir.File("made.mat"), dir.File("library.json"), false);

  // The descriptions cover names, colours and settings. The pixels are compared below on the
  // loaded libraries, since equal descriptions would not prove equal pictures.
  EXPECT_EQ(Describe(dir.File("made.mat"))["materials"], Describe(original)["materials"]);
  TMaterialLibrary before, after;
  LoadLibraryFile(before, original);
  LoadLibraryFile(after, dir.File("made.mat"));
  EXPECT_EQ(after.Materials()[0].Material().Texture().Image().Picture(),
            before.Materials()[0].Material().Texture().Image().Picture());
  EXPECT_EQ(after.Materials()[0].Material().TextureEx(0).Texture().Image().Picture(),
            before.Materials()[0].Material().TextureEx(0).Texture().Image().Picture())
      << "the picture with alpha keeps it";
}

// A glTF surface is described with its factors and its maps' pictures, which are written beside
// the others ("_normal", "_emission"); making the library again gives the same surface.
TEST(MakeLibraryTest, AGltfSurfaceIsDescribedAndMadeAgain) {
  test::TempDir dir;
  TMaterialLibrary library;
  TSurface& surface = library.Materials().Add().Material().Surface();
  library.Materials()[0].SetName("Metal");
  surface.SetPresent(true);
  surface.SetMetallic(0.75f);
  surface.SetRoughness(0.25f);
  surface.SetEmissionFactor({0.5f, 0.25f, 1});
  surface.Map(smNormal).Image().SetPicture(test::TestPattern(4, 2));
  surface.Map(smNormal).SetDisabled(false);
  surface.Map(smEmission).Image().SetPicture(test::TestPattern(2, 2));
  surface.Map(smEmission).SetDisabled(false);
  {
    TMemoryStream bytes;
    WriteLibraryStream(library, bytes);
    dir.Write("original.mat", bytes.AsString());
  }
  test::ScopedWorkingDir inDir(dir.path());
  const ordered_json described = Describe("original.mat", "pics");
  ASSERT_FALSE(described.contains("error")) << described.dump();
  const ordered_json& entry = described["materials"][0]["surface"];
  EXPECT_EQ(entry["metallic"], 0.75);
  EXPECT_EQ(entry["normalMap"]["picture"]["file"], "pics/Metal_normal.bmp");
  EXPECT_EQ(entry["emissionMap"]["picture"]["file"], "pics/Metal_emission.bmp");
  EXPECT_FALSE(entry.contains("occlusionMap"));
  dir.Write("library.json", described.dump(2));
  MakeLibraryFile(dir.File("made.mat"), dir.File("library.json"), false);
  EXPECT_EQ(Describe("made.mat")["materials"], Describe("original.mat")["materials"]);
  EXPECT_EQ(ReadWholeFile(dir.File("made.mat")), ReadWholeFile(dir.File("original.mat")));
}

TEST(MakeLibraryTest, ShortDescriptionsTakeAnyPictureAndTheDefaults) {
  test::TempDir dir;
  dir.Write("pics/suelo.png", test::PngFile(test::TestPattern(4, 2)));
  // Width and height are left out: they are optional, and are checked against the picture only
  // when given.
  dir.Write("short.json", R"({"materials": [{"name": "Suelo", "texture": {"picture": {"file": "pics/suelo.png"}}},
                                           {"name": "Liso"}]})");
  MakeLibraryFile(dir.File("out.mat"), dir.File("short.json"), false);
  TMaterialLibrary library;
  LoadLibraryFile(library, dir.File("out.mat"));
  ASSERT_EQ(library.Materials().Count(), 2);
  const TTexture& texture = library.Materials()[0].Material().Texture();
  EXPECT_EQ(texture.Image().Picture(), test::TestPattern(4, 2)) << "stored as a bitmap, pixels unchanged";
  // The description says nothing about "disabled": a texture with a picture comes out enabled, and
  // one without comes out disabled.
  EXPECT_FALSE(texture.Disabled());
  EXPECT_TRUE(library.Materials()[1].Material().Texture().Disabled());
  // A material given only by name falls back on the default diffuse colour.
  EXPECT_EQ(library.Materials()[1].Material().FrontProperties().Diffuse().x, 0.8f);
}

// A valid description of one material; each case below breaks one thing of it.
ordered_json ValidDescription() {
  // The width and height must match the 4 by 2 wall.bmp that the refusal test writes; otherwise
  // the description would be refused for its size and not for the change under test.
  return ordered_json::parse(R"({"materials": [{
      "name": "Wall",
      "front": {"ambient": [0.2, 0.2, 0.2, 1], "shininess": 10, "polygonMode": "pmFill"},
      "blendingMode": "bmOpaque",
      "materialOptions": ["moIgnoreFog"],
      "texture": {"disabled": false, "textureMode": "tmModulate",
                  "picture": {"file": "wall.bmp", "width": 4, "height": 2}},
      "texture2Name": "",
      "textureEx": [{"textureIndex": 1, "texture": {"picture": null}}]}]})");
}

// One way to spoil a valid description: what labels the failure output, and change edits a fresh
// copy, so that cases cannot affect each other.
struct RefusalCase {
  const char* what;
  std::function<void(ordered_json&)> change;
  const char* message;  // a part of the message
};

TEST(MakeLibraryTest, RefusedDescriptionsNameTheMaterialAndFieldAndWriteNothing) {
  test::TempDir dir;
  dir.Write("wall.bmp", BitmapFile(test::TestPattern(4, 2)));
  dir.Write("notes.txt", "not a picture");
  const auto material = [](ordered_json& d) -> ordered_json& { return d["materials"][0]; };
  const RefusalCase cases[] = {
      {"unknown field", [&](ordered_json& d) { material(d)["colour"] = 1; },
       R"(material 1 "Wall", field "colour": unknown field)"},
      {"unknown nested field", [&](ordered_json& d) { material(d)["front"]["glow"] = true; },
       R"(material 1 "Wall", field "front", field "glow": unknown field)"},
      {"wrong type", [&](ordered_json& d) { material(d)["front"]["shininess"] = "high"; },
       R"(material 1 "Wall", field "front", field "shininess": expected an integer)"},
      {"out of range", [&](ordered_json& d) { material(d)["front"]["shininess"] = 129; },
       R"(field "shininess": must lie between 0 and 128)"},
      {"short colour", [&](ordered_json& d) { material(d)["front"]["ambient"] = {1, 1}; },
       R"(field "front", field "ambient": expected an array of 4 numbers)"},
      {"unknown mode", [&](ordered_json& d) { material(d)["blendingMode"] = "bmSoft"; },
       R"(material 1 "Wall", field "blendingMode": unknown value "bmSoft")"},
      {"unknown option", [&](ordered_json& d) { material(d)["materialOptions"] = {"moShiny"}; },
       R"(field "materialOptions": expected an array of moIgnoreFog and moNoLighting)"},
      {"name of wrong type", [&](ordered_json& d) { material(d)["texture2Name"] = 7; },
       R"(field "texture2Name": expected a string)"},
      {"missing picture", [&](ordered_json& d) { material(d)["texture"]["picture"]["file"] = "gone.bmp"; },
       R"(material 1 "Wall", field "texture", field "picture", field "file": File not found)"},
      {"picture without file", [&](ordered_json& d) { material(d)["texture"]["picture"].erase("file"); },
       R"(field "picture", field "file": missing field)"},
      {"not a picture", [&](ordered_json& d) { material(d)["texture"]["picture"]["file"] = "notes.txt"; },
       R"(field "file": ")"},
      {"another picture's size", [&](ordered_json& d) { material(d)["texture"]["picture"]["width"] = 8; },
       R"(field "picture", field "width": the picture in the file is 4 pixels wide)"},
      {"disabled with a picture", [&](ordered_json& d) { material(d)["texture"]["disabled"] = true; },
       R"(field "texture", field "disabled": a library file keeps no picture of a disabled texture)"},
      {"enabled without a picture",
       [&](ordered_json& d) { material(d)["textureEx"][0]["texture"]["disabled"] = false; },
       R"(field "textureEx", item 1, field "texture", field "disabled": the library file cannot keep false; it reads back as true)"},
      {"alpha the file does not keep", [&](ordered_json& d) { material(d)["front"]["ambient"][3] = 0.5; },
       R"(material 1 "Wall", field "front", field "ambient": the library file cannot keep [0.2,0.2,0.2,0.5]; it reads back as [0.2,0.2,0.2,1])"},
      {"filter the file does not keep", [&](ordered_json& d) { material(d)["texture"]["minFilter"] = "miNearest"; },
       R"(field "texture", field "minFilter": the library file cannot keep "miNearest")"},
      {"metallic out of range", [&](ordered_json& d) { material(d)["surface"] = {{"metallic", 2}}; },
       R"(material 1 "Wall", field "surface", field "metallic": must lie between 0 and 1)"},
      {"unknown map", [&](ordered_json& d) { material(d)["surface"] = {{"bumpMap", ordered_json::object()}}; },
       R"(field "surface", field "bumpMap": unknown field)"},
      {"negative texture index", [&](ordered_json& d) { material(d)["textureEx"][0]["textureIndex"] = -1; },
       R"(material 1 "Wall", field "textureEx", item 1, field "textureIndex": expected 0 or more)"},
      {"no name", [&](ordered_json& d) { material(d).erase("name"); }, R"(material 1, field "name": missing field)"},
      {"name twice", [&](ordered_json& d) { d["materials"].push_back({{"name", "Wall"}}); },
       R"(material 2 "Wall", field "name": another material has this name)"},
      {"name beyond the code page", [&](ordered_json& d) { material(d)["name"] = "Wall \xE4\xB8\x80"; },
       R"(material 1, field "name": a character that the library's text (Windows-1252) cannot hold)"},
      {"material not an object", [&](ordered_json& d) { d["materials"].push_back(3); },
       R"(material 2: expected an object)"},
      {"materials not a list", [&](ordered_json& d) { d["materials"] = "Wall"; },
       R"(field "materials": expected an array)"},
      {"another kind", [&](ordered_json& d) { d["kind"] = "model"; }, R"(field "kind": expected "materials")"},
      {"an error entry", [&](ordered_json& d) { d = {{"file", "x.mat"}, {"error", "File not found"}}; },
       R"(field "error": paseo-info could not read that library: File not found)"},
      {"two libraries", [&](ordered_json& d) { d = ordered_json::array({d, d}); },
       "expected the description of one material library, not 2"},
  };
  const std::string out = dir.Write("out.mat", "old library");
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    ordered_json description = ValidDescription();
    c.change(description);
    dir.Write("library.json", description.dump());
    const std::size_t files = FilesIn(dir.path());
    try {
      MakeLibraryFile(out, dir.File("library.json"), true);
      ADD_FAILURE() << "accepted";
    } catch (const EJsonError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("Material description \"" + dir.File("library.json") + "\"", 0), 0u)
          << e.what();
    }
    EXPECT_EQ(ReadWholeFile(out), "old library");
    EXPECT_EQ(FilesIn(dir.path()), files) << "no file left behind";
  }
  // The description the cases start from is good.
  dir.Write("library.json", ValidDescription().dump());
  EXPECT_NO_THROW(MakeLibraryFile(out, dir.File("library.json"), true));
}

TEST(MakeLibraryTest, MalformedOrMissingDescriptions) {
  test::TempDir dir;
  dir.Write("broken.json", R"({"materials": [)");
  // Broken JSON and a missing description raise different exception types, and neither may create
  // the output file.
  EXPECT_THROW(MakeLibraryFile(dir.File("out.mat"), dir.File("broken.json"), false), EJsonError);
  EXPECT_THROW(MakeLibraryFile(dir.File("out.mat"), dir.File("none.json"), false), EFOpenError);
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.mat")));
}

TEST(MakeLibraryTest, AnExistingFileIsKeptUnlessReplaced) {
  test::TempDir dir;
  dir.Write("library.json", R"({"materials": [{"name": "Liso"}]})");
  const std::string out = dir.Write("out.mat", "old library");
  // Mode 0640 differs from the 0644 that a new file gets under the common umask of 022, so a
  // replacement that lost the old permissions would show.
  std::filesystem::permissions(out, std::filesystem::perms(0640));
  EXPECT_THROW(MakeLibraryFile(out, dir.File("library.json"), false), EFileExists);
  EXPECT_EQ(ReadWholeFile(out), "old library");

  MakeLibraryFile(out, dir.File("library.json"), true);
  TMaterialLibrary library;
  LoadLibraryFile(library, out);
  EXPECT_EQ(library.Materials()[0].Name(), "Liso");
  EXPECT_EQ(std::filesystem::status(out).permissions(), std::filesystem::perms(0640)) << "permissions kept";
  // Only library.json and out.mat remain, so no temporary file is left from the replacement.
  EXPECT_EQ(FilesIn(dir.path()), 2u);
}

// A write that fails part-way (here the file size limit, as a full disk would) leaves the old
// file whole and no new file beside it.
TEST(MakeLibraryTest, AWriteThatFailsPartWayLeavesTheOldFile) {
  test::TempDir dir;
  const std::string out = dir.Write("out.mat", "old library");
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
  // ordinary error that the code can report.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = previous;
  // Only the soft limit is lowered, so it can be raised again without privileges. The 5000 bytes
  // written below pass the limit of 1000 part-way through.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  try {
    WriteFileAtomically(out, std::string(5000, 'x'), true);
    ADD_FAILURE() << "written";
  } catch (const EStreamError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot write file"), std::string::npos) << e.what();
  }
  // Limit and signal handler are put back at once, because they apply to the whole process and
  // would affect later tests and their output.
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(ReadWholeFile(out), "old library");
  EXPECT_EQ(FilesIn(dir.path()), 1u);

  // Missing parent folders are not created; the write fails.
  EXPECT_THROW(WriteFileAtomically(dir.File("no/such/folder/out.mat"), "x", false), EStreamError);
  EXPECT_THROW(WriteFileAtomically(dir.path(), "x", true), EStreamError) << "a folder is not replaced";
}

// The arguments pass through the shell, so they may contain redirections, but a file name with
// spaces would be split. Error output is dropped because several runs are meant to fail. A program
// that did not exit normally gives -1, which matches no expected status.
int RunProgram(const std::string& arguments) {
  const int status = std::system((std::string(PASEO_MAKE_LIBRARY) + " " + arguments + " 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MakeLibraryTest, ExitStatusTellsUsageFromBadInput) {
  test::TempDir dir;
  dir.Write("good.json", R"({"materials": []})");
  dir.Write("bad.json", R"({"materials": [{"name": 1}]})");
  // The order of the runs matters: the first creates out.mat, the second is refused because it
  // exists, and the third may replace it with --force.
  EXPECT_EQ(RunProgram(dir.File("out.mat") + " " + dir.File("good.json")), 0);
  EXPECT_EQ(RunProgram(dir.File("out.mat") + " " + dir.File("good.json")), 1) << "exists";
  EXPECT_EQ(RunProgram("--force " + dir.File("out.mat") + " " + dir.File("good.json")), 0);
  // Status 1 stands for input or files that were refused, even with --force.
  EXPECT_EQ(RunProgram("--force " + dir.File("out.mat") + " " + dir.File("bad.json")), 1);
  // Status 2 stands for a wrong command line: here an argument is missing, and below an option is
  // misspelt.
  EXPECT_EQ(RunProgram(dir.File("out.mat")), 2);
  EXPECT_EQ(RunProgram("--frce a b"), 2);
  EXPECT_EQ(RunProgram("--help >/dev/null"), 0);
}

}  // namespace
}  // namespace paseo

#include "app/headless_runner.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/headless_script.h"
#include "app/input_state.h"
#include "platform/core/exceptions.h"
#include "platform/core/file_open.h"
#include "render/image.h"
#include "render/golden.h"
#include "formats/register_formats.h"
#include "walkthrough_fixture.h"

namespace paseo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Json = nlohmann::json;

// One script holds the forms a line may take: a comment line, a trailing comment, an empty line,
// leading spaces and keys in mixed case. Six commands must remain of its eight lines.
TEST(HeadlessScriptTest, ReadsEveryCommand) {
  const auto commands = ParseScript(
      "# walk to the wall\n"
      "press Up+shift 1.5   # run\n"
      "\n"
      "wait 0.25\n"
      "  drag -40 12\n"
      "snapshot out.png\n"
      "stall 2 Up+Shift\n"
      "stall 0.5\n",
      "walk.txt");
  ASSERT_EQ(commands.size(), 6u);
  EXPECT_EQ(commands[0].kind, ScriptCommand::press);
  EXPECT_THAT(commands[0].keys, ElementsAre(VK_UP, VK_SHIFT));
  // Seconds become ticks of 1/60 s: 1.5 s gives 90, and the wait of 0.25 s gives 15.
  EXPECT_EQ(commands[0].ticks, 90);
  EXPECT_EQ(commands[0].line, 2);
  EXPECT_EQ(commands[1].kind, ScriptCommand::wait);
  EXPECT_EQ(commands[1].ticks, 15);
  EXPECT_EQ(commands[2].kind, ScriptCommand::drag);
  EXPECT_EQ(commands[2].dx, -40);
  EXPECT_EQ(commands[2].dy, 12);
  EXPECT_EQ(commands[3].kind, ScriptCommand::snapshot);
  EXPECT_EQ(commands[3].file, "out.png");
  EXPECT_EQ(commands[4].kind, ScriptCommand::stall);
  // A stall keeps its seconds instead of being turned into ticks, because it runs as one long
  // tick.
  EXPECT_EQ(commands[4].seconds, 2.0);
  EXPECT_THAT(commands[4].keys, ElementsAre(VK_UP, VK_SHIFT));
  EXPECT_EQ(commands[5].seconds, 0.5);
  // Keys are optional for a stall; without them the list stays empty.
  EXPECT_TRUE(commands[5].keys.empty());
}

TEST(HeadlessScriptTest, ABadLineIsAnErrorNamingIt) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"jump 1", "walk.txt:2: unknown command \"jump\" (press, wait, drag, look, doubleclick, wheel, snapshot or stall)"},
      {"stall", "walk.txt:2: expected \"stall SECONDS [KEY[+KEY...]]\""},
      {"stall Up 2", "walk.txt:2: seconds must be a number from 0 to 3600: \"Up\""},
      {"stall 2 Up Down", "walk.txt:2: expected \"stall SECONDS [KEY[+KEY...]]\""},
      {"stall 2 Jump", "walk.txt:2: unknown key \"Jump\" (Up, Down, Left, Right, Shift, Ctrl, W, A, S, D, Q, E, F, C, M, Space, PgUp, PgDn, Home, Esc, F1, Plus, Minus, 1 to 9)"},
      {"press Up", "walk.txt:2: expected \"press KEY[+KEY...] SECONDS\""},
      {"press Up+Enter 1", "walk.txt:2: unknown key \"Enter\" (Up, Down, Left, Right, Shift, Ctrl, W, A, S, D, Q, E, F, C, M, Space, PgUp, PgDn, Home, Esc, F1, Plus, Minus, 1 to 9)"},
      {"press Up+ 1", "walk.txt:2: unknown key \"\" (Up, Down, Left, Right, Shift, Ctrl, W, A, S, D, Q, E, F, C, M, Space, PgUp, PgDn, Home, Esc, F1, Plus, Minus, 1 to 9)"},
      {"look 1", "walk.txt:2: expected \"look DX DY\""},
      {"doubleclick 1 2 3", "walk.txt:2: expected \"doubleclick X Y\""},
      {"wheel 0.5", "walk.txt:2: notches must be a whole number from -100 to 100: \"0.5\""},
      {"wait -1", "walk.txt:2: seconds must be a number from 0 to 3600: \"-1\""},
      {"wait 1e9", "walk.txt:2: seconds must be a number from 0 to 3600: \"1e9\""},
      {"wait nan", "walk.txt:2: seconds must be a number from 0 to 3600: \"nan\""},
      {"wait 1s", "walk.txt:2: seconds must be a number from 0 to 3600: \"1s\""},
      {"drag 1.5 2", "walk.txt:2: pixels must be a whole number from -100000 to 100000: \"1.5\""},
      {"drag 1", "walk.txt:2: expected \"drag DX DY\""},
      {"snapshot", "walk.txt:2: expected \"snapshot FILE.png\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    try {
      ParseScript(std::string("wait 1\n") + c.line + "\nwait 1\n", "walk.txt");
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Gives each test its own generated walkthrough. The options last from one run to the next within
// a test: a second Script overwrites walk.txt, and a snapshot name stays set until it is changed.
// The output streams also gather the text of every run.
class HeadlessRunnerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The final 0 keeps a value already set in the environment.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // The static's initialiser runs once in the process, however many tests use the fixture; the
    // comma expression only supplies a value to initialise it with.
    static const bool registered = (RegisterModelFormats(), true);
    (void)registered;
    options_.sceneFile = files_.Write();
    options_.width = 96;
    options_.height = 64;
  }

  int Run() {
    // Names such as walk.txt and report.json are relative, so the run has to take place in the
    // fixture's directory.
    const ScopedWorkingDir cd(files_.dir.path());
    return RunHeadless(options_, out_, err_);
  }
  // Keeps the exit status in status_ instead of checking it, since tests of failed loads read the
  // report too. If no report was written, reading or parsing it fails; such tests call Run
  // directly.
  Json Report() {
    options_.reportFile = "report.json";
    status_ = Run();
    return Json::parse(ReadWholeFile(files_.dir.File("report.json")));
  }
  void Script(const std::string& text) {
    options_.scriptFile = "walk.txt";
    files_.dir.Write("walk.txt", text);
  }

  WalkthroughFiles files_;
  HeadlessOptions options_;
  std::ostringstream out_, err_;
  int status_ = -1;
};

TEST_F(HeadlessRunnerTest, RunsTheLoadAndTheScriptAndReports) {
  Script("press Up 1\nwait 0.5\npress Left 1\n");
  const Json report = Report();
  EXPECT_EQ(status_, kHeadlessOk) << err_.str();
  EXPECT_EQ(report["character"]["animation"], "run");
  // Running frames are expected from 40 up; the test of the wall expects standing ones to be 39 at
  // most.
  EXPECT_GE(report["character"]["frame"], 40);
  EXPECT_EQ(report["sceneLoaded"], true);
  EXPECT_TRUE(report["errors"].empty());
  EXPECT_EQ(report["statusTexts"], Json::array({"Cargando materiales...", "Cargando escena...", "Cargando suelo.glsm ...",
                                                "Cargando pared.glsm ...", "Cargando...", ""}));
  // 1 + 0.5 + 1 seconds at 60 ticks a second: 60 + 30 + 60 = 150.
  EXPECT_EQ(report["ticks"], 150);
  const Json& position = report["actor"]["position"];
  EXPECT_NEAR(position[0].get<double>(), 0, 1e-4);
  // One second at walking speed covers 2 units. The later turn must not move the character, hence
  // x stays at 0.
  EXPECT_NEAR(position[2].get<double>(), 2, 1e-4);
  // Left turns 70 degrees in its one second, which brings the direction's x from 0 to -sin 70°,
  // about -0.94.
  EXPECT_NEAR(report["actor"]["direction"][0].get<double>(), -std::sin(70 * 3.14159265 / 180), 1e-4);
  EXPECT_NEAR(report["camera"]["position"][1].get<double>(), 3, 1e-5);
  EXPECT_EQ(report["timing"]["tick"]["count"], 150);
  EXPECT_EQ(report["timing"]["frame"]["count"], 151);  // one after the load, one per tick
  EXPECT_EQ(report["timing"]["frame"]["width"], 96);
}

// The wall ahead (its face at z 5) stops the character's sphere before it; pushing on keeps it
// there, running; letting go makes it stand.
TEST_F(HeadlessRunnerTest, TheWallStopsTheCharacterWhichKeepsRunningUntilReleased) {
  // Three seconds at 2 units a second would reach z 6, beyond the wall's face at 5, so a z below 5
  // shows that the wall did stop the walk.
  Script("press Up 3\n");
  const Json reached = Report();
  const double z = reached["actor"]["position"][2].get<double>();
  EXPECT_GT(z, 3.5);
  EXPECT_LT(z, 5.0);
  EXPECT_EQ(reached["character"]["animation"], "run");

  Script("press Up 4\n");
  const Json pushed = Report();
  // Compared exactly: another second of pushing may not creep forward even by a rounding error.
  EXPECT_EQ(pushed["actor"]["position"], reached["actor"]["position"]);
  EXPECT_EQ(pushed["character"]["animation"], "run");

  Script("press Up 4\nwait 0.25\npress Shift+Down 0.5\n");
  const Json back = Report();
  // Half a second backwards with Shift covers 5 * 0.5 = 2.5 units, measured from where the wall
  // stopped the walk. A character stuck in the wall would fail here.
  EXPECT_NEAR(back["actor"]["position"][2].get<double>(), z - 2.5, 1e-3);
  Script("press Up 4\nwait 0.25\n");
  const Json released = Report();
  EXPECT_EQ(released["character"]["animation"], "stand");
  const std::int32_t frame = released["character"]["frame"];
  EXPECT_LE(frame, 39);
}

// Where each command left the character, and what stopped it: only the wall ahead, met by the
// last command, whose every step after reaching it was taken back.
TEST_F(HeadlessRunnerTest, TheReportTellsWhereEachCommandLeftTheCharacterAndWhatStoppedIt) {
  Script("press Up 1\n# turn round and back\nwait 0.5\ndrag 10 0\npress Up 3\n");
  const Json report = Report();
  ASSERT_EQ(status_, kHeadlessOk) << err_.str();
  const Json& commands = report["commands"];
  ASSERT_EQ(commands.size(), 4u) << report.dump(2);
  const char* names[] = {"press", "wait", "drag", "press"};
  const int lines[] = {1, 3, 4, 5};
  const char* animations[] = {"run", "stand", "stand", "run"};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(commands[i]["command"], names[i]);
    EXPECT_EQ(commands[i]["line"], lines[i]);
    EXPECT_EQ(commands[i]["character"]["animation"], animations[i]);
  }
  EXPECT_NEAR(commands[0]["actor"]["position"][2].get<double>(), 2, 1e-4);
  // Neither position nor direction may change while no key is held.
  EXPECT_EQ(commands[1]["actor"], commands[0]["actor"]);
  EXPECT_EQ(commands[0]["blockedSteps"], 0);
  // Nothing follows the last command, so its state is also the report's final one.
  EXPECT_EQ(commands[3]["actor"], report["actor"]);
  EXPECT_LT(commands[3]["actor"]["position"][2].get<double>(), 5.0);

  // The last walk starts at z 2 and has at most 3 units to the wall, 1.5 seconds. About 90 of its
  // 180 ticks or more are then left to be blocked, well over the 60 asked for.
  const std::int64_t blocked = commands[3]["blockedSteps"];
  EXPECT_GT(blocked, 60);  // at the wall within 2 of its 3 seconds
  // Comparing the whole object proves two things: the total equals the last command's count, so
  // the earlier commands were not blocked, and no object but the wall is named.
  EXPECT_EQ(report["collisions"], Json::parse(R"({"blockedSteps": )" + std::to_string(blocked) + R"(, "objects": ["Pared1"]})"));
}

TEST_F(HeadlessRunnerTest, CollisionVolumesAreDrawnWhenAsked) {
  // Both runs draw the same scene without a script; showCollision is the only difference between
  // the pictures.
  options_.snapshotFile = "plain.png";
  ASSERT_EQ(Run(), kHeadlessOk) << err_.str();
  options_.snapshotFile = "volumes.png";
  options_.showCollision = true;
  ASSERT_EQ(Run(), kHeadlessOk) << err_.str();
  const RgbaImage plain = ReadPng(files_.dir.File("plain.png"));
  const RgbaImage volumes = ReadPng(files_.dir.File("volumes.png"));
  EXPECT_GT(CompareImages(volumes, plain, 8).pixelsOver, 50);
}

// Running for two seconds in one tick would carry the character ten units, through the wall
// (its face at z 5, two units thick); taken in short steps, the wall stops it where walking
// does.
TEST_F(HeadlessRunnerTest, AStallDoesNotCarryTheCharacterThroughTheWall) {
  Script("stall 2 Up+Shift\n");
  const Json stalled = Report();
  EXPECT_EQ(status_, kHeadlessOk) << err_.str();
  // A stall is a single tick however long it lasts. The blocked steps counted below therefore come
  // from the short steps within that tick.
  EXPECT_EQ(stalled["ticks"], 1);
  EXPECT_EQ(stalled["commands"][0]["command"], "stall");
  EXPECT_GT(stalled["collisions"]["blockedSteps"], 0);
  const double z = stalled["actor"]["position"][2].get<double>();
  EXPECT_GT(z, 3.5);
  EXPECT_LT(z, 5.0);

  Script("press Shift+Up 2\n");
  // Where the character stops depends on the length of its steps, so the two runs need not agree
  // exactly. A running tick covers 5/60, about 0.083 units; 0.2 allows a little over two of them.
  EXPECT_NEAR(Report()["actor"]["position"][2].get<double>(), z, 0.2);
}

TEST_F(HeadlessRunnerTest, ALoadErrorIsReportedWithStatusOne) {
  // Replaces the good library written by SetUp, so the load fails at its first stage: one status
  // text, no scene and no frame drawn. The report must be written all the same.
  files_.dir.Write("materiales.mat", "not a material library");
  const Json report = Report();
  EXPECT_EQ(status_, kHeadlessWalkthroughError);
  EXPECT_EQ(report["sceneLoaded"], false);
  ASSERT_EQ(report["errors"].size(), 1u);
  EXPECT_THAT(err_.str(), HasSubstr(report["errors"][0].get<std::string>()));
  EXPECT_EQ(report["statusTexts"], Json::array({"Cargando materiales..."}));
  EXPECT_EQ(report["timing"]["frame"]["count"], 0);
}

TEST_F(HeadlessRunnerTest, AMessageWithACarriageReturnPrintsAsTwoLines) {
  // The 3DS reader's texts hold a carriage return between their lines: on the terminal it is a
  // line break, in the report it stays escaped.
  files_.description =
      "[General]\nFile=escena.json\nMaterials=materiales.mat\nNumber_of_Mallas=1\n[Malla0]\nFile=roto.3ds\nName=Pared1\n";
  // SetUp has already written the files from the default description; the changed one takes effect
  // only when written again.
  options_.sceneFile = files_.Write();
  // The length is given because the bytes include zeros, at the first of which a plain C string
  // would end.
  files_.dir.Write("roto.3ds", std::string("\x4D\x4D\x0C\x00\x00\x00\x3D\x3D\x03\x00\x00\x00", 12));
  const Json report = Report();
  EXPECT_EQ(status_, kHeadlessWalkthroughError);
  ASSERT_EQ(report["errors"].size(), 1u);
  EXPECT_EQ(report["errors"][0], "An invalid Chunk structure was encountered while reading\rthe database. Usually "
                                 "caused by a corrupt database or file.");
  EXPECT_THAT(err_.str(), HasSubstr("paseo: An invalid Chunk structure was encountered while reading\nthe database."));
  EXPECT_EQ(err_.str().find('\r'), std::string::npos);
}

TEST_F(HeadlessRunnerTest, ADragOrbitsTheCameraInTheSnapshots) {
  Script("snapshot before.png\ndrag 60 -20\nsnapshot after.png\n");
  // The final snapshot is taken after the script. As no command follows after.png, the two must
  // match pixel for pixel, with no tolerance.
  options_.snapshotFile = "final.png";
  ASSERT_EQ(Run(), kHeadlessOk) << err_.str();
  const RgbaImage before = ReadPng(files_.dir.File("before.png"));
  const RgbaImage after = ReadPng(files_.dir.File("after.png"));
  const RgbaImage final = ReadPng(files_.dir.File("final.png"));
  EXPECT_EQ(before.width, 96);
  EXPECT_GT(CompareImages(after, before, 8).pixelsOver, 100);
  EXPECT_EQ(CompareImages(final, after, 0).pixelsOver, 0);
}

TEST_F(HeadlessRunnerTest, TheReportCanGoToStandardOutput) {
  // Run is called directly here, as Report would set the report's name back to a file. Parsing the
  // whole output also checks that nothing else is printed there.
  options_.reportFile = "-";
  ASSERT_EQ(Run(), kHeadlessOk);
  EXPECT_EQ(Json::parse(out_.str())["sceneLoaded"], true);
}

// The script is parsed in full before anything is loaded: the good first line is not carried out,
// and no report file is left behind.
TEST_F(HeadlessRunnerTest, ABadScriptStopsBeforeLoading) {
  Script("wait 1\npress Jump 1\n");
  options_.reportFile = "report.json";
  EXPECT_EQ(Run(), kHeadlessUsageError);
  EXPECT_THAT(err_.str(), HasSubstr("walk.txt:2: unknown key \"Jump\""));
  EXPECT_FALSE(FileExists(files_.dir.File("report.json")));
}

// The bundled walkthrough, walked with the program's own modules.
class BundledWalkthroughTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    static const bool registered = (RegisterModelFormats(), true);
    (void)registered;
    std::error_code error;
    // Passing an error code makes a missing directory an empty listing instead of an exception,
    // which leads to the skip below. Were there several descriptions, the last one listed would be
    // used, and that order is not specified.
    for (const auto& entry : std::filesystem::directory_iterator(PASEO_SAMPLES_DIR, error))
      if (entry.path().extension() == ".scn") description_ = entry.path().string();
    if (description_.empty()) GTEST_SKIP() << "no bundled walkthrough in samples/";
  }

  // Runs the script on the bundled walkthrough and answers the report.
  Json Walk(const std::string& script, const std::string& snapshot = {}) {
    // Fresh options for each walk, with full file names, as the working directory is not changed
    // here.
    HeadlessOptions options;
    options.sceneFile = description_;
    options.width = 128;
    options.height = 96;
    options.scriptFile = out_.File("walk.txt");
    options.reportFile = out_.File("report.json");
    options.snapshotFile = snapshot.empty() ? std::string() : out_.File(snapshot);
    out_.Write("walk.txt", script);
    std::ostringstream out, err;
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_EQ(RunHeadless(options, out, err), kHeadlessOk) << err.str();
    return Json::parse(ReadWholeFile(out_.File("report.json")));
  }

  std::string description_;
  TempDir out_;
};

TEST_F(BundledWalkthroughTest, WalkingIntoAWallStopsTheCharacterAndKeepsItsAnimation) {
  // Forty units straight ahead reach a wall from wherever the character starts.
  const Json reached = Walk("press Up 20\n");
  EXPECT_EQ(reached["sceneLoaded"], true);
  EXPECT_EQ(reached["character"]["animation"], "run");
  // Two more seconds of pushing give up to 120 more blocked steps, yet the position and the names
  // of what was hit must stay the same.
  const Json pushed = Walk("press Up 22\n");
  EXPECT_EQ(pushed["actor"]["position"], reached["actor"]["position"]);
  EXPECT_EQ(pushed["character"]["animation"], "run");
  // The report names what stopped it, and only the walk into it.
  EXPECT_GT(pushed["collisions"]["blockedSteps"], reached["collisions"]["blockedSteps"]);
  EXPECT_FALSE(pushed["collisions"]["objects"].empty());
  EXPECT_EQ(pushed["collisions"]["objects"], reached["collisions"]["objects"]);

  const Json released = Walk("press Up 20\nwait 0.5\n");
  EXPECT_EQ(released["character"]["animation"], "stand");
  // Letting go changes the animation but must not move the character away from the wall.
  EXPECT_EQ(released["actor"]["position"], reached["actor"]["position"]);
}

// The letters steer the sample's character through the same navigator operations and
// collision checks as the arrows; the speed steps scale its walk; Home takes it back; flying
// and jumping are for walkthroughs that walk on triangles only.
TEST_F(BundledWalkthroughTest, TheLettersSteerAsTheArrowsDo) {
  const Json letters = Walk("press W 3\npress Q 0.5\npress A 1\npress S 1\npress W 20\n");
  const Json arrows = Walk("press Up 3\npress Left 0.5\npress Ctrl+Left 1\npress Down 1\npress Up 20\n");
  EXPECT_EQ(letters["actor"], arrows["actor"]);
  EXPECT_EQ(letters["collisions"], arrows["collisions"]);
  EXPECT_GT(letters["collisions"]["blockedSteps"], 0) << "the walk did not reach a wall";
  const Json once = Walk("press Up 1\n");
  const Json faster = Walk("wheel 3\npress Up 0.5\n");
  EXPECT_EQ(faster["actor"]["position"], once["actor"]["position"]) << "twice as fast for half the time";
  const Json home = Walk("wait 0.1\npress Up 2\npress Left 1\npress Home 0.01\n");
  EXPECT_EQ(home["actor"], home["commands"][0]["actor"]);
  const Json still = Walk("press F+Space 1\n");
  EXPECT_EQ(still["actor"], Walk("wait 1\n")["actor"]);
}

// The sample is hand-written and keeps its look: black behind the level, grey fog, the
// camera looking up at its rooms (the picture was drawn before made walkthroughs had a sky).
TEST_F(BundledWalkthroughTest, TheSampleKeepsItsLook) {
  Walk("wait 0.2\ndrag 0 -30\n", "view.png");
  EXPECT_TRUE(MatchesGolden(ReadPng(out_.File("view.png")), "sample_looking_up"));
}

TEST_F(BundledWalkthroughTest, ASnapshotAfterADragDiffersFromOneBefore) {
  // Snapshot names in the script are given in full, since Walk does not enter the temporary
  // directory.
  Walk("wait 0.1\nsnapshot " + out_.File("before.png") + "\ndrag 80 20\nsnapshot " + out_.File("after.png") + "\n");
  const RgbaImage before = ReadPng(out_.File("before.png"));
  const RgbaImage after = ReadPng(out_.File("after.png"));
  // More than 500 of the 128 x 96 = 12288 pixels must change, so that a few differing edge pixels
  // are not taken for a moved camera.
  EXPECT_GT(CompareImages(after, before, 8).pixelsOver, 500);
}

}  // namespace
}  // namespace paseo::test

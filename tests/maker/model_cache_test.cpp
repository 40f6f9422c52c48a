#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/model_file_formats.h"
#include "formats/register_formats.h"
#include "maker/model_cache.h"
#include "platform/core/file_open.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

namespace fs = std::filesystem;

// A floor of 10 × 10 with a picture beside it; x moves its first corner (same length of file
// for every digit).
std::string FloorObj(char x) {
  // '5' gives the square from -5 to 5; '4' moves only the first corner, to x = -4.
  return std::string("mtllib suelo.mtl\no Suelo\nv -") + x +
         " 0 -5\nv -5 0 5\nv 5 0 5\nv 5 0 -5\nvt 0 0\nvt 0 1\nvt 1 1\nvt 1 0\nusemtl Suelo\nf 1/1 2/2 3/3 4/4\n";
}

// The framework makes a new fixture for each test, so each starts with its own temporary folder
// and an empty cache.
class ModelCacheTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterModelFormats(); }
  void SetUp() override {
    // The 1 replaces a value already set, which keeps the tests away from the user's own cache.
    setenv("XDG_CACHE_HOME", dir_.File("cache").c_str(), 1);
    // The material names suelo.bmp, which is deliberately not written here: the first test counts
    // on it being absent.
    dir_.Write("modelo/suelo.mtl", "newmtl Suelo\nKd 1 1 1\nmap_Kd suelo.bmp\n");
    model_ = dir_.Write("modelo/suelo.obj", FloorObj('5'));
  }
  void TearDown() override { unsetenv("XDG_CACHE_HOME"); }

  std::string FloorMesh(const ModelWalkthrough& made) { return ReadWholeFile(made.folder + "/Suelo.glsm"); }

  test::TempDir dir_;
  std::string model_;
};

TEST_F(ModelCacheTest, AWalkthroughIsReusedWhileWhatItWasMadeFromStaysTheSame) {
  const ModelWalkthrough first = WalkthroughForModel(model_);
  ASSERT_FALSE(first.warnings.empty());  // no picture yet, a flat level
  // An equal path cannot tell reuse from a rebuild in place; an unchanged write time can.
  const auto madeAt = fs::last_write_time(first.description);
  const ModelWalkthrough again = WalkthroughForModel(model_);
  EXPECT_EQ(again.description, first.description);
  EXPECT_EQ(fs::last_write_time(again.description), madeAt);
  // The maker's warnings come with a reused walkthrough too.
  EXPECT_EQ(again.warnings, first.warnings);
  const std::size_t missingPicture = first.warnings.size();

  // Other contents of the same size and time: made again.
  const std::string before = FloorMesh(first);
  // Writing the file gives it a new time, so the old one is put back. Only the contents then
  // differ, and a check of size and time alone would miss the change.
  const auto modelTime = fs::last_write_time(model_);
  dir_.Write("modelo/suelo.obj", FloorObj('4'));
  fs::last_write_time(model_, modelTime);
  const ModelWalkthrough changed = WalkthroughForModel(model_);
  // The folder stays the same for the same model path, so the earlier mesh had to be read before
  // the rebuild.
  EXPECT_EQ(changed.folder, first.folder);
  EXPECT_NE(FloorMesh(changed), before);

  // The picture that was missing appears: made again, with one warning fewer.
  dir_.Write("modelo/suelo.bmp", BitmapFile(test::TestPattern(4, 4)));
  // Neither the model nor its material file changed, so the cache must also notice a source that
  // was missing when the walkthrough was made.
  const ModelWalkthrough pictured = WalkthroughForModel(model_);
  EXPECT_EQ(pictured.warnings.size(), missingPicture - 1);
  const std::string materials = ReadWholeFile(pictured.folder + "/materiales.mat");
  // The picture changes, same size: made again.
  TPicture other = test::TestPattern(4, 4);
  // Flipping bits in place changes the picture without changing its dimensions.
  other.Pixels()[0] ^= 0xff;
  dir_.Write("modelo/suelo.bmp", BitmapFile(other));
  EXPECT_NE(ReadWholeFile(WalkthroughForModel(model_).folder + "/materiales.mat"), materials);
}

// A room modelled in centimetres opens in metres, and says so, made or reused; a scale asked
// for has a walkthrough of its own.
TEST_F(ModelCacheTest, TheUnitTakenIsToldAndAScaleAskedForIsKeptApart) {
  const std::string room = dir_.Write("sala/sala.obj",
                                      "o Suelo\nv -500 0 -500\nv -500 0 500\nv 500 0 500\nv 500 0 -500\nf 1 2 3 4\n"
                                      "o Techo\nv -500 280 -500\nv 500 280 -500\nv 500 280 500\nv -500 280 500\nf 5 6 7 8\n");
  const ModelWalkthrough made = WalkthroughForModel(room);
  EXPECT_TRUE(made.scaledFromModel);
  ASSERT_FALSE(made.spanishNotes.empty());
  EXPECT_NE(made.spanishNotes[0].find("centímetros"), std::string::npos) << made.spanishNotes[0];
  EXPECT_NE(made.notes[0].find("centimetres, scale 0.01"), std::string::npos) << made.notes[0];
  const ModelWalkthrough again = WalkthroughForModel(room);
  EXPECT_EQ(again.folder, made.folder);
  EXPECT_EQ(again.notes, made.notes);
  EXPECT_EQ(again.spanishNotes, made.spanishNotes);
  EXPECT_TRUE(again.scaledFromModel);

  ModelOpening asked;
  asked.scale = 0.02f;
  const ModelWalkthrough doubled = WalkthroughForModel(room, asked);
  EXPECT_NE(doubled.folder, made.folder);
  EXPECT_FALSE(doubled.scaledFromModel);
  EXPECT_NE(doubled.notes[0].find("as asked (--scale=0.02)"), std::string::npos) << doubled.notes[0];
  EXPECT_NE(ModelCacheFolder(room, asked), ModelCacheFolder(room));
  EXPECT_EQ(ModelCacheFolder(room, asked), doubled.folder);
}

// Several Paseos opening at once a model whose walkthrough is out of date all open it: one
// takes the old folder away, the others find it gone or made anew.
TEST_F(ModelCacheTest, PaseosOpeningAnOutOfDateModelAtOnceAllOpenIt) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    WalkthroughForModel(model_);
    dir_.Write("modelo/suelo.obj", FloorObj(static_cast<char>('1' + round)));
    std::vector<pid_t> children;
    for (int i = 0; i < 4; ++i) {
      const pid_t child = ::fork();
      if (child == 0) {
        int status = 0;
        try {
          WalkthroughForModel(model_);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "%s\n", e.what());
          status = 1;
        }
        ::_exit(status);
      }
      children.push_back(child);
    }
    for (const pid_t child : children) {
      int status = -1;
      ::waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a Paseo could not open it";
    }
    EXPECT_TRUE(fs::exists(WalkthroughForModel(model_).description));
  }
  // Nothing of the old folders stays behind.
  for (const auto& entry : fs::directory_iterator(dir_.File("cache/paseo")))
    EXPECT_EQ(entry.path().filename().string().rfind(".paseo-old-", 0), std::string::npos) << entry.path();
}

// A model that is not there is told in the window's words too.
TEST_F(ModelCacheTest, AMissingModelIsToldInSpanish) {
  try {
    WalkthroughForModel(dir_.File("modelo/falta.obj"));
    FAIL() << "made";
  } catch (const EMakerError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("File not found: \"", 0), 0u) << e.what();
    EXPECT_EQ(e.Spanish().rfind("No se encuentra el modelo \"", 0), 0u) << e.Spanish();
  }
}

// What the viewer opens: models of the format table and descriptions (by their name, or by their
// first section whatever their name); anything else is refused naming it and the formats.
TEST_F(ModelCacheTest, FilesOfOtherFormatsAreRefusedNamingThem) {
  const std::pair<std::string, bool> cases[] = {
      {dir_.Write("casa.dae", "<COLLADA/>"), true},
      {dir_.Write("casa.PLY", "ply"), true},
      {dir_.Write("casa.stl", "solid"), true},
      {dir_.Write("paseo.scn", "x"), true},
      {dir_.Write("paseo", "[General]\nMaterials=m.mat\n"), true},
      {dir_.Write("paseo.txt", "\xEF\xBB\xBF[General]\n"), true},
      {dir_.Write("casa.xyz", "v 1 2 3\n"), false},
      {dir_.Write("ajustes.ini", "[Otros]\n"), false},
      {dir_.File("falta.xyz"), false},
  };
  for (const auto& [file, openable] : cases) {
    SCOPED_TRACE(file);
    if (openable) {
      EXPECT_NO_THROW(CheckOpenable(file));
      continue;
    }
    try {
      CheckOpenable(file);
      ADD_FAILURE() << "not refused";
    } catch (const EModelError& e) {
      EXPECT_EQ(std::string(e.what()), file + ": not a model Paseo reads (it reads " + ModelFileExtensionList() + ")");
      EXPECT_EQ(e.Spanish(), "\"" + file + "\" no es un modelo que Paseo sepa leer. Paseo lee paseos (.scn) y modelos " + ModelFileExtensionList() + ".");
    }
  }
}

// The cases run one after another on the same folder, each rebuild restoring what the next one
// damages. The mesh read at the start, before any damage, is the expected result throughout.
TEST_F(ModelCacheTest, ADamagedOrRedirectedCacheFolderIsMadeAgain) {
  const ModelWalkthrough made = WalkthroughForModel(model_);
  const std::string mesh = FloorMesh(made);
  dir_.Write("fuera/nota.txt", "mine");
  const std::string outside = dir_.File("fuera");
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture; the paths they need come in
    // as arguments.
    void (*damage)(const std::string& folder, const std::string& outside);
  };
  const Case cases[] = {
      {"a file deleted", [](const std::string& folder, const std::string&) { fs::remove(folder + "/Suelo.glsm"); }},
      {"a file cut short", [](const std::string& folder, const std::string&) { fs::resize_file(folder + "/Suelo.glsm", 10); }},
      {"a file a link out", [](const std::string& folder, const std::string& out) {
         // The mesh must go first, since a link cannot be created over an existing name.
         fs::remove(folder + "/Suelo.glsm");
         fs::create_symlink(out + "/nota.txt", folder + "/Suelo.glsm");
       }},
      {"the record broken", [](const std::string& folder, const std::string&) {
         fs::resize_file(folder + "/" + kModelCacheRecord, 5);
       }},
      {"the folder a link out", [](const std::string& folder, const std::string& out) {
         fs::remove_all(folder);
         fs::create_directory_symlink(out, folder);
       }},
  };
  for (const Case& c : cases) {
    c.damage(made.folder, outside);
    const ModelWalkthrough again = WalkthroughForModel(model_);
    EXPECT_FALSE(fs::is_symlink(again.folder)) << c.name;
    EXPECT_FALSE(fs::is_symlink(again.folder + "/Suelo.glsm")) << c.name;
    EXPECT_EQ(FloorMesh(again), mesh) << c.name;
    EXPECT_EQ(ReadWholeFile(outside + "/nota.txt"), "mine") << c.name;
    // A rebuild writing through the link would add files outside, and a deletion following it
    // would take the note away; exactly one entry rules out both.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1) << c.name;
  }
}

TEST_F(ModelCacheTest, OnlyTheMostRecentlyOpenedWalkthroughsStay) {
  const fs::path cache = dir_.File("cache/paseo");
  std::vector<std::string> folders;
  // The record's write time stands for the last opening. It is set by hand, from 60 minutes ago
  // for i = 0 to 45 for i = 15, so the ages are distinct however fast the loop runs.
  for (int i = 0; i < 16; ++i) {
    const std::string model = dir_.Write("modelo/suelo" + std::to_string(i) + ".obj", FloorObj('5'));
    folders.push_back(WalkthroughForModel(model).folder);
    // Opened an hour ago, each a minute before the next.
    fs::last_write_time(folders.back() + "/" + kModelCacheRecord,
                        fs::file_time_type::clock::now() - std::chrono::minutes(60 - i));
  }
  // Sixteen walkthroughs still fit; nothing has been dropped yet.
  EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 16);
  // Reopening the second oldest keeps it; one more model: the oldest goes.
  WalkthroughForModel(dir_.File("modelo/suelo1.obj"));
  // The seventeenth model. The count must return to 16, with folder 0 gone and folder 2, now the
  // oldest left, still there.
  WalkthroughForModel(model_);
  EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 16);
  EXPECT_FALSE(fs::exists(folders[0]));
  EXPECT_TRUE(fs::exists(folders[1]));
  EXPECT_TRUE(fs::exists(folders[2]));
}

}  // namespace
}  // namespace paseo

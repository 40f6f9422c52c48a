/*
 * A hand-set clock drives a cadencer, and these tests check what each call to Progress does. The
 * fixture's lambda reads the field now, so a test moves time by assigning it and then ticks. Scene
 * and handler callbacks append to one shared log, which makes both their order and the times they
 * receive comparable as text. Later tests replace a callback with one that throws or ticks again,
 * to pin down the disabled and re-entrant states.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/scene/cadencer.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/scene.h"

namespace paseo {
namespace {

using ::testing::ElementsAre;

struct CadencerTest : ::testing::Test {
  // The clock reads now through this, so now is declared before cadencer and already holds 10 when
  // the cadencer is built. A first tick at 10.5 therefore reports 0.5.
  CadencerTest() : cadencer([this] { return now; }) {
    cadencer.SetScene(&scene);
    scene.Objects().AddNewChild<TDummyCube>().OnProgress = [this](TBaseSceneObject&, double dt, double t) {
      log.push_back("scene " + std::to_string(dt) + " " + std::to_string(t));
    };
    cadencer.OnProgress = [this](TCadencer&, double dt, double t) {
      log.push_back("handler " + std::to_string(dt) + " " + std::to_string(t));
    };
  }

  double now = 10;
  TScene scene;
  TCadencer cadencer;
  std::vector<std::string> log;
};

TEST_F(CadencerTest, EachTickProgressesTheSceneThenTheHandlerWithTheElapsedTime) {
  now = 10.5;
  cadencer.Progress();
  now = 10.75;
  cadencer.Progress();
  EXPECT_THAT(log, ElementsAre("scene 0.500000 0.500000", "handler 0.500000 0.500000", "scene 0.250000 0.750000",
                               "handler 0.250000 0.750000"));
  EXPECT_DOUBLE_EQ(cadencer.CurrentTime(), 0.75);
}

TEST_F(CadencerTest, ADisabledCadencerDoesNotTickAndDoesNotCountThePause) {
  cadencer.SetEnabled(false);
  // The ten seconds spent disabled must vanish: the first tick after enabling reports 0, and the
  // one at 21 reports 1, not 11.
  now = 20;
  cadencer.Progress();
  EXPECT_TRUE(log.empty());
  cadencer.SetEnabled(true);
  cadencer.Progress();
  now = 21;
  cadencer.Progress();
  EXPECT_THAT(log, ElementsAre("scene 0.000000 0.000000", "handler 0.000000 0.000000", "scene 1.000000 1.000000",
                               "handler 1.000000 1.000000"));
}

TEST_F(CadencerTest, AnErrorInATickDisablesItAndGoesToWhoeverShowsErrors) {
  std::string shown;
  cadencer.OnError = [&](TCadencer&, std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      shown = x.what();
    }
  };
  scene.Objects().Children(0).OnProgress = [](TBaseSceneObject&, double, double) { throw Exception("boom"); };
  now = 11;
  cadencer.Progress();
  EXPECT_EQ(shown, "boom");
  EXPECT_FALSE(cadencer.Enabled());
  EXPECT_TRUE(log.empty());  // the handler did not run after the scene failed
  // Clearing the text shows whether the next Progress call reports again; a disabled cadencer must
  // stay silent.
  shown.clear();
  cadencer.Progress();
  EXPECT_EQ(shown, "");
}

TEST_F(CadencerTest, WithoutAnErrorHandlerTheErrorPropagatesAndTheCadencerStops) {
  cadencer.OnProgress = [](TCadencer&, double, double) { throw Exception("boom"); };
  EXPECT_THROW(cadencer.Progress(), Exception);
  EXPECT_FALSE(cadencer.Enabled());
}

TEST_F(CadencerTest, ATickInsideATickIsIgnored) {
  int handlerRuns = 0;
  cadencer.OnProgress = [&](TCadencer& c, double, double) {
    ++handlerRuns;
    c.Progress();  // a message pump inside the handler
  };
  cadencer.Progress();
  EXPECT_EQ(handlerRuns, 1);
}

TEST(Cadencer, TheDefaultClockIsSteadyAndInSeconds) {
  const double a = SteadyClockSeconds();
  const double b = SteadyClockSeconds();
  EXPECT_GE(b, a);
  TCadencer cadencer;
  // Starting at -1 makes the check for a non-negative delta also prove that the handler ran.
  double delta = -1;
  cadencer.OnProgress = [&](TCadencer&, double dt, double) { delta = dt; };
  cadencer.Progress();
  EXPECT_GE(delta, 0);
  EXPECT_LT(delta, 60);
}

}  // namespace
}  // namespace paseo

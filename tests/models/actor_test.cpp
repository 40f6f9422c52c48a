/*
 * Drives a TActor through loading, frame and range setters, stepping, playing named animations,
 * drawing and scene files. The fixture loads a synthetic model in which the frame number is also
 * the x of its vertex, so the position left by DrawStep reads as a fractional frame number. Tests
 * step whole frames with AdvanceFrames, or pass seconds to ProgressAnimation, which divides them
 * by the interval and keeps the part of a frame left over in the current frame delta. Loading
 * comes before the range and animation set-up, because it resets the range and empties the
 * animation list.
 */
#include "models/actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "models/models_startup.h"
#include "models/morphable_mesh_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_properties.h"
#include "support/vector_expect.h"

namespace paseo {
namespace {

class ActorTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterModelsModule(); }

  // Loads a model of frameCount frames through the native format, so the actor's load path
  // runs; frame f puts the first vertex at (f, 0, 0).
  void LoadFrames(int frameCount) {
    // The model is built in a list of its own and reaches the actor only as stream bytes. A
    // frameCount of 0 still saves the mesh, but without any morph target.
    TMeshObjectList model;
    TMorphableMeshObject& mesh = TMorphableMeshObject::CreateAttached(model);
    for (int f = 0; f < frameCount; ++f) {
      TMeshMorphTarget& target = TMeshMorphTarget::CreateAttached(mesh.TargetList);
      target.MeshName = "Frame" + std::to_string(f);
      target.Positions.Add({static_cast<float>(f), 0, 0});
      target.VertexNormals.Add({0, 0, 1});
    }
    TMemoryStream stream;
    model.SaveArchiveToStream(stream);
    // Saving leaves the position behind the written bytes, so without the rewind the load would
    // start at the end.
    stream.SetPosition(0);
    actor_.LoadModelStream("frames.glsm", stream);
  }

  void AddAnimation(const std::string& name, int start, int end) {
    TActorAnimation& a = actor_.Animations().Add();
    a.Name = name;
    // StoreFrames keeps the numbers as given, even beyond the model; the tests with ranges such as
    // 20 to 30 on ten frames depend on that.
    a.StoreFrames(start, end);
  }

  // DrawStep writes the blended frame into the mesh's own positions, so call it first. The result
  // is current + (next - current) * delta: 42 towards 43 at 0.5 gives 42.5.
  float ShownX() const { return actor_.MeshObjects.ItemAt(0)->Positions[0].x; }

  TActor actor_;
};

TEST_F(ActorTest, LoadingEmptiesTheAnimationsAndTakesTheWholeModel) {
  AddAnimation("old", 0, 3);
  int changes = 0;
  // Set before the load so that the load's own reset to frame 0 is counted: one event, however
  // many settings the load changes.
  actor_.OnFrameChanged = [&](TActor&) { ++changes; };
  LoadFrames(8);
  EXPECT_EQ(actor_.Animations().Count(), 0);
  EXPECT_EQ(actor_.FrameCount(), 8);
  EXPECT_EQ(actor_.StartFrame(), 0);
  // The end is the last index, not the count: 8 frames end at 7.
  EXPECT_EQ(actor_.EndFrame(), 7);
  EXPECT_EQ(actor_.CurrentFrame(), 0);
  EXPECT_EQ(changes, 1);
  // An empty name loads nothing and keeps the list.
  AddAnimation("kept", 0, 3);
  TMemoryStream none;
  actor_.LoadModelStream("", none);
  EXPECT_EQ(actor_.Animations().Count(), 1);
}

TEST_F(ActorTest, CurrentFrameSetter) {
  LoadFrames(10);
  int changes = 0;
  actor_.OnFrameChanged = [&](TActor&) { ++changes; };
  // A delta other than zero shows that setting the same frame returns before the delta is reset,
  // while a real change below sets it to 0.
  actor_.SetCurrentFrameDelta(0.5f);
  actor_.SetCurrentFrame(0);  // the same frame: nothing at all
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(actor_.CurrentFrameDelta(), 0.5f);
  // Clamped to the last of ten frames, 9; the -3 that follows clamps to 0. Each is one change,
  // which makes the two counted at the end.
  actor_.SetCurrentFrame(25);
  EXPECT_EQ(actor_.CurrentFrame(), 9);
  EXPECT_EQ(actor_.CurrentFrameDelta(), 0);
  actor_.SetCurrentFrame(-3);
  EXPECT_EQ(actor_.CurrentFrame(), 0);
  EXPECT_EQ(changes, 2);

  // Mode changes on reaching the ends.
  actor_.SetEndFrame(5);
  actor_.SetAnimationMode(aamPlayOnce);
  // Reaching the end through the setter is enough to finish a play-once; no stepping is involved.
  actor_.SetCurrentFrame(5);
  EXPECT_EQ(actor_.AnimationMode(), aamNone);
  actor_.SetAnimationMode(aamBounceForward);
  // One frame short of the end must not turn the mode; only the end frame itself does.
  actor_.SetCurrentFrame(4);
  EXPECT_EQ(actor_.AnimationMode(), aamBounceForward);
  actor_.SetCurrentFrame(5);
  EXPECT_EQ(actor_.AnimationMode(), aamBounceBackward);
  actor_.SetCurrentFrame(0);
  EXPECT_EQ(actor_.AnimationMode(), aamBounceForward);
}

TEST_F(ActorTest, RangeSettersIgnoreFramesOutsideTheModel) {
  LoadFrames(10);
  actor_.SetCurrentFrame(2);
  actor_.SetStartFrame(4);  // drags the current frame along
  EXPECT_EQ(actor_.CurrentFrame(), 4);
  // 10 is one past the last index and -1 lies before the first. Both are ignored rather than
  // clamped, so the start stays at 4 instead of moving to 9 or 0.
  actor_.SetStartFrame(10);
  actor_.SetStartFrame(-1);
  EXPECT_EQ(actor_.StartFrame(), 4);
  actor_.SetEndFrame(12);
  EXPECT_EQ(actor_.EndFrame(), 9);
  actor_.SetCurrentFrame(8);
  // The end drops below the current frame 8 and pulls it down to 6.
  actor_.SetEndFrame(6);
  EXPECT_EQ(actor_.CurrentFrame(), 6);
  actor_.SetStartFrame(7);  // the end follows the start
  EXPECT_EQ(actor_.EndFrame(), 7);
  EXPECT_EQ(actor_.CurrentFrame(), 7);
}

TEST_F(ActorTest, NextFrameIndexInEveryMode) {
  LoadFrames(10);
  // The range becomes 2 to 5, and raising the start also moves the current frame from 0 to 2.
  actor_.SetEndFrame(5);
  actor_.SetStartFrame(2);
  // The bounce modes wrap here instead of turning: forward at 5 answers 2, not 4. The turn belongs
  // to SetCurrentFrame, which switches the mode on reaching an end, so these rows need a mode set
  // after the frame was placed.
  const struct {
    TActorAnimationMode mode;
    int current, next;
  } cases[] = {
      {aamNone, 3, 4},           {aamNone, 5, 5},           {aamPlayOnce, 5, 5},
      {aamLoop, 4, 5},           {aamLoop, 5, 2},           {aamBounceForward, 5, 2},
      {aamBounceBackward, 3, 2}, {aamBounceBackward, 2, 5}, {aamLoopBackward, 2, 5},
      {aamExternal, 3, 3},
  };
  for (const auto& c : cases) {
    actor_.SetAnimationMode(aamNone);  // no mode changes while placing the frame
    actor_.SetCurrentFrame(c.current);
    actor_.SetAnimationMode(c.mode);
    EXPECT_EQ(actor_.NextFrameIndex(), c.next) << int(c.mode) << " at " << c.current;
  }
  // A value that names no mode must fail instead of answering some frame.
  actor_.SetAnimationMode(static_cast<TActorAnimationMode>(7));
  EXPECT_THROW(actor_.NextFrameIndex(), EAssertionFailed);

  // A pending smooth target answers its first frame, except in aamExternal.
  AddAnimation("run", 8, 9);
  actor_.SetAnimationMode(aamLoop);
  // A smooth switch only marks the target: the current frame stays, while the next one is already
  // the target's first, 8, outside the range 2 to 5.
  actor_.PlayAnimation("run", true);
  EXPECT_EQ(actor_.NextFrameIndex(), 8);
  actor_.SetAnimationMode(aamExternal);
  EXPECT_EQ(actor_.NextFrameIndex(), actor_.CurrentFrame());
}

TEST_F(ActorTest, LoopsAndPlayOnceAtTheEnds) {
  LoadFrames(40);
  actor_.SetAnimationMode(aamLoop);
  actor_.SetCurrentFrame(39);
  EXPECT_EQ(actor_.NextFrameIndex(), 0);
  actor_.SetAnimationMode(aamLoopBackward);
  actor_.SetCurrentFrame(0);
  EXPECT_EQ(actor_.NextFrameIndex(), 39);
  actor_.SetAnimationMode(aamPlayOnce);
  actor_.SetCurrentFrame(38);
  int ends = 0;
  // Set after the frames were placed, so only the steps below are counted.
  actor_.OnEndFrameReached = [&](TActor&) { ++ends; };
  actor_.AdvanceFrames(3);  // reaches 39, then stays: the event fires on every step there
  EXPECT_EQ(actor_.CurrentFrame(), 39);
  // The first step from 38 to 39 already ends the mode. The other two run in aamNone, where the
  // next frame after the end is the end itself.
  EXPECT_EQ(actor_.AnimationMode(), aamNone);
  EXPECT_EQ(ends, 3);
}

TEST_F(ActorTest, BounceModesTurnAtTheEndsWhileStepping) {
  // Frames 2 to 5 of 8, bouncing: the mode turns on reaching either end, and the start event
  // fires on every step that ends on the start frame, as the end event does on the end frame.
  LoadFrames(8);
  actor_.SetStartFrame(2);
  actor_.SetEndFrame(5);
  actor_.SetCurrentFrame(3);
  actor_.SetAnimationMode(aamBounceForward);
  std::vector<int> frames, starts, ends;
  std::vector<TActorAnimationMode> modes;
  // The handlers store the frame they see, which shows that the event comes after the current
  // frame has been set.
  actor_.OnStartFrameReached = [&](TActor& a) { starts.push_back(a.CurrentFrame()); };
  actor_.OnEndFrameReached = [&](TActor& a) { ends.push_back(a.CurrentFrame()); };
  for (int i = 0; i < 8; ++i) {
    actor_.AdvanceFrames(1);
    frames.push_back(actor_.CurrentFrame());
    // Read after the step, so the entry for a step that reaches 5 or 2 already holds the turned
    // mode.
    modes.push_back(actor_.AnimationMode());
  }
  EXPECT_EQ(frames, (std::vector<int>{4, 5, 4, 3, 2, 3, 4, 5}));
  EXPECT_EQ(modes, (std::vector<TActorAnimationMode>{aamBounceForward, aamBounceBackward, aamBounceBackward,
                                                     aamBounceBackward, aamBounceForward, aamBounceForward,
                                                     aamBounceForward, aamBounceBackward}));
  // The fifth step reaches 2; the second and the eighth reach 5.
  EXPECT_EQ(starts, (std::vector<int>{2}));
  EXPECT_EQ(ends, (std::vector<int>{5, 5}));
  // Several steps at once pass the turns the same way.
  actor_.SetCurrentFrame(3);
  // 3 lies inside the range, so the mode stays as set until the first step reaches 2.
  actor_.SetAnimationMode(aamBounceBackward);
  starts.clear();
  actor_.AdvanceFrames(4);  // 2 (turns forward), 3, 4, 5 (turns backward)
  EXPECT_EQ(actor_.CurrentFrame(), 5);
  EXPECT_EQ(actor_.AnimationMode(), aamBounceBackward);
  EXPECT_EQ(starts, (std::vector<int>{2}));
}

TEST_F(ActorTest, StartEventFiresOnEveryStepThatEndsOnTheStartFrame) {
  // Looping backward from the start wraps to the end; a play-once range of one frame stays on
  // its start, and each step there fires the event again, also when nothing changed.
  LoadFrames(6);
  int starts = 0;
  actor_.OnStartFrameReached = [&](TActor&) { ++starts; };
  actor_.SetAnimationMode(aamLoopBackward);
  actor_.SetCurrentFrame(2);
  // Only the second of the two steps ends on the start, so the event fires once.
  actor_.AdvanceFrames(2);  // 1, 0
  EXPECT_EQ(actor_.CurrentFrame(), 0);
  EXPECT_EQ(starts, 1);
  actor_.AdvanceFrames(1);  // wraps to 5
  EXPECT_EQ(actor_.CurrentFrame(), 5);
  EXPECT_EQ(starts, 1);
  actor_.SetEndFrame(3);  // the current frame follows into the range
  // With the end at 3 as well, the range is the single frame 3, both start and end.
  actor_.SetStartFrame(3);
  actor_.SetAnimationMode(aamPlayOnce);
  // Cleared so that whatever the range setters raised does not count.
  starts = 0;
  actor_.AdvanceFrames(3);
  EXPECT_EQ(actor_.CurrentFrame(), 3);
  EXPECT_EQ(starts, 3);
}

TEST_F(ActorTest, NaNOrNegativeElapsedTimeStepsNothing) {
  LoadFrames(10);
  actor_.SetAnimationMode(aamLoop);
  // At 100 ms a frame, 0.03 s is 0.3 of a frame. A rest other than zero would reveal a bad tick
  // that clears it as well as one that adds to it.
  actor_.ProgressAnimation(0.03);
  ASSERT_NEAR(actor_.CurrentFrameDelta(), 0.3f, 1e-6f);
  // NaN compares false with everything, so a check for values below zero alone would let it
  // through into the delta.
  for (const double odd : {std::nan(""), -0.05, -1e9, -std::numeric_limits<double>::infinity()}) {
    actor_.ProgressAnimation(odd);
    EXPECT_EQ(actor_.CurrentFrame(), 0) << odd;
    EXPECT_NEAR(actor_.CurrentFrameDelta(), 0.3f, 1e-6f) << odd;
  }
  // The next ordinary tick goes on from there.
  actor_.ProgressAnimation(0.08);
  // 0.3 + 0.8 = 1.1: one step, with 0.1 left over.
  EXPECT_EQ(actor_.CurrentFrame(), 1);
  EXPECT_NEAR(actor_.CurrentFrameDelta(), 0.1f, 1e-5f);
}

TEST_F(ActorTest, ProgressStepsByIntervalAndKeepsTheRest) {
  LoadFrames(50);
  AddAnimation("stand", 0, 39);
  AddAnimation("run", 40, 45);
  actor_.SetAnimationMode(aamLoop);
  actor_.PlayAnimation("run", false);
  EXPECT_EQ(actor_.CurrentFrame(), 40);
  // 0.25 s at 100 ms a frame is 2.5 frames: two steps from 40 to 42, with 0.5 kept for the blend.
  actor_.ProgressAnimation(0.25);
  EXPECT_EQ(actor_.CurrentFrame(), 42);
  EXPECT_FLOAT_EQ(actor_.CurrentFrameDelta(), 0.5f);
  actor_.DrawStep();
  EXPECT_FLOAT_EQ(ShownX(), 42.5f);
  // At the last frame the blend runs back to the first.
  actor_.SetCurrentFrame(45);
  // Must follow SetCurrentFrame, which resets the delta when the frame changes. The blend is 45 -
  // 5 * 0.25 = 43.75.
  actor_.SetCurrentFrameDelta(0.25f);
  actor_.DrawStep();
  EXPECT_FLOAT_EQ(ShownX(), 45 + (40 - 45) * 0.25f);
  // The delta is still 0.25, but without interpolation the current frame is drawn unblended.
  actor_.SetFrameInterpolation(afpNone);
  actor_.DrawStep();
  EXPECT_FLOAT_EQ(ShownX(), 45);
}

TEST_F(ActorTest, ADeltaOfExactlyOneWaitsForTheNextTick) {
  LoadFrames(10);
  actor_.SetAnimationMode(aamLoop);
  // 0.1 s makes the delta exactly 1, and a step needs more than 1, so the delta can rest at 1. The
  // next 0.01 s brings it to 1.1 and takes the step.
  actor_.ProgressAnimation(0.1);
  EXPECT_EQ(actor_.CurrentFrame(), 0);
  EXPECT_EQ(actor_.CurrentFrameDelta(), 1.0f);
  actor_.ProgressAnimation(0.01);
  EXPECT_EQ(actor_.CurrentFrame(), 1);
}

TEST_F(ActorTest, ALongTickStepsEveryFrame) {
  LoadFrames(20);
  actor_.SetAnimationMode(aamLoop);
  std::vector<int> seen;
  actor_.OnFrameChanged = [&](TActor& a) { seen.push_back(a.CurrentFrame()); };
  // 10.5 frames: ten steps, each raising its own change event instead of one jump to frame 10, and
  // half a frame left.
  actor_.ProgressAnimation(1.05);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_NEAR(actor_.CurrentFrameDelta(), 0.5f, 1e-4f);
  // An absurd tick is cut short instead of holding the program.
  seen.clear();
  actor_.ProgressAnimation(1e9);
  // 1e9 s would be 1e10 steps; the limit is a million a tick. In a loop of twenty frames every
  // step changes the frame, so the events count the steps.
  EXPECT_EQ(seen.size(), 1000000u);
}

TEST_F(ActorTest, NothingMovesWithoutModeIntervalRangeOrFrames) {
  LoadFrames(10);
  // Each use starts again from frame 0; when that moves the frame, it also clears the delta left
  // by the call before.
  const auto stepsAfterASecond = [&] {
    actor_.SetCurrentFrame(0);
    actor_.ProgressAnimation(1);
    return actor_.CurrentFrame();
  };
  actor_.SetAnimationMode(aamLoop);
  EXPECT_EQ(stepsAfterASecond(), 0);  // ten steps: once round the loop ...
  // A sum above 1 gives up all its whole frames, so 10 leaves 0 instead of waiting with 1.
  EXPECT_EQ(actor_.CurrentFrameDelta(), 0);
  // 1000 / 300 is 3.33, hence three steps.
  actor_.SetInterval(300);
  EXPECT_EQ(stepsAfterASecond(), 3);  // ... with a longer interval three steps
  actor_.SetInterval(0);
  EXPECT_EQ(stepsAfterASecond(), 0);
  // Restored, so that the missing mode is the only reason left for standing still.
  actor_.SetInterval(100);
  actor_.SetAnimationMode(aamNone);
  EXPECT_EQ(stepsAfterASecond(), 0);
  actor_.SetAnimationMode(aamLoop);
  // Start and end are both 0, which leaves no range to step through.
  actor_.SetEndFrame(0);
  EXPECT_EQ(stepsAfterASecond(), 0);
}

TEST_F(ActorTest, PlayAnimationByNameAndCurrentAnimationName) {
  LoadFrames(50);
  AddAnimation("stand", 0, 39);
  AddAnimation("run", 40, 45);
  AddAnimation("runs", 40, 49);
  // Names match in any letter case, and the current name comes back as the list spells it.
  actor_.PlayAnimation("RUN", false);
  EXPECT_EQ(actor_.CurrentAnimationName(), "run");
  EXPECT_EQ(actor_.StartFrame(), 40);
  EXPECT_EQ(actor_.EndFrame(), 45);
  actor_.PlayAnimation("walk", false);  // unknown: nothing
  EXPECT_EQ(actor_.CurrentFrame(), 40);
  actor_.PlayAnimation("STAND", false);
  EXPECT_EQ(actor_.CurrentAnimationName(), "stand");
  // Overlapping ranges answer the first in list order.
  actor_.PlayAnimation("runs", false);
  // The name is looked up from the current frame, not remembered from the call: 40 lies in both
  // ranges and "run" comes first. At 47 only "runs" fits.
  EXPECT_EQ(actor_.CurrentAnimationName(), "run");
  actor_.SetCurrentFrame(47);
  EXPECT_EQ(actor_.CurrentAnimationName(), "runs");
}

TEST_F(ActorTest, FramesBeyondTheModelAreIgnoredWhenPlayed) {
  LoadFrames(10);
  AddAnimation("far", 20, 30);
  AddAnimation("part", 5, 30);
  actor_.PlayAnimation("far", false);
  // Both 20 and 30 lie outside ten frames, so neither bound is taken and the old range stays.
  EXPECT_EQ(actor_.StartFrame(), 0);
  EXPECT_EQ(actor_.EndFrame(), 9);
  EXPECT_EQ(actor_.CurrentFrame(), 0);
  actor_.PlayAnimation("part", false);
  // Each bound is judged alone: 5 is taken, 30 is ignored and the end stays at 9.
  EXPECT_EQ(actor_.StartFrame(), 5);
  EXPECT_EQ(actor_.EndFrame(), 9);
  EXPECT_EQ(actor_.CurrentFrame(), 5);
  // A smooth switch towards frames the model lacks draws the current frame alone.
  actor_.SetCurrentFrame(7);
  actor_.PlayAnimation("far", true);
  EXPECT_EQ(actor_.NextFrameIndex(), 20);
  // Set after the smooth switch, which resets the delta. The pending 20 is no frame of the model,
  // so even at 0.5 the draw must not reach for it.
  actor_.SetCurrentFrameDelta(0.5f);
  actor_.DrawStep();
  EXPECT_FLOAT_EQ(ShownX(), 7);
}

TEST_F(ActorTest, SmoothSwitchBlendsTowardsTheTargetThenTakesIt) {
  LoadFrames(50);
  AddAnimation("stand", 0, 39);
  AddAnimation("run", 40, 45);
  // Needed for the ticks below: in aamNone ProgressAnimation steps nothing, and the switch would
  // stay pending.
  actor_.SetAnimationMode(aamLoop);
  actor_.PlayAnimation("stand", false);
  actor_.SetCurrentFrame(10);
  actor_.SetCurrentFrameDelta(0.7f);
  actor_.PlayAnimation("run", true);
  // Had the 0.7 stayed, the blend towards frame 40 would start more than halfway there.
  EXPECT_EQ(actor_.CurrentFrameDelta(), 0);
  EXPECT_EQ(actor_.CurrentAnimationName(), "stand");
  actor_.ProgressAnimation(0.05);
  actor_.DrawStep();
  EXPECT_FLOAT_EQ(ShownX(), 10 + (40 - 10) * 0.5f);
  // The step switches to the target's first frame; the switch resets the delta, so no
  // further frames are stepped in this tick.
  actor_.ProgressAnimation(0.06);
  EXPECT_EQ(actor_.SmoothTarget(), nullptr);
  EXPECT_EQ(actor_.CurrentFrame(), 40);
  // 0.5 + 0.6 = 1.1 would leave 0.1 after an ordinary step; the switch leaves 0.
  EXPECT_EQ(actor_.CurrentFrameDelta(), 0);
  EXPECT_EQ(actor_.CurrentAnimationName(), "run");

  // Freeing the pending target forgets it.
  actor_.PlayAnimation("stand", true);
  ASSERT_NE(actor_.SmoothTarget(), nullptr);
  // Item 0 is "stand", the pending target, so the actor must drop its pointer as the item is
  // freed.
  actor_.Animations().Delete(0);
  EXPECT_EQ(actor_.SmoothTarget(), nullptr);
  // An animation of another list must be refused, because this actor would not learn of its
  // freeing.
  TActorAnimations other;
  EXPECT_THROW(actor_.PlayAnimationItem(&other.Add(), true), EAssertionFailed);
}

TEST_F(ActorTest, ModelWithoutFramesNeverDrawsAFrame) {
  LoadFrames(0);
  // The last index of no frames is 0 - 1.
  EXPECT_EQ(actor_.EndFrame(), -1);
  actor_.SetAnimationMode(aamLoop);
  actor_.ProgressAnimation(1);
  actor_.SetCurrentFrame(3);  // clamps to -1 without frames
  EXPECT_EQ(actor_.CurrentFrame(), -1);
  // The current frame is -1 here, so drawing must not use it as an index.
  EXPECT_NO_THROW(actor_.DrawStep());
}

TEST_F(ActorTest, SceneFileCarriesTheSettingsAndAnimations) {
  // Saving an empty scene supplies a valid file, whose first "[]" is the object list the tests
  // fill in. The header is kept apart from the text so the failing case at the end can start from
  // it again.
  const std::string header = TScene().SaveSceneText();
  std::string text = header;
  text.replace(text.find("[]"), 2, R"([{"class": "TActor", "name": "personaje",
      "frameInterpolation": "afpNone", "animationMode": "aamLoop", "interval": 50,
      "options": [], "currentFrameDelta": 0.25, "overlaySkeleton": true,
      "animations": [{"name": "stand", "startFrame": 0, "endFrame": 39, "reference": "aarMorph"},
                     {"name": "run", "startFrame": 40, "endFrame": 45}]}])");
  TScene scene;
  scene.LoadSceneText(text, "actor.json");
  // Object names are found in any letter case.
  auto* actor = dynamic_cast<TActor*>(scene.FindSceneObject("Personaje"));
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(actor->FrameInterpolation(), afpNone);
  EXPECT_EQ(actor->AnimationMode(), aamLoop);
  EXPECT_EQ(actor->Interval(), 50);
  EXPECT_EQ(actor->Options(), 0);
  EXPECT_EQ(actor->CurrentFrameDelta(), 0.25f);
  EXPECT_TRUE(actor->OverlaySkeleton());
  ASSERT_EQ(actor->Animations().Count(), 2);
  // This entry gives no reference, and the actor has no model; the range is still kept as written,
  // not clamped to zero frames.
  EXPECT_EQ(actor->Animations().ItemAt(1).EndFrame(), 45);

  TScene copy;
  // Saving and loading again shows that the writer produces what the reader accepts.
  copy.LoadSceneText(scene.SaveSceneText(), "copy.json");
  auto* again = dynamic_cast<TActor*>(copy.FindSceneObject("personaje"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Interval(), 50);
  ASSERT_EQ(again->Animations().Count(), 2);
  EXPECT_EQ(again->Animations().ItemAt(0).Name, "stand");
  EXPECT_EQ(again->Animations().ItemAt(1).StartFrame(), 40);

  std::string bad = header;
  // An animation has no "frames" key; an unknown key must fail the load rather than be skipped.
  bad.replace(bad.find("[]"), 2, R"([{"class": "TActor", "animations": [{"name": "x", "frames": 3}]}])");
  EXPECT_THROW(copy.LoadSceneText(bad, "bad.json"), ESceneFileError);
}

}  // namespace
}  // namespace paseo

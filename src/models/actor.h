#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "models/actor_animations.h"
#include "models/base_mesh.h"

namespace paseo {

class TActor;
using TActorNotifyEvent = std::function<void(TActor& sender)>;

// The animated mesh: its model's morph targets are frames, which it steps through over time
// (AnimationMode, Interval), drawing the blend of the current frame and the next. Named frame
// ranges (Animations) are played by name.
class TActor : public TBaseMesh {
  PASEO_SCENE_OBJECT_CLASS(TActor)

public:
  TActor();
  ~TActor() override;

  // For aarMorph the common morph target count of the model; 0 otherwise (Paseo builds no
  // skeletons).
  int FrameCount() const;

  std::int32_t StartFrame() const { return start_frame_; }
  std::int32_t EndFrame() const { return end_frame_; }
  std::int32_t CurrentFrame() const { return current_frame_; }
  // Both ignore values outside 0 .. FrameCount() - 1. SetStartFrame raises the end frame to a
  // later start and the current frame to the start; SetEndFrame lowers the current frame to
  // the end but leaves the start alone, so an end set below the start stands as set.
  void SetStartFrame(std::int32_t frame);
  void SetEndFrame(std::int32_t frame);
  // Clamped into the model's frames; resets the delta, may end or turn the animation round,
  // and fires OnFrameChanged. Setting the current value does nothing at all.
  void SetCurrentFrame(std::int32_t frame);

  TActorAnimationReference Reference() const { return reference_; }
  void SetReference(TActorAnimationReference reference) { reference_ = reference; }
  float CurrentFrameDelta() const { return current_frame_delta_; }
  void SetCurrentFrameDelta(float delta) { current_frame_delta_ = delta; }
  TActorFrameInterpolation FrameInterpolation() const { return frame_interpolation_; }
  void SetFrameInterpolation(TActorFrameInterpolation interpolation) { frame_interpolation_ = interpolation; }
  // Milliseconds per frame.
  std::int32_t Interval() const { return interval_; }
  void SetInterval(std::int32_t interval) { interval_ = interval; }
  TActorAnimationMode AnimationMode() const { return animation_mode_; }
  void SetAnimationMode(TActorAnimationMode mode) { animation_mode_ = mode; }
  TActorOptions Options() const { return options_; }
  void SetOptions(TActorOptions options) { options_ = options; }

  TActorAnimations& Animations() { return animations_; }
  const TActorAnimations& Animations() const { return animations_; }
  // Makes the actor's list a copy of the given one.
  void SetAnimations(const TActorAnimations& animations) { animations_.Assign(animations); }

  TActorNotifyEvent OnFrameChanged;
  TActorNotifyEvent OnEndFrameReached;
  TActorNotifyEvent OnStartFrameReached;

  // The frame after the current one in the current mode; a pending smooth target's first
  // frame in every mode but aamExternal.
  std::int32_t NextFrameIndex() const;
  // Steps count frames, firing OnEndFrameReached / OnStartFrameReached on every step that
  // ends on those frames.
  void AdvanceFrames(std::int32_t count);

  // PlayAnimationItem with the animation of that name (ASCII letter case ignored); an unknown
  // name does nothing.
  void PlayAnimation(std::string_view name, bool smooth);
  // smooth: the animation becomes the pending target, blended towards until the next frame
  // step switches to it. Otherwise its reference and range are taken at once and the current
  // frame becomes its (possibly clamped) start. None does nothing.
  void PlayAnimationItem(TActorAnimation* animation, bool smooth);
  const TActorAnimation* SmoothTarget() const { return smooth_target_; }
  // The name of the first animation whose range holds the current frame; empty when none.
  std::string CurrentAnimationName() const;

  // One progress step with the elapsed time in seconds: the scene object's own progress
  // (children, behaviours, OnProgress), then the frames advance by deltaTime / Interval.
  void ProgressAnimation(double deltaTime, double newTime = 0);
  void DoProgress(const TProgressTimes& times) override;

  // Sets the model to the current frame, blended towards the next one with afpLinear.
  void DrawStep() override;

  // Loading a model (a non-empty name) empties the animation list first.
  void LoadModelStream(const std::string& fileName, TStream& stream) override;

  void WriteProperties(TPropertyWriter& writer) const override;
  void ReadProperties(TPropertyReader& reader) override;

protected:
  // The range becomes the whole model, the current frame the first; OnFrameChanged fires.
  void AfterLoad() override;

private:
  friend class TActorAnimation;
  void ForgetSmoothTarget(const TActorAnimation& animation) {
    if (smooth_target_ == &animation) smooth_target_ = nullptr;
  }
  void AdvanceByTime(double deltaTime);

  std::int32_t start_frame_ = 0;
  std::int32_t end_frame_ = 0;
  TActorAnimationReference reference_ = aarMorph;
  std::int32_t current_frame_ = 0;
  float current_frame_delta_ = 0;
  TActorFrameInterpolation frame_interpolation_ = afpLinear;
  std::int32_t interval_ = 100;
  TActorAnimationMode animation_mode_ = aamNone;
  TActorAnimation* smooth_target_ = nullptr;  // one of animations_, or none; outlives them
  TActorAnimations animations_{this};
  TActorOptions options_ = aoSkeletonNormalizeNormals;
};

}  // namespace paseo

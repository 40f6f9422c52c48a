#include "models/actor.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/exceptions.h"
#include "platform/scene/scene_properties.h"

namespace paseo {

namespace {

// A tick that adds more frames than this steps only this many: such a tick (a machine woken
// from sleep) would otherwise hold the program for minutes, and a single-precision delta that
// large has no fraction left anyway.
constexpr float kMaxStepsPerTick = 1e6f;

const std::initializer_list<TEnumName<TActorAnimationReference>> kReferences = {
    {"aarMorph", aarMorph}, {"aarSkeleton", aarSkeleton}, {"aarNone", aarNone}};
const std::initializer_list<TEnumName<TActorAnimationMode>> kModes = {
    {"aamNone", aamNone},
    {"aamPlayOnce", aamPlayOnce},
    {"aamLoop", aamLoop},
    {"aamBounceForward", aamBounceForward},
    {"aamBounceBackward", aamBounceBackward},
    {"aamLoopBackward", aamLoopBackward},
    {"aamExternal", aamExternal}};
const std::initializer_list<TEnumName<TActorFrameInterpolation>> kInterpolations = {{"afpNone", afpNone},
                                                                                     {"afpLinear", afpLinear}};

void ReadAnimation(TPropertyReader& reader, TActorAnimation& animation) {
  reader.ReadString("name", animation.Name);
  std::int32_t start = animation.StartFrame(), end = animation.EndFrame();
  reader.ReadInteger("startFrame", start);
  reader.ReadInteger("endFrame", end);
  animation.StoreFrames(start, end);
  TActorAnimationReference reference = animation.Reference();
  reader.ReadEnum("reference", reference, kReferences);
  animation.StoreReference(reference);
  reader.CheckAllFieldsRead();
}

}  // namespace

TActor::TActor() = default;

TActor::~TActor() { animations_.ClearAll(); }

int TActor::FrameCount() const { return reference_ == aarMorph ? MeshObjects.CommonTargetCount() : 0; }

void TActor::SetStartFrame(std::int32_t frame) {
  if (frame >= 0 && frame < FrameCount() && frame != start_frame_) start_frame_ = frame;
  if (end_frame_ < start_frame_) end_frame_ = start_frame_;
  if (current_frame_ < start_frame_) SetCurrentFrame(start_frame_);
}

void TActor::SetEndFrame(std::int32_t frame) {
  if (frame >= 0 && frame < FrameCount() && frame != end_frame_) end_frame_ = frame;
  if (end_frame_ < current_frame_) SetCurrentFrame(end_frame_);
}

void TActor::SetCurrentFrame(std::int32_t frame) {
  if (frame == current_frame_) return;
  const int last = FrameCount() - 1;
  if (frame > last) {
    frame = last;
  } else if (frame < 0) {
    frame = 0;
  }
  current_frame_ = frame;
  current_frame_delta_ = 0;
  switch (animation_mode_) {
    case aamPlayOnce:
      if (current_frame_ == end_frame_) animation_mode_ = aamNone;
      break;
    case aamBounceForward:
      if (current_frame_ == end_frame_) animation_mode_ = aamBounceBackward;
      break;
    case aamBounceBackward:
      if (current_frame_ == start_frame_) animation_mode_ = aamBounceForward;
      break;
    default:
      break;
  }
  DropCachedExtents();
  NotifyChange();
  if (OnFrameChanged) OnFrameChanged(*this);
}

std::int32_t TActor::NextFrameIndex() const {
  // 64 bits, so that frame numbers stored unclamped cannot overflow the sums.
  const std::int64_t s = start_frame_, e = end_frame_, c = current_frame_;
  if (smooth_target_ != nullptr && animation_mode_ != aamExternal) return smooth_target_->StartFrame();
  std::int64_t next = c;
  switch (animation_mode_) {
    case aamNone:
    case aamPlayOnce:
      next = std::min(c + 1, e);
      break;
    case aamLoop:
    case aamBounceForward:
      next = c + 1 <= e ? c + 1 : std::min(e, c - e + s);
      break;
    case aamBounceBackward:
    case aamLoopBackward:
      next = c - 1 >= s ? c - 1 : std::max(s, e - (s - c));
      break;
    case aamExternal:
      next = c;
      break;
    default:
      throw EAssertionFailed("Assertion failure (animation mode " + std::to_string(animation_mode_) +
                             " is not a TActorAnimationMode)");
  }
  return static_cast<std::int32_t>(next);
}

void TActor::AdvanceFrames(std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    SetCurrentFrame(NextFrameIndex());
    if (OnEndFrameReached && current_frame_ == end_frame_) OnEndFrameReached(*this);
    if (OnStartFrameReached && current_frame_ == start_frame_) OnStartFrameReached(*this);
  }
}

void TActor::PlayAnimation(std::string_view name, bool smooth) {
  PlayAnimationItem(animations_.FindByName(name), smooth);
}

void TActor::PlayAnimationItem(TActorAnimation* animation, bool smooth) {
  if (animation == nullptr) return;
  if (smooth) {
    // The pending target is watched through the list that owns it, so it must be ours.
    if (animation->Collection() != &animations_)
      throw EAssertionFailed("Assertion failure (a smooth switch needs one of the actor's own animations)");
    smooth_target_ = animation;
    current_frame_delta_ = 0;
    return;
  }
  reference_ = animation->Reference();
  SetStartFrame(animation->StartFrame());
  SetEndFrame(animation->EndFrame());
  SetCurrentFrame(start_frame_);
}

std::string TActor::CurrentAnimationName() const {
  const TActorAnimation* animation = animations_.FindByFrame(current_frame_, reference_);
  return animation != nullptr ? animation->Name : std::string();
}

void TActor::ProgressAnimation(double deltaTime, double newTime) { DoProgress(TProgressTimes{deltaTime, newTime}); }

void TActor::DoProgress(const TProgressTimes& times) {
  TBaseMesh::DoProgress(times);
  AdvanceByTime(times.deltaTime);
}

void TActor::AdvanceByTime(double deltaTime) {
  // Time does not run backwards, and NaN would stick in the delta (it never exceeds 1) and be
  // blended into the model: such a tick steps nothing and leaves the delta as it was.
  if (!(deltaTime >= 0)) return;
  if (animation_mode_ == aamNone || interval_ <= 0 || start_frame_ == end_frame_ || FrameCount() <= 1) return;
  current_frame_delta_ = static_cast<float>(current_frame_delta_ + deltaTime * 1000 / interval_);
  if (current_frame_delta_ > 1) {
    if (smooth_target_ != nullptr) {
      TActorAnimation* target = smooth_target_;
      PlayAnimationItem(target, false);
      smooth_target_ = nullptr;
    }
    const float whole = std::min(std::trunc(current_frame_delta_), kMaxStepsPerTick);
    float rest = current_frame_delta_ - std::trunc(current_frame_delta_);
    if (!std::isfinite(rest)) rest = 0;
    AdvanceFrames(static_cast<std::int32_t>(whole));
    current_frame_delta_ = rest;
    DropCachedExtents();
    NotifyChange();
  } else if (frame_interpolation_ != afpNone) {
    NotifyChange();
  }
}

void TActor::DrawStep() {
  if (reference_ != aarMorph) return;
  // Frames outside the model are never read: a range or smooth target taken from an animation
  // list can name frames the model does not have, and the current frame is -1 without any.
  const int count = FrameCount();
  if (current_frame_ < 0 || current_frame_ >= count) return;
  const std::int32_t next = NextFrameIndex();
  if (next < 0) return;
  if (frame_interpolation_ == afpLinear && next < count) {
    MeshObjects.BlendTargetsAll(current_frame_, next, current_frame_delta_);
  } else {
    MeshObjects.ApplyTargetAll(current_frame_);
  }
  DropCachedExtents();
  // The positions drawn are the actor's extents now: a world box kept by the collision manager
  // must be worked out again.
  TouchChangeRevision();
}

void TActor::LoadModelStream(const std::string& fileName, TStream& stream) {
  if (!fileName.empty()) animations_.ClearAll();
  TBaseMesh::LoadModelStream(fileName, stream);
}

void TActor::AfterLoad() {
  start_frame_ = 0;
  end_frame_ = FrameCount() - 1;
  current_frame_ = 0;
  if (OnFrameChanged) OnFrameChanged(*this);
  NotifyStructureChanged();
}

void TActor::WriteProperties(TPropertyWriter& writer) const {
  TBaseMesh::WriteProperties(writer);
  writer.WriteInteger("startFrame", start_frame_);
  writer.WriteInteger("endFrame", end_frame_);
  writer.WriteEnum("reference", reference_, kReferences);
  writer.WriteInteger("currentFrame", current_frame_);
  writer.WriteFloat("currentFrameDelta", current_frame_delta_);
  writer.WriteEnum("frameInterpolation", frame_interpolation_, kInterpolations);
  writer.WriteEnum("animationMode", animation_mode_, kModes);
  writer.WriteInteger("interval", interval_);
  std::vector<std::string> options;
  if ((options_ & aoSkeletonNormalizeNormals) != 0) options.emplace_back("aoSkeletonNormalizeNormals");
  writer.WriteStringList("options", options);
  for (int i = 0; i < animations_.Count(); ++i) {
    const TActorAnimation& animation = animations_.ItemAt(i);
    TPropertyWriter entry = writer.AppendObject("animations");
    entry.WriteString("name", animation.Name);
    entry.WriteInteger("startFrame", animation.StartFrame());
    entry.WriteInteger("endFrame", animation.EndFrame());
    entry.WriteEnum("reference", animation.Reference(), kReferences);
  }
  writer.WriteBoolean("overlaySkeleton", OverlaySkeleton());
}

void TActor::ReadProperties(TPropertyReader& reader) {
  TBaseMesh::ReadProperties(reader);
  // The frame settings go through their setters, as for a person setting them: before a
  // model is loaded they clamp against no frames, and loading a model sets them afresh.
  std::int32_t frame = 0;
  if (reader.ReadInteger("startFrame", frame)) SetStartFrame(frame);
  if (reader.ReadInteger("endFrame", frame)) SetEndFrame(frame);
  reader.ReadEnum("reference", reference_, kReferences);
  if (reader.ReadInteger("currentFrame", frame)) SetCurrentFrame(frame);
  reader.ReadFloat("currentFrameDelta", current_frame_delta_);
  reader.ReadEnum("frameInterpolation", frame_interpolation_, kInterpolations);
  reader.ReadEnum("animationMode", animation_mode_, kModes);
  reader.ReadInteger("interval", interval_);
  if (const nlohmann::json* options = reader.ReadArray("options")) {
    TActorOptions read = 0;
    for (const nlohmann::json& option : *options) {
      if (!option.is_string() || option.get_ref<const std::string&>() != "aoSkeletonNormalizeNormals")
        reader.Fail("options", "expected names among aoSkeletonNormalizeNormals");
      read |= aoSkeletonNormalizeNormals;
    }
    options_ = read;
  }
  if (const nlohmann::json* animations = reader.ReadArray("animations")) {
    // Frame numbers are kept as written, as the animation list file keeps them: the model
    // that gives them meaning is loaded later.
    TActorAnimations read;
    for (std::size_t i = 0; i < animations->size(); ++i) {
      const nlohmann::json& entry = (*animations)[i];
      const std::string place = reader.Place() + ", animation " + std::to_string(i);
      if (!entry.is_object()) reader.Fail("animations", "expected objects with name, startFrame, endFrame, reference");
      TPropertyReader fields(entry, place);
      ReadAnimation(fields, read.Add());
    }
    SetAnimations(read);
  }
  bool overlay = OverlaySkeleton();
  if (reader.ReadBoolean("overlaySkeleton", overlay)) SetOverlaySkeleton(overlay);
}

}  // namespace paseo

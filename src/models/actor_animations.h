#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/streams.h"

namespace paseo {

class TActor;
class TActorAnimations;

enum TActorAnimationReference : std::uint8_t { aarMorph, aarSkeleton, aarNone };

enum TActorAnimationMode : std::uint8_t {
  aamNone,
  aamPlayOnce,
  aamLoop,
  aamBounceForward,
  aamBounceBackward,
  aamLoopBackward,
  aamExternal,
};

enum TActorFrameInterpolation : std::uint8_t { afpNone, afpLinear };

enum TActorOption : std::uint8_t { aoSkeletonNormalizeNormals = 1 };
using TActorOptions = std::uint8_t;  // bits of TActorOption

// A named range of frames of an actor.
class TActorAnimation {
public:
  // Detached animations clamp as if their actor had no frames.
  explicit TActorAnimation(TActorAnimations* collection = nullptr) : collection_(collection) {}
  // Stops being its actor's pending smooth target.
  ~TActorAnimation();
  TActorAnimation(const TActorAnimation&) = delete;
  TActorAnimation& operator=(const TActorAnimation&) = delete;

  TActorAnimations* Collection() const { return collection_; }
  // Its position in its list; -1 while detached.
  int Index() const;
  // "<index> - <name> [<start> - <end>]".
  std::string DisplayName() const;

  std::string Name;

  std::int32_t StartFrame() const { return start_frame_; }
  std::int32_t EndFrame() const { return end_frame_; }
  TActorAnimationReference Reference() const { return reference_; }
  // Clamped into 0 .. ReferenceFrameCount() - 1 (below 0 gives 0, at or past the count gives
  // the count - 1, so -1 without frames); the other end follows when it would cross.
  void SetStartFrame(std::int32_t frame);
  void SetEndFrame(std::int32_t frame);
  // A new reference re-clamps both ends against it.
  void SetReference(TActorAnimationReference reference);
  // Plain stores, as an animation line or a scene file gives them: no clamping.
  void StoreFrames(std::int32_t startFrame, std::int32_t endFrame) {
    start_frame_ = startFrame;
    end_frame_ = endFrame;
  }
  void StoreReference(TActorAnimationReference reference) { reference_ = reference; }

  // Frames its reference has in the owning actor: the common morph target count for
  // aarMorph, 0 for aarSkeleton (Paseo builds no skeletons); aarNone is an assertion error.
  int ReferenceFrameCount() const;

  // Fills the animation from one line of an animation list: name, start and end frame, and
  // optionally "morph" or "skeleton". Raises EAssertionFailed for fewer than three fields or
  // another reference word, EConvertError "'x' is not a valid integer value" for a frame that
  // is not an integer; fields read before the error stay set.
  void ParseAnimationLine(std::string_view line);

  // Name, frames and reference of another animation, stored as they are.
  void Assign(const TActorAnimation& other);

private:
  friend class TActorAnimations;
  TActorAnimations* collection_;
  std::int32_t start_frame_ = 0;
  std::int32_t end_frame_ = 0;
  TActorAnimationReference reference_ = aarMorph;
};

// Splits an animation line into fields: commas and runs of bytes 1 to 32 separate them, blanks
// around a comma are ignored, a field starting with a double quote runs to its closing quote
// (a doubled quote inside standing for one), and a comma that ends the line adds an empty
// field. A zero byte ends the text.
std::vector<std::string> SplitAnimationLine(std::string_view line);

// The named animations of an actor, in order; owns them.
class TActorAnimations {
public:
  explicit TActorAnimations(TActor* owner = nullptr) : owner_(owner) {}
  ~TActorAnimations();
  TActorAnimations(const TActorAnimations&) = delete;
  TActorAnimations& operator=(const TActorAnimations&) = delete;

  TActor* Owner() const { return owner_; }
  int Count() const { return static_cast<int>(items_.size()); }
  // An index outside the list is an assertion error.
  TActorAnimation& ItemAt(int index) const;
  int IndexOf(const TActorAnimation& animation) const;

  // Appends a new, empty animation.
  TActorAnimation& Add();
  // Removes and frees one animation.
  void Delete(int index);
  void ClearAll();
  // Becomes a copy of the other list (its animations stored as they are).
  void Assign(const TActorAnimations& other);

  // The first animation of that name, ASCII letter case ignored; none otherwise.
  TActorAnimation* FindByName(std::string_view name) const;
  // The first animation whose range holds the frame and whose reference is the one given.
  TActorAnimation* FindByFrame(std::int32_t frame, TActorAnimationReference reference) const;

  // Opens the file ("File not found: ..." when it is missing; the list is then untouched) and
  // reads it with ReadAnimationsStream.
  void LoadAnimationsFile(const std::string& fileName);
  // Replaces the list by an animation list: "AAF", a count, then that many animation lines,
  // each ended by carriage return and line feed. A header other than "AAF" is an assertion
  // error (the list stays empty); a count that is not an integer is EConvertError; the file
  // ending before a counted line is EReadError. On any error the animations read so far stay.
  void ReadAnimationsStream(TStream& stream);

private:
  TActor* owner_;
  std::vector<std::unique_ptr<TActorAnimation>> items_;
};

}  // namespace paseo

#include "models/actor_animations.h"

#include <algorithm>
#include <cstdio>

#include "models/actor.h"
#include "platform/core/ascii.h"
#include "platform/core/exceptions.h"
#include "platform/core/file_open.h"
#include "platform/core/int_parse.h"

namespace paseo {

namespace {

// The place named after "Assertion failure": what the list broke, which tells the person more
// than a source line would.
[[noreturn]] void AssertionFailure(const char* what) {
  throw EAssertionFailed(std::string("Assertion failure (") + what + ")");
}

constexpr bool IsSeparatorBlank(char c) { return c >= 1 && c <= ' '; }

std::int32_t ToInteger(const std::string& text) {
  const std::optional<std::int32_t> value = ParseInt32(text);
  if (!value) throw EConvertError("'" + text + "' is not a valid integer value");
  return *value;
}

// Lines ended by carriage return and line feed, read from a stream in blocks. A lone carriage
// return or line feed is part of the line.
class AnimationLineReader {
public:
  explicit AnimationLineReader(TStream& stream) : stream_(stream) {}

  // The next line without its line end. A last line that the file ends without a line end is
  // taken as it is (editors often leave it so); nothing at all left is EReadError, so a count
  // larger than the lines present fails instead of inventing animations.
  std::string ReadLine() {
    ++line_number_;
    std::string line;
    for (;;) {
      if (position_ == filled_ && !Fill()) {
        if (line.empty())
          throw EReadError("Animation list ends before line " + std::to_string(line_number_));
        return line;
      }
      const char c = buffer_[position_++];
      if (c == '\n' && !line.empty() && line.back() == '\r') {
        line.pop_back();
        return line;
      }
      line.push_back(c);
    }
  }

private:
  bool Fill() {
    filled_ = stream_.Read(buffer_, sizeof buffer_);
    position_ = 0;
    return filled_ > 0;
  }

  TStream& stream_;
  char buffer_[4096];
  std::size_t filled_ = 0;
  std::size_t position_ = 0;
  int line_number_ = 0;
};

}  // namespace

std::vector<std::string> SplitAnimationLine(std::string_view line) {
  // A zero byte ends the text, as it ends the zero-terminated text the format was made for.
  line = line.substr(0, std::min(line.size(), line.find('\0')));
  std::vector<std::string> fields;
  std::size_t p = 0;
  const std::size_t end = line.size();
  const auto skipBlanks = [&] {
    while (p < end && IsSeparatorBlank(line[p])) ++p;
  };
  skipBlanks();
  while (p < end) {
    std::string field;
    if (line[p] == '"') {
      // Runs to the matching closing quote, or to the end of the line when there is none.
      ++p;
      while (p < end) {
        if (line[p] == '"') {
          if (p + 1 < end && line[p + 1] == '"') {
            field.push_back('"');
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        field.push_back(line[p++]);
      }
    } else {
      const std::size_t start = p;
      while (p < end && !IsSeparatorBlank(line[p]) && line[p] != ',') ++p;
      field.assign(line.substr(start, p - start));
    }
    fields.push_back(std::move(field));
    skipBlanks();
    if (p < end && line[p] == ',') {
      if (p + 1 == end) fields.emplace_back();
      ++p;
      skipBlanks();
    }
  }
  return fields;
}

TActorAnimation::~TActorAnimation() {
  if (collection_ != nullptr && collection_->Owner() != nullptr) collection_->Owner()->ForgetSmoothTarget(*this);
}

int TActorAnimation::Index() const { return collection_ != nullptr ? collection_->IndexOf(*this) : -1; }

std::string TActorAnimation::DisplayName() const {
  return std::to_string(Index()) + " - " + Name + " [" + std::to_string(start_frame_) + " - " +
         std::to_string(end_frame_) + "]";
}

int TActorAnimation::ReferenceFrameCount() const {
  switch (reference_) {
    case aarMorph: {
      const TActor* actor = collection_ != nullptr ? collection_->Owner() : nullptr;
      return actor != nullptr ? actor->MeshObjects.CommonTargetCount() : 0;
    }
    case aarSkeleton:
      return 0;
    default:
      AssertionFailure("animation reference aarNone has no frames");
  }
}

namespace {

std::int32_t ClampToFrames(std::int32_t frame, int count) {
  if (frame < 0) return 0;
  if (frame >= count) return count - 1;
  return frame;
}

}  // namespace

void TActorAnimation::SetStartFrame(std::int32_t frame) {
  start_frame_ = ClampToFrames(frame, ReferenceFrameCount());
  if (end_frame_ < start_frame_) end_frame_ = start_frame_;
}

void TActorAnimation::SetEndFrame(std::int32_t frame) {
  end_frame_ = ClampToFrames(frame, ReferenceFrameCount());
  if (start_frame_ > end_frame_) start_frame_ = end_frame_;
}

void TActorAnimation::SetReference(TActorAnimationReference reference) {
  if (reference == reference_) return;
  reference_ = reference;
  SetStartFrame(start_frame_);
  SetEndFrame(end_frame_);
}

void TActorAnimation::ParseAnimationLine(std::string_view line) {
  const std::vector<std::string> fields = SplitAnimationLine(line);
  if (fields.size() < 3) AssertionFailure("an animation line needs a name, a start and an end frame");
  Name = fields[0];
  start_frame_ = ToInteger(fields[1]);
  end_frame_ = ToInteger(fields[2]);
  if (fields.size() == 4) {
    const std::string word = LowerCase(fields[3]);
    if (word == "morph") {
      SetReference(aarMorph);
    } else if (word == "skeleton") {
      SetReference(aarSkeleton);
    } else {
      AssertionFailure("an animation's reference is morph or skeleton");
    }
  } else {
    SetReference(aarMorph);
  }
}

void TActorAnimation::Assign(const TActorAnimation& other) {
  Name = other.Name;
  start_frame_ = other.start_frame_;
  end_frame_ = other.end_frame_;
  reference_ = other.reference_;
}

TActorAnimations::~TActorAnimations() { ClearAll(); }

TActorAnimation& TActorAnimations::ItemAt(int index) const {
  PASEO_ASSERT(index >= 0 && index < Count());
  return *items_[static_cast<std::size_t>(index)];
}

int TActorAnimations::IndexOf(const TActorAnimation& animation) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<std::size_t>(i)].get() == &animation) return i;
  return -1;
}

TActorAnimation& TActorAnimations::Add() {
  items_.push_back(std::make_unique<TActorAnimation>(this));
  return *items_.back();
}

void TActorAnimations::Delete(int index) {
  PASEO_ASSERT(index >= 0 && index < Count());
  // Out of the list first, so that the animation's destructor sees a consistent list.
  std::unique_ptr<TActorAnimation> gone = std::move(items_[static_cast<std::size_t>(index)]);
  items_.erase(items_.begin() + index);
}

void TActorAnimations::ClearAll() {
  while (!items_.empty()) Delete(Count() - 1);
}

void TActorAnimations::Assign(const TActorAnimations& other) {
  if (&other == this) return;
  ClearAll();
  items_.reserve(other.items_.size());
  for (const auto& animation : other.items_) Add().Assign(*animation);
}

TActorAnimation* TActorAnimations::FindByName(std::string_view name) const {
  for (const auto& animation : items_)
    if (SameText(animation->Name, name)) return animation.get();
  return nullptr;
}

TActorAnimation* TActorAnimations::FindByFrame(std::int32_t frame, TActorAnimationReference reference) const {
  for (const auto& animation : items_)
    if (animation->StartFrame() <= frame && frame <= animation->EndFrame() && animation->Reference() == reference)
      return animation.get();
  return nullptr;
}

void TActorAnimations::LoadAnimationsFile(const std::string& fileName) {
  const std::unique_ptr<TFileStream> file = OpenFileForReading(fileName);
  ReadAnimationsStream(*file);
}

void TActorAnimations::ReadAnimationsStream(TStream& stream) {
  ClearAll();
  AnimationLineReader lines(stream);
  if (lines.ReadLine() != "AAF") AssertionFailure("an animation list begins with the line AAF");
  const std::int32_t count = ToInteger(lines.ReadLine());
  // Each animation needs a line of the file, so the count is never trusted for a reservation.
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string line = lines.ReadLine();
    Add().ParseAnimationLine(line);
  }
}

}  // namespace paseo

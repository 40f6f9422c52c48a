/*
 * Advances the cadenced time from an injected clock and hands each step first to the scene, then
 * to OnProgress. Enabling only marks the clock reading as stale; Progress takes the new baseline.
 */
#include "platform/scene/cadencer.h"

#include <chrono>

#include "platform/scene/scene.h"

namespace paseo {

double SteadyClockSeconds() {
  using Clock = std::chrono::steady_clock;
  // Set on the first call, so the seconds count from then.
  static const Clock::time_point start = Clock::now();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TCadencer::TCadencer(TCadencerClock clock) : clock_(std::move(clock)) {
  last_clock_ = clock_();
  clock_started_ = true;
}

void TCadencer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // The clock is read afresh at the next tick, so the pause is not counted.
  if (enabled_) clock_started_ = false;
}

void TCadencer::Progress() {
  if (!enabled_ || progressing_) return;
  progressing_ = true;
  try {
    const double now = clock_();
    if (!clock_started_) {
      last_clock_ = now;
      clock_started_ = true;
    }
    const double deltaTime = (now - last_clock_) * time_multiplier_;
    // Stored before the handlers run, so time they spend counts in the next tick. With multiplier
    // 2, readings 10.0 and 10.5 give a delta of 1.0.
    last_clock_ = now;
    current_time_ += deltaTime;
    if (scene_ != nullptr) scene_->Progress(deltaTime, current_time_);
    if (OnProgress) OnProgress(*this, deltaTime, current_time_);
  } catch (...) {
    progressing_ = false;
    // Cleared before OnError runs, so a handler that enables the cadencer again has the last word.
    enabled_ = false;
    if (!OnError) throw;
    OnError(*this, std::current_exception());
    return;
  }
  progressing_ = false;
}

}  // namespace paseo

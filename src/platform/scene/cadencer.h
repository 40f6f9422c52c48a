#pragma once

#include <exception>
#include <functional>

namespace paseo {

class TScene;
class TCadencer;

using TCadencerProgressEvent = std::function<void(TCadencer& sender, double deltaTime, double newTime)>;
// Whoever shows errors to the user (the window's default handler).
using TCadencerErrorEvent = std::function<void(TCadencer& sender, std::exception_ptr error)>;
// A steady clock in seconds.
using TCadencerClock = std::function<double()>;

// Seconds from the process's steady high-resolution clock.
double SteadyClockSeconds();

// Drives the scene's time. Each tick lets the scene progress by the time elapsed since the
// previous tick, then fires OnProgress with the same times. The clock is injectable so that
// tests can set the time.
class TCadencer {
public:
  explicit TCadencer(TCadencerClock clock = SteadyClockSeconds);

  TScene* Scene() const { return scene_; }
  void SetScene(TScene* scene) { scene_ = scene; }

  // Time stops while the cadencer is disabled: after it is enabled again, the next tick does
  // not count the pause.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  double TimeMultiplier() const { return time_multiplier_; }
  void SetTimeMultiplier(double multiplier) { time_multiplier_ = multiplier; }

  // Seconds of cadenced time at the last tick (multiplier applied).
  double CurrentTime() const { return current_time_; }

  // One tick; does nothing while disabled or while a tick is already running (a message
  // pump inside a handler). An error in the tick disables the cadencer and goes to OnError;
  // without an OnError handler it propagates.
  void Progress();

  TCadencerProgressEvent OnProgress;
  TCadencerErrorEvent OnError;

private:
  TCadencerClock clock_;
  TScene* scene_ = nullptr;
  bool enabled_ = true;
  bool progressing_ = false;
  double time_multiplier_ = 1;
  double last_clock_ = 0;
  bool clock_started_ = false;
  double current_time_ = 0;
};

}  // namespace paseo

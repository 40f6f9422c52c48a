#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace paseo {

struct HeadlessOptions {
  std::string sceneFile;  // the scene description (.scn)
  std::int32_t width = 1280;
  std::int32_t height = 720;
  std::string snapshotFile;  // empty: none
  std::string reportFile;    // empty: none; "-": standard output
  std::string scriptFile;    // empty: no commands
  bool showCollision = false;  // draw the collision volumes over the view
};

// Exit statuses of the headless runner.
inline constexpr int kHeadlessOk = 0;
inline constexpr int kHeadlessWalkthroughError = 1;  // the loading sequence or a tick raised an error
inline constexpr int kHeadlessUsageError = 2;        // bad script, no offscreen context, unwritable output

// Runs the walkthrough without a window (docs/paseo-headless.md): the loading sequence and the
// window's handlers on a simulated clock of 1/60 s per tick, drawing offscreen after every
// tick once the view is visible, the script's commands, then the snapshot and the report.
// Model formats must be registered. Messages for the person go to err.
int RunHeadless(const HeadlessOptions& options, std::ostream& out, std::ostream& err);

}  // namespace paseo

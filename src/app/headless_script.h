#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace paseo {

// One command of a headless walking script.
struct ScriptCommand {
  enum Kind : std::uint8_t { press, wait, drag, snapshot, stall, look, doubleclick, wheel };
  Kind kind = wait;
  std::vector<std::int32_t> keys;  // press, stall: virtual-key codes held
  std::int64_t ticks = 0;          // press, wait: simulated ticks of 1/60 s
  double seconds = 0;              // stall: the elapsed time of its one tick
  std::int32_t dx = 0, dy = 0;     // drag, look; doubleclick: the pixel; wheel: dx notches
  std::string file;                // snapshot
  std::int32_t line = 0;           // where it stands in the script, from 1
};

// Ticks per simulated second, and the longest time one command may simulate (an hour), so
// that no script runs for days.
inline constexpr std::int32_t kScriptTicksPerSecond = 60;
inline constexpr double kScriptMaxSeconds = 3600;

// Parses a script, one command per line, '#' starting a comment:
//   press KEY[+KEY...] SECONDS   (KEY: Up, Down, Left, Right, Shift, Ctrl, W, A, S, D, Q, E, F,
//                                 C, M, Space, PgUp, PgDn, Home, Esc, F1, Plus, Minus, 1 to 9;
//                                 each key goes down once at the start, then is held)
//   wait SECONDS
//   drag DX DY                   (whole pixels)
//   look DX DY                   (the mouse looking, relative motion in pixels)
//   doubleclick X Y              (a double click at that pixel of the view)
//   wheel NOTCHES                (the mouse wheel, up positive)
//   snapshot FILE.png
//   stall SECONDS [KEY[+KEY...]]   (one tick of that elapsed time, the keys held)
// Seconds are rounded to whole ticks. A bad line raises EConvertError naming the source and
// the line: "walk.txt:3: unknown key \"Jump\"".
std::vector<ScriptCommand> ParseScript(std::string_view text, const std::string& sourceName);

}  // namespace paseo

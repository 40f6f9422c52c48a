#pragma once

#include <cstdint>
#include <memory>

namespace paseo {

// The X server's keymap: which keys are physically down right now, whoever has the focus.
// Kept apart from Qt code because Xlib's macros (KeyPress, None, ...) clash with Qt's names.
class X11Keymap {
public:
  // display is an Xlib Display*; none gives none.
  static std::unique_ptr<X11Keymap> Open(void* display);
  ~X11Keymap();

  // Asks the server at each call (one round trip), so the answer is the state at that moment.
  // Unknown virtual-key codes answer false.
  bool IsKeyPressed(std::int32_t virtualKey) const;

private:
  explicit X11Keymap(void* display);
  // The X key codes of a virtual key (both Shift keys, both Ctrl keys, an arrow).
  struct Codes {
    std::uint8_t a = 0, b = 0;
  };
  Codes CodesOf(std::int32_t virtualKey) const;

  void* display_;
  Codes shift_, control_, left_, up_, right_, down_;
  Codes space_, prior_, next_, home_, escape_;
  // Whether the server numbers its keys as Linux's evdev driver does (every X server of a
  // Linux desktop, Xvfb too): then a letter's place has a fixed key code.
  bool evdev_ = false;
};

}  // namespace paseo

/*
 * Answers whether a virtual key is down by translating it to X key codes and testing their bits in
 * the server's key state. The codes are looked up once at construction, so a query only has to
 * fetch the state.
 */
#include "app/x11_keymap.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "app/input_state.h"

namespace paseo {

namespace {

std::uint8_t Code(Display* display, KeySym sym) { return static_cast<std::uint8_t>(XKeysymToKeycode(display, sym)); }

}  // namespace

std::unique_ptr<X11Keymap> X11Keymap::Open(void* display) {
  if (display == nullptr) return nullptr;
  // The constructor is private, which std::make_unique cannot reach, hence the plain new.
  return std::unique_ptr<X11Keymap>(new X11Keymap(display));
}

X11Keymap::X11Keymap(void* display) : display_(display) {
  auto* d = static_cast<Display*>(display);
  shift_ = {Code(d, XK_Shift_L), Code(d, XK_Shift_R)};
  control_ = {Code(d, XK_Control_L), Code(d, XK_Control_R)};
  left_ = {Code(d, XK_Left), Code(d, XK_KP_Left)};
  up_ = {Code(d, XK_Up), Code(d, XK_KP_Up)};
  right_ = {Code(d, XK_Right), Code(d, XK_KP_Right)};
  down_ = {Code(d, XK_Down), Code(d, XK_KP_Down)};
}

X11Keymap::~X11Keymap() = default;

X11Keymap::Codes X11Keymap::CodesOf(std::int32_t virtualKey) const {
  switch (virtualKey) {
    case VK_SHIFT: return shift_;
    case VK_CONTROL: return control_;
    case VK_LEFT: return left_;
    case VK_UP: return up_;
    case VK_RIGHT: return right_;
    case VK_DOWN: return down_;
    // Two zero codes, which IsKeyPressed counts as not down.
    default: return {};
  }
}

bool X11Keymap::IsKeyPressed(std::int32_t virtualKey) const {
  const Codes codes = CodesOf(virtualKey);
  // One bit per key code, 256 in all: code 50 is in byte 50 / 8 = 6 under mask 1 << 2.
  char keys[32] = {};
  XQueryKeymap(static_cast<Display*>(display_), keys);
  // Key code 0 means the keyboard has no key for that symbol.
  const auto down = [&](std::uint8_t code) { return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0; };
  return down(codes.a) || down(codes.b);
}

}  // namespace paseo

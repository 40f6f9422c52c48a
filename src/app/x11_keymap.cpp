#include "app/x11_keymap.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "app/input_state.h"
#include "app/key_places.h"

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
  space_ = {Code(d, XK_space), 0};
  prior_ = {Code(d, XK_Prior), Code(d, XK_KP_Prior)};
  next_ = {Code(d, XK_Next), Code(d, XK_KP_Next)};
  home_ = {Code(d, XK_Home), Code(d, XK_KP_Home)};
  escape_ = {Code(d, XK_Escape), 0};
  evdev_ = escape_.a == 9 && space_.a == 65;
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
    case VK_SPACE: return space_;
    case VK_PRIOR: return prior_;
    case VK_NEXT: return next_;
    case VK_HOME: return home_;
    case VK_ESCAPE: return escape_;
    default: break;
  }
  // Letters by their place: the evdev code of the key a US layout prints them on; on another
  // numbering, the key that prints the letter.
  if (const std::uint8_t code = PlaceCode(virtualKey); code != 0) {
    if (evdev_) return {code, 0};
    if (virtualKey >= 'A' && virtualKey <= 'Z')
      return {Code(static_cast<Display*>(display_), static_cast<KeySym>(XK_a + (virtualKey - 'A'))), 0};
  }
  return {};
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

#pragma once

#include <cstdint>

#include "app/input_state.h"

namespace paseo {

// The key code Linux's evdev numbering (and so X servers and Wayland compositors, which add 8)
// gives the place of a letter or digit key of a US layout; 0 for other keys. The places do not
// move with the layout: VK_W is the key under the left hand's middle finger everywhere. (The
// window's key presses take F and M by the letter they print instead: see VirtualKeyOf.)
inline std::uint8_t PlaceCode(std::int32_t virtualKey) {
  switch (virtualKey) {
    case VK_Q: return 24;
    case VK_W: return 25;
    case VK_E: return 26;
    case VK_A: return 38;
    case VK_S: return 39;
    case VK_D: return 40;
    case VK_F: return 41;
    case VK_C: return 54;
    case VK_M: return 58;
    default: break;
  }
  if (virtualKey >= VK_1 && virtualKey <= VK_9) return static_cast<std::uint8_t>(10 + (virtualKey - VK_1));
  if (virtualKey == VK_0) return 19;
  return 0;
}

// The letter or digit key at that place (the inverse of PlaceCode), or 0.
inline std::int32_t VirtualKeyOfPlace(std::uint32_t code) {
  static constexpr std::int32_t kPlaced[] = {VK_Q, VK_W, VK_E, VK_A, VK_S, VK_D, VK_F, VK_C, VK_M, VK_0};
  for (const std::int32_t key : kPlaced)
    if (PlaceCode(key) == code) return key;
  if (code >= 10 && code <= 18) return VK_1 + static_cast<std::int32_t>(code - 10);
  return 0;
}

}  // namespace paseo

#pragma once

#include <cstdint>

namespace paseo {

// Virtual-key codes of the keys the character is steered with.
enum TVirtualKey : std::int32_t {
  VK_SHIFT = 16,
  VK_CONTROL = 17,
  VK_LEFT = 37,
  VK_UP = 38,
  VK_RIGHT = 39,
  VK_DOWN = 40,
};

// What mouse handlers are told is held: keyboard modifiers, mouse buttons, a double click.
enum TShiftStateFlag : std::uint8_t {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64,
};
using TShiftState = std::uint8_t;  // bits of TShiftStateFlag

enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

}  // namespace paseo

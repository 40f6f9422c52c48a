#pragma once

#include <cstdint>

namespace paseo {

// Virtual-key codes of the keys the character is steered with. Digits and letters name keys by
// their place on the keyboard, where a US layout prints them, whatever the layout in use
// prints there: W, A, S and D are the four keys under the left hand on an AZERTY keyboard too
// (which prints Z, Q, S and D on them).
enum TVirtualKey : std::int32_t {
  VK_SHIFT = 16,
  VK_CONTROL = 17,
  VK_ESCAPE = 27,
  VK_SPACE = 32,
  VK_PRIOR = 33,  // Page Up
  VK_NEXT = 34,   // Page Down
  VK_HOME = 36,
  VK_LEFT = 37,
  VK_UP = 38,
  VK_RIGHT = 39,
  VK_DOWN = 40,
  VK_0 = '0',
  VK_1 = '1',
  VK_9 = '9',
  VK_A = 'A',
  VK_C = 'C',
  VK_D = 'D',
  VK_E = 'E',
  VK_F = 'F',
  VK_M = 'M',
  VK_Q = 'Q',
  VK_S = 'S',
  VK_W = 'W',
  VK_ADD = 107,       // + of the keypad
  VK_SUBTRACT = 109,  // - of the keypad
  VK_F1 = 112,
  VK_OEM_PLUS = 187,   // the key right of 0 on a US layout (= and +)
  VK_OEM_MINUS = 189,  // the key right of 0's neighbour (- and _)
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

#include "app/keyboard_state.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include "app/input_state.h"
#include "app/key_places.h"
#include "app/x11_keymap.h"

namespace paseo {

std::int32_t VirtualKeyOf(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_F1: return VK_F1;
    default: break;
  }
  // F (fly) and M (the map) are named for what they do: they go by the letter they print,
  // wherever the layout has it. The walking letters and the digits go by their place, which
  // X11 and Wayland tell as the key's code; the keypad's + and - are told by what they print,
  // as the layout's own + and - keys.
  if (key.key() == Qt::Key_F) return VK_F;
  if (key.key() == Qt::Key_M) return VK_M;
  if (const std::int32_t placed = VirtualKeyOfPlace(key.nativeScanCode()); placed != 0 && placed != VK_F && placed != VK_M) return placed;
  switch (key.key()) {
    case Qt::Key_Plus: return (key.modifiers() & Qt::KeypadModifier) != 0 ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Minus: return (key.modifiers() & Qt::KeypadModifier) != 0 ? VK_SUBTRACT : VK_OEM_MINUS;
    default: return 0;
  }
}

namespace {

void* X11Display() {
#if defined(PASEO_HAVE_X11)
  // Null when Qt runs on another platform, such as Wayland, even in a build with X11 support.
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) return x11->display();
#endif
  return nullptr;
}

}  // namespace

KeyboardState::KeyboardState(QObject* parent) : QObject(parent), keymap_(X11Keymap::Open(X11Display())) {
  if (keymap_ == nullptr) qGuiApp->installEventFilter(this);
}

KeyboardState::~KeyboardState() = default;

bool KeyboardState::IsKeyPressed(std::int32_t virtualKey) const {
  if (keymap_ != nullptr) return keymap_->IsKeyPressed(virtualKey);
  return down_.count(virtualKey) > 0;
}

bool KeyboardState::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (const std::int32_t code = VirtualKeyOf(*key); code != 0 && !key->isAutoRepeat()) {
        if (event->type() == QEvent::KeyPress)
          down_.insert(code);
        else
          down_.erase(code);
      }
      break;
    }
    case QEvent::ApplicationDeactivate:
      down_.clear();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace paseo

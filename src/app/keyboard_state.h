#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include <QObject>

class QKeyEvent;

namespace paseo {

// The virtual key of a key event (0 for keys the walkthrough does not use): letters and digits
// by their place on the keyboard.
std::int32_t VirtualKeyOf(const QKeyEvent& key);

class X11Keymap;

// The keyboard as the per-frame handler reads it: on X11 the server's keymap, queried at the
// moment of each call, whoever has the focus; on other window systems the keys this
// application has seen go down and not yet up (forgotten when it loses the focus, since the
// releases then go elsewhere).
class KeyboardState : public QObject {
public:
  // Installs itself as the application's event filter for the tracked keys.
  explicit KeyboardState(QObject* parent = nullptr);
  ~KeyboardState() override;

  bool IsKeyPressed(std::int32_t virtualKey) const;
  bool QueriesKeymap() const { return keymap_ != nullptr; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::unique_ptr<X11Keymap> keymap_;
  std::set<std::int32_t> down_;
};

}  // namespace paseo

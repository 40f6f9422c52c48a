#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// Presses or releases a key on the X server, as a person at the keyboard would.
void FakeKey(unsigned long keysym, bool down) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11->display();
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), down ? True : False, CurrentTime);
  XSync(display, False);
}

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QOpenGLWidget>
#include <QPoint>
#include <QTimer>

namespace paseo {

class SceneRenderer;
class ViewOverlays;
class Walkthrough;
struct RenderStats;

// Makes every OpenGL surface an OpenGL 3.3 core one with a depth buffer, what the renderer
// needs. Called once before the QApplication is made.
void UseRendererSurfaceFormat();

// Whether Qt's platform can give OpenGL to a widget, as the view needs; when it cannot, why
// (in Spanish, for the person who started the program). Platforms that draw without OpenGL
// (offscreen, minimal, VNC, the Linux frame buffer) cannot, and neither can a driver that gives
// no OpenGL 3.3 context: the view would crash in Qt rather than draw. Needs the QApplication.
bool WidgetsCanUseOpenGL(std::string& why);

// The 3D view: draws the walkthrough's scene through the viewer's camera with the renderer,
// runs the after-render handler after every frame, and hands mouse input to the walkthrough:
// the left-button drag orbits (with the buttons and modifiers held), the right button held
// looks round (in first person a click does, until Esc), the wheel changes the speed, a double
// click walks to the place clicked. The help, the modes and the map lie over it.
class SceneViewerWidget : public QOpenGLWidget {
  Q_OBJECT

public:
  SceneViewerWidget(Walkthrough& walkthrough, QWidget* parent);
  ~SceneViewerWidget() override;

  // Draws the scene once without showing it, so that the renderer builds its programs and
  // uploads the scene before the view is shown. A view never shown gets its OpenGL context
  // here, once the window is on screen; before that it does nothing. The after-render
  // handler does not run for this frame.
  void PrepareFrame();
  // What the last frame drawn cost; none while the view has no renderer.
  const RenderStats* LastFrameStats() const;

  // Looking with the mouse: the pointer is hidden and held where the look began, and its
  // motion turns the character and the view.
  bool Looking() const { return look_ != lookOff; }
  // Ends a look (Esc, the window losing the focus, leaving first person).
  void StopLook();
  // The help, modes and map over the view, after the walkthrough's modes changed.
  void UpdateOverlays();
  ViewOverlays& Overlays() { return *overlays_; }

signals:
  // Drawing failed (no OpenGL 3.3 core context, a renderer error); the view stops drawing.
  void renderFailed(const QString& message);
  // A mouse handler raised an error.
  void handlerFailed(const QString& message);

protected:
  void initializeGL() override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void ReleaseRenderer();
  // Draws into the bound framebuffer; false when drawing failed (the view then stops).
  bool DrawScene();
  void Fail(const char* message);
  enum Look : std::uint8_t { lookOff, lookHeld, lookLatched };
  void StartLook(Look how, const QPoint& globalAt);
  // Runs a walkthrough handler, turning its error into handlerFailed.
  template <typename Handler>
  void Guarded(Handler&& handler);

  Walkthrough& walkthrough_;
  std::unique_ptr<SceneRenderer> renderer_;
  bool failed_ = false;
  bool preparing_ = false;
  std::unique_ptr<ViewOverlays> overlays_;
  Look look_ = lookOff;
  QPoint look_origin_;  // global, where the pointer is held
  // A left click in first person starts a look once no second click has made it a double one.
  QTimer look_after_click_;
  QPoint left_pressed_at_;
  int wheel_rest_ = 0;  // eighths of a degree not yet a whole notch
};

}  // namespace paseo

#pragma once

#include <memory>
#include <string>

#include <QOpenGLWidget>

namespace paseo {

class SceneRenderer;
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
// runs the after-render handler after every frame, and hands mouse input to the orbit
// handlers with the buttons and modifiers held.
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

private:
  void ReleaseRenderer();
  // Draws into the bound framebuffer; false when drawing failed (the view then stops).
  bool DrawScene();
  void Fail(const char* message);

  Walkthrough& walkthrough_;
  std::unique_ptr<SceneRenderer> renderer_;
  bool failed_ = false;
  bool preparing_ = false;
};

}  // namespace paseo

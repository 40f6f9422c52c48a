#pragma once

#include <memory>

#include <QOpenGLWidget>

namespace paseo {

class SceneRenderer;
class Walkthrough;

// Makes every OpenGL surface an OpenGL 3.3 core one with a depth buffer, what the renderer
// needs. Called once before the QApplication is made.
void UseRendererSurfaceFormat();

// The 3D view: draws the walkthrough's scene through the viewer's camera with the renderer,
// runs the after-render handler after every frame, and hands mouse input to the orbit
// handlers with the buttons and modifiers held.
class SceneViewerWidget : public QOpenGLWidget {
  Q_OBJECT

public:
  SceneViewerWidget(Walkthrough& walkthrough, QWidget* parent);
  ~SceneViewerWidget() override;

  // Draws the scene once into the view's framebuffer without showing it, so that the
  // renderer builds its programs and uploads the scene before the view is shown. Does nothing
  // before the view has had its OpenGL context (it gets one when first shown).
  void PrepareFrame();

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
};

}  // namespace paseo

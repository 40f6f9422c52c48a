#include "app/scene_viewer_widget.h"

#include <cmath>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QScopedValueRollback>
#include <QSurfaceFormat>

#include "app/view_overlays.h"
#include "app/walkthrough.h"
#include "platform/core/code_page.h"
#include "render/scene_renderer.h"

namespace paseo {

void UseRendererSurfaceFormat() {
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  QSurfaceFormat::setDefaultFormat(format);
}

bool WidgetsCanUseOpenGL(std::string& why) {
  const QString platform = QGuiApplication::platformName();
  // Qt's platforms without OpenGL for widgets (they lack what Qt calls a raster GL surface).
  for (const char* name : {"offscreen", "minimal", "minimalegl", "vnc", "linuxfb", "vkkhrdisplay"}) {
    if (platform == QLatin1String(name)) {
      why = "la plataforma \"" + platform.toStdString() + "\" de Qt no da OpenGL a las ventanas";
      return false;
    }
  }
  QOpenGLContext context;
  QOffscreenSurface surface;
  surface.create();
  if (!context.create() || !surface.isValid() || !context.makeCurrent(&surface)) {
    why = "no se puede crear un contexto OpenGL 3.3 en la plataforma \"" + platform.toStdString() + "\"";
    return false;
  }
  context.doneCurrent();
  return true;
}

namespace {

TShiftState ShiftStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, bool doubleClick) {
  TShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= ssShift;
  if (modifiers & Qt::AltModifier) shift |= ssAlt;
  if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
  if (buttons & Qt::LeftButton) shift |= ssLeft;
  if (buttons & Qt::RightButton) shift |= ssRight;
  if (buttons & Qt::MiddleButton) shift |= ssMiddle;
  if (doubleClick) shift |= ssDouble;
  return shift;
}

TMouseButton ButtonOf(Qt::MouseButton button) {
  if (button == Qt::RightButton) return mbRight;
  if (button == Qt::MiddleButton) return mbMiddle;
  return mbLeft;
}

}  // namespace

SceneViewerWidget::SceneViewerWidget(Walkthrough& walkthrough, QWidget* parent)
    : QOpenGLWidget(parent), walkthrough_(walkthrough), overlays_(std::make_unique<ViewOverlays>(walkthrough, *this)) {
  setMouseTracking(true);  // moves without a button still update the last mouse position
  look_after_click_.setSingleShot(true);
  connect(&look_after_click_, &QTimer::timeout, this, [this] { StartLook(lookLatched, QCursor::pos()); });
}

SceneViewerWidget::~SceneViewerWidget() {
  // The base class destroys the context later and must not call back into this class then.
  if (QOpenGLContext* gl = context()) disconnect(gl, nullptr, this, nullptr);
  ReleaseRenderer();
}

// GPU state is made and freed with the widget's context current.
void SceneViewerWidget::ReleaseRenderer() {
  if (renderer_ == nullptr) return;
  makeCurrent();
  renderer_.reset();
  doneCurrent();
}

void SceneViewerWidget::Fail(const char* message) {
  failed_ = true;
  renderer_.reset();
  emit renderFailed(QString::fromStdString(MessageToUtf8Lines(message)));
}

void SceneViewerWidget::initializeGL() {
  // A new context (the widget moved to another window) starts over with new GPU state.
  renderer_.reset();
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &SceneViewerWidget::ReleaseRenderer,
          Qt::UniqueConnection);
  if (failed_) return;
  try {
    renderer_ = std::make_unique<SceneRenderer>();
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

bool SceneViewerWidget::DrawScene() {
  try {
    const qreal ratio = devicePixelRatioF();
    renderer_->Render(walkthrough_.Scene1, walkthrough_.SceneViewer1.Camera(),
                      static_cast<std::int32_t>(std::lround(width() * ratio)),
                      static_cast<std::int32_t>(std::lround(height() * ratio)), walkthrough_.SceneViewer1.Buffer());
  } catch (const std::exception& e) {
    Fail(e.what());
    return false;
  }
  return true;
}

void SceneViewerWidget::paintGL() {
  if (renderer_ == nullptr) return;
  // A frame drawn to be prepared is no rendered frame of the view: the status line keeps
  // its text until the view is shown.
  if (DrawScene() && !preparing_) {
    walkthrough_.SceneViewer1AfterRender();
    overlays_->FrameDrawn();
  }
}

void SceneViewerWidget::PrepareFrame() {
  if (failed_) return;
  if (context() == nullptr) {
    // The first load: the view is still hidden and Qt makes a widget's context when it is
    // first shown. Programs and buffers live in a context, and the software renderer builds
    // its shading code at the first draw in the context that draws, so the frame must be drawn
    // in the context the view will show with. Grabbing the hidden widget's framebuffer makes
    // that context and draws the frame in it (at the hidden widget's size, which the shading
    // code does not depend on), unseen, since Qt composes no hidden widget into the window.
    // Showing the view under a cover instead would run its frames, which empty the status
    // line, during the load. The context is shared with the window's and kept when the view
    // is shown, but only once the window is on screen: before that Qt would make a context
    // the window cannot compose, so the view then makes its own when shown.
    if (!window()->isVisible()) return;
    const QScopedValueRollback hold(preparing_, true);
    grabFramebuffer();
    return;
  }
  if (renderer_ == nullptr) return;
  makeCurrent();
  DrawScene();
  doneCurrent();
}

const RenderStats* SceneViewerWidget::LastFrameStats() const {
  return renderer_ != nullptr ? &renderer_->LastFrameStats() : nullptr;
}

template <typename Handler>
void SceneViewerWidget::Guarded(Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    emit handlerFailed(QString::fromStdString(MessageToUtf8Lines(e.what())));
  }
}

void SceneViewerWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::RightButton && look_ == lookOff) StartLook(lookHeld, event->globalPosition().toPoint());
  if (event->button() == Qt::LeftButton) left_pressed_at_ = at;
  Guarded([&] {
    walkthrough_.SceneViewer1MouseDown(ButtonOf(event->button()), ShiftStateOf(event->buttons(), event->modifiers(), false), at.x(),
                                       at.y());
  });
}

void SceneViewerWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton && look_ == lookHeld) StopLook();
  // In first person a click (not a drag, which orbits) starts looking, once the time for a
  // double click has passed without one.
  if (event->button() == Qt::LeftButton && look_ == lookOff && walkthrough_.FirstPerson() &&
      (event->position().toPoint() - left_pressed_at_).manhattanLength() < QApplication::startDragDistance())
    look_after_click_.start(QApplication::doubleClickInterval());
}

void SceneViewerWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  look_after_click_.stop();
  const QPoint at = event->position().toPoint();
  Guarded([&] {
    walkthrough_.SceneViewer1MouseDown(ButtonOf(event->button()), ShiftStateOf(event->buttons(), event->modifiers(), true), at.x(),
                                       at.y());
    if (event->button() == Qt::LeftButton && look_ == lookOff) walkthrough_.GoToPixel(at.x(), at.y(), width(), height());
  });
}

void SceneViewerWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (look_ != lookOff) {
    const QPoint moved = event->globalPosition().toPoint() - look_origin_;
    if (moved.isNull()) return;  // the pointer put back where the look holds it
    Guarded([&] { walkthrough_.MouseLook(static_cast<float>(moved.x()), static_cast<float>(moved.y())); });
    QCursor::setPos(screen(), look_origin_);
    // Where the pointer cannot be moved (Wayland), the next motion counts from here.
    if (QCursor::pos(screen()) != look_origin_) look_origin_ = event->globalPosition().toPoint();
    return;
  }
  Guarded([&] { walkthrough_.SceneViewer1MouseMove(ShiftStateOf(event->buttons(), event->modifiers(), false), at.x(), at.y()); });
}

void SceneViewerWidget::wheelEvent(QWheelEvent* event) {
  // A notch is 15 degrees (120 eighths); finer wheels and touch pads add up to whole notches.
  wheel_rest_ += event->angleDelta().y();
  const int notches = wheel_rest_ / 120;
  wheel_rest_ -= notches * 120;
  if (notches != 0) Guarded([&] { walkthrough_.MouseWheel(notches); });
  event->accept();
}

void SceneViewerWidget::StartLook(Look how, const QPoint& globalAt) {
  look_after_click_.stop();
  if (!walkthrough_.SceneLoaded || !isVisible()) return;
  look_ = how;
  look_origin_ = globalAt;
  setCursor(Qt::BlankCursor);
  // A look after a click has no button holding the pointer to the view.
  if (how == lookLatched) grabMouse();
}

void SceneViewerWidget::StopLook() {
  look_after_click_.stop();
  if (look_ == lookOff) return;
  if (look_ == lookLatched) releaseMouse();
  look_ = lookOff;
  unsetCursor();
}

void SceneViewerWidget::UpdateOverlays() {
  // Leaving first person ends a look a click began there.
  if (look_ == lookLatched && !walkthrough_.FirstPerson()) StopLook();
  overlays_->Update();
}

void SceneViewerWidget::resizeEvent(QResizeEvent* event) {
  QOpenGLWidget::resizeEvent(event);
  overlays_->Update();
}

}  // namespace paseo

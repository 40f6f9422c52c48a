#include "app/form1.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSettings>

#include "app/keyboard_state.h"
#include "app/scene_viewer_widget.h"
#include "formats/model_file_formats.h"
#include "maker/model_cache.h"
#include "maker/walkthrough_maker.h"
#include "platform/core/code_page.h"

namespace paseo {

namespace {

QString FromText(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

// Re-enables "Abrir" however a load ends.
class MenuHold {
public:
  explicit MenuHold(QAction* action) : action_(action) { action_->setEnabled(false); }
  ~MenuHold() { action_->setEnabled(true); }
  MenuHold(const MenuHold&) = delete;
  MenuHold& operator=(const MenuHold&) = delete;

private:
  QAction* action_;
};

std::unique_ptr<WalkthroughModules> TakeModules(TForm1Setup& setup) {
  return setup.modules != nullptr ? std::move(setup.modules) : MakeWalkthroughModules();
}

}  // namespace

TForm1::TForm1(TForm1Setup setup, QWidget* parent)
    : QMainWindow(parent),
      setup_(std::move(setup)),
      walkthrough_(TakeModules(setup_), setup_.clock ? setup_.clock : TCadencerClock(SteadyClockSeconds)) {
  setObjectName("Form1");
  setWindowTitle("Form1");
  move(192, 105);
  resize(411, 267);  // the outer size: the inner size shrinks by the frame once one is known
  setAcceptDrops(true);

  menuBar()->setObjectName("MainMenu1");
  abrir1_ = menuBar()->addAction("Abrir");
  abrir1_->setObjectName("Abrir1");
  abrir1_->setShortcut(QKeySequence::Open);
  connect(abrir1_, &QAction::triggered, this, &TForm1::Abrir1Click);

  status_bar_ = statusBar();
  status_bar_->setObjectName("StatusBar1");
  status_bar_->setFixedHeight(19);

  viewer_ = new SceneViewerWidget(walkthrough_, this);
  viewer_->setObjectName("SceneViewer1");
  viewer_->setVisible(false);
  setCentralWidget(viewer_);
  connect(viewer_, &SceneViewerWidget::renderFailed, this, qOverload<const QString&>(&TForm1::ShowError));
  connect(viewer_, &SceneViewerWidget::handlerFailed, this, qOverload<const QString&>(&TForm1::ShowError));
  connect(viewer_, &QOpenGLWidget::frameSwapped, this, &TForm1::FrameShown);
  AddViewToggles();

  if (!setup_.keyState) keyboard_ = new KeyboardState(this);
  // The real keyboard is the X server's keymap, whoever has the focus: a key held for another
  // window, or for the open dialog, must not walk the character.
  walkthrough_.KeyState = [this](std::int32_t key) {
    const bool down = setup_.keyState ? setup_.keyState(key) : keyboard_->IsKeyPressed(key);
    return down && QApplication::activeWindow() == this;
  };
  walkthrough_.OnModesChanged = [this] { viewer_->UpdateOverlays(); };
  ReadMouseSettings();
  walkthrough_.ProcessMessages = [] { QCoreApplication::processEvents(); };
  walkthrough_.OnStatusText = [this](const std::string& text) {
    if (text.empty())
      status_bar_->clearMessage();
    else
      status_bar_->showMessage(FromText(text));
  };
  walkthrough_.SceneViewer1.OnVisibleChanged = [this] { ViewVisibilityChanged(); };
  walkthrough_.PrepareView = [this] { viewer_->PrepareFrame(); };
  walkthrough_.Cadencer1.OnError = [this](TCadencer&, std::exception_ptr error) { ShowError(error); };

  idle_ticks_.setTimerType(Qt::PreciseTimer);
  idle_ticks_.setInterval(1000 / 60);
  connect(&idle_ticks_, &QTimer::timeout, this, &TForm1::IdleTick);
  next_frame_.setSingleShot(true);
  next_frame_.setTimerType(Qt::PreciseTimer);
  connect(&next_frame_, &QTimer::timeout, viewer_, qOverload<>(&QWidget::update));

  FormCreate();
  idle_ticks_.start();
}

TForm1::~TForm1() {
  idle_ticks_.stop();
  next_frame_.stop();
  // The view draws the walkthrough: it goes first, while the walkthrough is still there.
  delete viewer_;
  viewer_ = nullptr;
  walkthrough_.SceneViewer1.OnVisibleChanged = nullptr;
  walkthrough_.OnModesChanged = nullptr;
  walkthrough_.PrepareView = nullptr;
  walkthrough_.OnStatusText = nullptr;
  walkthrough_.ProcessMessages = nullptr;
}

// The window's own actions rather than menu items, so that the menu keeps its one item
// "Abrir": F3 (the collision volumes) and F4 (the view from the eyes) work wherever the focus
// is in the window.
void TForm1::AddViewToggles() {
  mostrar_colisiones1_ = new QAction("Mostrar colisiones", this);
  mostrar_colisiones1_->setObjectName("MostrarColisiones1");
  mostrar_colisiones1_->setCheckable(true);
  mostrar_colisiones1_->setShortcut(QKeySequence(Qt::Key_F3));
  mostrar_colisiones1_->setShortcutContext(Qt::WindowShortcut);
  addAction(mostrar_colisiones1_);
  connect(mostrar_colisiones1_, &QAction::toggled, this, [this](bool show) {
    walkthrough_.SetShowCollisionVolumes(show);
    viewer_->update();
  });
  // F4: the view from the character's eyes and back, in walkthroughs that walk on the level's
  // triangles (the others keep their camera as it is).
  primera_persona1_ = new QAction("Primera persona", this);
  primera_persona1_->setObjectName("PrimeraPersona1");
  primera_persona1_->setCheckable(true);
  primera_persona1_->setShortcut(QKeySequence(Qt::Key_F4));
  primera_persona1_->setShortcutContext(Qt::WindowShortcut);
  addAction(primera_persona1_);
  connect(primera_persona1_, &QAction::toggled, this, [this](bool on) {
    walkthrough_.SetFirstPerson(on);
    viewer_->update();
  });
}

// The mouse look's settings, kept in the user's settings of the program
// (~/.config/paseo/paseo.conf, section [raton]) and written there by hand: "sensibilidad",
// degrees per pixel (0.01 to 5, 0.25 when left out), and "invertir", true when moving the mouse
// forward should look down. A value that is no number or no yes or no keeps the default, with a
// word on standard error.
void TForm1::ReadMouseSettings() {
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "paseo", "paseo");
  const QVariant sensitivity = settings.value("raton/sensibilidad");
  if (sensitivity.isValid()) {
    bool ok = false;
    const double degrees = sensitivity.toString().trimmed().replace(',', '.').toDouble(&ok);
    if (ok && std::isfinite(degrees))
      walkthrough_.LookSensitivity = static_cast<float>(std::clamp(degrees, 0.01, 5.0));
    else
      std::cerr << "paseo: " << QFile::encodeName(settings.fileName()).toStdString()
                << ": raton/sensibilidad is not a number of degrees per pixel; 0.25 is used\n";
  }
  const QVariant invert = settings.value("raton/invertir");
  if (invert.isValid()) {
    const QString word = invert.toString().trimmed().toLower();
    if (word == "true" || word == "1" || word == QStringLiteral("sí") || word == "si")
      walkthrough_.InvertLook = true;
    else if (word == "false" || word == "0" || word == "no")
      walkthrough_.InvertLook = false;
    else
      std::cerr << "paseo: " << QFile::encodeName(settings.fileName()).toStdString()
                << ": raton/invertir is neither true nor false; false is used\n";
  }
}

void TForm1::FormCreate() { walkthrough_.FormCreate(); }

void TForm1::Abrir1Click() {
  if (walkthrough_.Loading()) return;
  std::optional<QString> chosen;
  if (setup_.openDialog) {
    chosen = setup_.openDialog();
  } else {
    QFileDialog dialog(this);
    dialog.setObjectName("OpenDialog1");
    // Descriptions first, as they always were; then the models a walkthrough is made from.
    dialog.setNameFilters({"Escena (*.scn)", QString::fromStdString("Modelo 3D (" + ModelFileDialogPatterns() + ")")});
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) chosen = dialog.selectedFiles().first();
  }
  if (!chosen) return;
  OpenDescription(*chosen);
}

void TForm1::OpenDescription(const QString& fileName) {
  if (walkthrough_.Loading()) return;
  const MenuHold hold(abrir1_);
  try {
    QFileInfo file(fileName);
    const std::string name = QFile::encodeName(file.absoluteFilePath()).toStdString();
    // A model opens as the walkthrough made from it with the default options, kept in the
    // user's cache folder and made again only when the model changes.
    std::optional<ModelWalkthrough> made;
    CheckOpenable(name);
    if (IsLevelModelFile(name)) {
      walkthrough_.SetStatusText("Preparando " + QFile::encodeName(file.fileName()).toStdString() + " ...");
      made = WalkthroughForModel(name, model_opening_);
      file = QFileInfo(QFile::decodeName(made->description.c_str()));
    }
    // Relative names in the description resolve against its folder; the dialog leaves the
    // working directory there, and so does opening from the command line or a drop.
    QDir::setCurrent(file.absolutePath());
    viewer_->StopLook();
    walkthrough_.LoadDescription(QFile::encodeName(file.absoluteFilePath()).toStdString());
    viewer_->UpdateOverlays();
    if (made && (!made->warnings.empty() || made->scaledFromModel)) ShowMakerNotice(file.absolutePath(), *made);
  } catch (...) {
    ShowError(std::current_exception());
    // The stage text would stay under a hidden view as if a load still ran; a visible view
    // empties it with its next frame anyway.
    walkthrough_.SetStatusText("");
  }
}

void TForm1::Tick() { walkthrough_.Cadencer1.Progress(); }

void TForm1::ShowError(const QString& message) {
  if (setup_.showError) {
    setup_.showError(message);
    return;
  }
  QMessageBox::critical(this, QApplication::applicationName(), message);
}

void TForm1::ShowMakerNotice(const QString& folder, const ModelWalkthrough& made) {
  // Standard error gets them as the maker words them; the window says what they are about in
  // its own language around those words (a reader's words name files and parts of the model),
  // without the advice for the command line.
  QString message = made.warnings.empty()
                        ? QStringLiteral("El modelo se ha preparado (paseo en \"%1\"):").arg(QDir::toNativeSeparators(folder))
                        : QStringLiteral("El modelo se ha preparado con %1 aviso(s) (paseo en \"%2\"):")
                              .arg(made.warnings.size())
                              .arg(QDir::toNativeSeparators(folder));
  for (const std::string& note : made.notes) std::cerr << "paseo: " << note << '\n';
  for (const std::string& note : made.spanishNotes) message += "\n" + QString::fromStdString(note);
  for (const MakerWarning& warning : made.warnings) {
    std::cerr << "paseo: warning: " << warning.Whole() << '\n';
    message += "\n- " + QString::fromStdString(warning.text);
  }
  if (setup_.showNotice) {
    setup_.showNotice(message);
    return;
  }
  QMessageBox::information(this, QApplication::applicationName(), message);
}

void TForm1::ShowError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const EMakerError& e) {
    // The maker's own texts, in the window's language and without command-line advice.
    ShowError(QString::fromStdString(MessageToUtf8Lines(e.Spanish())));
  } catch (const std::exception& e) {
    ShowError(QString::fromStdString(MessageToUtf8Lines(e.what())));
  } catch (...) {
    ShowError(QStringLiteral("Unknown error"));
  }
}

// While frames are displayed they tick the cadencer; the timer stands in whenever none has been
// for a while (the view hidden, the window minimised or covered), so that time never piles up
// into one long step that could carry the character through a wall.
void TForm1::IdleTick() {
  if (!viewer_->isVisible() || frame_clock_.elapsed() > kFrameStall) Tick();
}

void TForm1::ViewVisibilityChanged() {
  const bool visible = walkthrough_.SceneViewer1.Visible();
  viewer_->setVisible(visible);
  if (visible) {
    frame_clock_.start();
    viewer_->update();
  } else {
    next_frame_.stop();
  }
}

// Once the view is shown the cadencer ticks once per displayed frame: the tick, then the next
// frame, but never sooner than the screen's refresh interval after the last one, so that a
// display without vertical sync does not make the loop spin.
void TForm1::FrameShown() {
  Tick();
  if (!viewer_->isVisible()) return;
  const QScreen* display = screen();
  const double refresh = display != nullptr && display->refreshRate() > 1 ? display->refreshRate() : 60.0;
  const auto interval = static_cast<qint64>(1000.0 / refresh);
  const qint64 elapsed = frame_clock_.restart();
  if (elapsed >= interval)
    viewer_->update();
  else
    next_frame_.start(static_cast<int>(interval - elapsed));
}

// The layout's 411 x 267 is the outer size, frame included. A window manager frames the window
// some time after it is shown (it may never, without one), and only then are the frame's
// margins known; so whenever they change, the inner size changes by as much, keeping the outer
// size. A window resized by its user keeps the size chosen, since the margins stay the same.
// Maximised or full-screen windows are left to the window manager, which may drop the frame.
void TForm1::KeepOuterSize() {
  if (!isVisible() || windowState() != Qt::WindowNoState) return;
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  const QMargins margins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
  if (margins == frame_margins_) return;
  const QSize grown(margins.left() + margins.right() - frame_margins_.left() - frame_margins_.right(),
                    margins.top() + margins.bottom() - frame_margins_.top() - frame_margins_.bottom());
  frame_margins_ = margins;
  resize(size() - grown);
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  KeepOuterSize();
}

void TForm1::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  KeepOuterSize();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  KeepOuterSize();
}

void TForm1::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) KeepOuterSize();
  // A look holds the pointer; another window taking the focus gets it back.
  if (event->type() == QEvent::ActivationChange && QApplication::activeWindow() != this) viewer_->StopLook();
}

// Keys pressed once: the walkthrough's presses (F1, M, F, Space, Home, the viewpoints, + and
// -, Esc), letters and digits by their place on the keyboard. A key held down repeats its
// press; the repeats are not presses. F3 and F4 are the window's actions.
void TForm1::keyPressEvent(QKeyEvent* event) {
  const std::int32_t key = VirtualKeyOf(*event);
  if (key == 0 || event->isAutoRepeat()) {
    QMainWindow::keyPressEvent(event);
    return;
  }
  if (key == VK_ESCAPE) viewer_->StopLook();
  TShiftState shift = 0;
  if (event->modifiers() & Qt::ShiftModifier) shift |= ssShift;
  if (event->modifiers() & Qt::ControlModifier) shift |= ssCtrl;
  if (event->modifiers() & Qt::AltModifier) shift |= ssAlt;
  try {
    walkthrough_.KeyDown(key, shift);
  } catch (...) {
    ShowError(std::current_exception());
  }
  event->accept();
}

std::optional<QString> TForm1::DroppedDescription(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) return std::nullopt;
  const QUrl url = mime->urls().first();
  if (!url.isLocalFile()) return std::nullopt;
  const QString file = url.toLocalFile();
  if (!file.endsWith(".scn", Qt::CaseInsensitive) && !IsLevelModelFile(QFile::encodeName(file).toStdString()))
    return std::nullopt;
  return file;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!walkthrough_.Loading() && DroppedDescription(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const std::optional<QString> file = DroppedDescription(event->mimeData());
  if (!file || walkthrough_.Loading()) return;
  event->acceptProposedAction();
  // Loaded after the drop has finished: the sequence pumps messages, which must not happen
  // inside the drag and drop exchange.
  QTimer::singleShot(0, this, [this, name = *file] { OpenDescription(name); });
}

}  // namespace paseo

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QAction>
#include <QElapsedTimer>
#include <QMargins>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

#include "app/walkthrough.h"
#include "maker/level_pieces.h"
#include "maker/model_cache.h"

class QMimeData;

namespace paseo {

class KeyboardState;
class SceneViewerWidget;

// What the window takes from outside; tests replace each part.
struct TForm1Setup {
  // The keyboard's state; none: the real keyboard (KeyboardState). Either is read only while
  // the window is active.
  std::function<bool(std::int32_t virtualKey)> keyState;
  // The cadencer's clock; none: the steady clock.
  TCadencerClock clock;
  // The open dialog: the chosen file, or none when cancelled; none: Qt's file dialog.
  std::function<std::optional<QString>()> openDialog;
  // Shows an error message; none: a message box.
  std::function<void(const QString& message)> showError;
  // Shows a notice (the maker's warnings about a model); none: a message box.
  std::function<void(const QString& message)> showNotice;
  // The collision and actor modules; none: the program's.
  std::unique_ptr<WalkthroughModules> modules;
};

// The main window: menu "Abrir", the 3D view (hidden until a load ends) and the status line.
// It turns Qt's events into the walkthrough's handlers and holds no rules of its own. The
// keyboard is the walkthrough's only while this window is the active one: held keys read as
// up while another window, or the open dialog, has the focus.
class TForm1 : public QMainWindow {
  Q_OBJECT

public:
  explicit TForm1(TForm1Setup setup = {}, QWidget* parent = nullptr);
  ~TForm1() override;

  Walkthrough& Core() { return walkthrough_; }
  QAction* Abrir1() const { return abrir1_; }
  // "Mostrar colisiones" (F3, checkable): the collision volumes drawn over the view.
  QAction* MostrarColisiones1() const { return mostrar_colisiones1_; }
  // "Primera persona" (F4, checkable): the camera at the character's eyes.
  QAction* PrimeraPersona1() const { return primera_persona1_; }
  QStatusBar* StatusBar1() const { return status_bar_; }
  SceneViewerWidget* SceneViewer1() const { return viewer_; }

  void FormCreate();
  // The open dialog, then the loading sequence. Refused while a load runs.
  void Abrir1Click();
  // The loading sequence without the dialog: the working directory moves to the
  // description's folder first, as the dialog leaves it. A model file (of a format of the
  // format table) opens the walkthrough made from it (kept in the user's cache folder); a file
  // of another format is refused with a message naming the formats Paseo reads.
  // Errors go to a message box.
  void OpenDescription(const QString& fileName);
  // The up axis and scale of the models opened from now on (the command line's --up, --scale).
  void SetModelOpening(const ModelOpening& opening) { model_opening_ = opening; }

  // One cadencer tick, as the frame loop and the timer run it.
  void Tick();

protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void AddViewToggles();
  void ReadMouseSettings();
  void ShowError(const QString& message);
  void ShowError(std::exception_ptr error);
  // What the maker said of a model it made a walkthrough of: its warnings, and what it decided
  // that a person should know (the unit it took when it scaled the model).
  void ShowMakerNotice(const QString& folder, const ModelWalkthrough& made);
  void IdleTick();
  void ViewVisibilityChanged();
  void FrameShown();
  static std::optional<QString> DroppedDescription(const QMimeData* mime);
  void KeepOuterSize();

  TForm1Setup setup_;
  Walkthrough walkthrough_;
  KeyboardState* keyboard_ = nullptr;
  QAction* abrir1_ = nullptr;
  QAction* mostrar_colisiones1_ = nullptr;
  QAction* primera_persona1_ = nullptr;
  QStatusBar* status_bar_ = nullptr;
  SceneViewerWidget* viewer_ = nullptr;
  // Ticks the cadencer while the view is hidden; once it is shown, each displayed frame does.
  QTimer idle_ticks_;
  static constexpr qint64 kFrameStall = 100;  // ms without a displayed frame
  QTimer next_frame_;
  QElapsedTimer frame_clock_;
  // The frame's margins the window was last sized for (none until a window manager frames it).
  QMargins frame_margins_;
  ModelOpening model_opening_;
};

}  // namespace paseo

#include "app/form1.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QMimeData>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

#include "app/keyboard_state.h"
#include "app/qt_spanish.h"
#include "app/scene_viewer_widget.h"
#include "app/view_overlays.h"
#include "models/base_mesh.h"
#include "platform/core/exceptions.h"
#include "platform/scene/camera.h"
#include "render/gl_renderer.h"
#include "formats/register_formats.h"
#include "writers/gltf_writer.h"
#include "walkthrough_fixture.h"

// Xlib's macros clash with Qt's names, so the fake key presses live apart from the test class.
void FakeKey(unsigned long keysym, bool down);
constexpr unsigned long XK_Up = 0xff52, XK_Shift_R = 0xffe2;

namespace paseo::test {

// Drives the real window with an injected keyboard, clock and open dialog; errors are
// collected instead of shown in a message box.
class Form1Test : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<WalkthroughFiles> files_;
  std::unique_ptr<TForm1> form_;
  FakeModules* fake_ = nullptr;
  double now_ = 0;
  std::set<std::int32_t> held_;
  std::optional<QString> chosen_;
  QStringList errors_;
  QStringList notices_;
  int keyReads_ = 0;

  Walkthrough& Core() { return form_->Core(); }
  TBaseSceneObject& Actor() { return *Core().Scene1.FindSceneObject("Actor"); }

  void Open(const QString& file) {
    chosen_ = file;
    form_->Abrir1Click();
  }
  QString Description() { return QString::fromStdString(files_->Write()); }
  // Holds the keys for that many ticks of 1/60 s.
  void Hold(std::set<std::int32_t> keys, int ticks) {
    held_ = std::move(keys);
    for (int i = 0; i < ticks; ++i) {
      now_ += 1.0 / 60;
      form_->Tick();
    }
    held_.clear();
  }
  // A new window with the program's own collision engine and actor instead of the fakes;
  // shown unless told otherwise.
  void UseProgramModules(bool show = true) {
    form_.reset();
    TForm1Setup setup;
    setup.keyState = [this](std::int32_t key) { return held_.count(key) > 0; };
    setup.clock = [this] { return now_; };
    setup.openDialog = [this] { return chosen_; };
    setup.showError = [this](const QString& message) { errors_ << message; };
    setup.showNotice = [this](const QString& message) { notices_ << message; };
    form_ = std::make_unique<TForm1>(std::move(setup));
    if (!show) return;
    ShowActive();
  }
  // Shown and the active window: the keyboard is the walkthrough's only then.
  void ShowActive() {
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  }
  QString Sample() const { return QString(PASEO_SAMPLES_DIR "/paseo.scn"); }
  // What the display shows of the window (not what the widgets would paint now).
  QImage OnScreen(const QRect& area) {
    return form_->screen()->grabWindow(form_->winId(), area.x(), area.y(), area.width(), area.height()).toImage();
  }
  // The view on screen is the frame it drew: its context is one the window composes.
  void CheckTheViewShowsItsFrame() {
    QTRY_COMPARE(form_->StatusBar1()->currentMessage(), QString());
    SceneViewerWidget* view = form_->SceneViewer1();
    const QImage frame = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    QTest::qWait(50);
    const QImage shown = OnScreen(view->geometry()).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), frame.size());
    QCOMPARE(shown, frame);
  }
  void SendMouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* view = form_->SceneViewer1();
    QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, buttons, modifiers);
    QApplication::sendEvent(view, &event);
  }
  // A key as the window system tells it: what it prints, and its place (the X key code).
  void PressKey(Qt::Key key, quint32 place, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : form_.get();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, place, 0, 0, QString(), autoRepeat);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, place, 0, 0, QString(), autoRepeat);
    QApplication::sendEvent(target, &release);
  }
  // Opens the walkthrough made of a floor of 20 x 20 (it walks on triangles and has a map),
  // with the program's modules; the model and its walkthrough live in the folder.
  void OpenMadeFloor(const QTemporaryDir& dir) {
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
    UseProgramModules();
    GltfOutPrimitive floor;
    floor.positions = {-10, 0, -10, -10, 0, 10, 10, 0, 10, 10, 0, -10};
    floor.normals = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
    floor.indices = {0, 1, 2, 0, 2, 3};
    GltfOutModel model;
    model.meshes = {{"Suelo", {floor}}};
    const QString file = dir.filePath("suelo.glb");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    const std::string bytes = GlbFile(model);
    out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    out.close();
    form_->OpenDescription(file);
    qunsetenv("XDG_CACHE_HOME");
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join("\n")));
    QVERIFY(Core().WalksOnTriangles());
    QVERIFY(Core().Space() != nullptr);
  }
  float HeadingDegrees() {
    const TAffineVector d = Actor().Direction();
    return std::atan2(d.x, d.z) * 180 / 3.14159265f;
  }

private slots:
  void init() {
    files_ = std::make_unique<WalkthroughFiles>();
    now_ = 0;
    held_.clear();
    errors_.clear();
    chosen_.reset();
    keyReads_ = 0;
    TForm1Setup setup;
    setup.keyState = [this](std::int32_t key) {
      ++keyReads_;
      return held_.count(key) > 0;
    };
    setup.clock = [this] { return now_; };
    setup.openDialog = [this] { return chosen_; };
    setup.showError = [this](const QString& message) { errors_ << message; };
    setup.showNotice = [this](const QString& message) { notices_ << message; };
    auto modules = std::make_unique<FakeModules>();
    fake_ = modules.get();
    setup.modules = std::move(modules);
    form_ = std::make_unique<TForm1>(std::move(setup));
    ShowActive();
  }

  void cleanup() {
    form_.reset();
    files_.reset();
  }

  // Also run under a window manager, which frames the window some time after it is shown.
  void theWindowStartsAsLaidOut() {
    QCOMPARE(form_->windowTitle(), QString("Form1"));
    QTRY_COMPARE(form_->frameGeometry(), QRect(192, 105, 411, 267));
    QTest::qWait(200);
    QCOMPARE(form_->frameGeometry(), QRect(192, 105, 411, 267));
    QCOMPARE(form_->Abrir1()->text(), QString("Abrir"));
    QCOMPARE(form_->Abrir1()->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(form_->StatusBar1()->height(), 19);
    QVERIFY(!form_->SceneViewer1()->isVisible());
    QVERIFY(!Core().SceneLoaded);
    QVERIFY(!Core().HitDetected);
    QVERIFY(form_->acceptDrops());
  }

  void aResizedWindowKeepsItsSize() {
    QTRY_COMPARE(form_->frameGeometry().size(), QSize(411, 267));
    form_->resize(500, 300);
    QTRY_COMPARE(form_->size(), QSize(500, 300));
    QTest::qWait(200);
    QCOMPARE(form_->size(), QSize(500, 300));
  }

  // Qt's own texts come from its Spanish translation, whatever the locale the tests run in.
  void theOpenDialogSpeaksSpanish() {
    form_.reset();
    form_ = std::make_unique<TForm1>();
    form_->show();
    QStringList buttons, labels;
    bool found = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      poll.stop();
      found = true;
      for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
        buttons << button->text().remove('&');
      for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
        labels << dialog->findChild<QLabel*>(name)->text().remove('&');
      dialog->reject();
    });
    poll.start(20);
    form_->Abrir1Click();
    QVERIFY(found);
    buttons.sort();
    QCOMPARE(buttons, QStringList({"Abrir", "Cancelar"}));
    QCOMPARE(labels, QStringList({"Ver en:", "Nombre de fichero:", "Ficheros de tipo:"}));
  }

  void aMissingTranslationIsSaidOnce() {
    const QTemporaryDir empty;
    std::ostringstream warnings;
    QVERIFY(!UseSpanishQtTexts(*QCoreApplication::instance(), warnings, empty.path()));
    const std::string text = warnings.str();
    QCOMPARE(std::count(text.begin(), text.end(), '\n'), 1);
    QVERIFY(text.find(empty.path().toStdString()) != std::string::npos);
    // The translation loaded at start still speaks.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancelar"));
  }

  void theCadencerTicksBeforeALoad() {
    QTRY_VERIFY(keyReads_ > 0);
  }

  void aLoadShowsItsStagesThenTheView() {
    QSignalSpy messages(form_->StatusBar1(), &QStatusBar::messageChanged);
    Open(Description());
    QVERIFY(errors_.isEmpty());
    QVERIFY(Core().SceneLoaded);
    QVERIFY(form_->SceneViewer1()->isVisible());
    QVERIFY(form_->Abrir1()->isEnabled());
    // Emptied by the first rendered frame.
    QTRY_COMPARE(form_->StatusBar1()->currentMessage(), QString());
    QStringList texts;
    for (const QList<QVariant>& m : messages) texts << m.at(0).toString();
    QCOMPARE(texts, QStringList({"Cargando materiales...", "Cargando escena...", "Cargando suelo.glsm ...",
                                 "Cargando pared.glsm ...", "Cargando...", ""}));
  }

  void theFrameLoopTicksOncePerFrameWithoutSpinning() {
    Open(Description());
    QTRY_COMPARE(form_->StatusBar1()->currentMessage(), QString());
    // How many keys one tick reads.
    const int beforeOne = keyReads_;
    form_->Tick();
    const int readsPerTick = keyReads_ - beforeOne;
    QVERIFY(readsPerTick > 0);
    const int before = keyReads_;
    QTest::qWait(300);
    // A spinning loop would tick far more often than the screen refreshes.
    const int ticks = (keyReads_ - before) / readsPerTick;
    QVERIFY2(ticks > 0, "no ticks once the view is shown");
    QVERIFY2(ticks < 60, qPrintable(QString("%1 ticks in 0.3 s").arg(ticks)));
  }

  void abrirIsRefusedWhileALoadRuns() {
    bool enabledDuringLoad = true;
    QTimer::singleShot(0, form_.get(), [&] {
      enabledDuringLoad = form_->Abrir1()->isEnabled();
      chosen_ = QString("other.scn");
      form_->Abrir1()->trigger();  // Ctrl+O's action: disabled, so nothing happens
      form_->Abrir1Click();         // refused as well
    });
    Open(Description());
    QVERIFY(!enabledDuringLoad);
    QVERIFY(errors_.isEmpty());
    QCOMPARE(fake_->attached.size(), size_t{3});
  }

  void cancellingTheDialogChangesNothing() {
    chosen_.reset();
    form_->Abrir1Click();
    QVERIFY(!Core().SceneLoaded);
    QCOMPARE(form_->StatusBar1()->currentMessage(), QString());
    QVERIFY(!form_->SceneViewer1()->isVisible());
  }

  void aMissingMaterialFileIsShownAndTheViewStaysHidden() {
    files_->writeMaterials = false;
    Open(Description());
    QCOMPARE(errors_, QStringList({"File not found: \"materiales.mat\""}));
    QVERIFY(!Core().SceneLoaded);
    QVERIFY(!form_->SceneViewer1()->isVisible());
    QVERIFY(form_->Abrir1()->isEnabled());
    // Once the message is closed, no stage text is left as if the load still ran.
    QCOMPARE(form_->StatusBar1()->currentMessage(), QString());
  }

  void aSceneWithoutCamActorIsShownWithoutCamera() {
    files_->withCamera = false;
    Open(Description());
    QVERIFY(errors_.isEmpty());
    QCOMPARE(Core().SceneViewer1.Camera(), nullptr);
    QVERIFY(form_->SceneViewer1()->isVisible());
    QTRY_COMPARE(form_->StatusBar1()->currentMessage(), QString());
  }

  void objectNamesIgnoreLetterCase() {
    files_->description =
        "[General]\nFile=escena.json\nMaterials=materiales.mat\nActor_File=personaje.md2\nNumber_of_Mallas=1\n"
        "[MALLA0]\nfile=suelo.glsm\nNAME=sUeLo0\n";
    Open(Description());
    QVERIFY(errors_.isEmpty());
    QCOMPARE(fake_->attached.size(), size_t{2});
    QCOMPARE(fake_->attached[0].objectName, std::string("Suelo0"));
  }

  void keysSteerTheCharacter() {
    Open(Description());
    const float s70 = std::sin(70 * 3.14159265f / 180);
    struct Case {
      std::set<std::int32_t> keys;
      float x, z, directionX;
      const char* animation;
    };
    const Case cases[] = {
        {{VK_UP}, 0, 2, 0, "run"},
        {{VK_SHIFT, VK_UP}, 0, 5, 0, "run"},
        {{VK_LEFT}, 0, 0, -s70, "run"},
        {{VK_CONTROL, VK_LEFT}, -3, 0, 0, "run"},
        {{VK_CONTROL, VK_RIGHT}, 3, 0, 0, "run"},
        {{}, 0, 0, 0, "stand"},
    };
    for (const Case& c : cases) {
      Actor().SetPosition({0, 0, 0});
      Actor().SetDirection({0, 0, 1});
      Hold({}, 1);
      Hold(c.keys, 60);
      QVERIFY(std::abs(Actor().Position().x - c.x) < 1e-3f);
      QVERIFY(std::abs(Actor().Position().z - c.z) < 1e-3f);
      QVERIFY(std::abs(Actor().Direction().x - c.directionX) < 1e-3f);
      QCOMPARE(fake_->CurrentAnimationName(*Core().Character()), std::string(c.animation));
    }
  }

  void aBlockedStepKeepsPositionAndAnimation() {
    Open(Description());
    Hold({}, 1);
    fake_->Blocked = [] { return true; };
    Hold({VK_UP}, 30);
    QCOMPARE(Actor().Position().z, 0.0f);
    QCOMPARE(fake_->CurrentAnimationName(*Core().Character()), std::string("stand"));
  }

  void aTickErrorIsShownAndStopsTheCadencer() {
    Open(Description());
    fake_->Blocked = []() -> bool { throw Exception("Assertion failure (test)"); };
    Hold({VK_UP}, 3);
    QCOMPARE(errors_, QStringList({"Assertion failure (test)"}));
    QVERIFY(!Core().Cadencer1.Enabled());
  }

  void draggingOrbitsTheCamera() {
    Open(Description());
    TCamera* camera = Core().SceneViewer1.Camera();
    QVERIFY(camera != nullptr);
    const TAffineVector start = camera->Position();

    // Moving with nothing held only tracks the mouse.
    SendMouse(QEvent::MouseMove, {30, 30}, Qt::NoButton, Qt::NoButton);
    QCOMPARE(camera->Position().x, start.x);
    QCOMPARE(Core().LastMouseX, 30);

    // A drag orbits from the press position.
    camera->OrbitTarget(5, 10);
    const TAffineVector expected = camera->Position();
    camera->SetPosition(start);
    SendMouse(QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(QEvent::MouseMove, {40, 45}, Qt::NoButton, Qt::LeftButton);
    QVERIFY(std::abs(camera->Position().x - expected.x) < 1e-5f);
    QVERIFY(std::abs(camera->Position().y - expected.y) < 1e-5f);
    QCOMPARE(Core().LastMouseY, 45);

    // Shift alone orbits too.
    const TAffineVector before = camera->Position();
    SendMouse(QEvent::MouseMove, {60, 45}, Qt::NoButton, Qt::NoButton, Qt::ShiftModifier);
    QVERIFY(std::abs(camera->Position().x - before.x) > 1e-3f);
  }

  void aSecondLoadReplacesTheFirst() {
    const QString description = Description();
    Open(description);
    Hold({VK_UP}, 30);
    Open(description);
    QVERIFY(errors_.isEmpty());
    QVERIFY(Core().SceneLoaded);
    QVERIFY(form_->SceneViewer1()->isVisible());
    QCOMPARE(Actor().Position().z, 0.0f);
    QCOMPARE(Core().Navigator1.MovingObject(), &Actor());
    QCOMPARE(fake_->attached.size(), size_t{6});
    QTRY_COMPARE(form_->StatusBar1()->currentMessage(), QString());
  }

  void droppingADescriptionOpensIt() {
    const QString description = Description();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(description)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &drop);
    QTRY_VERIFY(Core().SceneLoaded);

    QMimeData other;
    other.setUrls({QUrl::fromLocalFile("/tmp/picture.png")});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    refused.setAccepted(false);
    QApplication::sendEvent(form_.get(), &refused);
    QVERIFY(!refused.isAccepted());
  }

  // A file of a format Paseo does not read is refused in Spanish, naming it and the formats
  // Paseo reads; nothing is loaded and no empty view is shown.
  void aFileOfAnotherFormatIsRefusedInSpanish() {
    QTemporaryDir dir;
    const QString other = dir.filePath("casa.xyz");
    {
      QFile out(other);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write("v 1 2 3\n");
    }
    form_->OpenDescription(other);
    QCOMPARE(errors_.size(), 1);
    QVERIFY2(errors_[0].contains("casa.xyz\" no es un modelo que Paseo sepa leer"), qPrintable(errors_[0]));
    for (const char* format : {".scn", ".gltf", ".dae", ".obj", ".3ds", ".ply", ".stl"}) QVERIFY2(errors_[0].contains(format), format);
    QVERIFY(!Core().SceneLoaded);
    QVERIFY(!form_->SceneViewer1()->isVisible());
  }

  // A glTF model opens as the walkthrough made from it; what the maker cannot do is told in
  // Spanish, without command-line advice.
  void aModelOpensAndItsProblemsAreToldInSpanish() {
    QTemporaryDir dir;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
    UseProgramModules();
    GltfOutPrimitive floor;
    floor.positions = {-5, 0, -5, -5, 0, 5, 5, 0, 5, 5, 0, -5};
    floor.normals = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
    floor.indices = {0, 1, 2, 0, 2, 3};
    GltfOutPrimitive dots = floor;
    dots.mode = 0;
    GltfOutModel model;
    // The points are left out, with a warning.
    model.meshes = {{"Suelo", {floor}}, {"Puntos", {dots}}};
    const QString good = dir.filePath("suelo.glb");
    {
      QFile out(good);
      QVERIFY(out.open(QIODevice::WriteOnly));
      const std::string bytes = GlbFile(model);
      out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    form_->OpenDescription(good);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join("\n")));
    QTRY_VERIFY(Core().SceneLoaded);
    // The maker's warning (the points left out) is shown, headed in Spanish, with what it decided.
    QCOMPARE(notices_.size(), 1);
    QVERIFY2(notices_[0].startsWith("El modelo se ha preparado con 1 aviso") && notices_[0].contains("point"), qPrintable(notices_[0]));
    QVERIFY2(notices_[0].contains(QString::fromUtf8("El personaje empieza en terreno abierto")), qPrintable(notices_[0]));
    QVERIFY2(notices_[0].contains(QString::fromUtf8("está en metros")), qPrintable(notices_[0]));
    // Made walkthroughs walk on the model; F4 puts the camera at the character's eyes and back.
    QVERIFY(Core().WalksOnTriangles());
    const TCamera* camera = Core().SceneViewer1.Camera();
    QVERIFY(camera != nullptr);
    const float behind = camera->Position().y;
    form_->PrimeraPersona1()->trigger();
    QVERIFY(Core().FirstPerson());
    QVERIFY2(camera->Position().y < behind && camera->Position().y > 1.5f, qPrintable(QString::number(camera->Position().y)));
    form_->PrimeraPersona1()->trigger();
    QVERIFY(!Core().FirstPerson());

    const QString broken = dir.filePath("roto.glb");
    {
      QFile out(broken);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write("glTF\x02\0\0\0\xff\0\0\0", 12);
    }
    form_->OpenDescription(broken);
    QCOMPARE(errors_.size(), 1);
    QVERIFY2(errors_[0].startsWith("No se puede leer el modelo"), qPrintable(errors_[0]));

    GltfOutPrimitive points = floor;
    points.mode = 0;
    model.meshes = {{"Puntos", {points}}};
    const QString empty = dir.filePath("puntos.glb");
    {
      QFile out(empty);
      QVERIFY(out.open(QIODevice::WriteOnly));
      const std::string bytes = GlbFile(model);
      out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    form_->OpenDescription(empty);
    QCOMPARE(errors_.size(), 2);
    QVERIFY2(errors_[1].contains(QString::fromUtf8("no tiene triángulos")), qPrintable(errors_[1]));
    for (const QString& error : errors_) QVERIFY2(!error.contains("--"), qPrintable(error));
    qunsetenv("XDG_CACHE_HOME");
  }

  // With the program's own collision engine and actor: the wall ahead stops the character.
  void theProgramsModulesStopTheCharacterAtTheWall() {
    UseProgramModules();
    Open(Description());
    QVERIFY(errors_.isEmpty());
    Hold({}, 1);
    Hold({VK_UP}, 180);
    const float z = Actor().Position().z;
    QVERIFY2(z > 3.5f && z < 5.0f, qPrintable(QString::number(z)));
    QCOMPARE(Core().Modules().CurrentAnimationName(*Core().Character()), std::string("run"));
    Hold({}, 1);
    QCOMPARE(Core().Modules().CurrentAnimationName(*Core().Character()), std::string("stand"));
  }

  // F3 draws the collision engine's volumes over the view, and F3 again hides them.
  void f3ShowsTheCollisionVolumes() {
    UseProgramModules();
    Open(Description());
    QVERIFY(errors_.isEmpty());
    QCOMPARE(form_->MostrarColisiones1()->text(), QString("Mostrar colisiones"));
    QVERIFY(!form_->MostrarColisiones1()->isChecked());
    const auto differing = [](const QImage& a, const QImage& b) {
      int count = 0;
      for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
      return count;
    };
    const QImage plain = form_->SceneViewer1()->grabFramebuffer();

    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QTest::keyClick(form_->SceneViewer1(), Qt::Key_F3);
    QVERIFY(form_->MostrarColisiones1()->isChecked());
    QVERIFY(Core().ShowCollisionVolumes());
    const QImage volumes = form_->SceneViewer1()->grabFramebuffer();
    QCOMPARE(volumes.size(), plain.size());
    QVERIFY(differing(volumes, plain) > 50);

    QTest::keyClick(form_->SceneViewer1(), Qt::Key_F3);
    QVERIFY(!Core().ShowCollisionVolumes());
    QCOMPARE(differing(form_->SceneViewer1()->grabFramebuffer(), plain), 0);
  }

  // The first load of a new window builds the view's programs and uploads the scene while
  // the status line says "Cargando...", in the context the view will show with and out of
  // sight; the first frame the view shows then builds and uploads nothing. Also run under a
  // window manager.
  void theFirstLoadPreparesTheViewOutOfSight() {
    UseProgramModules();
    SceneViewerWidget* view = form_->SceneViewer1();
    QVERIFY(view->context() == nullptr);
    // The area between the menu and the status line, where the view will be.
    const QRect middle(0, form_->menuBar()->geometry().bottom() + 1, form_->width(),
                       form_->StatusBar1()->y() - form_->menuBar()->geometry().bottom() - 1);
    QString statusAtPrepare;
    std::optional<RenderStats> prepared, firstShown;
    QImage duringLoad;
    const auto prepare = Core().PrepareView;
    Core().PrepareView = [&, prepare] {
      statusAtPrepare = form_->StatusBar1()->currentMessage();
      prepare();
      if (view->LastFrameStats() != nullptr) prepared = *view->LastFrameStats();
    };
    const auto pump = Core().ProcessMessages;
    Core().ProcessMessages = [&, pump] {
      pump();
      if (!prepared || !duringLoad.isNull()) return;
      form_->repaint();
      duringLoad = OnScreen(middle);
    };
    const auto status = Core().OnStatusText;
    Core().OnStatusText = [&, status](const std::string& text) {
      status(text);
      // The after-render handler empties the status line after every rendered frame.
      if (text.empty() && prepared && !firstShown && view->LastFrameStats() != nullptr)
        firstShown = *view->LastFrameStats();
    };

    Open(Sample());
    QVERIFY(errors_.isEmpty());
    QCOMPARE(statusAtPrepare, QString("Cargando..."));
    QVERIFY(prepared);
    QVERIFY(prepared->programLinks > 0);
    QVERIFY(prepared->geometryUploads > 0);
    QVERIFY(prepared->textureUploads > 0);
    // Nothing of the scene reached the screen before the load ended: the middle of the
    // window is still the window's background.
    QVERIFY(!duringLoad.isNull());
    const QRgb background = form_->palette().color(QPalette::Window).rgb();
    for (int y = 0; y < duringLoad.height(); ++y)
      for (int x = 0; x < duringLoad.width(); ++x)
        QVERIFY2((duringLoad.pixel(x, y) & 0xFFFFFFu) == (background & 0xFFFFFFu),
                 qPrintable(QString("pixel (%1, %2)").arg(x).arg(y)));
    QTRY_VERIFY(firstShown);
    QCOMPARE(firstShown->programLinks, 0);
    QCOMPARE(firstShown->geometryUploads, 0);
    QCOMPARE(firstShown->textureUploads, 0);
    CheckTheViewShowsItsFrame();
  }

  // Before the window is on screen, Qt would give the hidden view a context the window cannot
  // compose: the view is left to make its own when shown.
  void aLoadBeforeTheWindowIsShownLeavesTheViewItsOwnContext() {
    UseProgramModules(false);
    Open(Sample());
    QVERIFY(errors_.isEmpty());
    QVERIFY(form_->SceneViewer1()->context() == nullptr);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    CheckTheViewShowsItsFrame();
  }

  // The window's key events reach the walkthrough: the walking letters and digits by their
  // places (here as an AZERTY keyboard prints them), F and M by the letter printed, modifiers as
  // held, repeats of a held key left out.
  void theWindowsKeysReachTheWalkthrough() {
    QTemporaryDir dir;
    OpenMadeFloor(dir);
    ViewOverlays& overlays = form_->SceneViewer1()->Overlays();
    struct Step {
      const char* what;
      Qt::Key key;
      quint32 place;
      Qt::KeyboardModifiers modifiers;
      bool autoRepeat;
      std::function<bool()> done;
    };
    const Step steps[] = {
        {"F1 shows the help", Qt::Key_F1, 67, Qt::NoModifier, false,
         [&] { return Core().HelpShown() && overlays.HelpPanel()->isVisible() && overlays.HelpPanel()->text().contains("W A S D"); }},
        {"F1 again hides it", Qt::Key_F1, 67, Qt::NoModifier, false, [&] { return !Core().HelpShown() && !overlays.HelpPanel()->isVisible(); }},
        {"a held key's repeats are no presses", Qt::Key_F1, 67, Qt::NoModifier, true, [&] { return !Core().HelpShown(); }},
        {"the key at QWERTY M's place does not show the map when it prints a comma", Qt::Key_Comma, 58, Qt::NoModifier, false,
         [&] { return !Core().MapShown(); }},
        {"the key that prints M shows the map, wherever it is", Qt::Key_M, 47, Qt::NoModifier, false,
         [&] { return Core().MapShown() && overlays.MapView()->isVisible(); }},
        {"+ walks faster, and the view tells", Qt::Key_Plus, 21, Qt::ShiftModifier, false,
         [&] { return Core().SpeedFactor() == 1.25f && overlays.ModeLabel()->isVisible() && overlays.ModeLabel()->text().contains("1,25"); }},
        {"Ctrl with the key at 3's place keeps viewpoint 3", Qt::Key_QuoteDbl, 12, Qt::ControlModifier, false,
         [&] { return Core().StoredViewpoint(3).has_value(); }},
        {"the help lists it", Qt::Key_F1, 67, Qt::NoModifier, false,
         [&] { return overlays.HelpPanel()->text().contains("Vistas guardadas:</b> 3"); }},
        {"F flies (at F's place), and the view tells", Qt::Key_F, 41, Qt::NoModifier, false,
         [&] { return Core().Flying() && overlays.ModeLabel()->text().contains("Volando"); }},
    };
    for (const Step& step : steps) {
      PressKey(step.key, step.place, step.modifiers, step.autoRepeat);
      QVERIFY2(step.done(), step.what);
    }
    // The help fits the view's width.
    QVERIFY(form_->SceneViewer1()->rect().contains(overlays.HelpPanel()->geometry()));
  }

  void theWheelChangesTheSpeedAndADoubleClickWalksThere() {
    QTemporaryDir dir;
    OpenMadeFloor(dir);
    SceneViewerWidget* view = form_->SceneViewer1();
    const QPoint middle = view->rect().center();
    const auto wheel = [&](int eighths) {
      QWheelEvent event(QPointF(middle), QPointF(view->mapToGlobal(middle)), QPoint(), QPoint(0, eighths), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(view, &event);
    };
    struct Case {
      std::vector<int> eighths;
      float speed;
    };
    // A notch is 120 eighths of a degree; finer wheels add up.
    const Case cases[] = {{{120}, 1.25f}, {{60, 60}, 1.5f}, {{-240}, 1.0f}, {{50}, 1.0f}, {{70}, 1.25f}};
    for (const Case& c : cases) {
      for (int e : c.eighths) wheel(e);
      QCOMPARE(Core().SpeedFactor(), c.speed);
    }
    // The middle of the view looks over the character at the floor ahead of it.
    SendMouse(QEvent::MouseButtonDblClick, middle, Qt::LeftButton, Qt::LeftButton);
    QVERIFY2(Core().GoingSomewhere(), qPrintable(form_->StatusBar1()->currentMessage()));
    const TAffineVector start = Actor().Position();
    Hold({}, 60);
    QVERIFY(Length(Actor().Position() - start) > 0.5f);
  }

  // The right button held looks round with the pointer hidden and held where it was pressed;
  // in first person a click looks until Esc; a look turns by the sensitivity per pixel.
  void theMouseLooksWithThePointerHeld() {
    QTemporaryDir dir;
    OpenMadeFloor(dir);
    SceneViewerWidget* view = form_->SceneViewer1();
    const QPoint middle = view->rect().center();
    const auto move = [&](QPoint to, Qt::MouseButtons buttons) {
      QMouseEvent event(QEvent::MouseMove, QPointF(to), QPointF(view->mapToGlobal(to)), Qt::NoButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(view, &event);
    };
    const float before = HeadingDegrees();
    SendMouse(QEvent::MouseButtonPress, middle, Qt::RightButton, Qt::RightButton);
    QVERIFY(view->Looking());
    QCOMPARE(view->cursor().shape(), Qt::BlankCursor);
    move(middle + QPoint(40, 0), Qt::RightButton);
    // 40 pixels right at 0.25 degrees a pixel: 10 degrees the way the Right key turns.
    QVERIFY2(std::abs(HeadingDegrees() - (before + 10)) < 0.05f, qPrintable(QString::number(HeadingDegrees())));
    QCOMPARE(QCursor::pos(view->screen()), view->mapToGlobal(middle));
    SendMouse(QEvent::MouseButtonRelease, middle, Qt::RightButton, Qt::NoButton);
    QVERIFY(!view->Looking());
    QCOMPARE(view->cursor().shape(), Qt::ArrowCursor);

    form_->PrimeraPersona1()->trigger();
    QVERIFY(Core().FirstPerson());
    SendMouse(QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, middle, Qt::LeftButton, Qt::NoButton);
    QTRY_VERIFY(view->Looking());
    const float latched = HeadingDegrees();
    move(middle + QPoint(-20, 0), Qt::NoButton);
    QVERIFY(std::abs(HeadingDegrees() - (latched - 5)) < 0.05f);
    QTest::keyClick(form_.get(), Qt::Key_Escape);
    QVERIFY(!view->Looking());
    move(middle + QPoint(-20, 0), Qt::NoButton);
    QVERIFY(std::abs(HeadingDegrees() - (latched - 5)) < 0.05f);
  }

  // The settings "raton/sensibilidad" and "raton/invertir"; values that mean nothing keep the
  // defaults, values out of range are brought within it.
  void theMouseSettingsAreRead() {
    struct Case {
      QVariant sensitivity, invert;
      float expectedSensitivity;
      bool expectedInvert;
    };
    const Case cases[] = {{QVariant(), QVariant(), 0.25f, false},      {"0.5", "true", 0.5f, true}, {"0,5", QString("sí"), 0.5f, true},
                          {"abc", QString("quizá"), 0.25f, false}, {"1e9", "0", 5.0f, false},    {"nan", "false", 0.25f, false},
                          {"-1", "1", 0.01f, true}};
    for (const Case& c : cases) {
      {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "paseo", "paseo");
        settings.remove("raton");
        if (c.sensitivity.isValid()) settings.setValue("raton/sensibilidad", c.sensitivity);
        if (c.invert.isValid()) settings.setValue("raton/invertir", c.invert);
      }
      UseProgramModules(false);
      QCOMPARE(Core().LookSensitivity, c.expectedSensitivity);
      QCOMPARE(Core().InvertLook, c.expectedInvert);
    }
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "paseo", "paseo").remove("raton");
  }

  // M shows the map of the storey in the view's top right corner, with the character on it; a
  // click on the map walks the character there.
  void theMapShowsTheGroundAndAClickOnItWalksThere() {
    QTemporaryDir dir;
    OpenMadeFloor(dir);
    SceneViewerWidget* view = form_->SceneViewer1();
    QWidget* map = view->Overlays().MapView();
    QVERIFY(!map->isVisible());
    PressKey(Qt::Key_M, 58);
    QVERIFY(Core().MapShown());
    QVERIFY(map->isVisible());
    QVERIFY(view->rect().contains(map->geometry()));
    QVERIFY(map->geometry().right() > view->width() - 20 && map->geometry().top() < 20);
    // Drawn: the ground's colour and the character's.
    const QImage drawn = map->grab().toImage();
    int ground = 0, marker = 0;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) {
        const QColor c = drawn.pixelColor(x, y);
        ground += c.green() > 150 && c.red() > 120 && c.blue() > 120 ? 1 : 0;
        marker += c.red() > 180 && c.green() < 90 ? 1 : 0;
      }
    QVERIFY2(ground > drawn.width() * drawn.height() / 2, qPrintable(QString::number(ground)));
    QVERIFY(marker > 10);
    // Three metres along +x of where the character stands.
    const TAffineVector feet = Actor().Position();
    const MapFrame frame = Core().MapFrameOf(view->width(), view->height());
    const std::array<float, 2> at = frame.ToView(feet.x + 3, feet.z);
    const QPoint onMap = QPoint(static_cast<int>(at[0]), static_cast<int>(at[1])) - map->pos();
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, onMap);
    QVERIFY2(Core().GoingSomewhere(), qPrintable(form_->StatusBar1()->currentMessage()));
    Hold({}, 240);
    QVERIFY2(std::abs(Actor().Position().x - (feet.x + 3)) < 0.4f, qPrintable(QString::number(Actor().Position().x)));
    QVERIFY(!Core().GoingSomewhere());
    PressKey(Qt::Key_M, 58);
    QVERIFY(!map->isVisible());
  }

  // With the real keyboard, a key held while another window or a dialog of this one has the
  // focus does not walk the character.
  void aKeyHeldForAnotherWindowDoesNotWalk() {
    struct Case {
      const char* what;
      std::function<std::unique_ptr<QWidget>()> make;
    };
    const Case cases[] = {{"another window", [] { return std::make_unique<QWidget>(); }},
                          {"a dialog of the window", [this] {
                             auto dialog = std::make_unique<QDialog>(form_.get());
                             dialog->setModal(true);
                             return dialog;
                           }}};
    for (const Case& c : cases) {
      form_.reset();
      TForm1Setup setup;
      setup.clock = [this] { return now_; };
      setup.openDialog = [this] { return chosen_; };
      setup.showError = [this](const QString& message) { errors_ << message; };
      setup.modules = std::make_unique<FakeModules>();
      form_ = std::make_unique<TForm1>(std::move(setup));
      ShowActive();
      Open(Description());
      QVERIFY(errors_.isEmpty());
      Hold({}, 1);
      FakeKey(XK_Up, true);
      Hold({}, 30);
      const float walked = Actor().Position().z;
      std::unique_ptr<QWidget> other = c.make();
      other->resize(200, 100);
      other->show();
      const bool exposed = QTest::qWaitForWindowExposed(other.get());
      other->activateWindow();
      const bool active = exposed && QTest::qWaitFor([&] { return QApplication::activeWindow() == other.get(); });
      Hold({}, 30);
      const float after = Actor().Position().z;
      other.reset();
      form_->activateWindow();
      const bool activeAgain = QTest::qWaitFor([&] { return QApplication::activeWindow() == form_.get(); });
      Hold({}, 30);
      const float back = Actor().Position().z;
      FakeKey(XK_Up, false);
      QVERIFY2(active && activeAgain, c.what);
      QVERIFY2(walked > 0.5f, c.what);
      QVERIFY2(after == walked, qPrintable(QString("%1: walked on to %2 from %3").arg(c.what).arg(after).arg(walked)));
      QVERIFY2(back > after + 0.5f, c.what);
    }
  }

  void theRealKeyboardIsReadFromTheServersKeymap() {
    KeyboardState keyboard;
    QVERIFY(keyboard.QueriesKeymap());
    QVERIFY(!keyboard.IsKeyPressed(VK_UP));
    // Pressed on the server, not sent to this window: the keymap still knows.
    FakeKey(XK_Up, true);
    FakeKey(XK_Shift_R, true);
    const bool upDown = keyboard.IsKeyPressed(VK_UP), shiftDown = keyboard.IsKeyPressed(VK_SHIFT);
    const bool leftDown = keyboard.IsKeyPressed(VK_LEFT);
    FakeKey(XK_Up, false);
    FakeKey(XK_Shift_R, false);
    QVERIFY(upDown);
    QVERIFY(shiftDown);
    QVERIFY(!leftDown);
    QVERIFY(!keyboard.IsKeyPressed(VK_UP));
    QVERIFY(!keyboard.IsKeyPressed(1234));
  }
};

}  // namespace paseo::test

int main(int argc, char** argv) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  setenv("QT_QPA_PLATFORM", "xcb", 0);
  // The program's settings (the mouse look's) of the person running the tests stay out.
  const QTemporaryDir settings;
  setenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()).constData(), 1);
  paseo::UseRendererSurfaceFormat();
  QApplication application(argc, argv);
  paseo::UseSpanishQtTexts(application, std::cerr);
  paseo::RegisterModelFormats();
  paseo::test::Form1Test test;
  return QTest::qExec(&test, argc, argv);
}

#include "form1_test.moc"

#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QTimer>

#include "app/form1.h"
#include "app/headless_runner.h"
#include "formats/model_file_formats.h"
#include "app/qt_arguments.h"
#include "app/qt_spanish.h"
#include "app/scene_viewer_widget.h"
#include "formats/register_formats.h"
#include "maker/model_cache.h"
#include "maker/walkthrough_maker.h"
#include "platform/core/code_page.h"
#include "platform/core/driver_cache.h"
#include "platform/core/file_open.h"
#include "platform/core/heap_settings.h"
#include "platform/core/install_layout.h"

namespace {

// The formats come from the format table, after the readers are registered.
std::string Description() {
  return "Paseo: walk a character through a 3D level.\n"
         "Opens the window; with SCENE.scn, loads that walkthrough at start; with a model (" + paseo::ModelFileExtensionList() +
         "), makes a walkthrough of it first (as paseo-make-walkthrough does with its "
         "defaults and --split=auto, kept in the user's cache folder).\n"
         "Keys (the walking letters and the digits by their place on the keyboard, where a US layout prints them; "
         "F and M by the letter printed): arrow keys or "
         "W and S walk, Left and Right or Q and E turn, Shift runs, Ctrl with Left or Right or A and D sidestep, "
         "+ and - or the mouse wheel change the walking speed, Home goes back to the start, Ctrl+1 to Ctrl+9 keep "
         "a viewpoint and 1 to 9 go back to it, F1 shows or hides the help over the view, "
         "F3 shows or hides the collision volumes. Dragging with the left button orbits the camera; holding the "
         "right button looks round with the mouse. In walkthroughs made from models also: F4 switches between "
         "the view from behind the character and the view from its eyes (where a click looks round until Esc), "
         "Space jumps, F flies and lands (Space or Page Up rise, C or Page Down sink), a double click on the "
         "ground walks there (Esc or a walking key stops), M shows or hides a map of the storey (a click on it "
         "walks there). Keys count only while the window is the active one. The mouse look's sensitivity "
         "(raton/sensibilidad, degrees per pixel) and inverted vertical look (raton/invertir) are read from "
         "~/.config/paseo/paseo.conf.\n"
         "With --headless, runs the walkthrough without a window. Qt's options (-platform NAME, "
         "-style NAME, -display DISPLAY, ...) pass on to Qt.";
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread (Qt's, Mesa's) starts: the heap keeps the renderer's large blocks.
  paseo::KeepLargeBlocksInTheHeap();
  // Before any OpenGL context: the driver's shader cache stays off a disk that is full.
  paseo::KeepDriverCacheOffAFullDisk();
  // Qt's own options (-platform, -style, ...) go to the application, the rest to our parser.
  paseo::SplitCommandLine split = paseo::SplitQtArguments(argc, argv);
  // Stopped while it makes the walkthrough of a model (SIGINT, SIGTERM), it leaves no hidden
  // staging folder in the cache.
  paseo::RemoveStagingFoldersOnSignals();
  paseo::RegisterModelFormats();
  CLI::App cli(Description(), "paseo");
  cli.allow_extras();
  cli.set_version_flag("--version", std::string("paseo ") + PASEO_VERSION);
  std::string scene;
  bool sample = false;
  bool headless = false;
  paseo::HeadlessOptions options;
  std::string size;
  std::string up = "auto";
  auto* sceneOption =
      cli.add_option("scene", scene, "Scene description or model to open")->option_text("SCENE.scn|MODEL");
  cli.add_option("--up", up, "A model's up axis; auto (default): as glTF and COLLADA declare it, else as the model's shape tells")
      ->option_text("auto|y|z");
  float scale = 1;
  auto* scaleOption =
      cli.add_option("--scale", scale, "Multiplies a model's units; default: metres where the model tells its unit")->option_text("S");
  cli.add_flag("--sample", sample, "Open the bundled sample walkthrough")->excludes(sceneOption);
  cli.add_flag("--headless", headless, "Run without a window");
  cli.add_option("--size", size, "Headless: view size, default 1280x720")->option_text("WxH");
  cli.add_option("--snapshot", options.snapshotFile, "Headless: write the final view as PNG")->option_text("OUT.png");
  cli.add_option("--report", options.reportFile, "Headless: write the report as JSON, - for standard output")
      ->option_text("OUT.json|-");
  cli.add_option("--script", options.scriptFile, "Headless: walking script")->option_text("FILE");
  cli.add_flag("--show-collision", options.showCollision,
               "Draw the collision volumes over the view (F3 in the window)");
  try {
    std::vector<const char*> own;
    for (const std::string& arg : split.own) own.push_back(arg.c_str());
    cli.parse(static_cast<int>(own.size()), own.data());
  } catch (const CLI::ParseError& e) {
    const int status = cli.exit(e);
    return status == 0 ? 0 : paseo::kHeadlessUsageError;
  }
  if (!cli.remaining().empty()) {
    std::cerr << "paseo: unknown argument \"" << cli.remaining().front() << "\"\n";
    return paseo::kHeadlessUsageError;
  }

  if (up != "auto" && up != "y" && up != "z") {
    std::cerr << "paseo: --up must be auto, y or z: \"" << up << "\"\n";
    return paseo::kHeadlessUsageError;
  }
  paseo::ModelOpening opening;
  opening.up = up == "y" ? paseo::UpAxis::y : up == "z" ? paseo::UpAxis::z : paseo::UpAxis::automatic;
  if (scaleOption->count() > 0) {
    if (!(scale > 0) || !std::isfinite(scale)) {
      std::cerr << "paseo: --scale must be a positive number\n";
      return paseo::kHeadlessUsageError;
    }
    opening.scale = scale;
  }
  if (sample) scene = (paseo::DataFolder() / "samples" / "paseo.scn").string();
  // A description named on the command line must exist: the loading sequence would read a
  // missing one as empty and report only the empty material file name. It is found by the
  // loader's rules (backslashes, letter case), as the names inside it are.
  if (!scene.empty()) {
    const std::optional<std::string> found = paseo::ResolveFileName(scene);
    if (!found || !std::filesystem::is_regular_file(*found)) {
      std::cerr << "paseo: File not found: \"" << scene << "\"\n";
      return paseo::kHeadlessUsageError;
    }
    scene = *found;
  }
  if (headless) {
    if (scene.empty()) {
      std::cerr << "paseo: --headless needs a scene description\n";
      return paseo::kHeadlessUsageError;
    }
    if (!size.empty()) {
      const std::size_t x = size.find_first_of("xX");
      try {
        if (x == std::string::npos) throw std::invalid_argument(size);
        std::size_t wEnd = 0, hEnd = 0;
        options.width = std::stoi(size.substr(0, x), &wEnd);
        options.height = std::stoi(size.substr(x + 1), &hEnd);
        if (wEnd != x || hEnd != size.size() - x - 1 || options.width < 1 || options.height < 1 ||
            options.width > 8192 || options.height > 8192)
          throw std::invalid_argument(size);
      } catch (const std::exception&) {
        std::cerr << "paseo: --size must be WIDTHxHEIGHT, each 1 to 8192: \"" << size << "\"\n";
        return paseo::kHeadlessUsageError;
      }
    }
    options.sceneFile = scene;
    try {
      paseo::CheckOpenable(scene);
    } catch (const paseo::EMakerError& e) {
      // Told as the window tells it.
      std::cerr << "paseo: " << paseo::MessageToUtf8(e.Spanish()) << '\n';
      return paseo::kHeadlessUsageError;
    }
    if (paseo::IsLevelModelFile(scene)) {
      try {
        const paseo::ModelWalkthrough made = paseo::WalkthroughForModel(scene, opening);
        options.sceneFile = made.description;
        for (const paseo::MakerWarning& warning : made.warnings) std::cerr << "paseo: warning: " << warning.Whole() << '\n';
        for (const std::string& note : made.notes) std::cerr << "paseo: " << note << '\n';
      } catch (const std::exception& e) {
        std::cerr << "paseo: " << paseo::MessageToUtf8(e.what()) << '\n';
        return paseo::kHeadlessWalkthroughError;
      }
    }
    return paseo::RunHeadless(options, std::cout, std::cerr);
  }
  if (!size.empty() || !options.snapshotFile.empty() || !options.reportFile.empty() || !options.scriptFile.empty()) {
    std::cerr << "paseo: --size, --snapshot, --report and --script need --headless\n";
    return paseo::kHeadlessUsageError;
  }

  paseo::UseRendererSurfaceFormat();
  std::vector<char*> qtArgv;
  for (std::string& arg : split.qt) qtArgv.push_back(arg.data());
  qtArgv.push_back(nullptr);
  int qtArgc = static_cast<int>(split.qt.size());
  QApplication application(qtArgc, qtArgv.data());
  QApplication::setApplicationName("Paseo");
  QApplication::setApplicationVersion(PASEO_VERSION);
  QApplication::setDesktopFileName(PASEO_APP_ID);  // the desktop entry's name, for docks and Wayland
  paseo::UseSpanishQtTexts(application, std::cerr);

  // The view needs OpenGL for a widget; without it Qt would crash when the window is drawn.
  std::string why;
  if (!paseo::WidgetsCanUseOpenGL(why)) {
    std::cerr << "paseo: no se puede abrir la ventana: " << why
              << ". Para recorrer un paseo sin ventana: paseo --headless ESCENA.scn\n";
    return paseo::kHeadlessWalkthroughError;
  }
  paseo::TForm1 form;
  form.MostrarColisiones1()->setChecked(options.showCollision);
  form.SetModelOpening(opening);
  form.show();
  if (!scene.empty()) {
    const QString file = QString::fromLocal8Bit(scene.c_str());
    QTimer::singleShot(0, &form, [&form, file] { form.OpenDescription(file); });
  }
  return QApplication::exec();
}

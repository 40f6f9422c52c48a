#include "app/qt_arguments.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace paseo {

namespace {

// Qt 6's options: QGuiApplication's, QApplication's and the X11 platform's. Each may start with
// one dash or two, as Qt accepts.
constexpr std::array<std::string_view, 16> kWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowtitle", "title", "qwindowicon", "icon", "session", "style", "stylesheet", "display", "name", "visual"};
constexpr std::array<std::string_view, 6> kFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
// Options Qt also takes as -name=value.
constexpr std::array<std::string_view, 3> kJoined = {"style", "stylesheet", "qmljsdebugger"};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

SplitCommandLine SplitQtArguments(int argc, const char* const* argv) {
  SplitCommandLine split;
  if (argc < 1) return split;
  split.qt.emplace_back(argv[0]);
  split.own.emplace_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // After "--" every argument is the program's (a file name may start with a dash).
    if (arg == "--") {
      for (; i < argc; ++i) split.own.emplace_back(argv[i]);
      break;
    }
    std::string_view name = arg;
    if (name.substr(0, 2) == "--")
      name.remove_prefix(2);
    else if (name.substr(0, 1) == "-")
      name.remove_prefix(1);
    else
      name = {};
    const std::size_t equals = name.find('=');
    if (name.empty()) {
      split.own.emplace_back(arg);
    } else if (equals != std::string_view::npos && OneOf(kJoined, name.substr(0, equals))) {
      split.qt.emplace_back(arg);
    } else if (OneOf(kFlags, name)) {
      split.qt.emplace_back(arg);
    } else if (OneOf(kWithValue, name)) {
      split.qt.emplace_back(arg);
      if (i + 1 < argc) split.qt.emplace_back(argv[++i]);
    } else {
      split.own.emplace_back(arg);
    }
  }
  return split;
}

}  // namespace paseo

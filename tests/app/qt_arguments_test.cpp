#include "app/qt_arguments.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace paseo {
namespace {

using Args = std::vector<std::string>;

TEST(QtArgumentsTest, QtsOptionsGoToQtTheRestStays) {
  struct Case {
    Args given, qt, own;
  };
  const Case cases[] = {
      {{"-platform", "offscreen", "walk.scn"}, {"-platform", "offscreen"}, {"walk.scn"}},
      {{"walk.scn", "--platform", "xcb"}, {"--platform", "xcb"}, {"walk.scn"}},
      {{"-style=fusion", "-reverse", "--sample"}, {"-style=fusion", "-reverse"}, {"--sample"}},
      {{"-display", ":1", "--headless", "--size=4x4", "a.scn"}, {"-display", ":1"}, {"--headless", "--size=4x4", "a.scn"}},
      {{"-qmljsdebugger=port:1234", "-sync"}, {"-qmljsdebugger=port:1234", "-sync"}, {}},
      // A value-taking option at the end goes to Qt as it is; Qt decides.
      {{"a.scn", "-platform"}, {"-platform"}, {"a.scn"}},
      // Names Qt does not know, and -platform=x (which Qt does not read), stay ours.
      {{"-platform=offscreen", "--bogus", "-x"}, {}, {"-platform=offscreen", "--bogus", "-x"}},
      // After "--" nothing is Qt's: a file may be named like an option.
      {{"--", "-platform", "offscreen"}, {}, {"--", "-platform", "offscreen"}},
      {{"-", "--"}, {}, {"-", "--"}},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"paseo"};
    for (const std::string& a : c.given) argv.push_back(a.c_str());
    const SplitCommandLine split = SplitQtArguments(static_cast<int>(argv.size()), argv.data());
    Args qt{"paseo"}, own{"paseo"};
    qt.insert(qt.end(), c.qt.begin(), c.qt.end());
    own.insert(own.end(), c.own.begin(), c.own.end());
    EXPECT_EQ(split.qt, qt) << c.given.front();
    EXPECT_EQ(split.own, own) << c.given.front();
  }
}

}  // namespace
}  // namespace paseo

/*
 * Checks the table of calls that can be given a body at run time. AppSystem objects declare a call
 * by name and signature, with a value to answer while nothing is installed; AppSystemInstall looks
 * the name up and fills the matching entries. The entries below are globals, so whatever a test
 * installs lasts until it is uninstalled.
 */
#include "app/appsystems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/report_capture.h"

namespace {

AppSystem<int(int)> s_scale{AppCallName{"Test::Scale"}, 7};
AppSystem<void()> s_notify{AppCallName{"Test::Notify"}};
// A second layer's entry of the same call.
AppSystem<void()> s_notifyAgain{AppCallName{"Test::Notify"}};

class AppSystemsTest : public ::testing::Test {
 protected:
  void TearDown() override { AppSystemUninstallAll(); }
};

TEST_F(AppSystemsTest, AStandInAnswersItsValueAndTracesOncePerInstallation) {
  vr2test::ReportCapture reports;
  EXPECT_EQ(s_scale(2), 7);
  EXPECT_EQ(s_scale(3), 7);
  s_notify();
  // Counts exact lines, so a trace repeated by the second call would show as 2.
  const auto count = [&](const std::string& text) {
    return std::count(reports.lines().begin(), reports.lines().end(), text);
  };
  EXPECT_EQ(count("Test::Scale: not in this build"), 1);
  EXPECT_EQ(count("Test::Notify: not in this build"), 1);

  ASSERT_TRUE(AppSystemInstall<int(int)>(AppCallName{"Test::Scale"}, [](int x) { return 10 * x; }));
  EXPECT_TRUE(s_scale.installed());
  EXPECT_EQ(s_scale(3), 30);
  s_scale.uninstall();
  EXPECT_EQ(s_scale(3), 7);
  EXPECT_EQ(count("Test::Scale: not in this build"), 2);
}

TEST_F(AppSystemsTest, InstallingChecksTheNameAndTheSignatureAndTracesARefusal) {
  struct Case {
    const char* name;
    bool (*install)(const char*);
    bool installed;
    const char* trace;  // null: none
  };
  // long(int) is refused although its result would convert from int: signatures must match
  // exactly.
  const Case cases[] = {
      {"Test::Missing", [](const char* n) { return AppSystemInstall<int(int)>(AppCallName{n}, [](int x) { return x; }); },
       false, "Install refused: no call is named 'Test::Missing'"},
      // A name that differs from a declared one only in its spelling is no name at all.
      {"test::scale", [](const char* n) { return AppSystemInstall<int(int)>(AppCallName{n}, [](int x) { return x; }); },
       false, "Install refused: no call is named 'test::scale'"},
      {"Test::Scale", [](const char* n) { return AppSystemInstall<long(int)>(AppCallName{n}, [](int x) { return long{x}; }); },
       false, "Install refused: 'Test::Scale' is called with another signature"},
      {"Test::Scale", [](const char* n) { return AppSystemInstall<int(int)>(AppCallName{n}, [](int x) { return x; }); },
       true, nullptr},
  };
  for (const Case& c : cases) {
    vr2test::ReportCapture reports;
    EXPECT_EQ(c.install(c.name), c.installed) << c.name;
    if (c.trace) {
      EXPECT_EQ(reports.lines(), std::vector<std::string>{c.trace}) << c.name;
    } else {
      EXPECT_TRUE(reports.lines().empty()) << c.name;
    }
  }
  EXPECT_TRUE(s_scale.installed());
  s_scale.uninstall();
  // Two entries share this name, and the lookup gives the one declared first.
  EXPECT_EQ(AppSystemFind("Test::Notify"), &s_notify);
  EXPECT_EQ(AppSystemFind(nullptr), nullptr);
}

// A second entry of the same name gets the same body, so one install answers both calls.
TEST_F(AppSystemsTest, AnInstallReachesEveryEntryOfTheCall) {
  int calls = 0;
  ASSERT_TRUE(AppSystemInstall<void()>(AppCallName{"Test::Notify"}, [&] { ++calls; }));
  s_notify();
  s_notifyAgain();
  EXPECT_EQ(calls, 2);
}

}  // namespace

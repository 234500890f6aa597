#include "app/appsystems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/report_capture.h"

namespace {

AppSystem<int(int)> s_scale{"Test::Scale", 7};
AppSystem<void()> s_notify{"Test::Notify"};

class AppSystemsTest : public ::testing::Test {
 protected:
  void TearDown() override { AppSystemUninstallAll(); }
};

TEST_F(AppSystemsTest, AStandInAnswersItsValueAndTracesOncePerInstallation) {
  vr2test::ReportCapture reports;
  EXPECT_EQ(s_scale(2), 7);
  EXPECT_EQ(s_scale(3), 7);
  s_notify();
  const auto count = [&](const std::string& text) {
    return std::count(reports.lines().begin(), reports.lines().end(), text);
  };
  EXPECT_EQ(count("Test::Scale: not in this build"), 1);
  EXPECT_EQ(count("Test::Notify: not in this build"), 1);

  ASSERT_TRUE(AppSystemInstall<int(int)>("Test::Scale", [](int x) { return 10 * x; }));
  EXPECT_TRUE(s_scale.installed());
  EXPECT_EQ(s_scale(3), 30);
  s_scale.uninstall();
  EXPECT_EQ(s_scale(3), 7);
  EXPECT_EQ(count("Test::Scale: not in this build"), 2);
}

TEST_F(AppSystemsTest, InstallingByNameChecksTheNameAndTheSignature) {
  EXPECT_FALSE(AppSystemInstall<int(int)>("Test::Missing", [](int x) { return x; }));
  EXPECT_FALSE(AppSystemInstall<long(int)>("Test::Scale", [](int x) { return long{x}; }));
  EXPECT_FALSE(s_scale.installed());
  EXPECT_EQ(AppSystemFind("Test::Notify"), &s_notify);
  EXPECT_EQ(AppSystemFind(nullptr), nullptr);
}

}  // namespace

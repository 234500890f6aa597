// Deactivation pauses the scheduler for good, so it runs in a program of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/appinit.h"
#include "app/task.h"
#include "base/cmdline.h"

namespace {

void setArgs(std::vector<const char*> args) {
  // Static, so that the array handed to CmdLine::Setup is still there after this function returns;
  // the texts themselves belong to the caller.
  static std::vector<const char*> s_argv;
  s_argv = std::move(args);
  s_argv.insert(s_argv.begin(), "vr2");
  CmdLine::Setup(static_cast<int>(s_argv.size()), s_argv.data());
}

TEST(AppDeactivate, DeactivationReleasesInputAndPausesTasksUnlessBgSim) {
  std::vector<std::string> calls;
  AppCall::AcquireInput.install([&](bool on) { calls.push_back(on ? "acquire" : "release"); });
  AppCall::SetInputActive.install([&](bool on) { calls.push_back(on ? "active" : "inactive"); });
  AppCall::InputGetCursorPosition.install([](float* x, float* y) { *x = 0.25f, *y = 0.75f; });
  setArgs({"-bgSim"});
  taskStartup();
  // With -bgSim the input is still released and the cursor position still saved; only the pausing
  // of the tasks is left out.
  AppInitNS::DeactivateApp(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"release", "inactive"}));
  EXPECT_FALSE(taskPaused());
  EXPECT_EQ(g_cursorBackup.x, 0.25f);
  EXPECT_EQ(g_cursorBackup.y, 0.75f);
  taskShutdown();

  setArgs({});
  taskStartup();
  AppInitNS::DeactivateApp(0);
  EXPECT_TRUE(taskPaused());
  taskShutdown();
  // The recorders refer to the local list calls, so they are removed before the test returns.
  AppSystemUninstallAll();
  setArgs({});
}

}  // namespace

// The program's windows on a real display: every start shows them on the X server (never on
// SDL's off-screen driver), and without a display the program says so and ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/run_paths.h"

namespace {

using vr2test::Wait;

// The output of a shell command.
std::string commandOutput(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, got);
  return out;
}

// The windows of the X server's window list whose name holds title and that belong to pid.
int windowsOf(pid_t pid, const std::string& title) {
  int count = 0;
  std::istringstream lines(commandOutput("xwininfo -root -tree 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"" + title) == std::string::npos && line.find(" " + title + "\"") == std::string::npos) continue;
    std::istringstream fields(line);
    std::string id;
    fields >> id;
    const std::string owner = commandOutput("xprop -id " + id + " _NET_WM_PID 2>/dev/null");
    if (owner.find("= " + std::to_string(pid)) != std::string::npos) ++count;
  }
  return count;
}

// Starts program, waits (bounded, only to catch a hang) until a window named title of it is
// on the X server, then ends it. True when the window showed.
bool showsItsWindow(const std::string& program, const std::string& title, std::string& output) {
  const vr2test::Child child = vr2test::StartProgram(program.c_str());
  if (child.pid <= 0) return false;
  bool shown = false;
  for (int tries = 0; tries < 600 && !shown; ++tries) {
    shown = windowsOf(child.pid, title) > 0;
    if (shown) break;
    if (waitpid(child.pid, nullptr, WNOHANG) != 0) break;
    usleep(100000);
  }
  kill(child.pid, SIGKILL);
  vr2test::FinishProgram(child, output);
  return shown;
}

class ProgramWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const std::string tools = commandOutput("command -v xwininfo; command -v xprop");
    if (std::count(tools.begin(), tools.end(), '\n') != 2)
      GTEST_SKIP() << "xwininfo and xprop are not installed";
    unsetenv("VR2_OFFSCREEN");
  }
};

TEST_F(ProgramWindow, TwentyStartsInARowEachShowTheLauncherOnTheDisplay) {
  // No preferences beside the program: the launcher shows.
  const vr2test::LauncherPrefs keep(vr2test::ProgramPath());
  const std::string program = vr2test::ProgramPath();
  std::remove((program.substr(0, program.rfind('/')) + "/.prefs").c_str());
  for (int start = 0; start < 20; ++start) {
    std::string output;
    ASSERT_TRUE(showsItsWindow(vr2test::ProgramPath(), "Voidreach 2", output)) << "start " << start << "\n" << output;
  }
}

TEST_F(ProgramWindow, TwentyStartsInARowEachShowTheGameWindowOnTheDisplay) {
  const vr2test::LauncherPrefs prefs(vr2test::ProgramPath());
  for (int start = 0; start < 20; ++start) {
    std::string output;
    ASSERT_TRUE(showsItsWindow(vr2test::ProgramPath(), "Voidreach2", output)) << "start " << start << "\n" << output;
  }
}

TEST(ProgramWithoutDisplay, SaysSoAndEndsWithStatus1) {
  vr2test::ProgramSetting setting;
  setting.env = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"VR2_OFFSCREEN", std::nullopt},
                 {"SDL_VIDEODRIVER", std::nullopt}};
  const vr2test::LauncherPrefs prefs(vr2test::ProgramPath());
  const vr2test::Child child = vr2test::StartProgram(vr2test::ProgramPath(), {}, setting);
  ASSERT_GT(child.pid, 0);
  std::string output;
  // The bound only catches a program that waits for ever.
  const int status = vr2test::FinishProgram(child, output, 50000);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 1) << output;
  EXPECT_NE(output.find("No display: "), std::string::npos) << output;
}

}  // namespace

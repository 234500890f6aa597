// Runs the program on its run tree: it starts its whole start-up list, runs its frames and
// ends with status 0 when told to stop.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <string>

#include "support/program_run.h"
#include "support/run_paths.h"

namespace {

using vr2test::Wait;

TEST(Vr2Smoke, StartsOnTheBundledDataAndStopsCleanlyOnSigterm) {
  const vr2test::LauncherPrefs prefs(vr2test::ProgramPath());
  // Without a display the tests ask for SDL's off-screen driver.
  const vr2test::Child child = vr2test::StartProgram(vr2test::ProgramPath(), {}, vr2test::Offscreen());
  ASSERT_GT(child.pid, 0);
  std::string seen;
  // The first frame writes the command line: every row has started by then.
  const bool started = vr2test::WaitForOutput(child, seen, "CmdLine:") == Wait::Found;
  kill(child.pid, SIGTERM);
  std::string rest;
  const int status = vr2test::FinishProgram(child, rest);
  ASSERT_TRUE(started) << seen;
  EXPECT_NE(seen.find("Loaded Archive: 'Voidreach2.big'"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Loaded Archive: 'English.big'"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Data path : "), std::string::npos) << seen;
  EXPECT_EQ(seen.find("Error starting up"), std::string::npos) << seen;
  ASSERT_TRUE(WIFEXITED(status)) << seen + rest;
  EXPECT_EQ(WEXITSTATUS(status), 0) << seen + rest;
}

// Ctrl-C in the terminal asks the program to quit as the desktop does: it ends its frames and
// shuts down cleanly, also when it was started with the interrupt ignored, as a shell starts a
// job in the background (the child inherits the ignoring).
TEST(Vr2Smoke, AnInterruptFromTheTerminalEndsTheProgramCleanly) {
  const vr2test::LauncherPrefs prefs(vr2test::ProgramPath());
  struct sigaction ignore {}, former {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &former);
  const vr2test::Child child = vr2test::StartProgram(vr2test::ProgramPath(), {}, vr2test::Offscreen());
  sigaction(SIGINT, &former, nullptr);
  ASSERT_GT(child.pid, 0);
  std::string seen;
  const bool started = vr2test::WaitForOutput(child, seen, "CmdLine:") == Wait::Found;
  kill(child.pid, SIGINT);
  std::string rest;
  const int status = vr2test::FinishProgram(child, rest);
  ASSERT_TRUE(started) << seen;
  ASSERT_TRUE(WIFEXITED(status)) << seen + rest;
  EXPECT_EQ(WEXITSTATUS(status), 0) << seen + rest;
}

}  // namespace

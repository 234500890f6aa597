// Runs the program on its run tree: it starts its whole start-up list, runs its frames and
// ends with status 0 when told to stop.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Generous: a loaded machine under the sanitizers may take long to start.
constexpr int kStartBoundMs = 120000;

struct Child {
  pid_t pid = -1;
  int output = -1;
};

Child start(const char* program) {
  // The window opens on whatever display SDL finds (its off-screen driver without one),
  // whose OpenGL drivers keep process-long allocations in modules the leak checker cannot
  // name; the program's own code is leak-checked by the unit tests.
  const char* asan = getenv("ASAN_OPTIONS");
  const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDERR_FILENO);
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  return {pid, pipeFds[0]};
}

enum class Wait { Found, Ended, TimedOut };

// Reads the child's output until it holds text, the output ends or the bound passes.
Wait waitFor(const Child& child, std::string& seen, const std::string& text) {
  char buffer[4096];
  while (seen.find(text) == std::string::npos) {
    pollfd fd{child.output, POLLIN, 0};
    if (poll(&fd, 1, kStartBoundMs) <= 0) return Wait::TimedOut;
    const ssize_t got = read(child.output, buffer, sizeof buffer);
    if (got <= 0) return Wait::Ended;
    seen.append(buffer, static_cast<size_t>(got));
  }
  return Wait::Found;
}

// The launcher's preferences beside the program, set for the run so that the launcher stays
// away (as after a player ticked "only while Alt is held") and the game opens a window of the
// display's first size; the file the folder held before is put back afterwards.
class LauncherPrefs {
 public:
  explicit LauncherPrefs(const char* program)
      : m_path(std::filesystem::path(program).parent_path() / ".prefs"), m_had(std::filesystem::exists(m_path)) {
    if (m_had) {
      std::ifstream in(m_path, std::ios::binary);
      m_old.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Big-endian words: resolution 0, option word 0x08 (window, launcher only with Alt), 0,
    // then two empty input maps.
    const char bytes[20] = {0, 0, 0, 0, 0, 0, 0, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::ofstream(m_path, std::ios::binary).write(bytes, sizeof bytes);
  }
  ~LauncherPrefs() {
    if (m_had) {
      std::ofstream(m_path, std::ios::binary).write(m_old.data(), static_cast<std::streamsize>(m_old.size()));
    } else {
      std::filesystem::remove(m_path);
    }
  }

 private:
  std::filesystem::path m_path;
  bool m_had;
  std::string m_old;
};

TEST(Vr2Smoke, StartsOnTheBundledDataAndStopsCleanlyOnSigterm) {
  const LauncherPrefs prefs(VR2_PROGRAM);
  const Child child = start(VR2_PROGRAM);
  ASSERT_GT(child.pid, 0);
  std::string seen;
  // The first frame writes the command line: every row has started by then.
  const bool started = waitFor(child, seen, "CmdLine:") == Wait::Found;
  kill(child.pid, SIGTERM);
  std::string rest;
  // The output ends when the program has ended; one that ignored the request is killed, and
  // the test fails below.
  if (waitFor(child, rest, "\x01never") == Wait::TimedOut) kill(child.pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
  close(child.output);
  ASSERT_TRUE(started) << seen;
  EXPECT_NE(seen.find("Loaded Archive: 'Voidreach2.big'"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Loaded Archive: 'English.big'"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Data path : "), std::string::npos) << seen;
  EXPECT_EQ(seen.find("Error starting up"), std::string::npos) << seen;
  ASSERT_TRUE(WIFEXITED(status)) << seen + rest;
  EXPECT_EQ(WEXITSTATUS(status), 0) << seen + rest;
}

}  // namespace

// The program's windows on a real display: every start shows them on the X server (never on
// SDL's off-screen driver), and without a display the program says so and ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/run_paths.h"

namespace {

using vr2test::Wait;

// The X server, asked directly: a poll starts no process, so a start's many polls cost the test
// little beside the program's own start.
class XServer {
 public:
  XServer() : m_connection(xcb_connect(nullptr, nullptr)) {}
  ~XServer() { xcb_disconnect(m_connection); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // The windows whose name starts or ends with title and that belong to pid.
  int windowsOf(pid_t pid, const std::string& title) {
    if (xcb_connection_has_error(m_connection) != 0) return 0;
    int count = 0;
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); screen.rem > 0;
         xcb_screen_next(&screen))
      count += windowsBelow(screen.data->root, pid, title);
    return count;
  }

 private:
  xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
  }
  // The bytes of a window's property; empty when it has none.
  std::string property(xcb_window_t window, xcb_atom_t name) {
    std::string value;
    if (name == XCB_ATOM_NONE) return value;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (reply != nullptr) {
      const int length = xcb_get_property_value_length(reply);
      if (length > 0) value.assign(static_cast<const char*>(xcb_get_property_value(reply)), size_t(length));
      std::free(reply);
    }
    return value;
  }
  int windowsBelow(xcb_window_t window, pid_t pid, const std::string& title) {
    int count = 0;
    std::string name = property(window, XCB_ATOM_WM_NAME);
    if (name.empty()) name = property(window, atom("_NET_WM_NAME"));
    if (name.rfind(title, 0) == 0 || (name.size() >= title.size() && name.ends_with(title))) {
      const std::string owner = property(window, atom("_NET_WM_PID"));
      uint32_t id = 0;
      if (owner.size() >= sizeof id) std::memcpy(&id, owner.data(), sizeof id);
      if (owner.size() >= sizeof id && id == static_cast<uint32_t>(pid)) ++count;
    }
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
    if (tree != nullptr) {
      const xcb_window_t* children = xcb_query_tree_children(tree);
      for (int i = 0, n = xcb_query_tree_children_length(tree); i < n; ++i)
        count += windowsBelow(children[i], pid, title);
      std::free(tree);
    }
    return count;
  }

  xcb_connection_t* m_connection;
};

// Starts program, waits (bounded, only to catch a hang) until a window named title of it is
// on the X server, then ends it. True when the window showed.
bool showsItsWindow(const std::string& program, const std::string& title, std::string& output) {
  const vr2test::Child child = vr2test::StartProgram(program.c_str());
  if (child.pid <= 0) return false;
  XServer server;
  bool shown = false;
  for (int tries = 0; tries < 600 && !shown; ++tries) {
    shown = server.windowsOf(child.pid, title) > 0;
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

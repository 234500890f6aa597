// The display's video starts only on a driver that shows windows, unless a test asks for the
// off-screen one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/video.h"

namespace {

TEST(VideoDriver, OnlyDriversThatShowWindowsUnlessOffScreenIsAsked) {
  struct Case {
    const char* driver;
    bool offscreenAllowed;
    bool allowed;
  };
  // Off-screen permission admits offscreen and dummy on top of the window drivers; evdev stays
  // refused even with it. A null or empty name is refused without it.
  const Case cases[] = {
      {"x11", false, true},         {"wayland", false, true},  {"offscreen", false, false},
      {"dummy", false, false},      {"kmsdrm", false, false},  {nullptr, false, false},
      {"offscreen", true, true},    {"dummy", true, true},     {"x11", true, true},
      {"evdev", true, false},       {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platVideoDriverAllowed(c.driver, c.offscreenAllowed), c.allowed)
        << (c.driver ? c.driver : "(null)") << " offscreen " << c.offscreenAllowed;
  }
}

// Sets (or, with null, removes) an environment variable for the object's life.
class EnvSetting {
 public:
  EnvSetting(const char* name, const char* value) : m_name(name) {
    // Copied into a string because the setenv below may invalidate what getenv returned. An empty
    // m_old means the variable was unset, which is not the same as set to "".
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvSetting() {
    if (m_old) {
      setenv(m_name, m_old->c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object.
  const char* m_name;
  std::optional<std::string> m_old;
};

TEST(VideoStart, WithoutADisplayItFailsWithSDLsReasonInsteadOfFallingBackOffScreen) {
  // SDL keeps subsystems running between tests, so video left on by an earlier one would spoil the
  // checks for 0 below.
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  const EnvSetting driver("SDL_VIDEODRIVER", nullptr);
  const EnvSetting x11("DISPLAY", nullptr);
  const EnvSetting wayland("WAYLAND_DISPLAY", nullptr);
  {
    const EnvSetting offscreen(VIDEO_OFFSCREEN_ENV, nullptr);
    std::string reason;
    EXPECT_FALSE(platVideoStart(&reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  }
  {
    const EnvSetting offscreen(VIDEO_OFFSCREEN_ENV, "1");
    std::string reason;
    ASSERT_TRUE(platVideoStart(&reason)) << reason;
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
    // Must come before the next block, which expects its own start to fail and leave video down.
    platVideoStop();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  }
  {
    // A driver named in SDL's own setting is checked like any other.
    const EnvSetting offscreen(VIDEO_OFFSCREEN_ENV, nullptr);
    // Overrides the outer setting that removed the same variable. Being destroyed first, it puts
    // back the unset state, and the outer one then restores what was there before the test.
    const EnvSetting named("SDL_VIDEODRIVER", "dummy");
    std::string reason;
    EXPECT_FALSE(platVideoStart(&reason));
    EXPECT_NE(reason.find("'dummy' shows no windows"), std::string::npos) << reason;
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  }
}

}  // namespace

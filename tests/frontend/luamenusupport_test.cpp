// The front end's script library as the screens' scripts call it: the subtitle mode, with and
// without the subtitles started, and calls with wrong arguments.

#include "frontend/luamenusupport.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/hud/subtitle.h"
#include "lua/luaconfig.h"
#include "support/report_capture.h"

namespace {

class MenuSupportScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    luaMenuSupportInstall();
    m_lua = std::make_unique<LuaConfig>("menu support");
    ASSERT_TRUE(m_lua->RegisterLibrary(UI::LUALIB_MENUSUPPORT));
  }
  void TearDown() override {
    m_lua.reset();
    Subtitle::endSystem();
  }
  void Script(const char* text) { ASSERT_TRUE(m_lua->RunString(text, false)) << text; }

  std::unique_ptr<LuaConfig> m_lua;
};

TEST_F(MenuSupportScripts, TheSubtitleModeFollowsTheScreensButtons) {
  Script("UI_SubtitleNarrow()");  // nothing started: nothing to switch
  vr2test::ReportCapture reports;  // no subtitle file here
  Subtitle::startSystem();
  Subtitle& subtitles = *Subtitle::instance();
  EXPECT_EQ(subtitles.GetMode(), SubtitleWide);
  Script("UI_SubtitleNarrow()");
  EXPECT_EQ(subtitles.GetMode(), SubtitleNarrow);
  Script("UI_SubtitleWide()");
  EXPECT_EQ(subtitles.GetMode(), SubtitleWide);

  const struct {
    const char* script;
    const char* message;
  } wrong[] = {
      {"UI_SubtitleNarrow(1)", "[UI_SubtitleNarrow]: invalid number of arguments"},
      {"UI_SubtitleWide('narrow')", "[UI_SubtitleWide]: invalid number of arguments"},
  };
  for (const auto& c : wrong) {
    reports.clear();
    EXPECT_FALSE(m_lua->RunString(c.script, false)) << c.script;
    EXPECT_TRUE(reports.contains(c.message)) << c.script;
  }
  EXPECT_EQ(subtitles.GetMode(), SubtitleWide);
}

}  // namespace

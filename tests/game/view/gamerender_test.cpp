/*
 * Checks which source decides the window's size and depth: the command line, the later setters or
 * the defaults. It also checks that the renderer refuses to close, attach or detach while it is
 * not loaded. The settings are globals, so the fixture writes them afresh before each test.
 */
#include "game/view/gamerender.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/cmdline.h"
#include "platform/entry.h"

namespace {

class GameRendererSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    g_windowWidth = 800;
    g_windowHeight = 600;
    g_windowDepth = 32;
    g_fullscreen = false;
  }
  // Puts the program's own name at index 0. The list is a member, so the pointers handed to
  // CmdLine remain valid after this returns.
  void CommandLine(std::vector<const char*> args) {
    m_args = std::move(args);
    m_args.insert(m_args.begin(), "vr2");
    CmdLine::Setup(static_cast<int>(m_args.size()), m_args.data());
  }

 private:
  std::vector<const char*> m_args;
};

TEST_F(GameRendererSettings, CommandLineSizesWinOnlyWhenTheyAreSizes) {
  struct Case {
    std::vector<const char*> args;
    unsigned int width, height, depth;  // after the launcher asked for 1280 x 960
  };
  // Given twice, -w keeps its first value, 1024. Zero, negative and non-numeric sizes count as not
  // given, so the setters' 1280 x 960 gets through.
  const Case cases[] = {
      {{}, 1280, 960, 32},
      {{"-w", "1024", "-w", "1280"}, 1024, 960, 32},
      {{"-w", "1024", "-h", "700", "-d", "16"}, 1024, 700, 16},
      {{"-w", "0", "-h", "0", "-d", "0"}, 1280, 960, 32},
      {{"-w", "-5", "-h", "tall"}, 1280, 960, 32},
  };
  for (const Case& c : cases) {
    // Undoes the previous row, whose sizes would otherwise still be in the globals.
    SetUp();
    CommandLine(c.args);
    gameRendererCommandLineSetup();
    gameRendererSetWidth(1280);
    gameRendererSetHeight(960);
    EXPECT_EQ(gameRendererGetWidth(), c.width) << c.args.size();
    EXPECT_EQ(gameRendererGetHeight(), c.height) << c.args.size();
    EXPECT_EQ(g_windowDepth, c.depth) << c.args.size();
  }
}

TEST_F(GameRendererSettings, BadSizesKeepTheDefaultsAndFullScreenIsAnOption) {
  // No setter is called here, so refused values leave SetUp's 800 x 600 x 32.
  CommandLine({"-w", "0", "-h", "-600", "-d", "0"});
  gameRendererCommandLineSetup();
  EXPECT_EQ(gameRendererGetWidth(), 800u);
  EXPECT_EQ(gameRendererGetHeight(), 600u);
  EXPECT_EQ(g_windowDepth, 32u);
  EXPECT_FLOAT_EQ(gameRendererGetPixelWidth(), 1.0f / 800);
  EXPECT_FLOAT_EQ(gameRendererGetPixelHeight(), 1.0f / 600);
  EXPECT_FALSE(g_fullscreen);
  CommandLine({"-fullscreen"});
  gameRendererCommandLineSetup();
  EXPECT_TRUE(g_fullscreen);
}

TEST(GameRendererTable, LoadsClosesAndAttachesOnlyWhenLoaded) {
  EXPECT_FALSE(gameRendererClose());
  EXPECT_FALSE(gameRendererAttachToWindow());
  EXPECT_FALSE(gameRendererDetachFromWindow());
  ASSERT_TRUE(gameRendererLoad(0));
  EXPECT_TRUE(gameRendererDetachFromWindow());
  EXPECT_TRUE(gameRendererClose());
  // The first close unloaded it, so a second one has nothing to close.
  EXPECT_FALSE(gameRendererClose());
}

}  // namespace

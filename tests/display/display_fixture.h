#pragma once
// Tests that open the game window on a real display and Mesa's software OpenGL (run under a
// virtual X server); without a display they are skipped.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/view/gamerender.h"
#include "base/cmdline.h"
#include "platform/entry.h"
#include "platform/gldisplay.h"
#include "render/rndtable.h"

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    // Only the X server counts: SDL would otherwise fall back to its off-screen driver.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no X display reachable: " << SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    static const char* const argv[] = {"vr2"};
    CmdLine::Setup(1, argv);
    g_fullscreen = false;
    g_windowWidth = 800;
    g_windowHeight = 600;
    g_windowDepth = 32;
  }
  void TearDown() override {
    gameRendererDetachFromWindow();
    gameRendererCloseWindow();
    gameRendererClose();
  }

  bool Open() {
    const unsigned int instance = 1, extra = 0;
    return gameRendererLoad(0) && gameRendererOpenWindow(instance, "test", extra);
  }

  struct Pixel {
    int r, g, b;
  };
  static Pixel At(int x, int y) {
    unsigned char rgba[4] = {};
    gl.getPixels(x, y, 1, 1, rgbaPixels, 8, rgba);
    return {rgba[0], rgba[1], rgba[2]};
  }
  static void ExpectNear(Pixel got, Pixel want) {
    EXPECT_NEAR(got.r, want.r, 2);
    EXPECT_NEAR(got.g, want.g, 2);
    EXPECT_NEAR(got.b, want.b, 2);
  }
};

// The launcher drawn for real in its own window (under a virtual X server); without a display
// the test is skipped.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/launcher.h"

namespace {

constexpr unsigned int GL_BACK_BUFFER = 0x0405;
constexpr unsigned int GL_RGBA_FORMAT = 0x1908;
constexpr unsigned int GL_UNSIGNED_BYTE_TYPE = 0x1401;

struct Pixel {
  int r, g, b;
  bool operator==(const Pixel&) const = default;
};

// The frame drawn, read before it is shown.
std::vector<Pixel> g_frame;

// The pixels of a rectangle of the frame being drawn (window pixels from the top-left corner),
// rows from the bottom.
std::vector<Pixel> readBack(const LauncherRect& r) {
  using ReadBufferFn = void (*)(unsigned int);
  using ReadPixelsFn = void (*)(int, int, int, int, unsigned int, unsigned int, void*);
  auto readBuffer = reinterpret_cast<ReadBufferFn>(SDL_GL_GetProcAddress("glReadBuffer"));
  auto readPixels = reinterpret_cast<ReadPixelsFn>(SDL_GL_GetProcAddress("glReadPixels"));
  std::vector<unsigned char> rgba(static_cast<std::size_t>(r.w * r.h * 4));
  readBuffer(GL_BACK_BUFFER);
  readPixels(r.x, TKLauncher::HEIGHT - r.y - r.h, r.w, r.h, GL_RGBA_FORMAT, GL_UNSIGNED_BYTE_TYPE, rgba.data());
  std::vector<Pixel> pixels;
  for (std::size_t i = 0; i < rgba.size(); i += 4) pixels.push_back({rgba[i], rgba[i + 1], rgba[i + 2]});
  return pixels;
}

Pixel at(int x, int y) {
  return g_frame[static_cast<std::size_t>((TKLauncher::HEIGHT - 1 - y) * TKLauncher::WIDTH + x)];
}

std::vector<Pixel> read(const LauncherRect& r) {
  std::vector<Pixel> pixels;
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) pixels.push_back(at(x, y));
  }
  return pixels;
}

TEST(LauncherDisplay, DrawsPanesControlsAndTextInItsWindow) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  std::unique_ptr<LauncherHost> host = makeSDLLauncherHost();
  VR2Launcher launcher(*host, {{1024, 768, 60, 32}, {800, 600, 60, 32}});
  launcher.ResList().SetCurSel(1);
  ASSERT_TRUE(host->Open("test", TKLauncher::WIDTH, TKLauncher::HEIGHT));
  host->Present([&](LauncherPainter& painter) {
    launcher.Paint(painter);
    g_frame = readBack({0, 0, TKLauncher::WIDTH, TKLauncher::HEIGHT});
  });
  ASSERT_EQ(g_frame.size(), static_cast<std::size_t>(TKLauncher::WIDTH * TKLauncher::HEIGHT));

  EXPECT_EQ(at(795, 5), (Pixel{48, 52, 60}));      // the window
  EXPECT_EQ(at(12, 12), (Pixel{98, 108, 140}));    // the selected first tab
  EXPECT_EQ(at(175, 12), (Pixel{70, 74, 88}));     // the second
  EXPECT_EQ(at(15, 500), (Pixel{62, 66, 78}));     // the options pane
  EXPECT_EQ(at(692, 514), (Pixel{92, 98, 124}));   // the play button
  const LauncherRect list = launcher.GetControl(LauncherSig("hres"), 0)->rect;
  EXPECT_EQ(at(list.x + 3, list.y + 3), (Pixel{236, 236, 240}));        // row 0
  EXPECT_EQ(at(list.x + 3, list.y + 2 + 20 + 1), (Pixel{56, 104, 204}));  // row 1, selected
  // The play button's title is drawn in the font.
  int lit = 0;
  for (const Pixel& p : read(launcher.GetControl(LauncherSig("PREF"), 5000)->rect)) lit += p == Pixel{232, 232, 236};
  EXPECT_EQ(lit, (15 + 10 + 14 + 12) * 4) << "the dots of P, l, a and y, two pixels square";
  host->Close();
}

}  // namespace

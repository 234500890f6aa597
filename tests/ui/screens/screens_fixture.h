#pragma once
// The screen manager over the elements' fixture (a data folder mounted as "data", the global
// Lua state, the recording renderer and sound manager), fake input and the region tree.
// Screens record their hooks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_input.h"
#include "ui/elements/elements_fixture.h"
#include "ui/elements/upcalls.h"
#include "ui/region/region.h"
#include "ui/region/upcalls.h"
#include "ui/render/renderuiprim.h"
#include "ui/screens/screenmanager.h"
#include "ui/screens/screensinstall.h"

namespace screenstest {

/// The hooks a screen was given, in order ("A focus 1", "A post 0", ...).
inline std::vector<std::string>& hookLog() {
  static std::vector<std::string> log;
  return log;
}

class RecordingScreen : public UI::NewUIScreen {
 public:
  explicit RecordingScreen(const char* name) : NewUIScreen(name) {
    m_regionRects = {Rect_i{0, 0, -1, -1}};
    m_regions = {nullptr};
    m_rootElement->Resize(800, 600);
    m_size = {800, 600};
  }
  void OnFocus(bool on) override { hookLog().push_back(m_name + " focus " + std::to_string(on)); }
  void OnPostActivate(bool on) override { hookLog().push_back(m_name + " post " + std::to_string(on)); }
};

class ScreensTest : public elementstest::ElementsTest {
 protected:
  void SetUp() override {
    ElementsTest::SetUp();
    regStartup();
    screensInstall();
    ASSERT_TRUE(UI::NewUIScreenManager::Create());
    manager = UI::NewUIScreenManager::i();
    manager->SetRenderProxyForTests(&proxy);
    hookLog().clear();
  }
  void TearDown() override {
    UI::NewUIScreenManager::Destroy();
    regShutdown();
    setRegionUpCalls(RegionUpCalls{});
    ElementsTest::TearDown();
  }

  /// A recording screen handed to the manager and loaded at once.
  RecordingScreen* Add(const char* name) {
    auto* screen = new RecordingScreen(name);
    manager->AddScreen(screen);
    manager->Flush();
    return screen;
  }
  std::vector<std::string> Stack() {
    std::vector<std::string> names;
    for (const UI::NewUIScreen* screen : manager->GetActiveScreenList()) names.push_back(screen->m_name);
    return names;
  }
  double Number(const char* name) { return number(name); }
  /// Puts the cursor at the virtual-screen point (x, y).
  void Cursor(int x, int y) {
    input.cursorX = (static_cast<float>(x) + 0.5f) / 800.0f;
    input.cursorY = 1.0f - (static_cast<float>(y) + 0.5f) / 600.0f;
    input.pollMouse();
  }

  vr2test::FakeInput input;
  UI::NewUIScreenManager* manager = nullptr;
};

}  // namespace screenstest

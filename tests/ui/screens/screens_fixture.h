#pragma once
// The screen manager over a data folder mounted as "data", the global Lua state, fake input,
// the recording renderer and sound manager, and the region tree. Screens record their hooks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "lua/luaconfig.h"
#include "support/fake_input.h"
#include "support/temp_dir.h"
#include "support/ui/fake_ui.h"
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

class ScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
    m_previousGlobal = LuaGetGlobalState();
    LuaSetGlobalState(&global);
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
    setElementsUpCalls(ElementsUpCalls{});
    RenderUIPrim::SetRenderProxy(nullptr);
    LuaSetGlobalState(m_previousGlobal);
    FilePath::RemoveAllAliases();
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
  double Number(const char* name) {
    double value = -1.0;
    global.PushGlobalTable();
    global.GetDouble(name, value);
    global.PopTable();
    return value;
  }
  /// Puts the cursor at the virtual-screen point (x, y).
  void Cursor(int x, int y) {
    input.cursorX = (static_cast<float>(x) + 0.5f) / 800.0f;
    input.cursorY = 1.0f - (static_cast<float>(y) + 0.5f) / 600.0f;
    input.pollMouse();
  }

  vr2test::TempDir dir;
  LuaConfig global{""};
  vr2test::FakeInput input;
  vr2test::FakeSound sound;
  vr2test::RecordingProxy proxy;
  UI::NewUIScreenManager* manager = nullptr;

 private:
  LuaConfig* m_previousGlobal = nullptr;
};

}  // namespace screenstest

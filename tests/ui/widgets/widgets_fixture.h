#pragma once
// The widgets over the screens' fixture (a data folder mounted as "data", the global Lua
// state, the recording renderer and sound manager, the screen manager) and the fake font with
// fixed advances (8 virtual pixels a character, 15 a line). The widgets are installed as the
// program installs them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ui/fake_ui.h"
#include "ui/screens/screens_fixture.h"
#include "ui/widgets/widgetsinstall.h"

namespace widgetstest {

class WidgetsTest : public screenstest::ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    widgetsInstall();
    clicks().clear();
  }

  /// Names of the elements whose handlers ran, in order.
  static std::vector<std::string>& clicks() {
    static std::vector<std::string> log;
    return log;
  }
  static void Record(UI::InterfaceElement* element) { clicks().push_back(element->m_name); }

  /// Runs chunk in a fresh state and builds T from its global table Root.
  template <class T>
  T* Make(const std::string& chunk) {
    LuaConfig state("");
    return elementstest::Describe<T>(state, chunk);
  }

  /// A left press and release at the virtual-screen point (x, y), through the screen manager.
  void ClickAt(int x, int y) {
    UI::EventInfo info;
    info.m_position = {x, y};
    info.m_button.m_buttons = 1;
    manager->HandleEvent(UI::eMousePressed, info);
    manager->HandleEvent(UI::eMouseReleased, info);
  }

  /// The calls of op the renderer received since the last Reset.
  size_t Count(const std::string& op) const { return proxy.Of(op).size(); }
  void Reset() { proxy.calls.clear(); }

  vr2test::FakeFont font;
};

}  // namespace widgetstest

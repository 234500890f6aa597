#pragma once
// A data folder mounted as "data", the application's global Lua state, the recording renderer
// and sound manager, and the elements' up-calls filled by a recording screen.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "lua/luaconfig.h"
#include "support/temp_dir.h"
#include "support/ui/fake_ui.h"
#include "ui/elements/element.h"
#include "ui/elements/screen.h"
#include "ui/elements/stylesheet.h"
#include "ui/elements/upcalls.h"
#include "ui/render/renderuiprim.h"
#include "ui/render/sharedgraphic.h"
#include "ui/render/uisound.h"

namespace elementstest {

/// A screen over one root element that records the keys it is given.
class FakeScreen final : public UI::ElementScreen {
 public:
  void OnKeyPressed(unsigned char key, const UI::KeyModifier&) override { keys.push_back("pressed " + std::to_string(key)); }
  void OnKeyReleased(unsigned char key, const UI::KeyModifier&) override { keys.push_back("released " + std::to_string(key)); }
  void OnKeyRepeat(unsigned char key, const UI::KeyModifier&) override { keys.push_back("repeat " + std::to_string(key)); }
  Vector_2i GetScreenPosition() const override { return position; }
  UI::Size GetScreenSize() const override { return size; }
  void Resize(int width, int height) override { size = {width, height}; }
  UI::InterfaceElement* FindNamedElement(const char* name) override {
    return root != nullptr ? root->FindNamedElement(name) : nullptr;
  }

  UI::InterfaceElement* root = nullptr;
  Vector_2i position;
  UI::Size size;
  std::vector<std::string> keys;
};

class ElementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
    m_previousGlobal = LuaGetGlobalState();
    LuaSetGlobalState(&global);
    RenderUIPrim::SetRenderProxy(&proxy);
    ElementsUpCalls calls;
    calls.setTextLabelText = [](UI::InterfaceElement* label, const wchar_t* text) {
      labelTexts()[label] = text;
      return true;
    };
    calls.onElementDestruction = [](UI::InterfaceElement* element) { destroyed().push_back(element); };
    setElementsUpCalls(calls);
    labelTexts().clear();
    destroyed().clear();
  }
  void TearDown() override {
    UI::StyleSheet::Destroy();
    UI::UISoundManager::Shutdown();
    UI::SharedGraphicFactory::Shutdown();
    UI::InterfaceElement::ms_keybinder = nullptr;
    setElementsUpCalls(ElementsUpCalls{});
    RenderUIPrim::SetRenderProxy(nullptr);
    LuaSetGlobalState(m_previousGlobal);
    FilePath::RemoveAllAliases();
  }

  /// The texts shown in labels through the help-tip up-call.
  static std::map<UI::InterfaceElement*, std::wstring>& labelTexts() {
    static std::map<UI::InterfaceElement*, std::wstring> texts;
    return texts;
  }
  /// Elements reported to the screens as destroyed, in order.
  static std::vector<UI::InterfaceElement*>& destroyed() {
    static std::vector<UI::InterfaceElement*> elements;
    return elements;
  }

  /// The number in the global name of the global state, or -1.
  double number(const char* name) {
    double value = -1.0;
    global.PushGlobalTable();
    global.GetDouble(name, value);
    global.PopTable();
    return value;
  }
  std::string text(const char* name) {
    std::string value;
    global.PushGlobalTable();
    global.GetString(name, value);
    global.PopTable();
    return value;
  }

  vr2test::TempDir dir;
  LuaConfig global{""};
  vr2test::FakeSound sound;
  vr2test::RecordingProxy proxy;

 private:
  LuaConfig* m_previousGlobal = nullptr;
};

/// Runs chunk in a fresh state and builds T from its global table root.
template <class T = UI::InterfaceElement>
T* Describe(LuaConfig& state, const std::string& chunk, const char* root = "Root") {
  EXPECT_TRUE(state.RunString(chunk.c_str(), false)) << chunk;
  state.PushTable(root);
  T* element = new T(state);
  state.PopTable();
  return element;
}

}  // namespace elementstest

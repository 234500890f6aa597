#pragma once
// A fake input service, registered in the platform's registry under "input" in place of the
// real one for its lifetime: scripted buttons, keys and cursor, and a record of the key
// functions registered with it.

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/platinterface.h"

namespace vr2test {

class FakeInput : public InputInterface {
 public:
  FakeInput() {
    NamedInterface* registry = NamedInterface::i();
    if (registry == nullptr) return;
    m_real = registry->interfaceFind("input");
    if (m_real != nullptr) registry->interfaceUnregister("input");
    m_registered = registry->interfaceRegister("input", static_cast<InputInterface*>(this));
  }
  ~FakeInput() override {
    NamedInterface* registry = NamedInterface::i();
    if (registry == nullptr) return;
    if (m_registered) registry->interfaceUnregister("input");
    if (m_real != nullptr) registry->interfaceRegister("input", m_real);
  }
  FakeInput(const FakeInput&) = delete;
  FakeInput& operator=(const FakeInput&) = delete;
  /// Whether the registry holds this one under "input".
  bool registered() const { return m_registered; }

  bool initialize() override { return true; }
  bool denitialize() override { return true; }
  void getCursorDelta(float& dx, float& dy) const override { dx = dy = 0.0f; }
  void getCursorPosition(float& x, float& y) const override {
    x = polledX;
    y = polledY;
  }
  void setCursorPosition(float x, float y) override { cursorX = x, cursorY = y; }
  void resetCursor() override {}
  void pollMouse() override {
    polledX = cursorX;
    polledY = cursorY;
    ++polls;
  }
  void setMouseLocked(bool) override {}
  bool isMouseLocked() const override { return false; }
  void setKeyFunc(int key, KeyCallback callback, int userData) override { keyFuncs[key] = {callback, userData}; }
  void removeKeyFunc(int key) override { keyFuncs.erase(key); }
  void setGenericKeyFunc(KeyCallback callback, int userData) override { genericFuncs.push_back({callback, userData}); }
  void removeGenericKeyFunc(KeyCallback callback) override {
    for (auto it = genericFuncs.begin(); it != genericFuncs.end(); ++it) {
      if (it->first == callback) {
        genericFuncs.erase(it);
        return;
      }
    }
  }
  bool keyIsDown(int key) const override { return key >= 0 && key < 256 && down[key]; }
  void keyDownMousePos(int, float&, float&) const override {}
  void clearKeyHistory(int) override {}
  void clearKeyHistory() override {}
  void acquireInput(bool) override {}
  bool setActive(bool) override { return true; }
  bool getActive() const override { return true; }
  /// The name keyNames gives the key, as a keyboard layout would, cut to capacity; false for
  /// a key it does not name.
  bool GetKeyLocalizedName(int key, wchar_t* out, unsigned long capacity) const override {
    const auto name = keyNames.find(key);
    if (name == keyNames.end() || capacity == 0 || capacity >= 2048 || out == nullptr) return false;
    const size_t n = std::min<size_t>(name->second.size(), capacity - 1);
    name->second.copy(out, n);
    out[n] = L'\0';
    return true;
  }

  /// Reports a key as the input layer does: its own function, then the generic ones.
  void report(int key, KeyEvent event) {
    if (event == INKE_KeyDown) down[key] = true;
    if (event == INKE_KeyUp) down[key] = false;
    const auto own = keyFuncs.find(key);
    if (own != keyFuncs.end()) own->second.first(key, event, own->second.second);
    const auto generic = genericFuncs;
    for (const auto& [callback, data] : generic) callback(key, event, data);
  }

  float cursorX = 0.0f, cursorY = 0.0f;
  float polledX = 0.0f, polledY = 0.0f;
  int polls = 0;
  std::array<bool, 256> down{};
  std::map<int, std::pair<KeyCallback, int>> keyFuncs;
  std::vector<std::pair<KeyCallback, int>> genericFuncs;
  std::map<int, std::wstring> keyNames;

 private:
  void* m_real = nullptr;
  bool m_registered = false;
};

}  // namespace vr2test

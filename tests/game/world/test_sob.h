#pragma once
// A small space object for the world's tests: a kind, an id, a settable position, and
// membership of selections.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include <utility>

#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "app/savegame/saveobject.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "tests/game/world/static_creators.h"

namespace vr2test {

class TestSob : public Sob {
 public:
  explicit TestSob(SobType type = SobType::Ship, const vector3& position = {}) : Sob(type, "TestSob"), m_position(position) {
    m_boundingSphere.center = position;
  }
  /// An object being loaded from data.
  explicit TestSob(SaveGameData* data, SobType type = SobType::Ship) : Sob(type, data) {}
  const vector3& getPosition() const override { return m_position; }
  void setPosition(const vector3& p) override { m_position = p; }
  /// Saved games list it as a ship.
  const char* saveToken() override { return "Ship"; }

 private:
  vector3 m_position;
};

/// The objects a test's load made, and the load's factory of listed space objects.
inline std::vector<std::unique_ptr<TestSob>>& made() {
  static std::vector<std::unique_ptr<TestSob>> s_made;
  return s_made;
}
inline SaveObject* makeSob(SaveGameData* data) {
  made().push_back(std::make_unique<TestSob>(data));
  return made().back().get();
}

/// Every kind gets plain static data with the definition defaults (a test may install its own
/// creator for a kind afterwards); Remove takes every creator away and destroys the statics.
template <int T>
SobStatic* PlainStatic(const std::string& name, SobStatic* reuse) {
  return reuse ? reuse : new SobStatic(name, static_cast<SobType>(T));
}
template <int... T>
void InstallPlainStatics(std::integer_sequence<int, T...>) {
  (vr2test::setStaticCreate(static_cast<SobType>(T), &PlainStatic<T>), ...);
}
inline void InstallPlainStatics() { InstallPlainStatics(std::make_integer_sequence<int, NUMBER_SobTypes>()); }
inline void RemovePlainStatics() {
  for (int t = 0; t < NUMBER_SobTypes; ++t) vr2test::setStaticCreate(static_cast<SobType>(t), nullptr);
  staticClose();
}

/// Every test starts a fresh game's id module and ends it.
class SobIDGame : public ::testing::Test {
 protected:
  void SetUp() override {
    SobID::Initialize();
    InstallPlainStatics();
  }
  void TearDown() override {
    RemovePlainStatics();
    SobID::Shutdown();
  }
};

/// A fresh game's ids whose saves restore test objects under the token "Ship" and selections
/// with their hooks.
class SobSaveGame : public SobIDGame {
 protected:
  void SetUp() override {
    SobIDGame::SetUp();
    Selection::installSaveHooks();
    SaveObjectRegistryInstall("Ship", makeSob);
  }
  void TearDown() override {
    made().clear();
    AppSystemUninstallAll();
    SaveObjectRegistryInstall("Ship", nullptr);
    SaveGameData::clearPostRestoreQueue();
    SobIDGame::TearDown();
  }
};

}  // namespace vr2test

#pragma once
// Helpers of the players' tests: the module calls installed for a test's life, and a round
// trip of one saveable through an image in memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "game/players/playersmodules.h"
#include "game/world/upcalls.h"

namespace vr2test {

/// Installs the players' module calls, the world's calls of its players and the save hooks;
/// uninstalls everything at the end.
class PlayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PlayersModulesInstall());
    WorldUpCalls world;
    playersFillUpCalls(world);
    setWorldUpCalls(world);
  }
  void TearDown() override {
    setWorldUpCalls({});
    AppSystemUninstallAll();
    SaveObjectRegistryInstall("TeamColour", nullptr);
    SaveGameData::clearPostRestoreQueue();
  }
};

/// The index a saveable saved alone has when it is a saved object (it may name itself).
constexpr uintptr_t kAloneIndex = 1;

/// The image of saveable saved alone as type in mode.
inline std::vector<uint8_t> saveAlone(Saveable& saveable, SaveType type, SaveStreamWriteMode mode = SSWM_Binary) {
  SaveGameData data(nullptr, SM_Write, SST_Memory, mode);
  if (auto* object = dynamic_cast<SaveObject*>(&saveable))
    data.objectIndex().add(reinterpret_cast<uintptr_t>(object), kAloneIndex);
  data.beginSaving(type);
  EXPECT_TRUE(saveable.save(&data, type));
  data.endSaving();
  EXPECT_FALSE(data.failed()) << data.failure();
  return data.stream()->bytes();
}

/// Restores saveable from an image saveAlone wrote; false when the load failed.
inline bool restoreAlone(Saveable& saveable, const std::vector<uint8_t>& image, SaveStreamWriteMode mode = SSWM_Binary) {
  SaveGameData data(image, mode, "alone.sav");
  if (auto* object = dynamic_cast<SaveObject*>(&saveable))
    data.objectIndex().add(kAloneIndex, reinterpret_cast<uintptr_t>(object));
  return saveable.restore(&data) && !data.failed();
}

}  // namespace vr2test

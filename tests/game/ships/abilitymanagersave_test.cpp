// The cloak, the defense field (with its field object) and the sensor ping saved in a game
// image and loaded again: each comes back on its ship with its budget, its switch and its
// timers, and goes on from there as the saved one would have.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "game/ships/abilitymanagers.h"
#include "game/ships/cloakmanager.h"
#include "game/ships/defensefield.h"
#include "game/ships/defensefieldmanager.h"
#include "game/ships/sensorpingmanager.h"
#include "game/ships/upcalls.h"
#include "support/save_image.h"
#include "tests/game/ships/ship_fixture.h"

namespace {

class ManagerSaveTest : public shiptest::ShipSaveGame {
 protected:
  void SetUp() override {
    ShipSaveGame::SetUp();
    ASSERT_TRUE(abilityManagersInstall());
    // The factory's half of a field: made and entered into the world.
    ShipsUpCalls hooks;
    hooks.createDefenseField = [](const vector3& centre, float radius, const SobID& ship) -> DefenseField* {
      auto* field = new DefenseField(ship, centre, radius);
      universe->addAwakeSob(field);
      return field;
    };
    setShipsUpCalls(hooks);
    DefineShip("Cloaker", "addAbility(s, 'CloakAbility', 1, 1, 0, 100, 3, 0, 0.5, 0)");
    DefineShip("Fielder", "addAbility(s, 'DefenseFieldAbility', 1, 0, 500, 100, 0, 3, 0.5, 100, 'fx')");
    DefineShip("Pinger", "s.secSensorRange = 1000\naddAbility(s, 'SensorPing', 1, 0, 10, 5)");
  }
  void TearDown() override {
    for (const char* name : {"CaptureManager", "RepairManager", "SalvageManager", "CloakManager", "DefenseFieldManager",
                             "DefenseField", "SensorPingManager"})
      SaveObjectRegistryInstall(name, nullptr);
    ShipSaveGame::TearDown();
  }

  // The loaded world's ship of the type.
  Ship* Loaded(const std::string& type) {
    for (Sob* sob : universe->getAwakeSobsOfType(SobType::Ship))
      if (sob->getStatic() == Type(type)) return sob->getShipPtr();
    return nullptr;
  }

  // Steps each manager n times.
  static void Run(Ship& cloaker, Ship& fielder, Ship& pinger, int n) {
    for (int i = 0; i < n; ++i) {
      CloakManager::of(&cloaker)->update(0.1f);
      DefenseFieldManager::of(&fielder)->update(0.1f);
      SensorPingManager::of(&pinger)->update(0.1f);
    }
  }

  struct State {
    float cloakUsage, fieldUsage, pingRadius;
    bool cloaked, fielded, pinging;
    float fieldRadius;
  };
  static State Read(Ship& cloaker, Ship& fielder, Ship& pinger) {
    const DefenseFieldManager* field = DefenseFieldManager::of(&fielder);
    return {CloakManager::of(&cloaker)->getUsage(),
            field->getUsage(),
            SensorPingManager::of(&pinger)->getPingRadius(),
            CloakManager::of(&cloaker)->cloakingActive(),
            field->fieldActive(),
            SensorPingManager::of(&pinger)->isPinging(),
            field->getField() != nullptr ? field->getField()->getRadius() : -1.0f};
  }
};

void ExpectSame(const char* when, const auto& a, const auto& b) {
  SCOPED_TRACE(when);
  EXPECT_EQ(a.cloakUsage, b.cloakUsage);
  EXPECT_EQ(a.fieldUsage, b.fieldUsage);
  EXPECT_EQ(a.pingRadius, b.pingRadius);
  EXPECT_EQ(a.cloaked, b.cloaked);
  EXPECT_EQ(a.fielded, b.fielded);
  EXPECT_EQ(a.pinging, b.pinging);
  EXPECT_EQ(a.fieldRadius, b.fieldRadius);
}

TEST_F(ManagerSaveTest, CloakFieldAndPingGoOnFromAGameImageAsTheSavedOnesWould) {
  std::vector<uint8_t> image;
  State saved{}, later{};
  {
    Ship& cloaker = WorldShip("Cloaker");
    Ship& fielder = WorldShip("Fielder");
    Ship& pinger = WorldShip("Pinger");
    CloakManager::of(&cloaker)->activateCloaking();
    DefenseFieldManager::of(&fielder)->activateField();
    ASSERT_TRUE(SensorPingManager::of(&pinger)->onPing());
    Run(cloaker, fielder, pinger, 20);
    saved = Read(cloaker, fielder, pinger);
    ASSERT_TRUE(saved.cloaked && saved.fielded && saved.pinging);
    ASSERT_EQ(saved.fieldRadius, 500.0f);
    image = vr2test::SaveGameImage(ST_Deterministic, SSWM_Binary);
    // Past the cloak's and the field's warnings and the ping's growth, to the budgets' end.
    Run(cloaker, fielder, pinger, 40);
    later = Read(cloaker, fielder, pinger);
    ASSERT_FALSE(later.cloaked);  // ran out on the 34th step
  }
  NewGame();
  SaveGameData data(image, SSWM_Binary, "managers.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  Ship* cloaker = Loaded("Cloaker");
  Ship* fielder = Loaded("Fielder");
  Ship* pinger = Loaded("Pinger");
  ASSERT_TRUE(cloaker != nullptr && fielder != nullptr && pinger != nullptr);
  ASSERT_NE(CloakManager::of(cloaker), nullptr);
  ASSERT_NE(DefenseFieldManager::of(fielder), nullptr);
  ASSERT_NE(SensorPingManager::of(pinger), nullptr);
  ExpectSame("loaded", Read(*cloaker, *fielder, *pinger), saved);
  Run(*cloaker, *fielder, *pinger, 40);
  ExpectSame("40 steps on", Read(*cloaker, *fielder, *pinger), later);
  NewGame();
  ASSERT_TRUE(Universe::Startup());
}

// A field's player indexes the per-player masks: one outside them fails the load naming chunk
// and key, and the good image loads after.
TEST_F(ManagerSaveTest, AFieldOfAPlayerOutsideTheMasksFailsTheLoad) {
  Ship& fielder = WorldShip("Fielder");
  DefenseFieldManager::of(&fielder)->activateField();
  DefenseFieldManager::of(&fielder)->update(0.1f);
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Deterministic, SSWM_Binary);
  for (int32_t player : {16, -2}) {
    SCOPED_TRACE(player);
    std::vector<uint8_t> damaged = image;
    vr2test::Patch32(damaged, vr2test::After(image, "m_playerIndex:", vr2test::After(image, "\n\rDefenseField:")),
                     static_cast<uint32_t>(player));
    NewGame();
    SaveGameData data(damaged, SSWM_Binary, "managers.sav");
    EXPECT_FALSE(vr2test::LoadGameImage(data));
    EXPECT_NE(data.failure().find("a defense field's player " + std::to_string(player) + " is outside -1 to 15"),
              std::string::npos)
        << data.failure();
    EXPECT_EQ(data.failurePlace(), "the chunk DefenseField, key m_playerIndex");
  }
  NewGame();
  SaveGameData data(image, SSWM_Binary, "managers.sav");
  EXPECT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  NewGame();
  ASSERT_TRUE(Universe::Startup());
}

}  // namespace

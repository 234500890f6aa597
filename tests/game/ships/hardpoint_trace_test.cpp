// Trace fixture "hardpoints": 50 ships of two types with 4 and 6 hardpoints of every health
// kind, whose subsystems are built as finished jobs build them, damaged out of service and to
// destruction, and retired at once and by recycling, for 600 steps; the same run saved and
// loaded at step 300 goes on bit for bit.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/ships/modifiers.h"
#include "game/world/universe.h"
#include "support/dettrace.h"
#include "support/save_image.h"
#include "tests/game/ships/hardpoint_fixture.h"

namespace shiptest {
namespace {

constexpr int kShips = 50;
constexpr int kSteps = 600;
constexpr int kSaveStep = 300;
constexpr float kDt = 0.1f;

class HardPointTrace : public HardPointTestOn<ShipSaveGame> {
 protected:
  void SetUp() override {
    HardPointTestOn<ShipSaveGame>::SetUp();
    DefineSubSystem("SENSOR", "t.maxhealth = 100\nt.regentime = 30\nt.typeString = 'Sensors'");
    DefineSubSystem("ARMOUR", "t.maxhealth = 160\nt.collateralDamage = 25\nt.inactiveTimeAfterDamage = 2\n"
                              "t.activateHealthPercentage = 0.5");
    const char* const kHealth[] = {"Damageable", "Destroyable", "Indestructible"};
    for (int count : {4, 6}) {
      const std::string name = "HULL" + std::to_string(count);
      std::vector<VodJoint> joints{Joint("Root", "")};
      std::string body = "LoadModel(s)\ns.maxhealth = 5000\n";
      for (int h = 0; h < count; ++h) {
        const std::string hp = "H" + std::to_string(h);
        AddFrame(joints, hp, {static_cast<float>(h * 10 - 25), 8, static_cast<float>(h % 3) * 5});
        body += "StartShipHardPointConfig(s, '" + hp + "', '" + hp + "', 'System', 'Generic', '" + kHealth[h % 3] +
                "', '" + (h == 0 ? "SENSOR" : "") + "', 'SENSOR', 'ARMOUR')\n";
      }
      models()[name] = joints;
      DefineShip(name, body);
      ASSERT_NE(Type(name), nullptr) << solLoadFailure();
    }
  }
  void TearDown() override {
    HardPointTestOn<ShipSaveGame>::TearDown();
    for (const char* name : {"HardPoint", "SubSystem"}) SaveObjectRegistryInstall(name, nullptr);
  }

  // One step: the modifier phase, then every ship in list order meets its scheduled events
  // and updates (its hardpoints last).
  void Step(int step, vr2test::DetTrace& trace) {
    universe->incrementFrameCount();
    updateMultipliersAndAbilities(*universe);
    trace.Step(static_cast<uint32_t>(step));
    const Selection& ships = universe->getAwakeSobsOfType(SobType::Ship);
    for (uint32_t i = 0; i < ships.size(); ++i) {
      Ship& ship = *ships[i]->getShipPtr();
      HardPointManager& manager = ship.getHardPointManager();
      const auto n = static_cast<uint32_t>(manager.getNumberOfHardPoints());
      const auto phase = static_cast<uint32_t>(step) + i * 7;
      // A finished job builds on the first free hardpoint the type fits.
      if (phase % 29 == 0) manager.buildSubSystem(Id(phase % 58 == 0 ? "SENSOR" : "ARMOUR"));
      SubSystem* sub = manager.getHardPoints()[phase % n]->getSubSystem();
      if (sub != nullptr && phase % 11 == 0) sub->takeDamage(35.0f + static_cast<float>(phase % 5) * 30.0f, "", 1, Sob::ByWeapon);
      if (sub != nullptr && phase % 97 == 0) sub->Retire(phase % 2 == 0);
      ship.update(kDt);
      trace.Add(ship.getCurrentHealth());
      for (HardPoint* hardPoint : manager.getHardPoints()) {
        const SubSystem* mounted = hardPoint->getSubSystem();
        if (mounted == nullptr) {
          trace.Add(0u);
          continue;
        }
        trace.Add(mounted->getStaticInfoId());
        trace.Add(static_cast<uint32_t>(mounted->getState()));
        trace.Add(mounted->getCurrentHealth());
        trace.Add(mounted->getPosition());
      }
      trace.Add(static_cast<uint32_t>(ship.getPlayerOwner()->getActiveSubSystems().size()));
    }
  }

  std::vector<std::unique_ptr<Player>> players;
};

TEST_F(HardPointTrace, TraceHardpointsThroughDamageAndRetirement) {
  for (int p = 0; p < 2; ++p) players.push_back(std::make_unique<Player>(p, 1 + p));
  for (int i = 0; i < kShips; ++i) {
    Ship& ship = WorldShip(i % 2 == 0 ? "HULL4" : "HULL6", players[static_cast<size_t>(i % 2)].get());
    ship.setPosition({static_cast<float>(i % 10) * 300.0f, static_cast<float>(i / 10) * 300.0f, 0.0f});
  }

  vr2test::DetTrace trace("hardpoints", "97cd22d81556f5b2cb6bb2db71bcc616");
  std::vector<uint8_t> image;
  for (int step = 0; step < kSteps; ++step) {
    if (step == kSaveStep) image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
    Step(step, trace);
  }
  EXPECT_FALSE(trace.text().empty());

  // Load the image into a fresh game and run the second half again.
  NewGame();
  players.clear();
  SaveGameData data(image, SSWM_Binary, "hardpoints.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  ASSERT_EQ(universe->getAwakeSobsOfType(SobType::Ship).size(), static_cast<uint32_t>(kShips));
  vr2test::DetTrace resumed("hardpoints_resumed");
  for (int step = kSaveStep; step < kSteps; ++step) Step(step, resumed);
  const std::string all = trace.text();
  const std::string tail = resumed.text();
  ASSERT_FALSE(tail.empty());
  EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
}

}  // namespace
}  // namespace shiptest

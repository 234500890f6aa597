// A cloak and the subsystems on hardpoints: a subsystem answers with its ship's visibility
// record, so the cloak hides it with its ship; the radius gathers subsystems as well as ships,
// so a ship whose centre lies outside the radius is hidden when one of its subsystems lies
// inside. Another player's cloak hides neither.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "game/players/player.h"
#include "game/ships/cloakmanager.h"
#include "game/ships/subsystem.h"
#include "game/world/sob/attackability.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/visibility.h"
#include "game/world/upcalls.h"
#include "tests/game/ships/hardpoint_fixture.h"

namespace {

using shiptest::HardPointTestOn;
using shiptest::ShipSaveGame;

class CloakSubsystemTest : public HardPointTestOn<ShipSaveGame> {
 protected:
  void SetUp() override {
    HardPointTestOn<ShipSaveGame>::SetUp();
    m_saved = worldUpCalls();
    WorldUpCalls calls = m_saved;
    // A subsystem belongs to its ship's owner.
    calls.ownerOf = [](const Sob* sob, int* index) {
      Sob* self = const_cast<Sob*>(sob);
      const Ship* ship = self->getShipPtr();
      if (SubSystem* sub = self->getSubSystemPtr()) ship = sub->getShip();
      if (ship == nullptr || ship->getPlayerOwner() == nullptr) return false;
      *index = static_cast<int>(ship->getPlayerOwner()->getPlayerIndex());
      return true;
    };
    calls.isAllied = [](int, int) { return false; };
    setWorldUpCalls(calls);
    std::vector<VodJoint> joints{Joint("Root", "")};
    AddFrame(joints, "P0", {0, 10, 5});
    DefineSubSystem("SENSOR", "t.maxhealth = 100");
    for (const char* radius : {"0", "100"}) {
      const std::string name = std::string("CLOAKER") + radius;
      models()[name] = joints;
      DefineShip(name, std::string("LoadModel(s)\ns.maxhealth = 1000\n"
                                   "StartShipHardPointConfig(s, 'P0', 'P0', 'System', 'Sensors', 'Damageable', 'SENSOR', 'SENSOR')\n"
                                   "addAbility(s, 'CloakAbility', 1, 2, ") +
                           radius + ", 100, 1, 0, 0.5, 0)\n");
      ASSERT_NE(Type(name), nullptr) << solLoadFailure();
    }
  }
  void TearDown() override {
    setWorldUpCalls(m_saved);
    HardPointTestOn<ShipSaveGame>::TearDown();
    for (const char* name : {"HardPoint", "SubSystem"}) SaveObjectRegistryInstall(name, nullptr);
  }
  /// A ship of the type and owner centred at x on the x axis, its subsystem on P0 at subX.
  std::pair<Ship*, SubSystem*> At(const char* type, Player* player, float x, float subX) {
    Ship& ship = WorldShip(type, player);
    ship.setPosition(vector3(x, 0, 0));
    ship.SetBoundingSphere(Collision::Sphere(vector3(x, 0, 0), 10.0f));
    std::vector<SubSystem*> out;
    ship.getHardPointManager().getSubSystems(out);
    SubSystem* sub = out.empty() ? nullptr : out[0];
    if (sub != nullptr) {
      sub->setPosition(vector3(subX, 0, 0));
      sub->SetBoundingSphere(Collision::Sphere(vector3(subX, 0, 0), 2.0f));
    }
    return {&ship, sub};
  }

  WorldUpCalls m_saved;
  Player owner{0, 1};
  Player enemy{1, 1};
};

TEST_F(CloakSubsystemTest, TheCloakHidesSubsystemsWithTheirShipAndReachesShipsThroughThem) {
  const struct {
    const char* type;
    bool outsideShip;  ///< the own ship centred at 130 whose subsystem lies at 90
  } cases[] = {{"CLOAKER0", false}, {"CLOAKER100", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    auto [cloaker, sensor] = At(c.type, &owner, 0.0f, 5.0f);
    auto [outside, reached] = At("CLOAKER0", &owner, 130.0f, 90.0f);
    auto [foe, foeSensor] = At("CLOAKER100", &enemy, 40.0f, 45.0f);
    ASSERT_NE(sensor, nullptr);
    ASSERT_NE(reached, nullptr);
    ASSERT_NE(foeSensor, nullptr);
    // The enemy's cloak covers its own ship and subsystem only.
    CloakManager* foeCloak = CloakManager::of(foe);
    ASSERT_NE(foeCloak, nullptr);
    foeCloak->activateCloaking();
    foeCloak->applyCloakEffect();
    EXPECT_TRUE(foeSensor->getVisibility()->isCloaked());
    EXPECT_FALSE(cloaker->getVisibility()->isCloaked());
    EXPECT_FALSE(sensor->getVisibility()->isCloaked());

    CloakManager* cloak = CloakManager::of(cloaker);
    ASSERT_NE(cloak, nullptr);
    cloak->applyCloakEffect();  // off: hides nothing
    EXPECT_FALSE(sensor->getVisibility()->isCloaked());
    cloak->activateCloaking();
    cloak->applyCloakEffect();
    EXPECT_TRUE(cloaker->getVisibility()->isCloaked());
    EXPECT_TRUE(sensor->getVisibility()->isCloaked()) << "a subsystem shares its ship's record";
    EXPECT_EQ(outside->getVisibility()->isCloaked(), c.outsideShip);
    EXPECT_EQ(reached->getVisibility()->isCloaked(), c.outsideShip);
    // Clearing a ship's cloaking clears its subsystems'.
    outside->clearCloaking();
    EXPECT_FALSE(reached->getVisibility()->isCloaked());
    cloaker->clearCloaking();
    EXPECT_FALSE(sensor->getVisibility()->isCloaked());
    NewGame();
    ASSERT_TRUE(Universe::Startup());
  }
}

}  // namespace

namespace {

TEST_F(CloakSubsystemTest, ALevelOfAShipThatCrossesZeroIsAChangeOfItsSubsystemsToo) {
  auto [ship, sensor] = At("CLOAKER0", &owner, 0.0f, 5.0f);
  ASSERT_NE(sensor, nullptr);
  // Both of attacked types.
  for (Sob* sob : {static_cast<Sob*>(ship), static_cast<Sob*>(sensor)}) const_cast<SobStatic*>(sob->getStatic())->m_attackFamily = 0;
  AttackabilityChanges::note();
  const uint64_t before = AttackabilityChanges::count();
  ship->getVisibility()->visualSpot(1);
  EXPECT_EQ(sensor->getVisibility()->getLevel(1), 2);
  std::span<const uint32_t> ids;
  ASSERT_TRUE(AttackabilityChanges::changedSince(before, ids));
  EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.end()),
            (std::vector<uint32_t>{ship->getSobID().getID(), sensor->getSobID().getID()}));
}

}  // namespace

// A ship's hardpoints and subsystems through a saved game: the manager, the hardpoints' types
// and the subsystems' health and service come back; a ship that kept more hardpoints than its
// type now declares fails the load.

#include <string>
#include <vector>

#include "game/defs/sctobjectload.h"
#include "game/defs/vr2identify.h"
#include "game/world/universe.h"
#include "tests/game/ships/hardpoint_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/save_image.h"

namespace shiptest {
namespace {

class HardPointSaveTest : public HardPointTestOn<ShipSaveGame> {
 protected:
  void SetUp() override {
    HardPointTestOn<ShipSaveGame>::SetUp();
    std::vector<VodJoint> joints{Joint("Root", "")};
    for (const char* name : {"P0", "P1", "P2"}) AddFrame(joints, name, {0, 10, 5});
    models()["FRIGATE"] = joints;
    DefineSubSystem("SENSOR", "t.maxhealth = 100");
    DefineSubSystem("ARMOUR", "t.maxhealth = 100\nt.inactiveTimeAfterDamage = 2\nt.activateHealthPercentage = 0.5");
    DefineShip("FRIGATE",
               "LoadModel(s)\n"
               "s.maxhealth = 1000\n"
               "StartShipHardPointConfig(s, 'P0', 'P0', 'System', 'Sensors', 'Damageable', 'SENSOR', 'SENSOR')\n"
               "StartShipHardPointConfig(s, 'P1', 'P1', 'System', 'Generic', 'Damageable', '', 'ARMOUR')\n"
               "StartShipHardPointConfig(s, 'P2', 'P2', 'System', 'Generic', 'Damageable', '', 'ARMOUR')\n");
    ASSERT_NE(Type("FRIGATE"), nullptr) << solLoadFailure();
  }
  void TearDown() override {
    HardPointTestOn<ShipSaveGame>::TearDown();
    for (const char* name : {"HardPoint", "SubSystem"}) SaveObjectRegistryInstall(name, nullptr);
  }

  /// A frigate of owner with its default sensor at 70 health and an armour on P1 used up and
  /// half a second into its time out of service; the game's image.
  std::vector<uint8_t> SaveDamagedFrigate(SaveType type) {
    Ship& ship = WorldShip("FRIGATE", &owner);
    SubSystem* armour = ship.getHardPointManager().buildSubSystem(Id("ARMOUR"));
    EXPECT_NE(armour, nullptr);
    if (armour == nullptr) return {};
    armour->takeDamage(100.0f, "", 0, Sob::ByWeapon);
    ship.getHardPointManager().update(0.5f);
    EXPECT_EQ(armour->getState(), SubSystem::Inactive);
    ship.getHardPointManager().getHardPoints()[0]->getSubSystem()->takeDamage(30.0f, "", 0, Sob::ByWeapon);
    return vr2test::SaveGameImage(type, SSWM_Binary);
  }

  Player owner{0, 1};
};

TEST_F(HardPointSaveTest, HardpointsAndSubsystemsComeBack) {
  const ShipStatic* type = Type("FRIGATE");
  for (SaveType saveType : {ST_Normal, ST_Deterministic}) {
    SCOPED_TRACE(testing::Message() << "save type " << saveType);
    const std::vector<uint8_t> image = SaveDamagedFrigate(saveType);
    NewGame();
    SaveGameData data(image, SSWM_Binary, "frigate.sav");
    ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
    Ship* copy = LoadedShip();
    ASSERT_NE(copy, nullptr);
    HardPointManager& manager = copy->getHardPointManager();
    ASSERT_EQ(manager.getNumberOfHardPoints(), 3);
    // Hardpoint i is bound to the type's i-th declaration.
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(manager.getHardPoints()[i]->getStatic(), type->m_hardPointStaticInfo.hardPoints[i]) << i;
      EXPECT_EQ(manager.getHardPoints()[i]->getManager(), &manager) << i;
    }
    SubSystem* sensor = manager.getHardPoints()[0]->getSubSystem();
    SubSystem* armour = manager.getHardPoints()[1]->getSubSystem();
    ASSERT_NE(sensor, nullptr);
    ASSERT_NE(armour, nullptr);
    EXPECT_EQ(manager.getHardPoints()[2]->getSubSystem(), nullptr);
    EXPECT_EQ(sensor->getHardPoint(), manager.getHardPoints()[0]);
    EXPECT_EQ(armour->getShip(), copy);
    EXPECT_EQ(sensor->getSubSystemStatic(), SubType("SENSOR"));
    EXPECT_EQ(armour->getStaticInfoId(), Id("ARMOUR"));
    EXPECT_EQ(sensor->getState(), SubSystem::Active);
    EXPECT_EQ(sensor->getCurrentHealth(), 70.0f);
    EXPECT_EQ(armour->getState(), SubSystem::Inactive);
    EXPECT_EQ(armour->getCurrentHealth(), 0.0f);
    // The loaded owner counts the active sensor only.
    Player* loadedOwner = copy->getPlayerOwner();
    ASSERT_NE(loadedOwner, nullptr);
    ASSERT_EQ(loadedOwner->getActiveSubSystems().size(), 1u);
    EXPECT_EQ(loadedOwner->getActiveSubSystems()[0], sensor);
    // Half a second out of service was kept: back after 1.5 s more, not before.
    manager.update(1.0f);
    EXPECT_EQ(armour->getState(), SubSystem::Inactive);
    manager.update(0.6f);
    EXPECT_EQ(armour->getState(), SubSystem::Active);
    EXPECT_EQ(armour->getCurrentHealth(), 50.0f);
    NewGame();
    ASSERT_TRUE(Universe::Startup());
  }
}

// The type changed since the save and declares fewer hardpoints than the ship kept.
TEST_F(HardPointSaveTest, MoreHardpointsThanTheTypeDeclaresFailTheLoad) {
  const std::vector<uint8_t> image = SaveDamagedFrigate(ST_Normal);
  NewGame();
  std::vector<HardPointStatic*>& declared = Type("FRIGATE")->m_hardPointStaticInfo.hardPoints;
  HardPointStatic* last = declared.back();
  declared.pop_back();
  vr2test::ReportCapture capture;
  SaveGameData data(image, SSWM_Binary, "frigate.sav");
  EXPECT_FALSE(vr2test::LoadGameImage(data));
  EXPECT_NE(data.failure().find("keeps 3 hardpoints, its type declares 2"), std::string::npos) << data.failure();
  declared.push_back(last);
}

// A subsystem hands the objects of its weapon list to the weapons: an image listing a ship, or
// nothing, there fails the load naming chunk and key, and the good image loads after.
TEST_F(HardPointSaveTest, ASubsystemsWeaponListOfOtherObjectsFailsTheLoad) {
  const std::vector<uint8_t> image = SaveDamagedFrigate(ST_Normal);
  const uint32_t ship = vr2test::IndexOf(image, "Ship");
  struct Case {
    uint32_t listed;
    const char* failure;
  } cases[] = {{ship, "the chunk SubSystem lists a Ship as a weapon"}, {0, "the chunk SubSystem lists a null as a weapon"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    // The list's count becomes one and its one reference follows.
    std::vector<uint8_t> damaged = image;
    const size_t count = vr2test::After(damaged, "m_weaponInfo.m_weapons:");
    vr2test::Patch32(damaged, count, 1);
    damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(count + 4), 4, 0);
    vr2test::Patch32(damaged, count + 4, c.listed);
    NewGame();
    vr2test::ReportCapture capture;
    SaveGameData data(damaged, SSWM_Binary, "frigate.sav");
    EXPECT_FALSE(vr2test::LoadGameImage(data));
    EXPECT_NE(data.failure().find(c.failure), std::string::npos) << data.failure();
    EXPECT_EQ(data.failurePlace(), "the chunk SubSystem, key m_weaponInfo.m_weapons");
  }
  NewGame();
  SaveGameData data(image, SSWM_Binary, "frigate.sav");
  EXPECT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
}

}  // namespace
}  // namespace shiptest

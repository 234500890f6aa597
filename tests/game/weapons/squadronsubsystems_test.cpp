// What a squadron asks of its ships' subsystems: the subsystem on a named hardpoint of the
// first ship, in ship order, that has one there; whether any ship has a subsystem type built;
// and the weapons' switch passed to every ship of the squadron, which leaves the subsystems'
// guns and other squadrons alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/ships/shipsubsystems.h"
#include "game/squadrons/squadronsubsystems.h"
#include "game/weapons/shipweapons.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weaponstatic.h"
#include "tests/game/ships/hardpoint_fixture.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace {

class SquadronSubSystemsTest : public shiptest::HardPointTestOn<SquadronTest> {
 protected:
  void SetUp() override {
    HardPointTestOn<SquadronTest>::SetUp();
    std::vector<VodJoint> joints{Joint("Root", "")};
    for (const char* name : {"Mast", "Bay"}) AddFrame(joints, name, {0, 10, 5});
    models()["CRUISER"] = joints;
    DefineSubSystem("SENSOR", "t.maxhealth = 100");
    DefineSubSystem("FACTORY", "t.maxhealth = 100");
    // Every cruiser comes with a sensor on its mast; its bay stays empty until a factory is put there.
    DefineShip("CRUISER",
               "LoadModel(s)\n"
               "s.maxhealth = 1000\ns.SquadronSize = 3\n"
               "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'\n"
               "StartShipHardPointConfig(s, 'Mast', 'Mast', 'System', 'Sensors', 'Damageable', 'SENSOR')\n"
               "StartShipHardPointConfig(s, 'Bay', 'Bay', 'System', 'Production', 'Damageable', '', 'FACTORY')\n");
    ASSERT_NE(Type("CRUISER"), nullptr) << solLoadFailure();
  }
  void TearDown() override {
    // The guns go before the ships and types they name (this world's ships delete none).
    for (std::vector<Weapon*>* weapons : armed) {
      for (Weapon* weapon : *weapons) delete weapon;
      weapons->clear();
    }
    for (const char* name : {"HardPoint", "SubSystem"}) SaveObjectRegistryInstall(name, nullptr);
    HardPointTestOn<SquadronTest>::TearDown();
    types.clear();
    mounts.clear();
  }

  static Ship& ShipOf(Squadron& squadron, size_t i) { return *squadron.getShips()[i]->getShipPtr(); }

  /// A gun of its own type on the carrier (a ship or a subsystem), on a mount of the name.
  Weapon& Gun(Sob& carrier, std::vector<Weapon*>& weapons, const char* mountName) {
    types.push_back(std::make_unique<WeaponStatic>("Gun" + std::to_string(types.size())));
    WeaponStatic& type = *types.back();
    type.weaponType = WK_Fixed;
    type.activation = WA_Normal;
    mounts.push_back(std::make_unique<WeaponClassSpecificInfo>(type.getName(), mountName, "Fire"));
    Weapon* weapon = type.CreateAndBindWeapon(&carrier, static_cast<int32_t>(weapons.size()));
    weapons.push_back(weapon);
    if (std::find(armed.begin(), armed.end(), &weapons) == armed.end()) armed.push_back(&weapons);
    weapon->bindData(&type, mounts.back().get());
    return *weapon;
  }

  std::vector<std::unique_ptr<WeaponStatic>> types;
  std::vector<std::unique_ptr<WeaponClassSpecificInfo>> mounts;
  std::vector<std::vector<Weapon*>*> armed;
};

TEST_F(SquadronSubSystemsTest, TheSubsystemOfAHardpointAndABuiltTypeAreAskedOfTheShipsInOrder) {
  Squadron* wing = NewSquadron("CRUISER", 0, 3, "wing");
  Squadron* other = NewSquadron("CRUISER", 0, 1, "other");
  ASSERT_EQ(wing->getShips().size(), 3u);
  // Only the second and third ships carry a factory in their bays.
  for (size_t i : {1u, 2u}) ASSERT_NE(ShipOf(*wing, i).getHardPointManager().buildSubSystem(Id("FACTORY")), nullptr);
  // The lead's sensor; the second ship's factory, the first in ship order; no such hardpoint.
  SubSystem* leadSensor = shipGetSubSystem(ShipOf(*wing, 0), "Mast");
  SubSystem* firstFactory = shipGetSubSystem(ShipOf(*wing, 1), "Bay");
  ASSERT_NE(leadSensor, nullptr);
  ASSERT_NE(firstFactory, nullptr);
  struct Case {
    const char* hardPoint;
    const SubSystem* expected;
  };
  for (const Case& c : {Case{"Mast", leadSensor}, Case{"BAY", firstFactory}, Case{"Keel", nullptr}}) {
    SCOPED_TRACE(c.hardPoint);
    EXPECT_EQ(squadronGetSubSystem(*wing, c.hardPoint), c.expected);
  }
  EXPECT_EQ(squadronGetSubSystem(*other, "Bay"), nullptr);
  // A type some ship has built counts as built for the squadron; one none has (without build
  // queues nothing is built now) and id 0 do not.
  EXPECT_TRUE(squadronInstantlyBuildSubSystem(*wing, Id("FACTORY")));
  EXPECT_TRUE(squadronInstantlyBuildSubSystem(*other, Id("SENSOR")));
  EXPECT_FALSE(squadronInstantlyBuildSubSystem(*other, Id("FACTORY")));
  EXPECT_FALSE(squadronInstantlyBuildSubSystem(*wing, 0));
}

TEST_F(SquadronSubSystemsTest, TheWeaponsSwitchReachesTheNamedMountOfEveryShipOfTheSquadronOnly) {
  Squadron* wing = NewSquadron("CRUISER", 0, 2, "wing");
  Squadron* other = NewSquadron("CRUISER", 0, 1, "other");
  std::vector<Weapon*> named, kept;
  for (Squadron* squadron : {wing, other})
    for (Sob* sob : squadron->getShips()) {
      Ship& ship = *sob->getShipPtr();
      (squadron == wing ? named : kept).push_back(&Gun(ship, ship.m_weapons, "Bow"));
      kept.push_back(&Gun(ship, ship.m_weapons, "Stern"));
      SubSystem* sensor = shipGetSubSystem(ship, "Mast");
      ASSERT_NE(sensor, nullptr);
      kept.push_back(&Gun(*sensor, sensor->getWeapons(), "Bow"));
    }
  ASSERT_EQ(named.size(), 2u);
  squadronSetEnableDisableWeapon(*wing, "bow", false);
  for (const Weapon* weapon : named) EXPECT_FALSE(weapon->m_enabled);
  for (const Weapon* weapon : kept) EXPECT_TRUE(weapon->m_enabled);
  squadronSetEnableDisableWeapon(*wing, "BOW", true);
  for (const Weapon* weapon : named) EXPECT_TRUE(weapon->m_enabled);
}

}  // namespace
}  // namespace squadtest

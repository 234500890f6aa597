// Hardpoint declarations in ship definitions, the hardpoint manager of a ship, and the life of
// the subsystems on its hardpoints.

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "app/gamesettings.h"
#include "core/md5.h"
#include "game/defs/defstatics.h"
#include "game/players/playersmodules.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "game/defs/sctobjectload.h"
#include "game/defs/vr2identify.h"
#include "game/world/itweak.h"
#include "tests/game/ships/hardpoint_fixture.h"
#include "tests/support/math_print.h"

namespace shiptest {
namespace {

// The ship's orientation goes through a quaternion: its frame is exact to a few ulps.
void ExpectNear(const vector3& actual, const vector3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(HardPointKeywords, AnyCaseAndUnknownWords) {
  EXPECT_EQ(getSubSystemTypeFromString("weapon", "X"), SST_Weapon);
  EXPECT_EQ(getSubSystemTypeFromString("SyStEm", "X"), SST_System);
  EXPECT_EQ(getSubSystemTypeFromString("Sensors", "X"), SST_None);
  EXPECT_EQ(getSubSystemFamilyFromString("generic", "X"), SSF_Generic);
  EXPECT_EQ(getSubSystemFamilyFromString("Production", "X"), SSF_Production);
  EXPECT_EQ(getSubSystemFamilyFromString("innate", "X"), SSF_Innate);
  EXPECT_EQ(getSubSystemFamilyFromString("Weapon", "X"), SSF_None);
  EXPECT_EQ(getHardPointHealthTypeFromString("Destroyable"), HPH_Destroyable);
  EXPECT_EQ(getHardPointHealthTypeFromString("indestructible"), HPH_Indestructible);
  EXPECT_EQ(getHardPointHealthTypeFromString("Broken"), -1);
}

class HardPointDefsTest : public HardPointTest {
 protected:
  void SetUp() override {
    HardPointTest::SetUp();
    std::vector<VodJoint> joints{Joint("Root", "")};
    AddFrame(joints, "Top", {0, 10, 5});
    AddFrame(joints, "Flat", {1, 2, 3}, {0, 0, 0}, {0, 0, 0});
    AddFrame(joints, "Side", {-4, 0, 0}, {0, 0, 2}, {3, 0, 0});
    models()["HULL"] = joints;
  }
  const std::vector<HardPointStatic*>* HardPoints(const std::string& ship) {
    ShipStatic* type = Type(ship);
    return type != nullptr ? &type->m_hardPointStaticInfo.hardPoints : nullptr;
  }
};

TEST_F(HardPointDefsTest, DeclarationsKeepTheirOrderFramesAndFittings) {
  DefineSubSystem("MODULE", "t.type = 'Weapon'");
  DefineShip("HULL", "LoadModel(s)\n"
                     "StartShipHardPointConfig(s, 'A', 'Top', 'weapon', 'generic', 'Destroyable', '')\n"
                     "StartShipHardPointConfig(s, 'B', 'Flat', 'System', 'Production', 'Damageable', '', '', 'MODULE')\n"
                     "StartShipHardPointConfig(s, 'C', 'Side', 'System', 'Sensors', 'Indestructible', 'MODULE', 'SPARE')\n");
  const auto* list = HardPoints("HULL");
  ASSERT_NE(list, nullptr) << solLoadFailure();
  ASSERT_EQ(list->size(), 3u);
  const HardPointStatic& a = *(*list)[0];
  EXPECT_EQ(a.name, "A");
  EXPECT_EQ(a.type, SST_Weapon);
  EXPECT_EQ(a.family, SSF_Generic);
  EXPECT_EQ(a.healthType, HPH_Destroyable);
  EXPECT_EQ(a.defaultSubSystemId, 0u);
  EXPECT_EQ(a.fittingSubSystems, std::vector<uint32_t>{0u});
  EXPECT_EQ(a.position, (vector3{0, 10, 5}));
  // Direction y, rest z: the side axis is y × z = x.
  EXPECT_EQ(a.orientation.GetRow(0), (vector3{1, 0, 0}));
  EXPECT_EQ(a.orientation.GetRow(1), (vector3{0, 1, 0}));
  EXPECT_EQ(a.orientation.GetRow(2), (vector3{0, 0, 1}));
  // An empty fitting name ends the list: MODULE after it is not taken.
  const HardPointStatic& b = *(*list)[1];
  EXPECT_EQ(b.name, "B");
  EXPECT_EQ(b.fittingSubSystems, std::vector<uint32_t>{0u});
  // Direction and rest at the position joint: every row (0, 0, 1).
  for (int r = 0; r < 3; ++r) EXPECT_EQ(b.orientation.GetRow(r), (vector3{0, 0, 1})) << r;
  // The default comes first and brings its own type.
  const HardPointStatic& c = *(*list)[2];
  EXPECT_EQ(c.defaultSubSystemId, Id("MODULE"));
  EXPECT_EQ(c.fittingSubSystems, (std::vector<uint32_t>{Id("MODULE"), Id("SPARE")}));
  EXPECT_EQ(c.type, SST_Weapon);
  EXPECT_EQ(c.orientation.GetRow(0), (vector3{0, 1, 0}));
  EXPECT_EQ(c.orientation.GetRow(1), (vector3{0, 0, 1}));
  EXPECT_EQ(c.orientation.GetRow(2), (vector3{1, 0, 0}));
}

TEST_F(HardPointDefsTest, AnotherOrderGivesAnotherOrder) {
  DefineShip("HULL", "LoadModel(s)\n"
                     "StartShipHardPointConfig(s, 'C', 'Side', 'System', 'Sensors', 'Damageable', '')\n"
                     "StartShipHardPointConfig(s, 'A', 'Top', 'Weapon', 'Generic', 'Damageable', '')\n");
  const auto* list = HardPoints("HULL");
  ASSERT_NE(list, nullptr) << solLoadFailure();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0]->name, "C");
  EXPECT_EQ((*list)[1]->name, "A");
}

TEST_F(HardPointDefsTest, BadDeclarationsFailTheShipsLoad) {
  DefineSubSystem("BROKEN", "t.type = 'Gizmo'");
  struct Case {
    const char* call;
    const char* message;
  } const cases[] = {
      {"StartShipHardPointConfig(s, 'A', 'Top', 'Weapon', 'Generic', 7, '')",
       "solStartShipHardPointConfig: Invalid health type for the hardpoint"},
      {"StartShipHardPointConfig(s, 'A', 'Top', 'Weapon', 'Generic', 'Soft', '')", "Unknown HardpointType Soft"},
      {"StartShipHardPointConfig(s, 'A', 'Top', 'Gun', 'Generic', 'Damageable', '')",
       "Unknown Subsystem type 'Gun' on ship/subsystem 'HULL'"},
      {"StartShipHardPointConfig(s, 'A', 'Top', 'Weapon', 'Sundry', 'Damageable', '')",
       "Unknown Subsystem family 'Sundry' on ship/subsystem 'HULL'"},
      {"StartShipHardPointConfig(s, 5, 'Top', 'Weapon', 'Generic', 'Damageable', '')",
       "solStartShipHardPointConfig: Invalid name"},
      {"StartShipHardPointConfig(s, 'A', 'Nose', 'Weapon', 'Generic', 'Damageable', '')",
       "Cannot find the Nose_Position joint in the hardpoint on ship HULL; check the joint names"},
      {"StartShipHardPointConfig(s, 'A', 'Top', 'Weapon', 'Generic', 'Damageable', 'BROKEN')",
       "HardPointStatic::setDefaultSubSystemId: Error: Cannot find subsystem called BROKEN"},
      {"StartShipHardPointConfig(s, 'A', 'Top', 'Weapon', 'Generic', 'Damageable', '', 4)",
       "solStartShipHardPointConfig: Invalid name for fitting subsystems"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    DefineShip("HULL", std::string("LoadModel(s)\n") + c.call);
    EXPECT_EQ(Type("HULL"), nullptr);
    EXPECT_NE(solLoadFailure().find(c.message), std::string::npos) << solLoadFailure();
  }
  // Before the model: no joints to read.
  DefineShip("NOMODEL", "StartShipHardPointConfig(s, 'A', 'Top', 'Weapon', 'Generic', 'Damageable', '')");
  EXPECT_EQ(Type("NOMODEL"), nullptr);
  EXPECT_NE(solLoadFailure().find("solStartShipHardPointConfig: ship NOMODEL has no model yet"), std::string::npos)
      << solLoadFailure();
}

// ---- the manager and its subsystems -----------------------------------------------------------

class HardPointShipTest : public HardPointTest {
 protected:
  void SetUp() override {
    HardPointTest::SetUp();
    for (const char* name : {"P0", "P1", "P2", "P3"}) AddFrame(m_joints, name, {0, 10, 5});
    DefineSubSystem("SENSOR", "t.maxhealth = 100\nt.costToBuild = 300\nt.typeString = 'Sensors'");
    DefineSubSystem("ARMOUR", "t.maxhealth = 100\nt.collateralDamage = 25\nt.inactiveTimeAfterDamage = 2\n"
                              "t.activateHealthPercentage = 0.5");
  }
  /// A frigate type (named FRIGATE and its health type) with four hardpoints of the given
  /// health type, fitting SENSOR (P0, P1) or ARMOUR (P2, P3); the first has a default SENSOR
  /// when withDefault.
  std::string DefineFrigate(const char* health, bool withDefault) {
    const std::string h = std::string("'") + health + "'";
    std::string name = std::string("FRIGATE") + health;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    models()[name] = m_joints;
    DefineShip(name,
               "LoadModel(s)\n"
               "s.maxhealth = 1000\n"
               "StartShipHardPointConfig(s, 'P0', 'P0', 'System', 'Sensors', " + h + ", '" +
                   (withDefault ? "SENSOR" : "") + "', 'SENSOR')\n"
               "StartShipHardPointConfig(s, 'P1', 'P1', 'System', 'Sensors', " + h + ", '', 'SENSOR')\n"
               "StartShipHardPointConfig(s, 'P2', 'P2', 'System', 'Generic', " + h + ", '', 'ARMOUR')\n"
               "StartShipHardPointConfig(s, 'P3', 'P3', 'System', 'Generic', " + h + ", '', 'ARMOUR')\n");
    EXPECT_NE(Type(name), nullptr) << solLoadFailure();
    return name;
  }
  std::vector<SubSystem*> Mounted(const Ship& ship) {
    std::vector<SubSystem*> out{nullptr};
    ship.getHardPointManager().getSubSystems(out);
    return out;
  }

  Player owner{0, 1};
  std::vector<VodJoint> m_joints{Joint("Root", "")};
};

TEST_F(HardPointShipTest, BuildingTakesTheFirstFreeFittingHardpoint) {
  Ship& ship = NewShip(DefineFrigate("Damageable", true), &owner);
  HardPointManager& manager = ship.getHardPointManager();
  ASSERT_EQ(manager.getNumberOfHardPoints(), 4);
  // The default sits on P0 and is active for the owner from the start.
  std::vector<SubSystem*> mounted = Mounted(ship);
  ASSERT_EQ(mounted.size(), 1u);
  EXPECT_EQ(mounted[0]->getHardPoint(), manager.getHardPoints()[0]);
  EXPECT_EQ(mounted[0]->getState(), SubSystem::Active);
  EXPECT_TRUE(owner.getActiveSubSystems().contains(mounted[0]));

  SubSystem* second = manager.buildSubSystem(Id("SENSOR"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->getHardPoint(), manager.getHardPoints()[1]);
  EXPECT_EQ(second->getShip(), &ship);
  EXPECT_EQ(second->getCurrentHealth(), 100.0f);
  // Only occupied hardpoints fit SENSOR now.
  EXPECT_FALSE(manager.availableSpaceForSubSystem(Id("SENSOR")));
  EXPECT_EQ(manager.buildSubSystem(Id("SENSOR")), nullptr);
  EXPECT_TRUE(manager.availableSpaceForSubSystem(Id("ARMOUR")));
  EXPECT_EQ(manager.getNumberOfOccupiedHardPoints(Id("SENSOR")), 2);
  EXPECT_EQ(manager.getNumberOfOccupiedHardPointsByGenericType(Id("Sensors")), 2);
  EXPECT_EQ(manager.getNumberOfHardPoints(Id("ARMOUR")), 2);
  EXPECT_EQ(manager.getNumberOfFreeFamilyHardpoints(SSF_Sensors), 0);
  EXPECT_EQ(manager.getNumberOfFamilyHardpoints(SSF_Generic), 2);

  // The free list is appended to, the subsystem list replaced.
  std::vector<HardPoint*> free{nullptr};
  manager.getFreeHardpoints(free);
  EXPECT_EQ(free, (std::vector<HardPoint*>{nullptr, manager.getHardPoints()[2], manager.getHardPoints()[3]}));
  EXPECT_EQ(Mounted(ship).size(), 2u);
  // A ship without an owner builds nothing.
  Ship& stray = NewShip("FRIGATEDAMAGEABLE");
  EXPECT_EQ(stray.getHardPointManager().buildSubSystem(Id("ARMOUR")), nullptr);
  EXPECT_EQ(Mounted(stray).size(), 0u);
}

TEST_F(HardPointShipTest, ANameBuildsItsTypeElseItsGenericTypesElseTheTypeLoadedByName) {
  // ARMOUR is known by name only until a build loads it; SENSOR (generic type "Sensors") is
  // loaded here.
  ASSERT_NE(SubType("SENSOR"), nullptr);
  SobStatic* armour = nullptr;
  ASSERT_TRUE(Vr2Identify::FindStatic(Id("ARMOUR"), &armour));
  ASSERT_EQ(armour, nullptr);
  struct Case {
    const char* name;
    int times;
    bool known;
    std::vector<std::string> mounted;
  } cases[] = {
      {"ARMOUR", 1, true, {"ARMOUR"}},                    // loaded by its name
      {"SENSOR", 1, true, {"SENSOR"}},                    // the type of the name's identity
      {"Sensors", 2, true, {"SENSOR", "SENSOR"}},         // the loaded types of that generic type
      {"SENSOR", 3, true, {"SENSOR", "SENSOR"}},          // no empty hardpoint left: known all the same
      {"NOWHERE_MODULE", 1, false, {}},
      {"", 1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " x" + std::to_string(c.times));
    Ship& ship = NewShip(DefineFrigate("Damageable", false), &owner);
    for (int i = 0; i < c.times; ++i) EXPECT_EQ(ship.getHardPointManager().buildSubSystemsNamed(c.name), c.known);
    // The names are appended, in hardpoint order.
    std::vector<std::string> names{"before"};
    ship.getHardPointManager().getSubSystemNames(names);
    std::vector<std::string> expected{"before"};
    expected.insert(expected.end(), c.mounted.begin(), c.mounted.end());
    EXPECT_EQ(names, expected);
  }
}

TEST_F(HardPointShipTest, HardpointFrameIsCarriedByTheShip) {
  Ship& ship = NewShip(DefineFrigate("Damageable", true), &owner);
  matrix3 m;
  m.PutVector3InRow(0, {0, 0, -1});
  m.PutVector3InRow(1, {0, 1, 0});
  m.PutVector3InRow(2, {1, 0, 0});
  ship.setTransform({100, 0, 0}, m);
  vector3 position;
  matrix3 axes;
  ship.getHardPointManager().getHardPoints()[0]->getWorldCoords(position, axes);
  ExpectNear(position, {105, 10, 0});
  // The static's rows x, y, z carried by the ship's rows.
  ExpectNear(axes.GetRow(0), {0, 0, -1});
  ExpectNear(axes.GetRow(1), {0, 1, 0});
  ExpectNear(axes.GetRow(2), {1, 0, 0});
  // The subsystem stands there after its update.
  ship.getHardPointManager().update(0.1f);
  ExpectNear(Mounted(ship)[0]->getPosition(), {105, 10, 0});
}

TEST_F(HardPointShipTest, HealthTypesDecideDamageAndService) {
  struct Case {
    const char* health;
    float blow;
    std::vector<int32_t> kinds;  // published by the blow
    float subsystemHealth;       // right after the blow
    float shipHealth;            // right after the blow
    float fraction;              // the weapons' health fraction after it
  } const cases[] = {
      {"Indestructible", 500.0f, {}, 100.0f, 1000.0f, 1.0f},
      {"Damageable", 30.0f, {0}, 70.0f, 1000.0f, 0.7f},
      // Used up, and fallen through the damaged fraction in the same blow.
      {"Damageable", 130.0f, {2, 1}, 0.0f, 970.0f, 0.0f},
      {"Destroyable", 130.0f, {2, 1}, 0.0f, 970.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.health) + " " + std::to_string(c.blow));
    Ship& ship = NewShip(DefineFrigate(c.health, false), &owner);
    SubSystem* armour = ship.getHardPointManager().buildSubSystem(Id("ARMOUR"));
    ASSERT_NE(armour, nullptr);
    kinds.clear();
    armour->takeDamage(c.blow, "", 0, Sob::ByWeapon);
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(armour->getCurrentHealth(), c.subsystemHealth);
    EXPECT_EQ(ship.getCurrentHealth(), c.shipHealth);
    EXPECT_FLOAT_EQ(armour->getHealthFraction(), c.fraction);
    const uint32_t activeBefore = owner.getActiveSubSystems().size();
    ship.getHardPointManager().update(0.5f);
    if (std::string(c.health) == "Indestructible") {
      EXPECT_EQ(armour->getState(), SubSystem::Active);
    } else if (c.subsystemHealth > 0.0f) {
      EXPECT_EQ(armour->getState(), SubSystem::Active);
    } else if (std::string(c.health) == "Damageable") {
      // Out of service for 2 s, then back with half its health.
      EXPECT_EQ(armour->getState(), SubSystem::Inactive);
      EXPECT_FALSE(owner.getActiveSubSystems().contains(armour));
      EXPECT_FALSE(armour->weaponUpdate(0.1f));
      kinds.clear();
      for (int step = 0; step < 3; ++step) ship.getHardPointManager().update(0.5f);
      EXPECT_EQ(armour->getState(), SubSystem::Inactive);
      ship.getHardPointManager().update(0.5f);
      EXPECT_EQ(armour->getState(), SubSystem::Active);
      EXPECT_EQ(armour->getCurrentHealth(), 50.0f);
      EXPECT_EQ(kinds, std::vector<int32_t>{3});
      EXPECT_TRUE(owner.getActiveSubSystems().contains(armour));
    } else {
      // Destroyed at the update after the blow: the ship takes the collateral damage.
      EXPECT_EQ(ship.getCurrentHealth(), 945.0f);
      EXPECT_EQ(Mounted(ship).size(), 0u);
      EXPECT_EQ(owner.getActiveSubSystems().size(), activeBefore - 1);
    }
  }
}

// A ship whose health factor is 0 leaves its subsystems a maximum of 0: the fraction is 0,
// not a division by it, and a blow reports no crossing.
TEST_F(HardPointShipTest, NoMaximumHealthGivesNoFraction) {
  Ship& ship = NewShip(DefineFrigate("Damageable", false), &owner);
  SubSystem* armour = ship.getHardPointManager().buildSubSystem(Id("ARMOUR"));
  ASSERT_NE(armour, nullptr);
  ship.getMultipliers().setBaseMultiplier(MT_MaxHealth, 0.0f);
  EXPECT_EQ(armour->getMaxHealth(), 0.0f);
  EXPECT_EQ(armour->getHealthFraction(), 0.0f);
  EXPECT_FALSE(armour->weaponUpdate(0.1f));
  kinds.clear();
  armour->takeDamage(10.0f, "", 0, Sob::ByWeapon);
  EXPECT_EQ(kinds, std::vector<int32_t>{});
  EXPECT_EQ(armour->getHealthFraction(), 0.0f);
}

TEST_F(HardPointShipTest, DamagedFractionIsCrossedOnce) {
  const std::string frigate = DefineFrigate("Damageable", false);
  Ship& ship = NewShip(frigate, &owner);
  SubSystem* armour = ship.getHardPointManager().buildSubSystem(Id("ARMOUR"));
  ASSERT_NE(armour, nullptr);
  for (float blow : {10.0f, 40.0f, 20.0f, 10.0f}) armour->takeDamage(blow, "", 0, Sob::ByWeapon);
  // First hit from full health, then the fall through 0.4 of the maximum (50 -> 30), only then.
  EXPECT_EQ(kinds, (std::vector<int32_t>{0, 1}));
  // A blow that ends it from full health: used up, and the first damage.
  Ship& other = NewShip(frigate, &owner);
  SubSystem* fresh = other.getHardPointManager().buildSubSystem(Id("ARMOUR"));
  kinds.clear();
  fresh->takeDamage(100.0f, "", 0, Sob::ByWeapon);
  EXPECT_EQ(kinds, (std::vector<int32_t>{2, 0}));
}

TEST_F(HardPointShipTest, RetiringRefundsOnceAndEmptiesTheHardpoint) {
  ITweak::shutdown();
  m_dir.write("scripts/tuning.lua", "BuildData = { retireRefundRatio = 0.5 }\n");
  ASSERT_TRUE(ITweak::initialize());
  Ship& ship = NewShip(DefineFrigate("Damageable", true), &owner);
  SubSystem* sensor = Mounted(ship)[0];
  sensor->Retire(false);
  EXPECT_EQ(owner.getNumResourceUnits(), 150);
  // No "Recycle" animation: removed at once, gone at the next update.
  EXPECT_EQ(sensor->getState(), SubSystem::Removed);
  EXPECT_FALSE(owner.getActiveSubSystems().contains(sensor));
  sensor->Retire(false);
  EXPECT_EQ(owner.getNumResourceUnits(), 150);
  ship.getHardPointManager().update(0.1f);
  EXPECT_EQ(Mounted(ship).size(), 0u);

  // Immediately: the hardpoint empties in the call.
  SubSystem* again = ship.getHardPointManager().buildSubSystem(Id("SENSOR"));
  ASSERT_NE(again, nullptr);
  again->Retire(true);
  EXPECT_EQ(owner.getNumResourceUnits(), 300);
  EXPECT_EQ(Mounted(ship).size(), 0u);
  EXPECT_EQ(owner.getActiveSubSystems().size(), 0u);
}

TEST_F(HardPointShipTest, DefaultRefundRatioRefundsNothing) {
  Ship& ship = NewShip(DefineFrigate("Damageable", true), &owner);
  Mounted(ship)[0]->Retire(true);
  EXPECT_EQ(owner.getNumResourceUnits(), 0);
}

TEST_F(HardPointShipTest, OwnerChangeMovesOnlyActiveSubsystems) {
  Ship& ship = NewShip(DefineFrigate("Damageable", true), &owner);
  SubSystem* armour = ship.getHardPointManager().buildSubSystem(Id("ARMOUR"));
  armour->takeDamage(100.0f, "", 0, Sob::ByWeapon);
  ship.getHardPointManager().update(0.1f);
  ASSERT_EQ(armour->getState(), SubSystem::Inactive);
  Player taker(1, 1);
  ship.setPlayerOwner(&taker);
  EXPECT_EQ(owner.getActiveSubSystems().size(), 0u);
  // The sensor was active and moves along; the inactive armour does not count for the taker.
  ASSERT_EQ(taker.getActiveSubSystems().size(), 1u);
  EXPECT_EQ(taker.getActiveSubSystems()[0], Mounted(ship)[0]);
  EXPECT_EQ(armour->getPlayerOwner(), &taker);
}


// The matrix a subsystem is drawn with is its hardpoint's frame carried by the ship's: the same
// place and axes the simulation gives it, for a hardpoint turned against the ship.
TEST_F(HardPointShipTest, TheDrawingMatrixIsTheHardpointsWorldFrame) {
  std::vector<VodJoint> joints{Joint("Root", "")};
  AddFrame(joints, "Side", {-4, 0, 0}, {0, 0, 2}, {3, 0, 0});
  models()["TILTED"] = joints;
  DefineShip("TILTED", "LoadModel(s)\nStartShipHardPointConfig(s, 'S', 'Side', 'System', 'Sensors', 'Damageable', "
                       "'SENSOR', 'SENSOR')\n");
  Ship& ship = NewShip("TILTED", &owner);
  matrix3 m;
  m.PutVector3InRow(0, {0, 0, -1});
  m.PutVector3InRow(1, {0, 1, 0});
  m.PutVector3InRow(2, {1, 0, 0});
  ship.setTransform({100, 0, 0}, m);
  SubSystem* sensor = Mounted(ship).at(0);
  ASSERT_NE(sensor, nullptr);
  vector3 position;
  matrix3 axes;
  sensor->getHardPoint()->getWorldCoords(position, axes);
  ExpectNear(position, {100, 0, 4});
  const matrix4 drawn = sensor->renderMatrix(matrix4(ship.getCoordSys(), ship.getPosition()));
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    ExpectNear({drawn(r, 0), drawn(r, 1), drawn(r, 2)}, axes.GetRow(r));
    EXPECT_EQ(drawn(r, 3), 0.0f);
  }
  ExpectNear({drawn(3, 0), drawn(3, 1), drawn(3, 2)}, position);
  EXPECT_EQ(drawn(3, 3), 1.0f);
  // A subsystem on no hardpoint is drawn with the matrix it is given.
  SubSystem loose("SENSOR", false, &owner);
  const matrix4 given(m, vector3{1, 2, 3});
  EXPECT_EQ(loose.renderMatrix(given), given);
}

// The overlays a subsystem asks for: the template of the local player's relation to the ship's
// owner, none while it is outside the view, and the tuning's mouse-enter sound.
class SubSystemInterfaceTest : public HardPointShipTest {
 protected:
  void SetUp() override {
    HardPointShipTest::SetUp();
    ASSERT_TRUE(Universe::Startup());
    savedWorld = worldUpCalls();
    WorldUpCalls world = savedWorld;
    playersFillUpCalls(world);
    setWorldUpCalls(world);
    ASSERT_TRUE(universe->allocateAndAddPlayers(std::vector<Universe::SlotInfo>(3)));
    const uint8_t rules[16] = {3};
    ASSERT_TRUE(GameSettings::Restart(MD5Hash(rules)));
    GameSettings::Instance()->setLevel(MD5Hash(), 3);
    ASSERT_TRUE(GameSettings::Instance()->addPlayer(0, 0, PST_Human, L"me"));
    ASSERT_EQ(universe->getCurrentPlayer(), universe->getPlayer(0));
    heard() = {};
    ShipsUpCalls ships = shipsUpCalls();
    ships.subSystemDisplaySelecting = [](SubSystem&, int relation) { heard().push_back("selecting " + std::to_string(relation)); };
    ships.subSystemDisplayATI = [](SubSystem&, int relation, const OrderFeedbackValue*, uint32_t flags) {
      heard().push_back("overlay " + std::to_string(relation) + " " + std::to_string(flags));
    };
    ships.playInterfaceSound = [](const char* name) { heard().push_back(std::string("sound ") + name); };
    setShipsUpCalls(ships);
  }
  void TearDown() override {
    if (GameSettings::Started()) GameSettings::Shutdown();
    // The ships go before the players the world owns.
    ships.clear();
    Universe::Shutdown();
    WorldUpCalls restored = savedWorld;
    restored.destroyPlayer = worldUpCalls().destroyPlayer;
    setWorldUpCalls(restored);
    HardPointShipTest::TearDown();
  }
  static std::vector<std::string>& heard() {
    static std::vector<std::string> s_heard;
    return s_heard;
  }
  WorldUpCalls savedWorld;
};

TEST_F(SubSystemInterfaceTest, OverlaysTakeTheRelationOfTheShipsOwnerToTheLocalPlayer) {
  const std::string frigate = DefineFrigate("Damageable", true);
  // The second player counts the local one among its allies; the third only itself.
  universe->getPlayer(1)->setAllies((1u << 1) | (1u << 0));
  universe->getPlayer(2)->setAllies(1u << 2);
  struct Case {
    const char* name;
    Player* owner;
    int relation;
  };
  const Case cases[] = {
      {"the local player's own", universe->getPlayer(0), SubSystem::OverlayFriendly},
      {"an ally of the local player", universe->getPlayer(1), SubSystem::OverlayAllied},
      {"anyone else", universe->getPlayer(2), SubSystem::OverlayEnemy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ship& ship = NewShip(frigate, c.owner);
    SubSystem* sensor = Mounted(ship).at(0);
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->overlayRelation(), c.relation);
    heard().clear();
    sensor->displaySelecting();
    sensor->displayATI(nullptr, 0x11u);
    const std::string r = std::to_string(c.relation);
    EXPECT_EQ(heard(), (std::vector<std::string>{"selecting " + r, "overlay " + r + " 17"}));
  }
  // Outside the view it draws no overlay; its being-selected rectangle is the selector's call.
  Ship& ship = NewShip(frigate, universe->getPlayer(0));
  SubSystem* sensor = Mounted(ship).at(0);
  sensor->setLocalFlag(Sob::LocalOutsideView, true);
  heard().clear();
  sensor->displayATI(nullptr, 0u);
  sensor->displaySelecting();
  EXPECT_EQ(heard(), std::vector<std::string>{"selecting 0"});
  // A subsystem on no ship is no one's: the enemy's look.
  SubSystem loose("SENSOR", false, universe->getPlayer(0));
  EXPECT_EQ(loose.overlayRelation(), SubSystem::OverlayEnemy);
}

TEST_F(SubSystemInterfaceTest, TheMouseEnteringPlaysTheTuningsSound) {
  Ship& ship = NewShip(DefineFrigate("Damageable", true), universe->getPlayer(0));
  SubSystem* sensor = Mounted(ship).at(0);
  heard().clear();
  sensor->onMouseEnter();
  ASSERT_NE(ITweak::i(), nullptr);
  TweakText& sound = ITweak::i()->ship.subSystemMouseEnterSound;
  const std::string before = sound;
  std::snprintf(sound, sizeof sound, "%s", "SFX_Probe");
  sensor->onMouseEnter();
  std::snprintf(sound, sizeof sound, "%s", before.c_str());
  EXPECT_EQ(heard(), (std::vector<std::string>{"sound SFX_ButtonEnter", "sound SFX_Probe"}));
}

}  // namespace
}  // namespace shiptest

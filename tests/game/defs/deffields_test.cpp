/*
 * Writes small definition scripts, loads them as ship, dust cloud, subsystem and missile types,
 * and compares the resulting members with the values the scripts assigned. Defining a type only
 * writes its file; the script runs when Ship or staticGet first asks for the type, so definitions
 * and replaced up-calls must be in place before that. Several expected numbers also depend on the
 * tuning and family files that the shared fixture writes, and change with them.
 */
#include "game/defs/deffields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "defs_fixture.h"
#include "game/defs/upcalls.h"

namespace {

// Knows just two maneuvers, None as 0 and Barrel Roll as 4. For other names it returns false and
// leaves the id untouched, which stands for a maneuver that was not found.
bool Maneuver(const char* name, int32_t* id) {
  if (std::string(name) == "None") *id = 0;
  else if (std::string(name) == "Barrel Roll") *id = 4;
  else return false;
  return true;
}

// Accepts WEAPON alone, in exactly this spelling, so a test can provoke the unknown type failure
// with another keyword.
bool SubSystemType(const char* keyword, const char*, int32_t* type) {
  if (std::string(keyword) != "WEAPON") return false;
  *type = 1;
  return true;
}

// Adds the two look-ups above to the up-calls already set. The current set is read, changed and
// written back, so the other entries keep their values.
class FieldsTest : public defstest::DefsTest {
 protected:
  void SetUp() override {
    defstest::DefsTest::SetUp();
    DefsUpCalls defs = defsUpCalls();
    defs.maneuverId = &Maneuver;
    defs.subSystemType = &SubSystemType;
    setDefsUpCalls(defs);
  }
};

// The total covers the fields of all classes together, so registering or removing a field means
// changing this number too.
TEST_F(FieldsTest, EveryClassRegistersItsFields) { EXPECT_EQ(solFieldCount(), 209u); }

// Numbers are cut toward zero for integer fields, so 2.9 gives 2 and -2.9 gives -2. The two kinds
// of flag differ: isTransferable takes 0.5 as true, while visibleInSecondary turns 0.5 into 0 and
// 2 into 1. Speeds are divided by the fixture's tuning multipliers: 100 / 0.5 = 200, and 90
// degrees is 1.5707963 radians, which divided by 0.7 gives 2.2439948.
TEST_F(FieldsTest, ShipValuesAreConvertedAsTheirFieldsSay) {
  const struct {
    const char* script;
    std::function<double(const ShipStaticBase&)> value;
    // Damage times become rates at the moment of assignment. With health 1000, regeneration time
    // 100 and damage time 10 the rate is 1000 / 10 + 1000 / 100 = 110. In the dust cloud case
    // health is set to 4000 only afterwards, so the rate stays 100 instead of reaching 400. The
    // mirror angle is kept as a cosine, so 60 degrees gives 0.5.
    double expected;
  } cases[] = {
      {"s.isTransferable = 0", [](const ShipStaticBase& s) { return s.m_bTransferable; }, 0},
      {"s.isTransferable = 0.5", [](const ShipStaticBase& s) { return s.m_bTransferable; }, 1},
      {"s.visibleInSecondary = 0.5", [](const ShipStaticBase& s) { return s.m_visibleInSecondary; }, 0},
      {"s.visibleInSecondary = 2", [](const ShipStaticBase& s) { return s.m_visibleInSecondary; }, 1},
      {"s.canBlink = nil", [](const ShipStaticBase& s) { return s.m_canBlink; }, 0},
      {"s.canHaveFog = '0'", [](const ShipStaticBase& s) { return s.m_canHaveFog; }, 0},  // a bool takes numeric text
      {"s.buildCost = 2.9", [](const ShipStaticBase& s) { return s.m_buildCost; }, 2},
      {"s.buildCost = -2.9", [](const ShipStaticBase& s) { return s.m_buildCost; }, -2},
      {"s.selectionPriority = 7.8", [](const ShipStaticBase& s) { return s.m_selectionPriority; }, 7},
      {"s.rotationMaxSpeed = 90", [](const ShipStaticBase& s) { return s.m_rotationMaxSpeed; }, 2.2439948},
      {"s.thrusterMaxSpeed = 100", [](const ShipStaticBase& s) { return s.m_thrusterMaxSpeed; }, 200},
      {"s.maxhealth = 1000; s.regentime = 100; s.nebulaDamageTime = 10",
       [](const ShipStaticBase& s) { return s.m_nebulaDamageRate; }, 110},
      {"s.dustCloudDamageTime = 10; s.maxhealth = 4000", [](const ShipStaticBase& s) { return s.m_dustCloudDamageRate; }, 100},
      {"s.nebulaDamageTime = 0", [](const ShipStaticBase& s) { return s.m_nebulaDamageRate; }, 0},
      {"s.tumbleStaticX = 180", [](const ShipStaticBase& s) { return s.m_tumbleStaticX; }, 3.1415926},
      {"s.mirrorAngle = 60", [](const ShipStaticBase& s) { return s.m_mirrorAngle; }, 0.5},
      {"s.descendPitch = 90", [](const ShipStaticBase& s) { return s.m_descendPitch; }, 1.5707963},
      {"s.AttackFamily = ''", [](const ShipStaticBase& s) { return s.GetAttackFamilyIndex(); }, -1},
      {"s.AttackFamily = 'fighter'", [](const ShipStaticBase& s) { return s.GetAttackFamilyIndex(); }, 0},
      {"s.MinimalFamilyToFindPathAround = 'SMALLROCK'",
       [](const ShipStaticBase& s) { return s.m_minimalFamilyToFindPathAround; }, 0},
      {"s.SMRepresentation = 'SoftDot'", [](const ShipStaticBase& s) { return s.m_smRepresentation; }, 2},
      {"s.SMRepresentation = ''", [](const ShipStaticBase& s) { return s.m_smRepresentation; }, 0},
      {"s.SquadronSize = 3.7", [](const ShipStaticBase& s) { return s.m_nSquadronSize; }, 3},
      {"s.pixelColour = {255, 0, 0, 1}", [](const ShipStaticBase& s) { return s.m_pixelColour.x + s.m_pixelColour.w; }, 2},
      {"s.TODistanceDisappear1 = 3", [](const ShipStaticBase& s) { return s.m_toDistanceDisappear[1]; }, 3},
      {"s.mass = -4", [](const ShipStaticBase& s) { return s.m_mass; }, -4},  // out of range is kept
  };
  int n = 0;
  for (const auto& c : cases) {
    // Every case needs its own type name, because a type that has loaded once is handed out again
    // without running a new script.
    const std::string name = "Case" + std::to_string(n++);
    DefineShip(name, c.script);
    const ShipStaticBase* ship = Ship(name);
    ASSERT_NE(ship, nullptr) << c.script << ": " << solLoadFailure();
    EXPECT_NEAR(c.value(*ship), c.expected, 1e-4) << c.script;
  }
}

TEST_F(FieldsTest, TextsListsAndDefaults) {
  DefineShip("Texts",
             "s.displayedName = 'Scout'; s.dockFormation = ''; s.launchFormation = 'wall'; s.controllerType = 'Ship';"
             "s.upLOD = 3000; s.upLOD = 1000; s.upLOD = 2000; s.AvoidanceFamily = 'smallrock';"
             "s.specialTurnUpManeuver = 'Barrel Roll'; s.specialTurnUpManeuver = 'None, None'");
  const ShipStaticBase* ship = Ship("Texts");
  ASSERT_NE(ship, nullptr) << solLoadFailure();
  EXPECT_EQ(ship->m_displayedName, L"Scout");
  EXPECT_EQ(ship->m_dockFormation, "delta");  // an empty name keeps the default
  EXPECT_EQ(ship->m_launchFormation, "wall");
  EXPECT_EQ(ship->m_controllerType, "Ship");
  // Each assignment adds one distance and the list ends up ascending, whatever order the script
  // used.
  EXPECT_EQ(ship->m_upLOD, (std::vector<float>{1000, 2000, 3000}));
  ASSERT_NE(ship->GetAvoidanceFamily(), nullptr);  // the world's look-up reaches the lists
  EXPECT_EQ(ship->GetAvoidanceFamily()->name, "SMALLROCK");
  // A maneuver list behaves differently from upLOD: the second assignment replaces the first, so
  // Barrel Roll's 4 is gone and the two Nones give two zeros.
  EXPECT_EQ(ship->m_maneuvers[ShipStaticBase::SpecialTurnUp], (std::vector<int32_t>{0, 0}));
  // Untouched fields keep their defaults.
  EXPECT_EQ(ship->m_queueFormation, "dockline");
  EXPECT_EQ(ship->m_nebulaDamageRate, 1000000.0f);
  EXPECT_EQ(ship->m_mouseOverMinFadeSize, 3.4028235e38f);
  EXPECT_TRUE(ship->m_bTransferable);
  EXPECT_EQ(ship->m_fighterValue, 0);
}

TEST_F(FieldsTest, OtherKindsConvertTheirOwnFields) {
  std::vector<std::string> precached;
  // The up-call is a plain function pointer, so its lambda cannot capture the local vector and
  // reaches it through this static pointer. It is set again on each run of the test.
  static std::vector<std::string>* s_precached = nullptr;
  s_precached = &precached;
  DefsUpCalls defs = defsUpCalls();
  defs.precacheEffect = [](const char* name) { s_precached->push_back(name); };
  setDefsUpCalls(defs);
  Define(SobType::DustCloud, "Haze", "dustcloud",
         "d = StartDustCloudConfig(); d.damageMultiplier = 0.5; d.lightningEffectName = 'zap'");
  Define(SobType::SubSystem, "Turret", "subs", "t = StartSubSystemConfig(); t.type = 'WEAPON'; t.typeString = 'Gun'");
  Define(SobType::SubSystem, "Odd", "subs", "t = StartSubSystemConfig(); t.type = 'SHIELD'");
  Define(SobType::Missile, "Spiral", "miss",
         "m = StartMissileConfig(); m.spiralsPerSecondMin = 0.5; m.targetAngle = 45; m.numberSubMunitions = 3");
  auto* haze = dynamic_cast<DustCloudStatic*>(staticGet(SobType::DustCloud, "Haze"));
  auto* turret = dynamic_cast<SubSystemStatic*>(staticGet(SobType::SubSystem, "Turret"));
  auto* spiral = dynamic_cast<MissileStatic*>(staticGet(SobType::Missile, "Spiral"));
  ASSERT_TRUE(haze && turret && spiral);
  EXPECT_EQ(haze->m_damageMultiplier, 1.0f);
  EXPECT_EQ(precached, std::vector<std::string>{"zap"});
  EXPECT_EQ(turret->m_type, 1);
  // The id is that of the upper-case text, so the script's Gun and the look-up of GUN meet.
  EXPECT_EQ(turret->m_typeStringId, Vr2Identify::GetSobStaticId("GUN"));
  // Spirals per second become radians per second: 0.5 * 2 * pi = 3.1415927.
  EXPECT_FLOAT_EQ(spiral->m_addedAngleMin, 3.1415927f);
  // The angle is kept as its tangent, and 45 degrees gives 1.
  EXPECT_NEAR(spiral->m_targetAngle, 1.0f, 1e-6f);
  EXPECT_EQ(spiral->m_numberOfClusterMunitionsToSpawn, 3u);
  // Odd is requested last, so the failure text read next belongs to it and not to one of the types
  // above.
  EXPECT_EQ(staticGet(SobType::SubSystem, "Odd"), nullptr);
  EXPECT_NE(solLoadFailure().find("Unknown Subsystem type 'SHIELD' on ship/subsystem 'ODD'"), std::string::npos);
}

}  // namespace

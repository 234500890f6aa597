/*
 * Runs definition scripts through the loader and checks which types come out, what failed loads
 * report and which side loads they trigger. Recording up-calls take the place of the model and
 * animation loaders, and two small script functions take the place of the weapon result and ship
 * ability functions. A typical test writes a script, asks for the type, which runs it, and then
 * inspects the members, the recorded calls or solLoadFailure. The recordings are file-level state
 * that set-up clears before each test.
 */
#include "game/defs/sctobjectload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "defs_fixture.h"
#include "game/defs/upcalls.h"
#include "lua/sctglobals.h"
#include "support/report_capture.h"

namespace {

// Counts model loads by the static's own name. Ship names are stored in upper case, so a ship
// defined as Good is counted under GOOD.
std::map<std::string, int> s_modelLoads;
std::vector<std::string> s_animationStates;
std::vector<std::string> s_sharedModels;

bool RecordModel(SobStatic& s, const char* shared) {
  ++s_modelLoads[s.getName()];
  // A load without a shared name is counted above but not listed here.
  if (shared[0] != '\0') s_sharedModels.push_back(shared);
  return true;
}
bool RecordAnimationStates(SobStatic&, const char* path, std::string& error) {
  s_animationStates.push_back(path);
  // A path containing BROKEN is the agreed trigger for failure; every other path succeeds, whether
  // or not such a file exists.
  if (std::string(path).find("BROKEN") == std::string::npos) return true;
  error = std::string("MadStateStatic: Error: Could not load (") + path + ")";
  return false;
}

// A stand-in of the weapon result function: AddWeaponResult(weapon, spawned weapon name).
int AddWeaponResult(lua_State*) {
  WeaponStaticBase* weapon = solGetWeaponStatic(1, "AddWeaponResult");
  WeaponResult result;
  // Only the name is stored here. Loading the spawned weapon is left to WeaponStaticBase::Create.
  result.spawnedWeaponName = sctGetString(2);
  weapon->m_hitResults.push_back(result);
  return 0;
}
// A stand-in of the functions that work on the current ship: it ignores its argument.
int AddShipAbility(lua_State*) {
  // The value 99 marks whichever ship is current at the time of the call, which lets the nested
  // load test see whether the loader switched back. Outside a ship's load the pointer is null and
  // nothing is marked.
  if (gNewShipStatic != nullptr) gNewShipStatic->m_nbRestrictedHardpoints = 99;
  return 0;
}

class LoadTest : public defstest::DefsTest {
 protected:
  void SetUp() override {
    defstest::DefsTest::SetUp();
    s_modelLoads.clear();
    s_animationStates.clear();
    s_sharedModels.clear();
    DefsUpCalls defs = defsUpCalls();
    defs.loadModel = &RecordModel;
    defs.loadAnimationStates = &RecordAnimationStates;
    setDefsUpCalls(defs);
    // These come after the base set-up because that is what starts the script system they are
    // added to.
    solSetFunction("AddWeaponResult", AddWeaponResult);
    solSetFunction("AddShipAbility", AddShipAbility);
  }
};

TEST_F(LoadTest, FieldsReachTheirClassesThroughTheScriptClassTree) {
  // The misspelt maxHelth names no registered field. It must neither fail the load nor disturb
  // maxhealth, which stays 300.
  DefineShip("Scout", "s.maxhealth = 300; s.mass = 40; s.thrusterAccelTime = 2; s.buildCost = 9; s.maxHelth = 5");
  ShipStaticBase* ship = Ship("Scout");
  ASSERT_NE(ship, nullptr);
  EXPECT_EQ(ship->m_maxHealth, 300.0f);
  EXPECT_EQ(ship->m_mass, 40.0f);
  EXPECT_EQ(ship->m_thrusterAccelTime, 2.0f);
  EXPECT_EQ(ship->m_buildCost, 9);
  EXPECT_EQ(ship->getName(), "SCOUT");

  // A resource script reaches no mesh field: the assignment is ignored and the load goes on.
  Define(SobType::Asteroid, "Rock", "resource", "r = StartAsteroidConfig(); r.thrusterMaxSpeed = 77; r.resourceValue = 12");
  auto* rock = dynamic_cast<AsteroidStatic*>(staticGet(SobType::Asteroid, "Rock"));
  ASSERT_NE(rock, nullptr);
  // 5 is the value the asteroid had before its script ran; the script's 77 never arrives.
  EXPECT_EQ(rock->m_thrusterMaxSpeed, 5.0f);
  EXPECT_EQ(rock->m_resourceValue, 12u);

  // The missile's own acceleration angle, not the mesh layer's.
  Define(SobType::Missile, "Dart", "miss", "m = StartMissileConfig(); m.accelerationAngle = 60");
  auto* dart = dynamic_cast<MissileStatic*>(staticGet(SobType::Missile, "Dart"));
  ASSERT_NE(dart, nullptr);
  // The script's 60 degrees are stored as a cosine, 0.5, while the member of the same name in the
  // mesh layer keeps its 0.
  EXPECT_NEAR(dart->m_cosAccelerationAngle, 0.5f, 1e-6f);
  EXPECT_EQ(dart->m_accelerationAngle, 0.0f);
}

TEST_F(LoadTest, AnimationStatesFollowTheScriptsOutcome) {
  DefineShip("Good", "LoadModel(s)");
  // Indexing an undefined global is a runtime error in the script. The type is then dropped before
  // its animation states are looked for, which is why no BAD path appears in the list below.
  DefineShip("Bad", "s.maxhealth = undefinedTable.x");
  ASSERT_NE(Ship("Good"), nullptr);
  EXPECT_EQ(Ship("Bad"), nullptr);
  EXPECT_EQ(s_modelLoads["GOOD"], 1);
  // A missile without a file keeps its defaults and still looks for its animation states.
  auto* missile = dynamic_cast<MissileStatic*>(staticGet(SobType::Missile, "Ghost"));
  ASSERT_NE(missile, nullptr);
  EXPECT_FLOAT_EQ(missile->m_lifeTime, 1.2f);
  EXPECT_EQ(s_animationStates,
            (std::vector<std::string>{"data:Ship\\GOOD\\GOOD.madState", "data:Missile\\Ghost\\Ghost.madState"}));
}

TEST_F(LoadTest, AnimationStatesThatDoNotLoadFailTheTypesLoad) {
  DefineShip("Broken", "s.maxhealth = 10");
  EXPECT_EQ(Ship("Broken"), nullptr);
  // The script itself succeeds, so the animation states are tried once, and their failure alone is
  // enough to reject the type.
  EXPECT_EQ(s_animationStates, (std::vector<std::string>{"data:Ship\\BROKEN\\BROKEN.madState"}));
  EXPECT_NE(solLoadFailure().find("MadStateStatic: Error: Could not load (data:Ship\\BROKEN\\BROKEN.madState)"),
            std::string::npos)
      << solLoadFailure();
}

// The cases cover wrong types, bounds, unknown names and values that are not finite: 0/0 is not a
// number and 1e400 overflows a double to infinity. The endless loop shows that a step limit ends a
// script that would otherwise hang the load.
TEST_F(LoadTest, RefusedValuesFailOnlyThatLoadWithTheMessageAndTheFile) {
  const struct {
    const char* body;
    const char* message;
  } cases[] = {
      {"s.maxhealth = '12'", "Invalid type - must be real number"},
      {"s.thrusterBrakeTime = 0", "thrusterBrakeTime must be greater than 0"},
      {"s.rotationAccelTime = -1", "rotationAccelTime must be greater than 0"},
      {"s.AttackFamily = 'Frigate'",
       "could not find family Frigate, All family names should be defined in data\\scripts\\FamilyList.lua."},
      {"s.SMRepresentation = 'Blob'", "Invalid SMRepresentation 'Blob'"},
      {"s.specialTurnUpManeuver = 'Loop'", "The FlightManeuver Loop was not found."},
      {"LoadSharedModel(s, 3)", "loadSharedModel - Second param should be the name of the SOB"},
      {"LoadModel({})", "solLoadModel: Invalid type for class pointer"},
      {"s.SquadronSize = 100000", "SquadronSize must be at most 256 (it is 100000)"},
      {"s.SquadronSize = -1", "SquadronSize must not be negative"},
      {"s.dockNrOfShipsInDockFormation = 1e9", "dockNrOfShipsInDockFormation must be at most 256"},
      {"s.maxhealth = 0/0", "maxhealth must be a finite number"},
      {"s.mainEngineMaxSpeed = 1e400", "mainEngineMaxSpeed must be a finite number"},
      {"s.buildTime = -1e400", "buildTime must be a finite number"},
      {"while 1 do end", "script stopped after 50000000 steps"},
      // The class layer refuses a setter's call without an instance before the setter runs.
      {"rawget(rawget(ShipStatic, '_set_'), 'buildCost')(5, 1)", "the script failed to run"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "Faulty" + std::to_string(n++);
    // The refused statement stands between two valid assignments, so the failure comes in the
    // middle of a script that has already written to its definition.
    DefineShip(name, std::string("s.buildCost = 3\n") + c.body + "\ns.buildCost = 4");
    vr2test::ReportCapture capture;
    EXPECT_EQ(Ship(name), nullptr) << c.body;
    EXPECT_NE(solLoadFailure().find(c.message), std::string::npos) << solLoadFailure();
    // The path is matched without the case number, since the stored name is upper case and each
    // case adds its own digits.
    EXPECT_NE(solLoadFailure().find("data:Ship\\FAULTY"), std::string::npos) << solLoadFailure();
  }
  // A missile whose field refuses a value fails too, although a missing file would not.
  Define(SobType::Missile, "Bent", "miss", "m = StartMissileConfig(); m.accelerationAngle = 'x'");
  EXPECT_EQ(staticGet(SobType::Missile, "Bent"), nullptr);
  EXPECT_NE(solLoadFailure().find("Cannot read the acceleration angle! Must be a real number"), std::string::npos);
}

TEST_F(LoadTest, OnlyInstancesOfRunningLoadsOfTheRightClassAreWrittenThrough) {
  // The global keep outlives Keeper's load because the scripts share one interpreter. That lets
  // Thief try to write through an instance whose load has ended.
  DefineShip("Keeper", "keep = s; s.buildCost = 2");
  DefineShip("Thief", "keep.buildCost = 50");
  ShipStaticBase* keeper = Ship("Keeper");
  ASSERT_NE(keeper, nullptr);
  EXPECT_EQ(Ship("Thief"), nullptr);  // the instance of a finished load is stale
  // Thief's 50 must not have reached the finished definition.
  EXPECT_EQ(keeper->m_buildCost, 2);

  // A weapon instance is no space-object static, whatever table it is put in.
  Define(SobType::Weapon, "Gun", "wepn",
         "w = StartWeaponConfig(); LoadModel(settag({_ptr_ = rawget(w, '_ptr_')}, tag(ShipStatic)))");
  // The script builds a new table around the weapon's pointer and gives it the ShipStatic tag. The
  // tag alone would pass for a ship, so the refusal has to come from checking what the pointer
  // belongs to.
  EXPECT_EQ(WeaponStaticBase::Create("Gun", nullptr, false), nullptr);
  EXPECT_EQ(s_modelLoads.count("Gun"), 0u);
}

TEST_F(LoadTest, NestedLoadsGiveTheOuterDefinitionBack) {
  // Hulk marks itself through AddShipAbility while it is the current ship, in the middle of
  // Carrier's load.
  DefineShip("Hulk", "s.buildCost = 3; AddShipAbility(nil)");
  // Hulk's script sets the global s as well: Carrier keeps its own instance in a local.
  Define(SobType::Ship, "Carrier", "ship",
         "local c = StartShipConfig(); c.spawnShipOnDeath = 'Hulk'; AddShipAbility(nil);"
         "local t = StartShipConfig(); t.buildCost = 8; c.spawnShipOnDeath = 'Carrier'");
  // Assigning spawnShipOnDeath loads Hulk inside Carrier's script. Afterwards Carrier must be
  // current again, so that the next AddShipAbility marks it with 99 and the second StartShipConfig
  // returns Carrier's instance, where buildCost 8 lands.
  ShipStaticBase* carrier = Ship("Carrier");
  ASSERT_NE(carrier, nullptr) << solLoadFailure();
  // The mask holds one bit for each kind, and here only the ship bit is set.
  ShipStaticBase* hulk = dynamic_cast<ShipStaticBase*>(staticFind("HULK", 1u << static_cast<int>(SobType::Ship)));
  ASSERT_NE(hulk, nullptr);
  EXPECT_EQ(carrier->m_buildCost, 8);
  EXPECT_EQ(carrier->m_nbRestrictedHardpoints, 99u);
  EXPECT_EQ(hulk->m_buildCost, 3);
  EXPECT_EQ(carrier->m_spawnShipOnDeath, "Carrier");  // its own name loads nothing more
  // Once the outermost load ends no ship is current, so a later ability call has nothing to write
  // to.
  EXPECT_EQ(gNewShipStatic, nullptr);
}

TEST_F(LoadTest, WeaponsLoadTheWeaponsTheirResultsSpawn) {
  // Launcher names itself and Shell, and Shell names Launcher again. Loading has to recognise
  // weapons already under way, or this circle would never end.
  Define(SobType::Weapon, "Launcher", "wepn", "w = StartWeaponConfig(); AddWeaponResult(w, 'Shell'); AddWeaponResult(w, 'Launcher')");
  Define(SobType::Weapon, "Shell", "wepn", "w = StartWeaponConfig(); AddWeaponResult(w, 'Launcher')");
  // Writing the definition file registers nothing; Shell appears only when Launcher's load pulls
  // it in.
  EXPECT_EQ(WeaponStaticBase::Find("Shell"), nullptr);
  WeaponStaticBase* launcher = WeaponStaticBase::Create("Launcher", nullptr, false);
  ASSERT_NE(launcher, nullptr);
  ASSERT_NE(WeaponStaticBase::Find("Shell"), nullptr);
  // A second Create returns the existing object instead of loading the file again.
  EXPECT_EQ(WeaponStaticBase::Create("Launcher", nullptr, false), launcher);

  Define(SobType::Weapon, "Dud", "wepn", "w = StartWeaponConfig(); AddWeaponResult(w, 'Missing')");
  // A result that names a weapon without a definition fails the weapon that refers to it, and the
  // failed weapon must not stay registered.
  EXPECT_EQ(WeaponStaticBase::Create("Dud", nullptr, false), nullptr);
  EXPECT_EQ(WeaponStaticBase::Find("Dud"), nullptr);
}

TEST_F(LoadTest, AReloadRunsOnlyChangedShipsAndEmptiesTheirLists) {
  DefineShip("Alpha", "LoadModel(s); s.upLOD = 100; s.specialTurnUpManeuver = 'None'");
  DefineShip("Beta", "LoadModel(s); s.buildCost = 1");
  ShipStaticBase* alpha = Ship("Alpha");
  ShipStaticBase* beta = Ship("Beta");
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(beta, nullptr);
  // Neither file has changed, so this reload must run no script and both counts stay at 1.
  solReloadSobStatic();
  EXPECT_EQ(s_modelLoads["ALPHA"], 1);
  EXPECT_EQ(s_modelLoads["BETA"], 1);

  DefineShip("Beta", "LoadModel(s); s.buildCost = 20; s.upLOD = 5");
  solReloadSobStatic();
  // A reload writes into the existing object, so pointers to the type held elsewhere stay valid.
  EXPECT_EQ(Ship("Beta"), beta);
  EXPECT_EQ(beta->m_buildCost, 20);
  EXPECT_EQ(s_modelLoads["ALPHA"], 1);
  // Only Beta's file was rewritten, so its count rises to 2 while Alpha's stays at 1.
  EXPECT_EQ(s_modelLoads["BETA"], 2);

  // Lists the script appends to do not double when it runs again.
  DefineShip("Alpha", "LoadModel(s); s.upLOD = 100; s.specialTurnUpManeuver = 'None' -- changed");
  solReloadSobStatic();
  // The trailing script comment changes the file but not its values. Without emptying the lists
  // first, the second run would leave 100 twice.
  EXPECT_EQ(alpha->m_upLOD, std::vector<float>{100.0f});
  EXPECT_EQ(alpha->m_maneuvers[ShipStaticBase::SpecialTurnUp].size(), 1u);
}

TEST_F(LoadTest, SharedModelsAndTheOtherKindsLoadFromTheirFolders) {
  // The recorder does not look the shared name up, so no Scout has to be defined for this load to
  // succeed.
  DefineShip("Twin", "LoadSharedModel(s, 'Scout')");
  ASSERT_NE(Ship("Twin"), nullptr);
  EXPECT_EQ(s_sharedModels, std::vector<std::string>{"Scout"});

  Define(SobType::Salvage, "Crate", "resource", "c = StartSalvageConfig(); c.salvageSpeedFraction = 0.25");
  Define(SobType::DustCloud, "Haze", "dustcloud", "d = StartDustCloudConfig(); d.chargeable = 0");
  Define(SobType::Cloud, "Puff", "cloud", "c = StartCloudConfig(); c.maxhealth = 7");
  Define(SobType::Pebble, "Grit", "pebble", "p = StartPebbleConfig(); p.SMPixelSize = 4");
  Define(SobType::Nebula, "Veil", "nebula", "n = StartNebulaConfig(); n.damageMultiplier = 0.5");
  Define(SobType::SubSystem, "Engine", "subs", "e = StartSubSystemConfig(); e.costToBuild = 300");
  auto* crate = dynamic_cast<SalvageStatic*>(staticGet(SobType::Salvage, "Crate"));
  auto* haze = dynamic_cast<DustCloudStatic*>(staticGet(SobType::DustCloud, "Haze"));
  // The cloud stays a plain SobStatic pointer because only the base class's maximum health is read
  // from it.
  auto* puff = staticGet(SobType::Cloud, "Puff");
  auto* grit = dynamic_cast<PebbleStatic*>(staticGet(SobType::Pebble, "Grit"));
  auto* veil = dynamic_cast<NebulaStatic*>(staticGet(SobType::Nebula, "Veil"));
  auto* engine = dynamic_cast<SubSystemStatic*>(staticGet(SobType::SubSystem, "Engine"));
  ASSERT_TRUE(crate && haze && puff && grit && veil && engine);
  EXPECT_EQ(crate->m_salvageSpeedFraction, 0.25f);
  EXPECT_FALSE(haze->m_chargeable);
  EXPECT_EQ(puff->m_maxHealth, 7.0f);
  EXPECT_EQ(grit->m_smPixelSize, 4.0f);
  EXPECT_EQ(veil->m_damageMultiplier, 0.5f);
  EXPECT_EQ(engine->m_costToBuild, 300);
  // The id stored in the static must lead back to the same object through the identity tables.
  EXPECT_EQ(Vr2Identify::GetStatic(engine->m_sobStaticId), engine);
}

// A subsystem type's health fraction divides by its maximum health: none above 0 fails the
// type's load with a message naming the file and the field.
TEST_F(LoadTest, ASubsystemWithoutHealthFailsItsLoad) {
  const struct {
    const char* value;
    const char* message;
  } cases[] = {
      {"0", "HUSK.subs: maxhealth must be above 0 (it is 0)"},
      {"-0.5", "HUSK.subs: maxhealth must be above 0 (it is -0.5)"},
      {"-25", "HUSK.subs: maxhealth must be above 0 (it is -25)"},
      {"0/0", "HUSK.subs: maxhealth must be a finite number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The same name can be defined again each round because a failed load leaves no type behind,
    // so the next request runs the new text. The 0/0 case expects the message about finite numbers
    // instead of the one about the bound.
    Define(SobType::SubSystem, "Husk", "subs", std::string("h = StartSubSystemConfig(); h.maxhealth = ") + c.value);
    vr2test::ReportCapture capture;
    EXPECT_EQ(staticGet(SobType::SubSystem, "Husk"), nullptr);
    EXPECT_NE(solLoadFailure().find(c.message), std::string::npos) << solLoadFailure();
  }
  // Half a point of health is enough: the bound is above 0, not at least 1, and the value is kept
  // without rounding.
  Define(SobType::SubSystem, "Spark", "subs", "h = StartSubSystemConfig(); h.maxhealth = 0.5");
  const SobStatic* spark = staticGet(SobType::SubSystem, "Spark");
  ASSERT_NE(spark, nullptr) << solLoadFailure();
  EXPECT_EQ(spark->m_maxHealth, 0.5f);
}

}  // namespace

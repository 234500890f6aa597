#include "game/ships/shipconfigfuncs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/ships/shipconfig.h"
#include "game/ships/upcalls.h"
#include "support/report_capture.h"
#include "tests/game/defs/defs_fixture.h"
#include "tests/game/world/static_creators.h"

namespace {

// A ship type's static that carries a config, loaded without identity or model.
class ConfigShip : public ShipStaticBase, public ShipConfigHolder {
 public:
  using ShipStaticBase::ShipStaticBase;
  // Hands out the member itself, not a copy, so what the script functions write is what the tests
  // read through Config.
  ShipConfig& getShipConfig() override { return m_config; }
  ShipConfig m_config;
};

// Serves both a first load and a reload. With reuse set, the existing object is loaded again in
// place, so pointers to its config stay valid; if that load fails, null is returned and reuse is
// not freed here.
SobStatic* CreateConfigShip(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) {
    // The lists must be emptied before the script runs again, since its calls append to them.
    solResetDefinitionLists(*reuse);
    return solLoadShip(static_cast<ShipStaticBase*>(reuse), name.c_str()) ? reuse : nullptr;
  }
  // Held by a unique_ptr until the load succeeds, so a refused script frees the new object; on
  // success release() passes ownership to the caller.
  auto fresh = std::make_unique<ConfigShip>(name);
  return solLoadShip(fresh.get(), name.c_str()) ? fresh.release() : nullptr;
}

// The attack layer's stand-in: keeps the arguments and the special attack's name; a default
// style "Nope" is refused.
struct ArgsRecord : BaseCommandStaticInfo {
  // The command type is what lets the config find this record again under COMMAND_Attack.
  ArgsRecord() : BaseCommandStaticInfo(COMMAND_Attack) {}
  AttackAbilityArgs args;
  std::string special;
};
// A refusal leaves made untouched and puts the ship's name in failure, so the test can see that
// the hook's own text reaches solLoadFailure().
bool MakeAttackRecord(const AttackAbilityArgs& args, const char* ship, std::unique_ptr<BaseCommandStaticInfo>& made,
                      std::string& failure) {
  if (args.defaultStyle == "Nope") {
    failure = std::string("style Nope of ") + ship + " refused";
    return false;
  }
  auto record = std::make_unique<ArgsRecord>();
  record->args = args;
  made = std::move(record);
  return true;
}
// The dynamic_cast yields null for a null record or one of another type, and the name is then
// dropped without an error.
void SetSpecial(BaseCommandStaticInfo* record, const char* name) {
  if (auto* args = dynamic_cast<ArgsRecord*>(record)) args->special = name;
}
// Returns -1 for a refused patch, otherwise the length of the full name. The length shows which
// name was loaded: "SFX_Engine" gives 10, "SFX_EngineLoud" 14. Requiring the prefix at position 0
// proves that the script's prefix was joined on before the call.
int32_t LoadPatch(const char* name) {
  const std::string n = name;
  if (n.rfind("SFX_", 0) != 0 || n.find("Bad") != std::string::npos) return -1;
  return static_cast<int32_t>(n.size());
}

// Sets up the family lists, the script functions and the hooks around each test. The hooks are
// global state, so TearDown has to undo them.
class ShipConfigFunctions : public defstest::DefsTest {
 protected:
  void SetUp() override {
    defstest::DefsTest::SetUp();
    // Expected indices in the tests are positions in these lists, counted from 0: A, B, C are 0,
    // 1, 2; Fighter 0 and Frigate 1; Small 0 and Big 1; Craft 0 and Capital 1. Reordering a list
    // changes those expectations.
    m_dir.write("scripts/FamilyList.lua",
                "attackFamily = { { name = \"A\" }, { name = \"B\" }, { name = \"C\" } }\n"
                "dockFamily = { { name = \"Fighter\" }, { name = \"Frigate\" } }\n"
                "buildFamily = { { name = \"Small\" }, { name = \"Big\" } }\n"
                "displayFamily = { { name = \"Craft\" }, { name = \"Capital\" } }\n");
    // Drops family lists loaded earlier, so that the next lookup reads the file just written.
    FamilyListMgr::shutdown();
    shipConfigFunctionsInstall();
    vr2test::setStaticCreate(SobType::Ship, CreateConfigShip);
    ShipsUpCalls attack;
    attack.makeAttackRecord = MakeAttackRecord;
    attack.setSpecialAttack = SetSpecial;
    setShipsUpCalls(attack);
    solSetPatchLoad(LoadPatch);
  }
  void TearDown() override {
    setShipsUpCalls({});
    solSetPatchLoad(nullptr);
    defstest::DefsTest::TearDown();
  }
  /// The config of a ship type whose script is body; null (with the message) when it fails.
  ShipConfig* Config(const std::string& name, const std::string& body) {
    // Defining supplies the script; staticGet is what loads it. A failed load gives null, which
    // the dynamic_cast passes on. The returned config lives inside the static, so it must not be
    // used after the statics are closed.
    DefineShip(name, body);
    auto* s = dynamic_cast<ConfigShip*>(staticGet(SobType::Ship, name));
    return s != nullptr ? &s->m_config : nullptr;
  }
  template <class T>
  static const T* Record(const ShipConfig* c, CommandType type) {
    // Null when the config has no record of that type or when the record is of another class, so a
    // wrong class shows up as a missing record.
    return dynamic_cast<const T*>(c->getCommandStaticInfo(type));
  }
};

// One script covers many keywords. 'harvest' in lower case still matches, and the unknown keyword
// at the end does not fail the load.
TEST_F(ShipConfigFunctions, KeywordsFillFlagsAndRecords) {
  const ShipConfig* c = Config("KEYS",
                               "addAbility(s, 'harvest', 1, 500.7, 2.5, 3)\n"
                               "addAbility(s, 'CanDock', 1)\n"
                               "addAbility(s, 'MoveCommand', 1, 1)\n"
                               "addAbility(s, 'GuardCommand', 0, 10, 20)\n"
                               "addAbility(s, 'HyperSpaceCommand', 1, 1, 2, 3, 4, 5)\n"
                               "addAbility(s, 'HyperSpaceViaGateCommand', 1, 1, 2, 3)\n"
                               "addAbility(s, 'DefenseFieldAbility', 1, 1, 5, 6, 7, 8, 9, 10, 'Bubble')\n"
                               "addAbility(s, 'SensorPing', 1, 1, 3, 4)\n"
                               "addAbility(s, 'CanBeCaptured', 4, 0.5)\n"
                               "addAbility(s, 'NoSuchKeyword', 1)\n");
  ASSERT_NE(c, nullptr) << solLoadFailure();
  EXPECT_TRUE(c->initialAbilities[AB_Harvest]);
  EXPECT_TRUE(c->initialAbilities[AB_Dock]);
  // A flag of 0 turns the ability off, yet the Guard record is still made and checked below.
  EXPECT_FALSE(c->initialAbilities[AB_Guard]);
  // The script never names Stop; it is on without being asked for.
  EXPECT_TRUE(c->initialAbilities[AB_Stop]);
  const auto* harvest = Record<ResourceCommandStaticInfo>(c, COMMAND_Resource);
  ASSERT_NE(harvest, nullptr);
  // The capacity is a whole number, so 500.7 loses its fraction.
  EXPECT_EQ(harvest->m_capacity, 500);
  EXPECT_EQ(harvest->m_collectionRate, 2.5f);
  // The missing argument 4 reads as 0.
  ASSERT_NE(Record<DockCommandStaticInfo>(c, COMMAND_Dock), nullptr);
  EXPECT_FALSE(Record<DockCommandStaticInfo>(c, COMMAND_Dock)->m_flag);
  // A single MoveCommand line fills three records: Move, MoveToSob and AttackMove. The last shares
  // the Move record's class and is told apart by its command type.
  EXPECT_TRUE(Record<MoveCommandStaticInfo>(c, COMMAND_Move)->m_plainMove);
  EXPECT_TRUE(Record<MoveToSobCommandStaticInfo>(c, COMMAND_MoveToSob)->m_plainMove);
  EXPECT_EQ(Record<MoveCommandStaticInfo>(c, COMMAND_AttackMove)->m_commandType, COMMAND_AttackMove);
  EXPECT_EQ(Record<GuardCommandStaticInfo>(c, COMMAND_Guard)->m_value1, 20.0f);
  const auto* hyper = Record<HyperSpaceCommandStaticInfo>(c, COMMAND_Hyperspace);
  EXPECT_EQ(hyper->m_costFactor, 1.0f);
  // The script gives the maximum cost before the minimum: of 1, 2, 3, 4, 5 the 2 is the maximum
  // and the 3 the minimum.
  EXPECT_EQ(hyper->m_minCost, 3.0f);
  EXPECT_EQ(hyper->m_maxCost, 2.0f);
  EXPECT_EQ(hyper->m_transitTime, 5.0f);
  EXPECT_EQ(Record<HyperSpaceViaGateCommandStaticInfo>(c, COMMAND_HyperspaceViaGate)->m_abortDamageFraction, 2.0f);
  ASSERT_NE(c->defenseFieldManagerStatic, nullptr);
  EXPECT_TRUE(c->defenseFieldManagerStatic->startActive);
  EXPECT_EQ(c->defenseFieldManagerStatic->maxUsage, 6.0f);
  EXPECT_EQ(c->defenseFieldManagerStatic->radius, 5.0f);
  EXPECT_EQ(c->defenseFieldManagerStatic->maxUsageToActivate, 10.0f);
  EXPECT_EQ(c->defenseFieldManagerStatic->effectName, "Bubble");
  EXPECT_TRUE(c->sensorPingStatic->fixedRange);
  EXPECT_EQ(c->sensorPingStatic->expandTime, 4.0f);
  // CanBeCaptured has no on/off flag; its first number is the capture time. A time of 4 gives a
  // rate of 0.025, which is 0.1 / 4.
  EXPECT_FLOAT_EQ(c->captureStatic->captureRate, 0.025f);
  EXPECT_EQ(c->captureStatic->speedFactor, 0.5f);
  EXPECT_EQ(c->getCommandStaticInfo(COMMAND_Idle), nullptr);
}

// Checks the argument order of CanAttack and that SpecialAttack needs the attack record to exist
// already, by loading the two keywords in both orders.
TEST_F(ShipConfigFunctions, AttackArgumentsReachTheAttackLayer) {
  const ShipConfig* c = Config("RAIDER",
                               "addAbility(s, 'SpecialAttack', 1, 'Ram')\n"
                               "addAbility(s, 'CanAttack', 1, 3, 1, 0, 1.5, 2.5, 'C, A,  B', 'Dogfight', {B = 'Strafe'})\n");
  ASSERT_NE(c, nullptr) << solLoadFailure();
  EXPECT_TRUE(c->initialAbilities[AB_SpecialAttack]);
  EXPECT_TRUE(c->initialAbilities[AB_Attack]);
  const auto* attack = Record<ArgsRecord>(c, COMMAND_Attack);
  ASSERT_NE(attack, nullptr);
  // Given before the attack data, the special attack is lost.
  EXPECT_EQ(attack->special, "");
  const AttackAbilityArgs& a = attack->args;
  // Priorities are positions in attackFamily in the order written, with the blanks after commas
  // skipped: 'C, A,  B' becomes 2, 0, 1.
  EXPECT_EQ(a.priorities, (std::vector<uint32_t>{2, 0, 1}));
  EXPECT_EQ(a.shipsPerFormation, 3u);
  EXPECT_EQ(a.kamikaze, true);
  EXPECT_EQ(a.firingPosition, false);
  EXPECT_EQ(a.peelOffInterval, 1.5f);
  EXPECT_EQ(a.breakRangeFactor, 2.5f);
  EXPECT_EQ(a.defaultStyle, "Dogfight");
  ASSERT_EQ(a.familyStyles.size(), 1u);
  // The table's key is turned into a family position too, so B = 'Strafe' is stored as the pair 1,
  // "Strafe".
  EXPECT_EQ(a.familyStyles[0], (std::pair<uint32_t, std::string>{1, "Strafe"}));

  const ShipConfig* after = Config("RAMMER",
                                   "addAbility(s, 'CanAttack', 1, 0, 0, 0, 0, 0, 'A', 'Dogfight')\n"
                                   "addAbility(s, 'SpecialAttack', 0, 'Ram')\n");
  ASSERT_NE(after, nullptr) << solLoadFailure();
  // With the attack record already made, the name arrives, even though the ability's flag here is
  // 0.
  EXPECT_EQ(Record<ArgsRecord>(after, COMMAND_Attack)->special, "Ram");
}

// The script gives ShipHold twice to show that a later call replaces the earlier one instead of
// adding to it.
TEST_F(ShipConfigFunctions, HoldBuildAndRepairData) {
  const ShipConfig* c = Config("CARRIER",
                               "addAbility(s, 'ShipHold', 1, 10, 4, 'Hangar', 'Fighter, Frigate', 3, {Fighter = 7})\n"
                               "addAbility(s, 'ShipHold', 1, 20, 6, 'Bay', 'Frigate', 5, {Frigate = 9})\n"
                               "addAbility(s, 'CanBuildShips', 1, 'Small, Big', 'Capital')\n"
                               "addAbility(s, 'RepairCommand', 1, 2, 3, {Frigate = 11})\n");
  ASSERT_NE(c, nullptr) << solLoadFailure();
  ASSERT_NE(c->shipHoldStatic, nullptr);
  EXPECT_TRUE(c->shipHoldActive);
  EXPECT_TRUE(c->initialAbilities[AB_AcceptDocking]);
  const ShipHoldStatic& hold = *c->shipHoldStatic;
  EXPECT_EQ(hold.m_resourceDropOffRate, 20.0f);
  EXPECT_EQ(hold.m_parkingLimit, 6u);
  EXPECT_EQ(hold.m_holdName, "Bay");
  // Fighter from the first call is gone, as is its repair rate of 7; merging would have left
  // families 0 and 1 here.
  EXPECT_EQ(hold.m_parkFamilies, (std::set<uint32_t>{1}));
  EXPECT_EQ(hold.m_repairRates, (std::map<uint32_t, float>{{1, 9.0f}}));
  EXPECT_EQ(hold.m_defaultRepairRate, 5.0f);
  ASSERT_NE(c->buildQueueStatic, nullptr);
  // Build families and display families are separate lists with separate positions: 'Small, Big'
  // allows build families 0 and 1, while 'Capital' allows display family 1 alone.
  EXPECT_TRUE(c->buildQueueStatic->canBuildFamily(1));
  EXPECT_TRUE(c->buildQueueStatic->canBuildFamily(0));
  EXPECT_TRUE(c->buildQueueStatic->canBuildDisplayFamily(1));
  EXPECT_FALSE(c->buildQueueStatic->canBuildDisplayFamily(0));
  const auto* repair = Record<RepairByLatchingCommandStaticInfo>(c, COMMAND_Repair);
  EXPECT_EQ(repair->getRepairRate(1), 11.0f);
  // Fighter is not in the rate table, so it falls back to the keyword's general rate of 2; Frigate
  // has its own 11.
  EXPECT_EQ(repair->getRepairRate(0), 2.0f);
}

TEST_F(ShipConfigFunctions, RefusedArgumentsFailTheLoadNamingTypeAndKeyword) {
  // The message is a fragment searched for in the failure text, not the whole of it. A missing
  // capture time reads as 0 and so meets the same refusal as an explicit 0, whereas a missing
  // sphere radius is refused as a wrong type.
  struct Case {
    const char* body;
    const char* message;
  } cases[] = {
      {"addAbility(s, 'Harvest', 1, 5, 2)", "addAbility Harvest - incorrect parameter list"},
      {"addAbility(s, 'CanBeCaptured', 0, 1)", "BAD - addAbility CanBeCaptured - the capture time"},
      {"addAbility(s, 'CanBeCaptured')", "BAD - addAbility CanBeCaptured - the capture time"},
      {"addAbility(s, 'ShipHold', 1, 1, 1, 'H', 'Fighter', 1, 5)", "BAD - addAbility ShipHold - argument 9 should be a table"},
      {"addAbility(s, 'RepairCommand', 1, 1, 1, 'Fighter')", "BAD - addAbility RepairCommand - argument 6 should be a table"},
      {"addAbility(s, 'RepairCommand', 1, 1, 1, {Fighter = 'x'})", "the rate of 'Fighter' should be a number"},
      {"addAbility(s, 'CanAttack', 1, 0, 0, 0, 0, 0, 'A', 'Dogfight', 'B')", "argument 11 should be a table"},
      {"addAbility(s, 'CanAttack', 1, 0, 0, 0, 0, 0, 5, 'Dogfight')", "priorities of ship \"BAD\" are not a string"},
      {"addAbility(s, 'CanAttack', 1, 0, 0, 0, 0, 0, 'A', 'Nope')", "style Nope of BAD refused"},
      {"addAbility(s, 'CanAttack', 1, 0, 0, 0, 0, 0, 'Z', 'Dogfight')", "could not find family Z"},
      {"addAbility({}, 'Harvest', 1, 1, 1, 1)", "addAbility: Invalid type for class pointer"},
      {"addAbility(s, 3)", "addAbility - Second parm should be the ability keyword"},
      {"addAbility(5, 'Harvest')", "addAbility - First parm should be the shipStatic class"},
      {"AddShipMultiplier(s, 'FAST', 'ThisShipOnly', 'None', 1, 1, 0)", "Unidentified Multiplier Type 'FAST' in ship/subsystem/nebula BAD"},
      {"AddShipMultiplier(s, 'SPEED', 'Nearby', 'None', 1, 1, 0)", "Unidentified Influence Type 'Nearby'"},
      {"AddShipMultiplier(s, 'SPEED', 'ThisShipOnly', 'Square', 1, 1, 0)", "Unidentified activity Relation 'Square'"},
      {"AddShipMultiplier(s, 'SPEED', 'ThisShipOnly', 'None', 'x', 1, 0)", "AddMultiplier : Invalid type for multHigh"},
      {"AddShipMultiplier(s, 'SPEED', 'ThisShipOnly', 'None', 1, 1)", "AddMultiplier : Invalid type for sphereRadius"},
      {"AddShipAbility(s, 'Fly', 1, 'ThisShipOnly', 0)", "Unidentified Ability Type 'Fly' in ship/subsystem/nebula BAD"},
      {"AddShipAbility(s, 'Cloak', 'yes', 'ThisShipOnly', 0)", "AddAbility: Invalid type for enable"},
      {"AddShipAbility(s, 'Cloak', 1, 'ThisShipOnly')", "AddAbility : Invalid type for sphereRadius"},
      {"loadShipPatchList(1, 'SFX_')", "solLoadShipPatchList: Invalid type for class pointer"},
  };
  vr2test::ReportCapture capture;
  for (const Case& c : cases) {
    // The cases reuse the name BAD, so the statics are closed before each one to keep an earlier
    // case from affecting the next.
    staticClose();
    EXPECT_EQ(Config("BAD", c.body), nullptr) << c.body;
    EXPECT_NE(solLoadFailure().find(c.message), std::string::npos) << c.body << "\n  " << solLoadFailure();
    // The failure must also name the script file, whichever function refused the argument.
    EXPECT_NE(solLoadFailure().find("BAD.ship"), std::string::npos) << solLoadFailure();
  }
}

// Loads two effects, then forces a reload of the same type, which runs both script lines a second
// time on the same object.
TEST_F(ShipConfigFunctions, EffectsReachTheAppliersAndAReloadDoesNotRepeatThem) {
  const std::string body =
      "AddShipMultiplier(s, 'maxspeed', 'OwnShipsWithinRadius', 'Linear', 2, 1, 500)\n"
      "AddShipAbility(s, 'Cloak', 1, 'ThisShipOnly', 0)\n";
  ShipConfig* c = Config("AURA", body);
  ASSERT_NE(c, nullptr) << solLoadFailure();
  ASSERT_EQ(c->modifierApplier.size(), 2u);
  // Effects keep script order, so entry 0 is the multiplier and entry 1 the ability. A reference
  // dynamic_cast throws if that order breaks. The lower-case 'maxspeed' still resolves.
  const auto& m = dynamic_cast<const ModifierMultiplier&>(c->modifierApplier[0]);
  EXPECT_EQ(m.getMultiplierType(), MT_MaxSpeed);
  EXPECT_EQ(m.getInfluenceType(), IT_OwnShipsWithinRadius);
  EXPECT_EQ(m.getActivityRelation(), AR_Linear);
  EXPECT_EQ(m.getSphereRadius(), 500.0f);
  EXPECT_TRUE(dynamic_cast<const ModifierAbility&>(c->modifierApplier[1]).getEnable());
  EXPECT_EQ(c->modifierUIInfo.entries().size(), 2u);

  // The true forces the reload through the reuse branch of CreateConfigShip, which is why c may
  // still be read afterwards. Without the reset there would be 4 entries, not 2.
  ASSERT_NE(staticGet(SobType::Ship, "AURA", true), nullptr) << solLoadFailure();
  EXPECT_EQ(c->modifierApplier.size(), 2u);
  EXPECT_EQ(c->modifierUIInfo.entries().size(), 2u);
}

// HAZE uses the permitted influence and loads; FOG uses a radius influence and must be refused.
// FOG's script runs when it is asked for, so defining it early does not disturb HAZE.
TEST_F(ShipConfigFunctions, NebulaeAcceptOnlyThisShipOnly) {
  Define(SobType::Nebula, "HAZE", "nebula",
         "n = StartNebulaConfig()\nAddNebulaMultiplier(n, 'SPEED', 'ThisShipOnly', 'None', 0.5, 0.5, 0)\n");
  Define(SobType::Nebula, "FOG", "nebula",
         "n = StartNebulaConfig()\nAddNebulaAbility(n, 'Move', 0, 'AllShipsWithinRadius', 10)\n");
  SobStatic* haze = staticGet(SobType::Nebula, "HAZE");
  ASSERT_NE(haze, nullptr) << solLoadFailure();
  ASSERT_NE(modifierConfigOf(*haze, false), nullptr);
  EXPECT_EQ(modifierConfigOf(*haze, false)->applier.size(), 1u);
  // The multiplier is applied, but an effect limited to the ship itself leaves nothing for the UI
  // to draw.
  EXPECT_FALSE(modifierConfigOf(*haze, false)->uiInfo.hasEffectsToDraw());
  vr2test::ReportCapture capture;
  EXPECT_EQ(staticGet(SobType::Nebula, "FOG"), nullptr);
  EXPECT_NE(solLoadFailure().find("Nebula's only support the Influence type 'ThisShipOnly'"), std::string::npos)
      << solLoadFailure();
}

// After the prefix the arguments come in threes: id, patch name, marker. The script repeats id 1
// and gives id 3 a patch that LoadPatch refuses.
TEST_F(ShipConfigFunctions, PatchListsKeepTheFirstPatchOfAnId) {
  const ShipConfig* c = Config("LOUD",
                               "loadShipPatchList(s, 'SFX_', 1, 'Engine', 'hum', 1, 'EngineLoud', 'roar',"
                               " 2, 'Gun', 5, 3, 'Bad', 'x')\n");
  ASSERT_NE(c, nullptr) << solLoadFailure();
  // The last argument is a mask with one bit per type, here the Ship bit.
  const SobStatic* s = staticFind("LOUD", 1u << static_cast<int>(SobType::Ship));
  // Four entries leave two: the second one for id 1 is ignored, and id 3 is dropped because its
  // patch failed to load, without failing the ship.
  ASSERT_EQ(s->m_patchMarkers.size(), 2u);
  EXPECT_EQ(s->m_patchMarkers.at(1).marker, "hum");
  EXPECT_EQ(s->m_patchMarkers.at(1).patchID, 10);  // "SFX_Engine"
  // The marker was given as the number 5, not a string, and is stored as "0".
  EXPECT_EQ(s->m_patchMarkers.at(2).marker, "0");
  (void)c;
}

}  // namespace

// Ships: companions and their order, the step's order, timers, abilities, owner change and the
// chunk "Ship".

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "game/players/gameevents.h"
#include "game/ships/advrigidbodycontroller.h"
#include "game/ships/modifiers.h"
#include "game/world/sob/madstate.h"
#include "support/report_capture.h"
#include "support/save_image.h"
#include "tests/game/ships/ship_fixture.h"
#include "tests/support/lcg_random.h"

namespace {

using shiptest::ShipTest;

std::vector<std::string>& calls() {
  static std::vector<std::string> log;
  return log;
}

// A companion that logs what it is asked, under its kind's number.
class LoggingCompanion : public ShipCompanion {
 public:
  explicit LoggingCompanion(int32_t kind) : m_kind(kind) { calls().push_back("make " + std::to_string(kind)); }
  ~LoggingCompanion() override { calls().push_back("delete " + std::to_string(m_kind)); }
  void update(float) override { calls().push_back("update " + std::to_string(m_kind)); }
  void applyMultipliers(Ship&) override { calls().push_back("apply " + std::to_string(m_kind)); }
  void changeOwner(Player*, Player*) override { calls().push_back("owner " + std::to_string(m_kind)); }
  bool save(SaveGameData*, SaveType) override { return true; }
  bool restore(SaveGameData*) override { return true; }
  const char* saveToken() override { return "BuildQueue"; }
  int32_t m_kind;
};

template <int32_t K>
ShipCompanion* MakeLogging(Ship&) {
  return new LoggingCompanion(K);
}
template <int32_t... K>
void InstallLogging(std::integer_sequence<int32_t, K...>) {
  (Ship::setCompanionMakerForTests(static_cast<ShipCompanionKind>(K), &MakeLogging<K>), ...);
}

TEST_F(ShipTest, ATypeWithoutAbilityDataHasNoCompanionsAndOnlyTheBaseAbilities) {
  DefineShip("Hulk", "");
  Ship& ship = NewShip("Hulk");
  for (int32_t k = 0; k < NUMBER_ShipCompanions; ++k)
    EXPECT_EQ(ship.getCompanion(static_cast<ShipCompanionKind>(k)), nullptr);
  EXPECT_EQ(ship.getShipController(), nullptr);
  for (int32_t a = 0; a < NUMBER_AbilityTypes; ++a) {
    const auto ability = static_cast<AbilityType>(a);
    const bool base = ability == AB_Stop || ability == AB_Scuttle || ability == AB_Steering ||
                      ability == AB_Targeting || ability == AB_Sensors || ability == AB_Lights;
    EXPECT_EQ(ship.isCurrentlyAble(ability), base) << abilityTypeEnumeratorName(a);
  }
  // Granted for the step, the ability without a condition of its own answers yes.
  ship.setTemporaryAbility(AB_UseSpecialWeaponsInNormalAttack, true);
  EXPECT_TRUE(ship.isCurrentlyAble(AB_UseSpecialWeaponsInNormalAttack));
  ship.setTemporaryAbility(AB_Move, true);
  EXPECT_FALSE(ship.isCurrentlyAble(AB_Move));  // no move data
  // Without a squadron nothing is the current ability, not even steering.
  EXPECT_FALSE(ship.isCurrentAbility(AB_Steering));
}

TEST_F(ShipTest, ADisabledShipCannotSteerTargetSenseOrShowLights) {
  DefineShip("Hulk", "s.visualRange = 5000\ns.prmSensorRange = 3000\ns.secSensorRange = 8000");
  Ship& ship = NewShip("Hulk");
  EXPECT_EQ(ship.getVisualRange(), 5000.0f);
  ship.m_disabledTime = 2.0f;
  ship.removeTemporaryAbilities();
  ship.setTemporaryAbility(AB_Sensors, true);  // a grant does not outweigh the removal
  ship.applyMultipliersAndAbilities();
  for (AbilityType a : {AB_Steering, AB_Targeting, AB_Sensors, AB_Lights}) EXPECT_FALSE(ship.isCurrentlyAble(a));
  EXPECT_TRUE(ship.isCurrentlyAble(AB_Stop));
  EXPECT_EQ(ship.getVisualRange(), 0.01f);
  EXPECT_EQ(ship.getPrimarySensorsRange(), 0.01f);
  EXPECT_EQ(ship.getSecondarySensorsRange(), 0.01f);
  EXPECT_EQ(ship.getMaxSensorRange(), 0.01f);

  // Steering alone.
  ship.m_disabledTime = 0.0f;
  ship.m_disabledSteeringTime = 0.5f;
  ship.removeTemporaryAbilities();
  ship.applyMultipliersAndAbilities();
  EXPECT_FALSE(ship.isCurrentlyAble(AB_Steering));
  EXPECT_TRUE(ship.isCurrentlyAble(AB_Sensors));
}

// Every step refreshes the targets, so a new ship's own effects reach it at once.
class EveryStepTest : public ShipTest {
 protected:
  std::string tuning() const override { return "TimingInfo = { modifierTiming = 1 }\n"; }
};

TEST_F(EveryStepTest, TheTypesEffectsReachTheShipInTheModifierPhase) {
  DefineShip("Booster",
             "AddShipMultiplier(s, 'MAXSPEED', 'THISSHIPONLY', 'NONE', 1.2, 1, 0)\n"
             "AddShipMultiplier(s, 'maxspeed', 'THISSHIPONLY', 'LINEAR', 1.1, 1, 0)\n"
             "AddShipAbility(s, 'Sensors', 0, 'THISSHIPONLY', 0)");
  Ship& ship = NewShip("Booster");
  const float base = ship.getMainEngineMaxSpeed();
  for (int step = 0; step < 3; ++step) {  // the phase rebuilds the factors every step
    MultiplierContainer::cleanAllTemporaryMultipliers();
    ship.removeTemporaryAbilities();
    ship.applyMultipliersAndAbilities();
    // Both effects multiply (below the statistic's cap), at the ship's activity level 1.
    EXPECT_EQ(ship.getMultipliers().getTemporaryMultiplier(MT_MaxSpeed), 1.2f * 1.1f);
    EXPECT_EQ(ship.getMainEngineMaxSpeed(), base * (1.2f * 1.1f));
    EXPECT_FALSE(ship.isCurrentlyAble(AB_Sensors));
  }
  MultiplierContainer::cleanAllTemporaryMultipliers();
  ship.removeTemporaryAbilities();
  EXPECT_EQ(ship.getMainEngineMaxSpeed(), base);
  EXPECT_TRUE(ship.isCurrentlyAble(AB_Sensors));
}

// The ship layer makes its own companions (build queue, hold, the capture, salvage, repair,
// cloak, defense-field, hyperspace-inhibitor and sensor-ping managers) for the types that ask
// for them; every other kind is asked of the higher layers, once per new ship and in creation
// order, and what they answer is the ship's.
TEST_F(ShipTest, CompanionsOfHigherLayersComeFromTheirUpCallInCreationOrder) {
  ShipsUpCalls hooks;
  hooks.makeCompanion = [](Ship&, ShipCompanionKind kind) -> ShipCompanion* {
    calls().push_back("ask " + std::to_string(static_cast<int32_t>(kind)));
    return kind == ShipCompanionKind::ParadeFormation ? new LoggingCompanion(static_cast<int32_t>(kind)) : nullptr;
  };
  setShipsUpCalls(hooks);
  DefineShip("Hulk", "");
  calls().clear();
  Ship& ship = NewShip("Hulk");
  EXPECT_EQ(calls(), (std::vector<std::string>{"ask 2", "make 2", "ask 3"}));
  for (ShipCompanionKind own :
       {ShipCompanionKind::BuildQueue, ShipCompanionKind::ShipHold, ShipCompanionKind::CloakManager,
        ShipCompanionKind::CaptureManager, ShipCompanionKind::HyperspaceInhibitorManager})
    EXPECT_EQ(ship.getCompanion(own), nullptr);  // the type has none of their data
  EXPECT_NE(dynamic_cast<LoggingCompanion*>(ship.getCompanion(ShipCompanionKind::ParadeFormation)), nullptr);
}

TEST_F(ShipTest, CompanionsAreMadeUpdatedAndDeletedInTheirOrders) {
  InstallLogging(std::make_integer_sequence<int32_t, NUMBER_ShipCompanions>());
  static const Ship::ControllerForTests steering{
      [](Ship&, Ship::ControllerKind) -> AdvRigidBodyController* { return nullptr; },
      [](Ship&) { calls().push_back("controller"); }, [](Ship&, float) { calls().push_back("state"); }};
  Ship::setControllerForTests(&steering);
  ShipsUpCalls hooks;
  hooks.updateSounds = [](Ship&, float) { calls().push_back("sounds"); };
  hooks.updateHardPoints = [](Ship&, float) { calls().push_back("hardpoints"); };
  hooks.weaponUpdate = [](Ship&, float) { calls().push_back("weapons"); };
  setShipsUpCalls(hooks);
  DefineShip("Carrier", "");
  calls().clear();
  Ship& ship = NewShip("Carrier");
  const std::vector<std::string> made = {"make 0", "make 1", "make 2", "make 3", "make 4",  "make 5",
                                         "make 6", "make 7", "make 8", "make 9", "make 10"};
  EXPECT_EQ(calls(), made);

  calls().clear();
  ship.applyMultipliersAndAbilities();
  EXPECT_EQ(calls(), (std::vector<std::string>{"apply 4", "apply 6", "apply 9"}));

  calls().clear();
  EXPECT_EQ(ship.update(0.1f), 1);
  const std::vector<std::string> step = {"state",    "sounds",   "controller", "update 0", "update 1",
                                         "update 6", "update 4", "update 5",   "update 7", "update 8",
                                         "update 10", "hardpoints"};
  EXPECT_EQ(calls(), step);
  calls().clear();
  ship.weaponUpdate(0.1f);  // a pass of its own
  EXPECT_EQ(calls(), std::vector<std::string>{"weapons"});

  calls().clear();
  ship.RemoveAllSimData();
  const std::vector<std::string> removed = {"delete 0", "delete 2", "delete 3", "delete 1", "delete 4", "delete 5",
                                            "delete 6", "delete 7", "delete 8", "delete 9", "delete 10"};
  EXPECT_EQ(calls(), removed);
  EXPECT_EQ(ship.getBuildQueue(), nullptr);
}

TEST_F(ShipTest, ShieldsStartFullAndRechargeOnlyWithARechargeTime) {
  DefineShip("Shielded", "");
  ShipStatic* type = Type("Shielded");
  type->m_shieldMax[0] = 100.0f;  // no recharge time
  type->m_shieldMax[1] = 50.0f;
  type->m_shieldRechargeTime[1] = 10.0f;  // 5 a second
  Ship& ship = NewShip("Shielded");
  EXPECT_EQ(ship.getShield(ShieldType::Bullet), 100.0f);
  EXPECT_EQ(ship.getShield(ShieldType::EMP), 50.0f);

  ship.takeDamageToShield(ShieldType::Bullet, 30.0f);
  ship.takeDamageToShield(ShieldType::EMP, 80.0f);  // more than it holds
  EXPECT_EQ(ship.getShield(ShieldType::EMP), 0.0f);
  EXPECT_TRUE(ship.getRecentDamageToShield(ShieldType::EMP));
  for (int i = 0; i < 5; ++i) ship.update(0.1f);
  EXPECT_EQ(ship.getShield(ShieldType::Bullet), 70.0f);
  EXPECT_TRUE(ship.getRecentDamageToShield(ShieldType::Bullet));  // runs only while full
  EXPECT_NEAR(ship.getShield(ShieldType::EMP), 2.5f, 1e-5f);
  for (int i = 0; i < 150; ++i) ship.update(0.1f);
  EXPECT_EQ(ship.getShield(ShieldType::Bullet), 70.0f);
  EXPECT_EQ(ship.getShield(ShieldType::EMP), 50.0f);
  EXPECT_FALSE(ship.getRecentDamageToShield(ShieldType::EMP));

  // A negative amount recharges, up to the maximum.
  ship.takeDamageToShield(ShieldType::Bullet, -500.0f);
  EXPECT_EQ(ship.getShield(ShieldType::Bullet), 100.0f);
}

// The step's timers, its damage tally and a recharging shield keep the bits their sums and
// clamps give, whatever the stored value (signed zeros, tiny, infinite, not a number,
// negative), one step after another.
TEST_F(ShipTest, TimersTallyAndShieldTakeTheBitsOfTheirSums) {
  DefineShip("Shielded", "");
  ShipStatic* type = Type("Shielded");
  type->m_shieldMax[1] = 50.0f;
  type->m_shieldRechargeTime[1] = 10.0f;
  Ship& ship = NewShip("Shielded");
  const float dt = 0.1f;
  const float fraction = ITweak::i()->combatInfo.battleTrackerReductionFraction;
  const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float value : {0.0f, -0.0f, -1.0f, 1e-40f, -1e-40f, 0.05f, 0.1f, 0.3f, nan, inf, -inf}) {
    SCOPED_TRACE(testing::Message() << "value " << value << " bits " << std::hex << bits(value));
    ship.m_sensorsHiddenTime = value;
    ship.m_disabledSteeringTime = value;
    ship.m_damageDone = value;
    ship.takeDamageToShield(ShieldType::EMP, 0.25f);  // just below full
    for (int step = 0; step < 3; ++step) {
      // The step as written before its stores were skipped when they change nothing.
      float hidden = ship.m_sensorsHiddenTime - dt;
      if (hidden < 0.0f) hidden = 0.0f;
      float steering = ship.m_disabledSteeringTime - dt;
      if (steering < 0.0f) steering = 0.0f;
      const float damage = ship.m_damageDone * fraction;
      float shield = ship.getShield(ShieldType::EMP) + 1.0f * (dt * 50.0f * 1.0f) / 10.0f;
      if (shield > 50.0f) shield = 50.0f;
      ship.update(dt);
      EXPECT_EQ(bits(ship.m_sensorsHiddenTime), bits(hidden)) << "step " << step;
      EXPECT_EQ(bits(ship.m_disabledSteeringTime), bits(steering)) << "step " << step;
      EXPECT_EQ(bits(ship.m_damageDone), bits(damage)) << "step " << step;
      EXPECT_EQ(bits(ship.getShield(ShieldType::EMP)), bits(shield)) << "step " << step;
    }
  }
}

// The run-down timers keep the bits of the subtraction and clamp for any step length too
// (zeros of both signs, negative, infinite, not a number), from any stored value.
TEST_F(ShipTest, RunDownTimersTakeTheBitsOfTheirSumsForAnyStep) {
  DefineShip("Plain", "");
  Ship& ship = NewShip("Plain");
  const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float dt : {0.1f, 0.0f, -0.0f, -0.1f, 1e-40f, nan, inf, -inf})
    for (float value : {0.0f, -0.0f, 0.05f, -1.0f, nan, inf}) {
      SCOPED_TRACE(testing::Message() << "dt " << dt << ", value " << value << " bits " << std::hex << bits(value));
      ship.m_sensorsHiddenTime = value;
      ship.m_disabledSteeringTime = value;
      float expected = value - dt;
      if (expected < 0.0f) expected = 0.0f;
      ship.updateTimers(dt);
      EXPECT_EQ(bits(ship.m_sensorsHiddenTime), bits(expected));
      EXPECT_EQ(bits(ship.m_disabledSteeringTime), bits(expected));
    }
}

class IdleShipTest : public ShipTest {
 protected:
  std::string tuning() const override { return "Resource = { speechIdleWaitTime = 1 }\n"; }
};

struct EventCounter : GameEventSys::Listener {
  void OnEvent(const GameEventSys::Event& event) override {
    if (event.m_type != GE_ResourceCollection) return;
    const auto& e = static_cast<const GameEvent_ResourceCollection&>(event);
    if (e.m_kind == 6) ++idle;
  }
  int idle = 0;
};

int32_t g_command = COMMAND_Idle;

TEST_F(IdleShipTest, AnIdleHarvesterSpeaksOncePerWaitTime) {
  ShipsUpCalls hooks;
  hooks.activeCommandType = [](const Ship&) { return g_command; };
  setShipsUpCalls(hooks);
  DefineShip("Collector", "addAbility(s, 'Harvest', 1, 100, 4, 0)");
  Ship& ship = NewShip("Collector");
  ASSERT_TRUE(ship.isCurrentlyAble(AB_Harvest));
  EventCounter counter;
  GameEventSys::Instance()->RegisterClient(&counter);

  g_command = COMMAND_Idle;
  for (int i = 0; i < 35; ++i) ship.updateTimers(0.1f);
  EXPECT_EQ(counter.idle, 3);  // ten steps of 0.1 add up to just above 1 s
  g_command = COMMAND_Parade;
  for (int i = 0; i < 3; ++i) ship.updateTimers(0.1f);
  EXPECT_GT(ship.m_harvestIdleTime, 0.0f);
  g_command = COMMAND_Move;
  ship.updateTimers(0.1f);
  EXPECT_EQ(ship.m_harvestIdleTime, 0.0f);
  g_command = Ship::kNoCommand;  // no command: the time stays
  ship.m_harvestIdleTime = 0.5f;
  ship.updateTimers(0.1f);
  EXPECT_EQ(ship.m_harvestIdleTime, 0.5f);
  EXPECT_EQ(counter.idle, 3);
  GameEventSys::Instance()->UnregisterClient(&counter);
}

TEST_F(ShipTest, TimersRunDownAndEndTheirStates) {
  static std::vector<std::string> ended;
  ended.clear();
  ShipsUpCalls hooks;
  hooks.effect = [](Ship&, Ship::Effect e, bool on) {
    ended.push_back(std::to_string(static_cast<int>(e)) + (on ? " on" : " off"));
  };
  hooks.disabledEnded = [](Ship&) { ended.push_back("disabled"); };
  setShipsUpCalls(hooks);
  DefineShip("Hulk", "");
  Ship& ship = NewShip("Hulk");
  ship.getMadState()->setState(MADS_CodeRed);
  for (int i = 0; i < 10; ++i) ship.setInRadiation();  // on once, however often
  ship.m_attackingTime = 0.15f;
  ship.m_disabledTime = 0.25f;
  ship.m_firedAtPlayerTime = {0.1f, 0.0f, 2.0f};
  ship.updateTimers(0.1f);
  EXPECT_FALSE(ship.getMadState()->getState(MADS_CodeGreen));
  ship.updateTimers(0.1f);  // out of battle: back to the calm pose
  EXPECT_TRUE(ship.getMadState()->getState(MADS_CodeGreen));
  for (int i = 0; i < 9; ++i) ship.updateTimers(0.1f);
  EXPECT_EQ(ended, (std::vector<std::string>{"0 on", "disabled", "0 off"}));
  EXPECT_EQ(ship.m_firedAtPlayerTime[1], 0.0f);
  EXPECT_LE(ship.m_firedAtPlayerTime[0], 0.0f);
  EXPECT_NEAR(ship.m_firedAtPlayerTime[2], 0.9f, 1e-5f);
}

TEST_F(ShipTest, OwnerChangeDropsRetireOnlyAcrossRaces) {
  InstallLogging(std::make_integer_sequence<int32_t, 2>());
  DefineShip("Hulk", "addAbility(s, 'RetireAbility', 1, 1)");
  DefineShip("Keep", "addAbility(s, 'RetireAbility', 1, 0)");
  Player kushan(0, 1), kushanToo(1, 1), taiidan(2, 2);
  Ship& keep = NewShip("Keep", &kushan);
  keep.setPlayerOwner(&taiidan);
  EXPECT_TRUE(keep.isAbilityActive(AB_Retire));  // its data does not ask
  Ship& ship = NewShip("Hulk", &kushan);
  ASSERT_TRUE(ship.isAbilityActive(AB_Retire));
  calls().clear();
  ship.setPlayerOwner(&kushanToo);
  EXPECT_TRUE(ship.isAbilityActive(AB_Retire));
  EXPECT_EQ(ship.getPlayerOwner(), &kushanToo);
  EXPECT_EQ(calls(), (std::vector<std::string>{"owner 0", "owner 1"}));
  ship.setPlayerOwner(&taiidan);
  EXPECT_FALSE(ship.isAbilityActive(AB_Retire));
  ships.clear();
}

// The ship save tests' companion and flight controller, which the load makes again from their
// records.
class ShipSaveTest : public shiptest::ShipSaveGame {
 protected:
  void SetUp() override {
    ShipSaveGame::SetUp();
    SaveObjectRegistryInstall("BuildQueue", &MakeSaved<SavedCompanion>);
    SaveObjectRegistryInstall("ShipController", &MakeSaved<SavedController>);
  }

  class SavedCompanion : public ShipCompanion {
   public:
    SavedCompanion() = default;
    explicit SavedCompanion(SaveGameData* data) : ShipCompanion(data) {}
    bool save(SaveGameData*, SaveType) override { return true; }
    bool restore(SaveGameData*) override { return true; }
    const char* saveToken() override { return "BuildQueue"; }
  };
  class SavedController : public AdvRigidBodyController {
   public:
    SavedController() = default;
    explicit SavedController(SaveGameData* data) : AdvRigidBodyController(data) {}
    const char* saveToken() override { return "ShipController"; }

   protected:
    void doBehaviour(float) override {}
  };
  template <class T>
  static SaveObject* MakeSaved(SaveGameData* data) {
    return new T(data);
  }
};

TEST_F(ShipSaveTest, TheShipChunkRoundTripsThroughAGameImage) {
  Ship::setCompanionMakerForTests(ShipCompanionKind::BuildQueue, [](Ship&) -> ShipCompanion* { return new SavedCompanion; });
  static const Ship::ControllerForTests steering{
      [](Ship&, Ship::ControllerKind) -> AdvRigidBodyController* { return new SavedController; },
      [](Ship&) {}, [](Ship&, float) {}};
  Ship::setControllerForTests(&steering);
  DefineShip("Hulk", "s.controllerType = 'Ship'");
  ShipStatic* type = Type("Hulk");
  ASSERT_NE(type, nullptr);
  type->m_shieldMax[1] = 50.0f;
  type->m_nbRestrictedHardpoints = 3;

  for (SaveType saveType : {ST_Normal, ST_Deterministic}) {
    SCOPED_TRACE(testing::Message() << "save type " << saveType);
    std::vector<uint8_t> image;
    {
      Ship& ship = WorldShip("Hulk");
      ship.setPosition(vector3(10.0f, -20.0f, 30.0f));
      ship.m_shipsAttacking.push_back(&ship);
      ship.m_shipsAttackingUpdateTime = 1.5f;
      ship.m_latchPathID = 7;
      ship.increaseResources(Ship::RU::fromInt(42), PRT_Salvage);
      ship.m_disabledSteeringTime = 0.25f;
      ship.takeDamageToShield(ShieldType::EMP, 20.0f);
      ship.m_fowVisible = true;
      ship.m_frozen = true;
      ship.m_doingSpecialDeath = true;
      ship.setAbilityActive(AB_Harvest, true);
      ship.setTemporaryAbility(AB_Cloak, true);
      ship.setTemporaryAbility(AB_Sensors, false);
      ship.m_recentHealthChanges = -4.0f;
      ship.m_damageDone = 12.0f;
      ship.m_weaponsFiredLastTurn = true;
      ship.m_sensorsHiddenTime = 0.5f;
      ship.m_radiationTime = 0.75f;
      ship.m_inChargedDustCloudTime = 0.125f;
      ship.m_firedAtPlayerTime = {1.0f, 0.0f, -0.05f};
      ship.m_disabledTime = 3.0f;
      ship.m_displayedHotkeyGroup = 4;
      ship.m_numberOfBlockedShots = 9;
      ship.m_overrideDock = true;
      ship.m_attackingTime = 2.0f;
      ship.m_harvestIdleTime = 2.0f;
      ship.getMultipliers().setBaseMultiplier(MT_Speed, 0.75f);
      image = vr2test::SaveGameImage(saveType, SSWM_Binary);
    }
    NewGame();
    SaveGameData data(image, SSWM_Binary, "ship.sav");
    ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
    Ship* copy = LoadedShip();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getStatic(), type);
    EXPECT_EQ(copy->getPosition(), vector3(10.0f, -20.0f, 30.0f));
    ASSERT_EQ(copy->m_shipsAttacking.size(), 1u);
    EXPECT_EQ(copy->m_shipsAttacking[0], copy);
    EXPECT_EQ(copy->m_shipsAttackingUpdateTime, 1.5f);
    EXPECT_EQ(copy->m_latchPathID, 7);
    EXPECT_EQ(copy->getResources(), Ship::RU::fromInt(42));
    EXPECT_EQ(copy->getLastResourceTypeCollected(), PRT_Salvage);
    EXPECT_EQ(copy->m_disabledSteeringTime, 0.25f);
    EXPECT_EQ(copy->getShield(ShieldType::EMP), 30.0f);
    EXPECT_TRUE(copy->getRecentDamageToShield(ShieldType::EMP));
    EXPECT_TRUE(copy->m_fowVisible && copy->m_frozen && copy->m_doingSpecialDeath && copy->m_overrideDock);
    EXPECT_TRUE(copy->isAbilityActive(AB_Harvest));
    EXPECT_TRUE(copy->isTemporaryAbilityActive(AB_Cloak));
    EXPECT_TRUE(copy->isTemporaryAbilityDisabled(AB_Sensors));
    EXPECT_EQ(copy->m_recentHealthChanges, -4.0f);
    EXPECT_EQ(copy->m_damageDone, 12.0f);
    EXPECT_TRUE(copy->m_weaponsFiredLastTurn);
    EXPECT_EQ(copy->m_sensorsHiddenTime, 0.5f);
    EXPECT_EQ(copy->m_radiationTime, 0.75f);
    EXPECT_EQ(copy->m_inChargedDustCloudTime, 0.125f);
    EXPECT_EQ(copy->m_firedAtPlayerTime, (std::vector<float>{1.0f, 0.0f, -0.05f}));
    EXPECT_EQ(copy->m_disabledTime, 3.0f);
    // Strike groups, attack runs and the computer players read whether a ship is attacking, so
    // the battle time out comes back with the ship.
    EXPECT_EQ(copy->m_attackingTime, 2.0f);
    EXPECT_TRUE(copy->isAttacking());
    EXPECT_EQ(copy->m_numberOfBlockedShots, 9u);
    EXPECT_EQ(copy->getMultipliers().getBaseMultiplier(MT_Speed), 0.75f);
    // The companion and the controller come back from their own records, the controller on
    // the ship's body.
    ASSERT_NE(dynamic_cast<SavedCompanion*>(copy->getBuildQueue()), nullptr);
    EXPECT_EQ(copy->getCompanion(ShipCompanionKind::ShipHold), nullptr);
    ASSERT_NE(dynamic_cast<SavedController*>(copy->getShipController()), nullptr);
    EXPECT_EQ(copy->getShipController()->getRigidBody(), copy->getRigidBody());
    // Not saved.
    EXPECT_EQ(copy->m_harvestIdleTime, 0.0f);
    // Left out of synchronisation images.
    EXPECT_EQ(copy->m_displayedHotkeyGroup, saveType == ST_Normal ? 4 : 0);
    EXPECT_EQ(copy->m_nbRestrictedHardpoints, saveType == ST_Normal ? 3u : 0u);
    NewGame();
    ASSERT_TRUE(Universe::Startup());
  }
}

// Whether any ship is being attacked, after a load, as the walk over the loaded ships tells:
// images with attacked ships (one attacked by many, many by one, one by itself) and without.
TEST_F(ShipSaveTest, WhetherAShipIsBeingAttackedComesBackWithTheLoad) {
  DefineShip("Hulk", "");
  vr2test::Lcg64Random random(66);
  auto walk = [] {
    for (Sob* sob : universe->getAwakeSobsOfType(SobType::Ship))
      if (sob->getShipPtr()->isBeingAttacked()) return true;
    return false;
  };
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    std::vector<Ship*> made;
    for (uint32_t i = 0, count = 1 + random.below(6); i < count; ++i) made.push_back(&WorldShip("Hulk"));
    const uint32_t attacks = round % 3 == 0 ? 0 : 1 + random.below(8);
    for (uint32_t i = 0; i < attacks; ++i)
      made[random.below(made.size())]->m_shipsAttacking.push_back(made[random.below(made.size())]);
    ASSERT_EQ(Ship::anyShipBeingAttacked(), attacks != 0);
    const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Deterministic, SSWM_Binary);
    NewGame();
    EXPECT_FALSE(Ship::anyShipBeingAttacked());
    SaveGameData data(image, SSWM_Binary, "ship.sav");
    ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
    ASSERT_EQ(universe->getAwakeSobsOfType(SobType::Ship).size(), made.size());
    EXPECT_EQ(Ship::anyShipBeingAttacked(), attacks != 0);
    EXPECT_EQ(Ship::anyShipBeingAttacked(), walk());
    for (Sob* sob : universe->getAwakeSobsOfType(SobType::Ship)) sob->getShipPtr()->clearAttackingMeList();
    EXPECT_FALSE(Ship::anyShipBeingAttacked());
    NewGame();
    ASSERT_TRUE(Universe::Startup());
  }
}

// A damaged image that names an object of another class as a companion or as the controller
// fails its load with a message naming the field, and the program goes on.
TEST_F(ShipSaveTest, AReferenceToAnotherClassFailsTheLoad) {
  DefineShip("Hulk", "");
  WorldShip("Hulk");
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  const struct {
    const char* field;
    const char* named;
    const char* message;
  } cases[] = {
      {"m_buildQueue:", "RigidBody", "the chunk Ship lists a RigidBody as a companion"},
      {"m_sensorPingManager:", "LatchManager", "the chunk Ship lists a LatchManager as a companion"},
      {"m_shipController:", "Ship", "the chunk Ship lists a Ship as its controller"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    std::vector<uint8_t> bad = image;
    vr2test::Patch32(bad, vr2test::After(bad, c.field), vr2test::IndexOf(bad, c.named));
    NewGame();
    vr2test::ReportCapture capture;
    SaveGameData data(bad, SSWM_Binary, "bad.sav");
    EXPECT_FALSE(vr2test::LoadGameImage(data));
    EXPECT_NE(data.failure().find(c.message), std::string::npos) << data.failure();
  }
}


// Two ships of one image naming the same companion would both delete it: the second fails.
TEST_F(ShipSaveTest, ACompanionNamedByTwoShipsFailsTheLoad) {
  DefineShip("Hulk", "");
  Ship::setCompanionMakerForTests(ShipCompanionKind::BuildQueue, [](Ship&) -> ShipCompanion* { return new SavedCompanion; });
  WorldShip("Hulk");
  WorldShip("Hulk");
  std::vector<uint8_t> bad = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  const std::size_t first = vr2test::After(bad, "m_buildQueue:");
  const std::size_t second = vr2test::After(bad, "m_buildQueue:", first);
  vr2test::Patch32(bad, second, ByteReader(bad.data() + first, 4).U32BE());
  NewGame();
  vr2test::ReportCapture capture;
  SaveGameData data(bad, SSWM_Binary, "bad.sav");
  EXPECT_FALSE(vr2test::LoadGameImage(data));
  EXPECT_NE(data.failure().find("the field m_buildQueue names a companion another object took already"), std::string::npos)
      << data.failure();
}

// A kind made from a ship keeps its own answers in the world's modifier phase, which calls a
// plain ship's by name.
class ShipOfItsOwnKind : public Ship {
 public:
  using Ship::Ship;
  void removeTemporaryAbilities() override {
    calls().push_back("clear");
    Ship::removeTemporaryAbilities();
  }
  void applyMultipliersAndAbilities() override {
    calls().push_back("apply");
    Ship::applyMultipliersAndAbilities();
  }
};

using ModifierPhaseTest = shiptest::ShipSaveGame;

TEST_F(ModifierPhaseTest, EveryAwakeShipIsClearedAndAppliedAndADerivedKindKeepsItsOwnCalls) {
  DefineShip("Hulk", "");
  // More ships than the walks fetch ahead, with the derived one amid them.
  std::vector<Ship*> list;
  for (int i = 0; i < 21; ++i) {
    if (i == 10) {
      list.push_back(new ShipOfItsOwnKind("Hulk", nullptr));
      universe->addAwakeSob(list.back());
    } else {
      list.push_back(&WorldShip("Hulk"));
    }
  }
  calls().clear();
  for (int step = 0; step < 2; ++step) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Last step's grant, which the phase clears (in the second step some ships keep only
      // the first step's removals); every third ship disabled in the first step.
      if (step == 0 || i % 2 == 0) list[i]->setTemporaryAbility(AB_Move, true);
      list[i]->m_disabledTime = step == 0 && i % 3 == 0 ? 1.0f : 0.0f;
    }
    updateMultipliersAndAbilities(*universe);
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_FALSE(list[i]->isTemporaryAbilityActive(AB_Move)) << "step " << step << ", ship " << i;
      EXPECT_EQ(list[i]->isTemporaryAbilityDisabled(AB_Steering), step == 0 && i % 3 == 0)
          << "step " << step << ", ship " << i;
    }
  }
  EXPECT_EQ(calls(), (std::vector<std::string>{"clear", "apply", "clear", "apply"}));
}

// The clearing leaves alone the marks that are clear already: a single mark of either kind, at
// any ability, is still cleared, and so are ships marked all over, amid ships with no mark;
// for ships made new and for ships whose marks came from a load.
TEST_F(ModifierPhaseTest, AnyOneMarkOfEitherKindIsCleared) {
  DefineShip("Hulk", "");
  constexpr int kShips = 2 * NUMBER_AbilityTypes + 4;
  const auto mark = [](const std::vector<Ship*>& list) {
    for (int i = 0; i < NUMBER_AbilityTypes; ++i) {
      list[2 * i]->setTemporaryAbility(static_cast<AbilityType>(i), true);
      list[2 * i + 1]->setTemporaryAbility(static_cast<AbilityType>(i), false);
      for (bool enable : {true, false}) list[kShips - 2]->setTemporaryAbility(static_cast<AbilityType>(i), enable);
    }
  };
  const auto marked = [](const Ship& ship, int i) {
    const auto a = static_cast<AbilityType>(i);
    return ship.isTemporaryAbilityActive(a) || ship.isTemporaryAbilityDisabled(a);
  };
  std::vector<Ship*> list;
  for (int i = 0; i < kShips; ++i) list.push_back(&WorldShip("Hulk"));
  mark(list);
  updateMultipliersAndAbilities(*universe);
  for (std::size_t k = 0; k < list.size(); ++k)
    for (int i = 0; i < NUMBER_AbilityTypes; ++i) EXPECT_FALSE(marked(*list[k], i)) << k << " " << i;
  mark(list);
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  NewGame();
  SaveGameData data(image, SSWM_Binary, "marks.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  const Selection& loaded = universe->getAwakeSobsOfType(SobType::Ship);
  ASSERT_EQ(loaded.size(), static_cast<uint32_t>(kShips));
  int marks = 0;
  for (Sob* sob : loaded)
    for (int i = 0; i < NUMBER_AbilityTypes; ++i) marks += marked(*sob->getShipPtr(), i) ? 1 : 0;
  EXPECT_EQ(marks, 3 * NUMBER_AbilityTypes);
  updateMultipliersAndAbilities(*universe);
  for (Sob* sob : loaded)
    for (int i = 0; i < NUMBER_AbilityTypes; ++i) EXPECT_FALSE(marked(*sob->getShipPtr(), i)) << i;
}

// Whether a ship is able answers from its marks as they stand, over random grants, removals,
// the type's abilities switched, the modifier phase (disabled ships among them) and a load in
// between: for the abilities that need nothing more, the answer is no removal and either the
// ability or a grant, read through the marks' own accessors.
TEST_F(ModifierPhaseTest, AbilityAnswersFollowTheMarksThroughGrantsRemovalsPhasesAndALoad) {
  DefineShip("Hulk", "");
  static constexpr AbilityType kPlain[] = {AB_Stop,    AB_Scuttle,   AB_UseSpecialWeaponsInNormalAttack,
                                           AB_Steering, AB_Targeting, AB_Sensors, AB_Lights};
  constexpr int kShips = 6;
  std::vector<Ship*> list;
  for (int i = 0; i < kShips; ++i) list.push_back(&WorldShip("Hulk"));
  const auto check = [](const std::vector<Ship*>& ships, int round) {
    for (std::size_t k = 0; k < ships.size(); ++k) {
      const Ship& ship = *ships[k];
      for (AbilityType a : kPlain) {
        const bool expected = !ship.isTemporaryAbilityDisabled(a) && (ship.isAbilityActive(a) || ship.isTemporaryAbilityActive(a));
        ASSERT_EQ(ship.isCurrentlyAble(a), expected) << "round " << round << ", ship " << k << ", " << abilityTypeEnumeratorName(a);
      }
    }
  };
  vr2test::LcgRandom random(0x5eed15u);
  for (int round = 0; round < 400; ++round) {
    if (round == 250) {
      // Some marks stand as the game is saved: the load brings them back.
      for (Ship* ship : list) ship->setTemporaryAbility(kPlain[random.Below(7)], random.Below(2) == 0);
      const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
      NewGame();
      SaveGameData data(image, SSWM_Binary, "abilities.sav");
      ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
      const Selection& loaded = universe->getAwakeSobsOfType(SobType::Ship);
      ASSERT_EQ(loaded.size(), static_cast<uint32_t>(kShips));
      list.clear();
      for (Sob* sob : loaded) list.push_back(sob->getShipPtr());
      check(list, round);
    }
    Ship& ship = *list[static_cast<std::size_t>(random.Below(kShips))];
    const AbilityType a = kPlain[random.Below(7)];
    switch (random.Below(6)) {
      case 0:
      case 1: ship.setTemporaryAbility(a, random.Below(2) == 0); break;
      case 2: ship.setAbilityActive(a, random.Below(2) == 0); break;
      case 3: ship.removeTemporaryAbilities(); break;
      case 4:
        ship.m_disabledTime = random.Below(4) == 0 ? 1.0f : 0.0f;
        ship.m_disabledSteeringTime = random.Below(4) == 0 ? 0.5f : 0.0f;
        updateMultipliersAndAbilities(*universe);
        break;
      default: ship.applyMultipliersAndAbilities(); break;
    }
    check(list, round);
  }
}

}  // namespace

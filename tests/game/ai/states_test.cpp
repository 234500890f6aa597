// The squad groups' states: the attack state's approach in hops, the one-shot move of
// platforms, a restored group starting its state afresh, and the helpers of the states.

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <vector>

#include "app/savegame/savestream.h"
#include "game/ai/cpustates.h"
#include "game/players/player.h"
#include "game/ships/upcalls.h"
#include "game/ai/cpuhelper.h"
#include "game/session/order.h"
#include "game/session/senders.h"
#include "tests/game/ai/fleet_fixture.h"

namespace aitest {
namespace {

class StatesTest : public FleetTest {
 protected:
  void SetUp() override {
    FleetTest::SetUp();
    const std::string formations =
        "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'\n";
    DefineShip("Base", "s.SquadronSize = 1\ns.frigateValue = 5\ns.visualRange = 4000\n" + formations);
    DefineShip("Platform", "s.SquadronSize = 1\ns.fighterValue = 5\ns.mainEngineMaxSpeed = 100\n"
                           "addAbility(s, 'MoveCommand', 1)\n" + formations);
    classifier->AddToClass(Id("Base"), CpuClassifier::eBuilder);
    classifier->AddToClass(Id("Platform"), CpuClassifier::ePlatform);
    s_sent.clear();
    SendersSetSink([](std::unique_ptr<Order> order) { s_sent.push_back(std::move(order)); });
  }
  void TearDown() override {
    SendersSetSink(nullptr);
    s_sent.clear();
    FleetTest::TearDown();
  }
  /// An enemy base of player 1 known to the fleet command as an attack target.
  Squadron* EnemyBase(const vector3& at) {
    Squadron* base = Wing("Base", 1, at);
    fleet->AddEnemySquadron(base);
    return base;
  }
  /// The group of one fighter of player 0 sent at an enemy base distance away, after its first
  /// attack pass; the orders of that pass only are kept.
  CpuSquadGroup& Attacking(float distance) {
    Own("Wing30", {0, 0, 0});
    EnemyBase({0, 0, distance});
    Pass();
    EXPECT_EQ(fleet->groups().size(), 1u);
    CpuSquadGroup& group = *fleet->groups()[0];
    group.SendOrderRequest(CpuSquadGroup::Attack);
    s_sent.clear();
    Pass();
    return group;
  }
  int Sent(OrderType type) const {
    int n = 0;
    for (const auto& order : s_sent) n += order->getType() == type ? 1 : 0;
    return n;
  }

  static inline std::vector<std::unique_ptr<Order>> s_sent;
};

TEST_F(StatesTest, AttackApproachesInHops) {
  struct Row {
    float distance;
    int32_t subState;  // after the first attack pass
    float rendezvousZ;  // when a hop was ordered
  };
  // A hop is at most 3000 long and stops 9000 short; nearer than 9500 the group engages.
  const Row rows[] = {{20000.0f, 1, 3000.0f}, {11000.0f, 1, 2000.0f}, {9400.0f, 3, 0.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.distance);
    TearDown();
    SetUp();
    CpuSquadGroup& group = Attacking(row.distance);
    EXPECT_EQ(group.getState(), CpuSquadGroup::Attack);
    EXPECT_EQ(group.getSubState(), row.subState);
    EXPECT_NE(group.getTargetId(), 0u);
    if (row.subState == 1) {
      EXPECT_EQ(Sent(OT_Move), 1);
      EXPECT_NEAR(group.attackState().rendezvous().z, row.rendezvousZ, 0.5f);
      EXPECT_NEAR(group.attackState().rendezvous().x, 0.0f, 0.5f);
    } else {
      // Straight on: a strike group, and the move on the target.
      EXPECT_EQ(Sent(OT_FormStrikeGroup), 1);
      EXPECT_EQ(Sent(OT_Move), 1);
    }
  }
}

TEST_F(StatesTest, AnOutmatchedGroupHoldsBackUnlessBigEnough) {
  // A base worth 500 against one fighter: the group does not attack; with the forced size of
  // one squadron it does.
  DefineShip("Fortress", "s.SquadronSize = 1\ns.frigateValue = 500\ns.visualRange = 4000\n"
                         "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                         "s.passiveFormation = 'delta'\n");
  classifier->AddToClass(Id("Fortress"), CpuClassifier::eBuilder);
  Own("Wing30", {0, 0, 0});
  Squadron* fortress = Wing("Fortress", 1, {0, 0, 20000});
  fleet->AddEnemySquadron(fortress);
  Pass();
  CpuSquadGroup& group = *fleet->groups()[0];
  group.SendOrderRequest(CpuSquadGroup::Attack);
  Pass();
  EXPECT_EQ(group.getSubState(), 0);
  EXPECT_GT(group.attackState().balance(), 0);
  fleet->cp_forceAttackGroupSize = 1;
  Pass();
  EXPECT_EQ(group.getSubState(), 1);
}

TEST_F(StatesTest, PlatformsMoveOnce) {
  // Draws at the middle of the range: no offset.
  CpuCommon::setRandomDrawForTests([] { return 1u << 31; });
  Own("Refinery", {0, 0, 0});
  Own("Platform", {3000, 0, 0});
  vector3 defend;
  ASSERT_TRUE(fleet->GetBestDefendPosition({3000, 0, 0}, defend, 4000.0f));
  Pass();
  CpuCommon::setRandomDrawForTests(nullptr);
  ASSERT_EQ(fleet->groups().size(), 1u);
  CpuSquadGroup& group = *fleet->groups()[0];
  EXPECT_EQ(group.getState(), CpuSquadGroup::OneShot);
  EXPECT_EQ(group.getSubState(), 1);
  EXPECT_EQ(Sent(OT_Move), 1);
  const vector3 to = group.oneShotState().destination();
  EXPECT_NEAR(to.x, defend.x, 0.01f);
  EXPECT_NEAR(to.y, defend.y, 0.01f);
  EXPECT_NEAR(to.z, defend.z, 0.01f);
  for (int k = 0; k < 3; ++k) Pass();
  EXPECT_EQ(group.getSubState(), 1);
  EXPECT_EQ(Sent(OT_Move), 1) << "a platform moves once";
}

TEST_F(StatesTest, ARestoredGroupStartsItsStateAfresh) {
  CpuSquadGroup& group = Attacking(20000.0f);
  ASSERT_EQ(group.getSubState(), 1);
  SaveStream out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  group.save(out);
  SaveStream in(std::vector<uint8_t>(out.bytes()), SSWM_Binary);
  std::unique_ptr<CpuSquadGroup> restored(CpuSquadGroup::restore(common, in));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->squadrons().size(), 1u);
  EXPECT_EQ(restored->getState(), CpuSquadGroup::Attack);
  EXPECT_EQ(restored->getSubState(), 0);
  EXPECT_EQ(restored->getTargetId(), 0u);
  // Its next update chooses again and orders the first hop.
  s_sent.clear();
  restored->Update();
  EXPECT_EQ(restored->getSubState(), 1);
  EXPECT_EQ(Sent(OT_Move), 1);

  // A state past the last one fails the restore.
  SaveStream forged(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  forged.Write(static_cast<unsigned>(CpuSquadGroup::Military));
  forged.Write(static_cast<unsigned char>(1));
  forged.Write(0u);
  forged.Write(static_cast<unsigned>(CpuSquadGroup::NumStates));
  SaveStream forgedIn(std::vector<uint8_t>(forged.bytes()), SSWM_Binary);
  EXPECT_EQ(CpuSquadGroup::restore(common, forgedIn), nullptr);
  EXPECT_NE(forgedIn.failure().find("the state 5 of a computer player's group is not one"), std::string::npos)
      << forgedIn.failure();
}

TEST_F(StatesTest, ASquadronJoiningAnAttackGetsItsOrder) {
  CpuSquadGroup& group = Attacking(20000.0f);
  ASSERT_EQ(group.getSubState(), 1);
  s_sent.clear();
  group.push_back(Wing("Wing30", 0, {500, 0, 0}));
  ASSERT_EQ(Sent(OT_Move), 1) << "the newcomer is sent to the rendezvous";
}

TEST_F(StatesTest, ABattlecruiserWithAHyperspaceModuleJumpsTheGroupWhenItCanPay) {
  // A battlecruiser whose ships may jump and whose first ship carries a "HYPERSPACE" module;
  // the jump of the group costs 500.
  struct Jumps : CpuAbilityView {
    float costOfHyperspacingShips(const SquadronList&, const vector3&, const vector3&) const override {
      return 500.0f;
    }
    void subSystemsOf(const Ship& ship, Selection& out) const override { out.push_back(const_cast<Ship*>(&ship)); }
    const char* subSystemTypeName(const Sob&) const override { return "HYPERSPACE"; }
  };
  static ShipsUpCalls s_ships;
  s_ships = shipsUpCalls();
  ShipsUpCalls ships = s_ships;
  ships.orderRule = [](int32_t order) {
    return order == OT_Hyperspace ? Ship::OrderRule{Ship::OrderRule::Always, 0} : s_ships.orderRule(order);
  };
  setShipsUpCalls(ships);
  Jumps view;
  setCpuAbilityViewForTests(&view);
  DefineShip("ULM_BATTLECRUISER", "s.SquadronSize = 1\ns.frigateValue = 30\ns.mainEngineMaxSpeed = 100\n"
                                  "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                                  "s.passiveFormation = 'delta'\n");
  struct Row {
    int resources;
    int jumps;
    int moves;
    float rendezvousZ;
  };
  // With enough RUs the group jumps to 3000 short of the base 20000 away; without, it hops.
  for (const Row row : {Row{1000, 1, 0, 17000.0f}, Row{400, 0, 1, 3000.0f}}) {
    SCOPED_TRACE(row.resources);
    classifier->AddToClass(Id("ULM_BATTLECRUISER"), CpuClassifier::eCapital);
    PlayerAt(0)->setNumResourceUnits(Player::RU::fromInt(row.resources));
    Own("ULM_BATTLECRUISER", {0, 0, 0});
    EnemyBase({0, 0, 20000});
    Pass();
    ASSERT_EQ(fleet->groups().size(), 1u);
    CpuSquadGroup& group = *fleet->groups()[0];
    group.SendOrderRequest(CpuSquadGroup::Attack);
    s_sent.clear();
    Pass();
    EXPECT_EQ(group.getSubState(), 1);
    EXPECT_EQ(Sent(OT_Hyperspace), row.jumps);
    EXPECT_EQ(Sent(OT_Move), row.moves);
    EXPECT_NEAR(group.attackState().rendezvous().z, row.rendezvousZ, 0.5f);
    EXPECT_NEAR(group.attackState().rendezvous().x, 0.0f, 0.5f);
    TearDown();
    SetUp();
    setShipsUpCalls(ships);
  }
  setCpuAbilityViewForTests(nullptr);
  setShipsUpCalls(s_ships);
}

TEST_F(StatesTest, AGroupThroughAGateWaitsUntilOutAndAwake) {
  // Two own gates joined to each other, one beside the group and one beside a base 50000 away.
  struct Gates : CpuAbilityView {
    Squadron* targetGateOf(const Squadron& gate) const override { return &gate == near ? far : near; }
    Squadron* near = nullptr;
    Squadron* far = nullptr;
  };
  DefineShip("Gate", "s.SquadronSize = 1\n"
                     "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                     "s.passiveFormation = 'delta'\n");
  classifier->AddToClass(Id("Gate"), CpuClassifier::eHyperspaceGate);
  Gates view;
  view.near = Own("Gate", {0, 0, 1000});
  view.far = Own("Gate", {0, 0, 49000});
  setCpuAbilityViewForTests(&view);
  PlayerAt(0)->setNumResourceUnits(Player::RU::fromInt(1000));
  Squadron* wing = Own("Wing30", {0, 0, 0});
  EnemyBase({0, 0, 50000});
  Pass();
  CpuSquadGroup* group = nullptr;
  for (const auto& g : fleet->groups())
    if (g->getLeadSquadron() == wing) group = g.get();
  ASSERT_NE(group, nullptr);
  group->SendOrderRequest(CpuSquadGroup::Attack);
  s_sent.clear();
  Pass();
  ASSERT_EQ(group->getSubState(), 6);
  ASSERT_EQ(Sent(OT_HyperspaceViaGate), 1);
  // Asleep in the gate, then awake but still travelling: the group waits without orders.
  s_sent.clear();
  wing->anesthetizeSquadronOnly();
  group->Update();
  EXPECT_EQ(group->getSubState(), 6);
  EXPECT_TRUE(s_sent.empty());
  wing->rouseSquadronOnly();
  squadtest::Probe probe;
  ASSERT_TRUE(wing->addCommand(new squadtest::TestCommand(wing, COMMAND_HyperspaceViaGate, Command::CO_Player, probe,
                                                          "through the gate")));
  Pass();
  EXPECT_EQ(group->getSubState(), 6);
  EXPECT_TRUE(s_sent.empty());
  // Out and awake: it chooses again (and, the gate still on its way, takes it again).
  wing->killAllCommands();
  Pass();
  EXPECT_EQ(Sent(OT_HyperspaceViaGate), 1);
  setCpuAbilityViewForTests(nullptr);
}

TEST_F(StatesTest, ThirteenSquadronsEngageWhateverTheBalance) {
  // A base worth 500 against fighters worth 30 each: twelve hold back, the thirteenth (the
  // default forced size) sends the group in.
  DefineShip("Fortress", "s.SquadronSize = 1\ns.frigateValue = 500\ns.visualRange = 4000\n"
                         "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                         "s.passiveFormation = 'delta'\n");
  classifier->AddToClass(Id("Fortress"), CpuClassifier::eBuilder);
  ASSERT_EQ(fleet->cp_forceAttackGroupSize, 13u);
  Own("Wing30", {0, 0, 0});
  fleet->AddEnemySquadron(Wing("Fortress", 1, {0, 0, 20000}));
  Pass();
  CpuSquadGroup& group = *fleet->groups()[0];
  group.SendOrderRequest(CpuSquadGroup::Attack);
  for (int k = 1; k < 12; ++k) group.push_back(Wing("Wing30", 0, {0, 0, 0}));
  Pass();
  ASSERT_EQ(group.squadrons().size(), 12u);
  EXPECT_EQ(group.getSubState(), 0) << "twelve are outmatched";
  group.push_back(Wing("Wing30", 0, {0, 0, 0}));
  Pass();
  EXPECT_GT(group.attackState().balance(), 0) << "still outmatched";
  EXPECT_EQ(group.getSubState(), 1);
}

TEST_F(StatesTest, OnlyAboveLevelZeroDoesAnAttackedGroupFlee) {
  // On its way to a far base, the group is shot at by a slow fortress worth 500 it can see.
  DefineShip("Fortress", "s.SquadronSize = 1\ns.frigateValue = 500\ns.mainEngineMaxSpeed = 10\n"
                         "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                         "s.passiveFormation = 'delta'\n");
  struct Row {
    int level;
    bool flees;
  };
  for (const Row row : {Row{0, false}, Row{1, true}, Row{2, true}}) {
    SCOPED_TRACE(row.level);
    TearDown();
    SetUp();
    common.m_levelOfDifficulty = row.level;
    CpuSquadGroup& group = Attacking(20000.0f);
    ASSERT_EQ(group.getSubState(), 1);
    Squadron* fortress = Wing("Fortress", 1, {0, 0, 1000});
    for (Sob* ship : fortress->getShips()) ship->getVisibility()->visualSpot(0);
    group.getLeadSquadron()->getLeadShip()->addAttacker(fortress->getLeadShip());
    s_sent.clear();
    Pass();
    if (row.flees) {
      EXPECT_EQ(group.getTargetId(), 0u) << "a fleeing group gives up its target";
    } else {
      EXPECT_NE(group.getTargetId(), 0u);
      EXPECT_EQ(group.getSubState(), 1);
    }
  }
}

TEST_F(StatesTest, ScoutsHaltAtEnemiesAtTheirGoalAndFleeWhenAttacked) {
  DefineShip("Scout", "s.SquadronSize = 1\ns.mainEngineMaxSpeed = 100\ns.visualRange = 6000\n"
                      "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                      "s.passiveFormation = 'delta'\n");
  enum What { Arrive, EnemyAhead, Attacked };
  struct Row {
    What what;
    int32_t subState;
    int halts;
    int moves;
  };
  const Row rows[] = {{Arrive, 0, 1, 0}, {EnemyAhead, 2, 1, 0}, {Attacked, 3, 0, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    classifier->AddToClass(Id("Scout"), CpuClassifier::eScout);
    // Draws at the middle of the range: no sideways or height offsets.
    CpuCommon::setRandomDrawForTests([] { return 1u << 31; });
    Squadron* scout = Own("Scout", {0, 0, 0});
    EnemyBase({0, 0, 20000});
    Pass();
    ASSERT_EQ(fleet->groups().size(), 1u);
    CpuSquadGroup& group = *fleet->groups()[0];
    ASSERT_EQ(group.getState(), CpuSquadGroup::Scout);
    ASSERT_EQ(group.getSubState(), 1);
    // Over the base, below it on the middle draw.
    ASSERT_EQ(group.scoutState().destination(), vector3(0.0f, -4000.0f, 20000.0f));
    Ship* ship = scout->getLeadShip();
    vector3 at = vector3(0, 0, 0);
    if (row.what == Arrive) {
      at = group.scoutState().destination() + vector3(1000.0f, 0.0f, 0.0f);
      ship->setPosition(at);
      ship->changedPosition();
    } else if (row.what == EnemyAhead) {
      Wing("Wing30", 1, {0, 0, 4000});
    } else {
      Squadron* enemy = Wing("Wing30", 1, {0, 0, 2000});
      ship->addAttacker(enemy->getLeadShip());
    }
    s_sent.clear();
    Pass();
    EXPECT_EQ(group.getState(), CpuSquadGroup::Scout);
    EXPECT_EQ(group.getSubState(), row.subState);
    EXPECT_EQ(Sent(OT_Halt), row.halts);
    EXPECT_EQ(Sent(OT_Move), row.moves);
    if (row.what == Attacked) {
      // 5000 straight away from the attacker.
      const vector3 flee = group.scoutState().fleePoint();
      EXPECT_NEAR(flee.x, 0.0f, 0.5f);
      EXPECT_NEAR(flee.y, 0.0f, 0.5f);
      EXPECT_NEAR(flee.z, -5000.0f, 0.5f);
    }
  }
  CpuCommon::setRandomDrawForTests(nullptr);
}

TEST_F(StatesTest, ADefendGroupHoldsNearItsDefendPosition) {
  // A refinery to defend and a fighter group far from it or already beside its defend position.
  Own("Refinery", {0, 0, 0});
  vector3 hold;
  ASSERT_TRUE(fleet->GetBestDefendPosition({0, 0, 0}, hold, 6000.0f));
  struct Row {
    const char* where;
    vector3 at;
    int moves;
  };
  const Row rows[] = {{"far", {0, 0, 15000}, 1}, {"within 2500", hold + vector3(2000.0f, 0.0f, 0.0f), 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.where);
    Squadron* wing = Own("Wing30", row.at);
    Pass();
    CpuSquadGroup* group = nullptr;
    for (const auto& g : fleet->groups())
      if (g->getLeadSquadron() == wing) group = g.get();
    ASSERT_NE(group, nullptr);
    group->SendOrderRequest(CpuSquadGroup::Defend);
    s_sent.clear();
    Pass();
    EXPECT_EQ(group->getState(), CpuSquadGroup::Defend);
    EXPECT_EQ(group->getSubState(), 2);
    EXPECT_EQ(Sent(OT_Move), row.moves);
    fleet->RemoveSquadron(wing);
  }
}

TEST_F(StatesTest, ThreatAndDistanceHelpers) {
  SquadronList enemies(SquadronList::SL_NoObserve);
  enemies.push_back(Wing("Wing30", 1, {1000, 0, 0}));
  enemies.push_back(Wing("Wing30", 1, {5000, 0, 0}));
  EXPECT_EQ(ThreatLevelWithinRadius(enemies, vector3::zero, 2800.0f), 30);
  EXPECT_EQ(ThreatLevelWithinRadius(enemies, vector3::zero, 6000.0f), 60);
  vector3 average;
  EXPECT_FLOAT_EQ(AverageDistFromPoint(enemies, vector3::zero, average), 1000.0f * 1000.0f);
  EXPECT_FLOAT_EQ(average.x, 3000.0f);
  const SquadronList none(SquadronList::SL_NoObserve);
  EXPECT_EQ(AverageDistFromPoint(none, vector3::zero, average), FLT_MAX);
}

// The passive abilities: a group cloaks while it sees an enemy and shows itself again when it no
// longer does; a defense field that is on while its squadron neither attacks nor is attacked
// goes off. Each change is one order for the squadrons it concerns; a state already right sends
// nothing.
TEST_F(StatesTest, CloakWhileAnEnemyIsSeenAndDropAnIdleDefenseField) {
  struct Abilities : CpuAbilityView {
    bool isCloaked(const Ship& ship) const override { return cloaked.contains(ship.getSquadron()); }
    bool isDefenseFieldOn(const Ship& ship) const override { return fielded.contains(ship.getSquadron()); }
    SquadronList cloaked{SquadronList::SL_NoObserve};
    SquadronList fielded{SquadronList::SL_NoObserve};
  } view;
  setCpuAbilityViewForTests(&view);
  classifier->AddToClass(Id("Fighter"), CpuClassifier::eFighter);
  // The ability managers themselves are the view's business: any companion of their kind does.
  struct Manager : ShipCompanion {
    bool save(SaveGameData*, SaveType) override { return true; }
    bool restore(SaveGameData*) override { return true; }
    const char* saveToken() override { return "TestManager"; }
  };
  const auto manager = [](Ship&) -> ShipCompanion* { return new Manager; };
  Ship::setCompanionMakerForTests(ShipCompanionKind::CloakManager, manager);
  Squadron* cloaker = Own("Fighter", {0, 0, 0});
  Ship::setCompanionMakerForTests(ShipCompanionKind::CloakManager, nullptr);
  Ship::setCompanionMakerForTests(ShipCompanionKind::DefenseFieldManager, manager);
  Squadron* shield = Own("Fighter", {100, 0, 0});
  Ship::setCompanionMakerForTests(ShipCompanionKind::DefenseFieldManager, nullptr);
  cloaker->getFirstShip()->setAbilityActive(AB_Cloak, true);
  shield->getFirstShip()->setAbilityActive(AB_DefenseField, true);
  Pass();
  ASSERT_EQ(fleet->groups().size(), 1u);
  // The squadron lists of the sent switch orders of a type turning on (or off).
  const auto switches = [](OrderType type, bool on) {
    std::vector<SquadronIDList> lists;
    for (const auto& order : s_sent) {
      const auto* cloak = dynamic_cast<const CloakOrder*>(order.get());
      const auto* field = dynamic_cast<const DefenseFieldOrder*>(order.get());
      const SquadronListOrderBase* list = cloak != nullptr ? static_cast<const SquadronListOrderBase*>(cloak) : field;
      if (list != nullptr && order->getType() == type && (cloak != nullptr ? cloak->m_on : field->m_on) == on)
        lists.push_back(list->getSquadrons());
    }
    return lists;
  };
  const std::vector<SquadronIDList> justCloaker{{cloaker->getID()}};
  const std::vector<SquadronIDList> justShield{{shield->getID()}};

  s_sent.clear();
  fleet->UpdatePassiveAbilities();  // no enemy, nothing cloaked, no field on
  EXPECT_TRUE(s_sent.empty());

  Squadron* enemy = Wing("Interceptor", 1, {3000, 0, 0});
  blobs->Update();
  fleet->UpdatePassiveAbilities();
  EXPECT_EQ(switches(OT_Cloak, true), justCloaker);
  EXPECT_EQ(s_sent.size(), 1u);

  view.cloaked.push_back(cloaker);
  view.fielded.push_back(shield);
  s_sent.clear();
  fleet->UpdatePassiveAbilities();  // cloaked while the enemy is seen; the idle field goes off
  EXPECT_EQ(switches(OT_DefenseField, false), justShield);
  EXPECT_EQ(s_sent.size(), 1u);

  view.fielded.clear();
  enemy->anesthetize();
  blobs->Update();
  s_sent.clear();
  fleet->UpdatePassiveAbilities();
  EXPECT_EQ(switches(OT_Cloak, false), justCloaker);
  EXPECT_EQ(s_sent.size(), 1u);
  setCpuAbilityViewForTests(nullptr);
}

}  // namespace
}  // namespace aitest

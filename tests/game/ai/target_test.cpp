// Targets and their scores, and the combat helpers that choose and split attacks.

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "app/savegame/savestream.h"
#include "game/ai/cpuhelper.h"
#include "game/ai/cputarget.h"
#include "game/defs/vr2identify.h"
#include "game/session/order.h"
#include "game/session/senders.h"
#include "game/world/sob/visibility.h"
#include "lua/luaconfig.h"
#include "tests/game/ai/military_fixture.h"

namespace aitest {
namespace {

// Runs the target list, its scoring functions and the group combat helpers against a small world
// built by the military fixture. A typical test places squadrons, pushes targets, calls Analyze to
// fill in threat and friendly values, and then reads scores or calls a helper. Results come back
// as return values, as changed squadron lists, or as orders. Time is read from s_now and sent
// orders are collected in s_targetOrders, through hooks that SetUp installs and TearDown removes.
// Both variables outlive a single test, so they are reset around it.
float s_now = 0.0f;
std::vector<std::unique_ptr<Order>> s_targetOrders;

class TargetTest : public MilitaryTest {
 protected:
  void SetUp() override {
    MilitaryTest::SetUp();
    // The speed of 100 keeps travel times easy to check: 1000 units take 10 s. DropOff below has
    // speed 0 to cover a group that cannot move.
    DefineShip("Collector", "s.SquadronSize = 1\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                            "s.passiveFormation = 'delta'\ns.mainEngineMaxSpeed = 100\n");
    DefineShip("DropOff", "s.SquadronSize = 1\ns.mainEngineMaxSpeed = 0\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                          "s.passiveFormation = 'delta'\n");
    s_now = 0.0f;
    // The hook reads s_now whenever it is called, so a test moves time forward just by assigning
    // the variable.
    CpuCommon::setGameTimeForTests([] { return s_now; });
    s_targetOrders.clear();
    // The sink takes ownership of the orders it receives, so they stay readable until the vector
    // is cleared.
    SendersSetSink([](std::unique_ptr<Order> order) { s_targetOrders.push_back(std::move(order)); });
    // The classifier needs the player, which exists only after the base SetUp. common is handed a
    // plain pointer, while the fixture keeps ownership.
    classifier = std::make_unique<CpuClassifier>(PlayerAt(0), lua, nullptr);
    common.m_classifier = classifier.get();
  }
  // A test's local FakeAbilities is already destroyed when this runs, so the view pointer is reset
  // first. The other hooks go before the base class takes the world down, and the next test starts
  // without them.
  void TearDown() override {
    setCpuAbilityViewForTests(nullptr);
    SendersSetSink(nullptr);
    CpuCommon::setGameTimeForTests(nullptr);
    s_targetOrders.clear();
    MilitaryTest::TearDown();
  }
  static uint32_t Id(const char* type) { return Vr2Identify::GetSobStaticId(type); }
  // Marks the squadron's ships as seen by the player, ship by ship, because visibility is kept on
  // the ship and not on the squadron.
  static void Seen(Squadron* squadron, int player) {
    for (Sob* ship : squadron->getShips()) ship->getVisibility()->visualSpot(static_cast<unsigned>(player));
  }
  // Keeps the order of sending, so one comparison checks the count, the kinds and the sequence of
  // orders together.
  std::vector<OrderType> Types() const {
    std::vector<OrderType> types;
    for (const auto& order : s_targetOrders) types.push_back(order->getType());
    return types;
  }

  // Declared before the classifier that is built from it, and therefore destroyed after it.
  LuaConfig lua{""};
  std::unique_ptr<CpuClassifier> classifier;
};

TEST_F(TargetTest, SameSquadronKeepsOneTarget) {
  Squadron* own = Wing("Fighter", 0, {0, 0, 0});
  TargetList list;
  const uint32_t first = list.push_back(own, 6, TT_Refinery, 6000.0f, 10.0f);
  // Pushing a squadron that is already listed updates its entry: the id stays, the priority goes
  // from 6 to 9 and the radius from 6000 to 3000. The blob must follow the new radius too.
  const uint32_t second = list.push_back(own, 9, TT_Refinery, 3000.0f, 10.0f);
  EXPECT_EQ(first, second);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].priority(), 9);
  EXPECT_FLOAT_EQ(list[0].radius(), 3000.0f);
  EXPECT_FLOAT_EQ(list[0].blob()->radius, 3000.0f);
  EXPECT_EQ(list.find(own), &list[0]);
  EXPECT_EQ(list.find(first), &list[0]);
  EXPECT_EQ(list.find(99u), nullptr);
  const uint32_t point = list.push_back(vector3{100, 0, 0}, 1, TT_Script, 4000.0f, 10.0f);
  EXPECT_NE(point, first);
  // The change goes by target type: the script point rises from 1 to 4 while the refinery target
  // keeps its 9.
  list.change_priority(TT_Script, 4);
  EXPECT_EQ(list.find(point)->priority(), 4);
  EXPECT_EQ(list[0].priority(), 9);
  // From (90, 0, 0) the point at 100 is 10 away and the squadron at the origin is 90 away.
  EXPECT_EQ(list.findclosest({90, 0, 0}), list.find(point));
  TargetList empty;
  EXPECT_EQ(empty.findclosest({0, 0, 0}), nullptr);
}

// The last argument of push_back is the time in seconds that a threat is remembered after its
// attackers are gone, here 10.
TEST_F(TargetTest, ThreatOutlastsAttackersByTimeout) {
  Squadron* own = Wing("Fighter", 0, {0, 0, 0});
  Squadron* enemy = Wing("Picket", 1, {2000, 0, 0});
  TargetList list;
  list.push_back(own, 6, TT_Builder, 6000.0f, 10.0f);
  BaseTarget& target = list[0];
  target.Analyze(PlayerAt(0));
  EXPECT_EQ(target.threat().frigateValue, 3);
  EXPECT_EQ(target.friendlyValue().fighterValue, 10);
  // 3 against 12.
  EXPECT_EQ(target.threatScore(), -9);

  // The enemy stops counting as a threat but its object stays alive, so what remains in the target
  // afterwards is the remembered value from time 0.
  enemy->anesthetize();
  struct Step {
    float now;
    bool threatened;
  };
  // The steps lie on both sides of the limit: at 9.9 s the old threat still counts, and at exactly
  // 10 s it has expired and the score becomes kNoThreat.
  for (const Step& step : {Step{9.9f, true}, Step{10.0f, false}}) {
    SCOPED_TRACE(step.now);
    s_now = step.now;
    // removedead also drops the analysed mark, so the Analyze that follows starts a new pass. own
    // is alive, so the entry and the reference to it stay.
    list.removedead();
    target.Analyze(PlayerAt(0));
    EXPECT_EQ(MilitaryTotal(target.threat()) > 0, step.threatened);
    EXPECT_EQ(target.threatScore() == BaseTarget::kNoThreat, !step.threatened);
  }
}

TEST_F(TargetTest, RemoveDeadKeepsPointsAndLosesGoneSquadrons) {
  Squadron* own = Wing("Fighter", 0, {0, 0, 0});
  TargetList list;
  list.push_back(own, 6, TT_Builder, 6000.0f, 10.0f);
  list.push_back(vector3{5, 5, 5}, 1, TT_Script, 4000.0f, 10.0f);
  list[0].Analyze(PlayerAt(0));
  EXPECT_TRUE(list[0].analysed());
  list.removedead();
  EXPECT_FALSE(list[0].analysed());
  EXPECT_EQ(list.size(), 2u);
  // The list is not told about the deletion. removedead has to notice it, and the point target,
  // which depends on no squadron, moves up to index 0.
  delete own;
  list.removedead();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].isPosition());
}

TEST_F(TargetTest, SaveRoundTripAndBoundedCount) {
  Squadron* own = Wing("Fighter", 0, {0, 0, 0});
  Squadron* gone = Wing("Fighter", 0, {100, 0, 0});
  TargetList list;
  list.push_back(own, 6, TT_Builder, 6000.0f, 10.0f);
  list.push_back(gone, 8, TT_Builder, 6000.0f, 10.0f);
  list.push_back(vector3{1, 2, 3}, 3, TT_Script, 4000.0f, 10.0f);
  SaveStream out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  list.save(out);
  // Deleted after saving and before restoring, so the image names a squadron that can no longer be
  // found.
  delete gone;

  SaveStream in(std::vector<uint8_t>(out.bytes()), SSWM_Binary);
  TargetList restored;
  ASSERT_TRUE(restored.restore(in));
  // The three pushes used ids 1, 2 and 3. The counter is saved as well, so that targets added
  // after a restore do not reuse an id.
  EXPECT_EQ(restored.nextId(), 4u);
  ASSERT_EQ(restored.size(), 3u);
  EXPECT_EQ(restored[0].targetSquadron(), own);
  EXPECT_EQ(restored[0].priority(), 6);
  // The entry of the lost squadron keeps its slot without a blob until removedead runs, which is
  // why three targets are counted here and two later.
  EXPECT_EQ(restored[1].blob(), nullptr);
  EXPECT_EQ(restored[2].getPosition(), (vector3{1, 2, 3}));
  // The squadron that is gone disappears at the next clean-up; the type comes back when the
  // squadron is added again.
  restored.removedead();
  EXPECT_EQ(restored.size(), 2u);
  EXPECT_EQ(restored[0].type(), TT_Unknown);
  restored.push_back(own, 7, TT_Builder, 6000.0f, 10.0f);
  EXPECT_EQ(restored[0].type(), TT_Builder);

  // A count larger than the bytes left fails the restore instead of reading past the end.
  SaveStream bad(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  // The image holds a next id of 5 and a count of a million, with no target data behind them.
  bad.Write(5u);
  bad.Write(1000000u);
  SaveStream badIn(std::vector<uint8_t>(bad.bytes()), SSWM_Binary);
  TargetList none;
  EXPECT_FALSE(none.restore(badIn));
  EXPECT_TRUE(none.empty());

  // Targets are found by id: an id the list never handed out, or one handed out twice, fails.
  struct Forged {
    unsigned next;
    std::vector<unsigned> ids;
  };
  // The first image uses id 3 although 3 is still the next to hand out, the second repeats id 2,
  // and the third uses id 1 while the next id is 1.
  for (const Forged& forged : {Forged{3, {1, 3}}, Forged{3, {2, 2}}, Forged{1, {0, 1}}}) {
    SaveStream image(nullptr, SM_Write, SST_Memory, SSWM_Binary);
    // Written by hand in the order restore reads: next id, count, then the fields of each target.
    // A change to the saved layout must be repeated here.
    image.Write(forged.next);
    image.Write(static_cast<unsigned>(forged.ids.size()));
    for (unsigned id : forged.ids) {
      image.Write(id);
      image.Write(1u);
      image.Write(10.0f);
      image.Write(4000.0f);
      image.Write(1u);
      image.Write(vector3{1, 2, 3});
    }
    SaveStream forgedIn(std::vector<uint8_t>(image.bytes()), SSWM_Binary);
    TargetList refused;
    EXPECT_FALSE(refused.restore(forgedIn)) << forged.next;
    EXPECT_TRUE(refused.empty());
    // The message is checked as well, because an image that no longer matches the layout could
    // also be refused, but for another reason.
    EXPECT_NE(forgedIn.failure().find("is not one it handed out once"), std::string::npos) << forgedIn.failure();
  }
}

TEST_F(TargetTest, ScoresTable) {
  Squadron* slow = Wing("Collector", 0, {0, 0, 0});
  SquadronList group;
  group.push_back(slow);
  ASSERT_FLOAT_EQ(CpuHelper::MinSpeedOfGroup(group), 100.0f);
  struct Case {
    const char* what;
    float distance;
    bool chosen;
  };
  const Case cases[] = {
      {"14000 away: 140 s is too far", 14000.0f, false},
      {"5500 away: near enough", 5500.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The enemy stands 500 beyond the target and so inside its radius of 4000, which gives both
    // cases the same threat of 3. Only the travel time differs: 140 s against 55 s at speed 100.
    Squadron* enemy = Wing("Picket", 1, {c.distance + 500.0f, 0, 0});
    TargetList list;
    list.push_back(vector3{c.distance, 0, 0}, 10, TT_Script, 4000.0f, 10.0f);
    list[0].Analyze(PlayerAt(0));
    ASSERT_EQ(list[0].threat().frigateValue, 3);
    HighThreatAndPriorityScore score(CpuHelper::FormationPos(*slow), group, common);
    // A score of -FLT_MAX means the target is rejected, so anything above it counts as a possible
    // choice.
    EXPECT_EQ(score(list[0]) > -FLT_MAX, c.chosen);
    enemy->anesthetize();
  }
  // Without a threat a target is never chosen for attackers; a defend score is 10000 and more
  // near at hand.
  TargetList quiet;
  quiet.push_back(vector3{100, 0, 0}, 2, TT_Script, 4000.0f, 10.0f);
  quiet[0].Analyze(PlayerAt(0));
  EXPECT_EQ(HighThreatAndPriorityScore({0, 0, 0}, group, common)(quiet[0]), -FLT_MAX);
  // 10020 is the base of 10000 plus ten times the priority of 2; with no enemy near, the threat
  // adds nothing.
  EXPECT_FLOAT_EQ(BestDefendScore({0, 0, 0}, group, common)(quiet[0]), 10020.0f);
  // A negative priority scales the threat's half down, not up to near 2^31.
  quiet[0].setPriority(-4);
  EXPECT_LT(CpuTargetCoreScore(quiet[0], group, common), 0);
}

// The threat of 3 times the priority of -3 is -9, and its half must become -5. Plain integer
// division would cut it to -4 and give -34 in total.
TEST_F(TargetTest, NegativePriorityHalvesSigned) {
  Squadron* enemy = Wing("Picket", 1, {0, 0, 0});
  SquadronList group;
  TargetList list;
  list.push_back(vector3{0, 0, 0}, -3, TT_Script, 4000.0f, 10.0f);
  list[0].Analyze(PlayerAt(0));
  ASSERT_EQ(list[0].threat().frigateValue, 3);
  // -30 + (3 x -3) / 2 rounded down = -30 - 5.
  EXPECT_EQ(CpuTargetCoreScore(list[0], group, common), -35);
  (void)enemy;
}

// The score goes by class, so the type ids are registered first. Three squadrons give 4, which
// shows that it is not a plain head count; the Fighter is in neither class.
TEST_F(TargetTest, ResourceScore) {
  classifier->AddToClass(Id("Collector"), CpuClassifier::eCollector);
  classifier->AddToClass(Id("DropOff"), CpuClassifier::eDropOff);
  SquadronList three;
  three.push_back(Wing("Collector", 0, {0, 0, 0}));
  three.push_back(Wing("DropOff", 0, {0, 0, 0}));
  three.push_back(Wing("Fighter", 0, {0, 0, 0}));
  EXPECT_EQ(CpuHelper::GetResourceScore(three, *classifier), 4);
}

TEST_F(TargetTest, GroupMeasures) {
  SquadronList empty;
  // An empty group returns the limits a search would start from. FLT_MIN is the smallest normal
  // positive float, not a negative number.
  EXPECT_EQ(CpuHelper::FurthestToPos(empty, {0, 0, 0}), FLT_MIN);
  EXPECT_EQ(CpuHelper::ClosestToPos(empty, {0, 0, 0}), FLT_MAX);
  EXPECT_EQ(CpuHelper::CalcETA(empty, {0, 0, 0}), 0.0f);
  EXPECT_EQ(CpuHelper::MinSpeedOfGroup(empty), 0.0f);
  SquadronList group;
  group.push_back(Wing("Collector", 0, {0, 0, 0}));
  group.push_back(Wing("Collector", 0, {300, 0, 400}));
  // Distances to a position are squared: 300 x 300 + 400 x 400 = 250000, for a real distance of
  // 500.
  EXPECT_FLOAT_EQ(CpuHelper::FurthestToPos(group, {0, 0, 0}), 250000.0f);
  EXPECT_FLOAT_EQ(CpuHelper::ClosestToPos(group, {0, 0, 0}), 0.0f);
  // The squadron at the origin needs 1000 / 100 = 10 s. The other is about 806 away and would
  // arrive earlier, so it does not set the time.
  EXPECT_FLOAT_EQ(CpuHelper::CalcETA(group, {1000, 0, 0}), 10.0f);
  // A group that cannot move has no arrival time rather than a division by zero.
  SquadronList still;
  still.push_back(Wing("DropOff", 0, {0, 0, 0}));
  EXPECT_EQ(CpuHelper::CalcETA(still, {1000, 0, 0}), 0.0f);
  EXPECT_NEAR(CpuInvSqrt(4.0f), 0.5f, 1e-5f);
  // A zero vector has no direction and comes back unchanged instead of being divided by its
  // length.
  EXPECT_EQ(CpuUnit(vector3::zero), vector3::zero);
}

// Fakes the capture places and subsystems: every target is capturable with the places given by
// its position in the table; every ship carries itself as a subsystem of the given name.
class FakeAbilities : public CpuAbilityView {
 public:
  bool isCapturable(const Ship&) const override { return true; }
  // ships and places are parallel, so they must have the same length. A ship that is not listed
  // has no free place.
  int32_t freeCapturePlaces(const Ship& ship) const override {
    for (size_t i = 0; i < ships.size(); ++i)
      if (ships[i] == &ship) return places[i];
    return 0;
  }
  void subSystemsOf(const Ship& ship, Selection& out) const override { out.push_back(const_cast<Ship*>(&ship)); }
  const char* subSystemTypeName(const Sob&) const override { return subSystem; }
  std::vector<const Ship*> ships;
  std::vector<int32_t> places;
  const char* subSystem = "BCIONBEAMTURRET";
};

TEST_F(TargetTest, CapturersTakeFreePlacesAndTheRestAttack) {
  FakeAbilities fake;
  setCpuAbilityViewForTests(&fake);
  Squadron* near = Wing("Picket", 1, {1000, 0, 0});
  Squadron* far = Wing("Picket", 1, {5000, 0, 0});
  // The far ship is listed first but has no free place, so it must be passed over for the near one
  // with two.
  fake.ships = {far->getFirstShip(), near->getFirstShip()};
  fake.places = {0, 2};
  SquadronList capturers, attackers;
  for (int k = 0; k < 4; ++k) capturers.push_back(Wing("Fighter", 0, {0, 0, 0}));
  Selection targets;
  targets.push_back(far->getFirstShip());
  targets.push_back(near->getFirstShip());
  CpuHelper::CaptureTargets(capturers, attackers, targets);
  // Two of the four squadrons fill the two places under a single order. The other two move to the
  // attackers, and the capturers list ends up empty.
  ASSERT_EQ(Types(), std::vector<OrderType>{OT_Capture});
  EXPECT_EQ(attackers.size(), 2u);
  EXPECT_TRUE(capturers.empty());
}

TEST_F(TargetTest, SubSystemHuntersNeedTwo) {
  FakeAbilities fake;
  setCpuAbilityViewForTests(&fake);
  Selection targets;
  targets.push_back(Wing("Picket", 1, {0, 0, 0})->getFirstShip());
  struct Case {
    int hunters;
    const char* subSystem;
    size_t joined;
    size_t orders;
  };
  // One hunter is too few and joins the attackers. Two hunters get one order for the turret, but
  // with ENGINE as the name they join the attackers without an order.
  for (const Case& c : {Case{1, "BCIONBEAMTURRET", 1, 0}, Case{2, "BCIONBEAMTURRET", 0, 1}, Case{2, "ENGINE", 2, 0}}) {
    SCOPED_TRACE(std::to_string(c.hunters) + c.subSystem);
    s_targetOrders.clear();
    fake.subSystem = c.subSystem;
    SquadronList hunters, attackers;
    for (int k = 0; k < c.hunters; ++k) hunters.push_back(Wing("Fighter", 0, {0, 0, 0}));
    CpuHelper::AttackSubSystems(hunters, attackers, targets);
    EXPECT_EQ(attackers.size(), c.joined);
    EXPECT_EQ(s_targetOrders.size(), c.orders);
  }
}

TEST_F(TargetTest, EnemyAtDefendTargetByDistance) {
  Squadron* own = Wing("Fighter", 0, {0, 0, 0});
  SquadronList group;
  group.push_back(own);
  struct Case {
    const char* what;
    float distance;
    bool attack;
  };
  for (const Case& c : {Case{"6000 away is within 7000", 6000.0f, true}, Case{"7500 away is not", 7500.0f, false}}) {
    SCOPED_TRACE(c.what);
    s_targetOrders.clear();
    Squadron* enemy = Wing("Picket", 1, {c.distance, 0, 0});
    Seen(enemy, 0);
    TargetList list;
    list.push_back(vector3{0, 0, 0}, 5, TT_Script, 4000.0f, 10.0f);
    // Filled by hand, since Analyze is not called here. The enemy is therefore near in both cases,
    // and the helper's own distance check decides.
    list[0].blob()->enemiesNear.push_back(enemy);
    Selection out;
    // The group stands at the target: without a target to attack it neither attacks nor moves.
    EXPECT_EQ(CpuHelper::AttackEnemyAtDefendTarget(group, list[0], common, false, false, &out), c.attack);
    EXPECT_EQ(out.size(), c.attack ? 1u : 0u);
    EXPECT_EQ(Types(), c.attack ? std::vector<OrderType>{OT_Attack} : std::vector<OrderType>{});
    enemy->anesthetize();
  }
  // A group far from an unthreatened target moves there.
  s_targetOrders.clear();
  // The target is 20000 away with no enemies listed, so the result is a move; true means that an
  // order was sent, not that something was attacked.
  TargetList far;
  far.push_back(vector3{20000, 0, 0}, 5, TT_Script, 4000.0f, 10.0f);
  EXPECT_TRUE(CpuHelper::AttackEnemyAtDefendTarget(group, far[0], common, false, false));
  EXPECT_EQ(Types(), std::vector<OrderType>{OT_Move});
}

}  // namespace
}  // namespace aitest

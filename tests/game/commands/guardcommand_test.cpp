// Trailing, guarding, repairing by latching, capturing, salvaging and retiring: when a trailed
// object is out of place, the guard's shuffle and its hand-over between guarded objects, which
// repeated orders keep a running command, the repair candidates' order, and the ends of the
// commands whose targets cannot be worked on.

#include "game/commands/guardcommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/commands/capturecommand.h"
#include "game/commands/repaircommand.h"
#include "game/commands/retirecommand.h"
#include "game/commands/salvagecommand.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/gamerandom.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/formation.h"
#include "tests/game/commands/squadroncommand_fixture.h"

namespace squadtest {
namespace {

// Runs the command tests on the squadron fixture, adding random streams, the capture command's
// registration and a rule for which orders a ship accepts. The tests either build a command
// directly and call its update, or order it through a squadron and look at the active command. An
// update that returns false means the command has ended.
class GuardTest : public SquadronCommandTest {
 protected:
  void SetUp() override {
    SquadronCommandTest::SetUp();
    // The guard's shuffle draws on the command stream.
    ASSERT_TRUE(initAllRandomStreams());
    ASSERT_TRUE(CaptureCommand::install());
    // The current table is copied, one entry is replaced and the whole is set again, so the other
    // up-calls stay as they were. Orders missing from the switch get a default-made rule, so a
    // test that issues a new kind of order needs its number added here.
    ShipsUpCalls ships = shipsUpCalls();
    ships.orderRule = [](int32_t order) {
      switch (order) {
        case 1: case 26:  // move, move to an object
          return Ship::OrderRule{Ship::OrderRule::ByAbility, AB_Move};
        case 6: case 22: case 23: case 30: case 33: case 40:  // idle, guard, capture, repair, retire, salvage
          return Ship::OrderRule{Ship::OrderRule::Always, 0};
        default:
          return Ship::OrderRule{};
      }
    };
    setShipsUpCalls(ships);
  }
  void TearDown() override {
    for (const char* name : {"CaptureCommand", "GuardCommand", "RepairByLatchingCommand", "RetireCommand", "SalvageCommand"})
      SaveObjectRegistryInstall(name, nullptr);
    // The streams came up after the base fixture, so they go down before it.
    shutdownAllRandomStreams();
    SquadronCommandTest::TearDown();
  }
  /// The ship of a one-ship squadron at a point.
  static Ship* ShipAt(const vector3& at, int player = 0) {
    Squadron* squadron = NewSquadron("Mover", player, 1);
    squadron->rouse();
    Ship* ship = squadron->getFirstShip();
    ship->setPosition(at);
    return ship;
  }
  // Gives null both when no command is active and when the active one is of another type, so
  // callers assert on the result before using it.
  template <class T>
  static T* Active(Squadron* squadron) {
    return dynamic_cast<T*>(squadron->getActiveCommand());
  }
};

// The events of one kind published while it listens.
struct GuardEventLog : GameEventSys::Listener {
  // Registration lasts as long as the object, so a log counts only what is published between its
  // declaration and the end of its scope. Declare it ahead of the commands it has to observe.
  explicit GuardEventLog(int32_t kind) : kind(kind) { GameEventSys::Instance()->RegisterClient(this); }
  ~GuardEventLog() { GameEventSys::Instance()->UnregisterClient(this); }
  void OnEvent(const GameEventSys::Event& event) override {
    if (event.m_type == kind) ++count;
  }
  int32_t kind;
  int count = 0;
};

TEST(TrailTargetTest, OutOfPlaceByDistanceAndHeading) {
  // The squadron sits at the origin; the target is offset along x at the given distance.
  const vector3 away(1, 0, 0), closing(-1, 0, 0), sideways(0, 0, 1), still(0, 0, 0);
  // The desired distance D is 100 throughout, so the limits are 110 and 90. Between them the sign
  // of velocity times offset decides: at 100, closing gives -100 and is in place, while sideways
  // or still gives 0 and counts as out of place, the same as moving away.
  const struct {
    float distance;
    vector3 velocity;
    bool expected;
  } cases[] = {
      {110.0f, closing, false},  // exactly 1.1 D: not beyond it, and closing in
      {110.5f, closing, true},   // beyond 1.1 D: always out of place
      {100.0f, away, true},      // between 0.9 D and 1.1 D moving away
      {100.0f, sideways, true},  // ... or sideways (dot product 0)
      {100.0f, still, true},
      {100.0f, closing, false},  // ... but not closing in
      {89.0f, away, false},      // inside 0.9 D: never
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, TrailTargetCommand::outOfPlace(vector3(c.distance, 0, 0), c.velocity, 100.0f))
        << "at " << c.distance;
}

TEST_F(GuardTest, ThreeObjectsDrawThreeNumbersAndAnEmptyListEndsAtOnce) {
  Squadron* guard = Squad();
  Selection objects;
  for (float x : {1000.0f, 2000.0f, 3000.0f}) objects.push_back(ShipAt(vector3(x, 0, 0)));
  // This is a copy, taken before the command exists, so advancing it leaves the real stream alone.
  // Three objects must cost exactly three draws, although a shuffle of three could manage with
  // two; one draw more or less would shift the numbers every later user of the stream gets.
  RandomStream expected = randomStreams->stream(RS_Commands);
  for (int i = 0; i < 3; ++i) expected.hashRandom();
  GuardCommand command(guard, objects, Command::CO_Game, vector3::zero);
  uint32_t a[5], b[5];
  // Comparing the full state, not just the next number, shows that both streams will go on
  // identically.
  expected.parametersGet(a[0], a[1], a[2], a[3], a[4]);
  randomStreams->stream(RS_Commands).parametersGet(b[0], b[1], b[2], b[3], b[4]);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], b[i]) << "state word " << i;
  ASSERT_EQ(3u, command.getGuarded().size());
  // The shuffle may have changed the order, so the list is compared by contents, and the target is
  // checked against the command's own first entry, not against the first object passed in.
  EXPECT_TRUE(command.getGuarded().equalContents(objects));
  EXPECT_EQ(command.getGuarded()[0], command.getTarget());

  GuardCommand empty(guard, Selection(), Command::CO_Game, vector3::zero);
  EXPECT_FALSE(empty.update(0.1f));
}

TEST_F(GuardTest, TheNextGuardedObjectTakesOverWhenTheFirstDies) {
  Squadron* guard = Squad();
  Selection objects;
  for (float x : {1000.0f, 2000.0f}) objects.push_back(ShipAt(vector3(x, 0, 0)));
  ASSERT_TRUE(guard->orderGuardCommand(objects, 0, Command::CO_Player, vector3::zero));
  GuardCommand* command = Active<GuardCommand>(guard);
  ASSERT_NE(command, nullptr);
  ASSERT_TRUE(command->update(0.1f));
  // Which ship comes first depends on the shuffle, so both are read from the command and not from
  // the selection that was ordered.
  Sob* first = command->getGuarded()[0];
  Sob* second = command->getGuarded()[1];
  EXPECT_EQ(first, command->getTarget());
  first->makeDead(Sob::Retired, 0);
  // A single update both notices the death and moves on to the next object; the command does not
  // end or spend a step without a target.
  EXPECT_TRUE(command->update(0.1f));
  EXPECT_EQ(second, command->getTarget());
  EXPECT_EQ(GuardCommand::GuardTrailing, command->getState());
  second->makeDead(Sob::Retired, 0);
  EXPECT_FALSE(command->update(0.1f)) << "every guarded object has died";
}

TEST_F(GuardTest, AnOverlappingGuardOrderOnlyReplacesTheList) {
  Squadron* guard = Squad();
  Ship* a = ShipAt(vector3(1000, 0, 0));
  Ship* b = ShipAt(vector3(2000, 0, 0));
  Ship* c = ShipAt(vector3(3000, 0, 0));
  Selection first;
  first.push_back(a);
  ASSERT_TRUE(guard->orderGuardCommand(first, 0, Command::CO_Player, vector3::zero));
  GuardCommand* running = Active<GuardCommand>(guard);
  ASSERT_NE(running, nullptr);
  Selection overlapping;
  overlapping.push_back(b);
  overlapping.push_back(a);
  // False here does not mean the order was ignored: no new command was started, but the running
  // one took over the new list. Sharing one object, a, is enough for that.
  EXPECT_FALSE(guard->orderGuardCommand(overlapping, 0, Command::CO_Player, vector3::zero));
  EXPECT_EQ(running, guard->getActiveCommand());
  EXPECT_TRUE(running->getGuarded().equalContents(overlapping));
  Selection other;
  other.push_back(c);
  // The list {c} has nothing in common with {b, a}, so this order starts a new command. From here
  // on the active command is fetched again instead of going through the earlier pointer.
  EXPECT_TRUE(guard->orderGuardCommand(other, 0, Command::CO_Player, vector3::zero));
  ASSERT_NE(Active<GuardCommand>(guard), nullptr);
  EXPECT_EQ(c, Active<GuardCommand>(guard)->getTarget());
}

TEST_F(GuardTest, TheDesiredDistanceOfALoneTargetCountsItsRadius) {
  Squadron* guard = Squad();
  Ship* lone = ShipAt(vector3(1000, 0, 0));
  Selection objects;
  objects.push_back(lone);
  GuardCommand command(guard, objects, Command::CO_Game, vector3::zero);
  // No guard record on the type: the trailing distance is the default 50.
  const float expected = 50.0f + lone->GetBoundingSphere().radius + 0.5f * guard->getMainFormation()->getFormationWidth();
  EXPECT_FLOAT_EQ(expected, command.getDesiredDistance());
}

TEST_F(GuardTest, RepairCandidatesRankByDamageHealthThenDistanceAndTiesGoToTheLater) {
  Ship* reference = ShipAt(vector3::zero);
  // The undamaged ship is by far the nearest, at 100 against 500 and 900, so ranking it last
  // proves that damage outweighs distance. The ships at 900 are equally far away, which leaves
  // health alone to separate them.
  Ship* whole = ShipAt(vector3(100, 0, 0));
  Ship* hurt = ShipAt(vector3(900, 0, 0));
  Ship* worse = ShipAt(vector3(900, 0, 0));
  Ship* nearer = ShipAt(vector3(500, 0, 0));
  Ship* twin = ShipAt(vector3(900, 0, 0));
  for (Ship* ship : {hurt, twin}) ship->setCurrentHealth(0.5f * ship->getMaxHealth());
  worse->setCurrentHealth(0.25f * worse->getMaxHealth());
  nearer->setCurrentHealth(0.5f * nearer->getMaxHealth());
  RepairByLatchingCommand::RepairCompare compare(reference);
  const struct {
    Ship* x;
    Ship* y;
    bool before;
    const char* why;
  } cases[] = {
      {hurt, whole, true, "damaged before whole"},
      {whole, hurt, false, "whole after damaged"},
      {worse, hurt, true, "lower health fraction first"},
      {nearer, hurt, true, "equal health: the nearer"},
      {hurt, nearer, false, "equal health: not the farther"},
      {twin, hurt, true, "a full tie counts as before"},
  };
  // Because a full tie answers true, this comparison is not a strict ordering, which std::sort and
  // the ordered containers require.
  for (const auto& c : cases) EXPECT_EQ(c.before, compare.Compare(c.x, c.y)) << c.why;
  Selection tied(UntrackedMask);
  tied.push_back(hurt);
  // The twin is pushed second and matches the first in health and distance, so it can only win
  // through the tie rule.
  tied.push_back(twin);
  EXPECT_EQ(twin, tied.minElement(compare)) << "the later of two tied candidates";
}

TEST_F(GuardTest, CommandsWithoutAWorkableTargetEnd) {
  GuardEventLog failures(GE_ShipCaptureFailed);
  GuardEventLog refused(GE_CommandCouldNotBeIssued);
  // Plain ships have no repair, capture or salvage manager, and no carrier takes anyone in.
  Ship* plain = ShipAt(vector3(1000, 0, 0), 1);
  Squadron* repairer = Squad();
  Selection candidates;
  candidates.push_back(plain);
  // The constructor does the filtering, so the list is already empty before the first update,
  // which then has nothing to work on and ends the command.
  RepairByLatchingCommand repair(repairer, candidates, Command::CO_Game, vector3::zero);
  EXPECT_TRUE(repair.getCandidates().empty()) << "only ships with a repair manager are kept";
  EXPECT_FALSE(repair.update(0.1f));
  Squadron* capturer = Squad();
  CaptureCommand capture(capturer, plain->getSobID(), Command::CO_Game);
  EXPECT_FALSE(capture.update(0.1f));
  // One failure event in total, counted over the repair command as well as the construction and
  // update of the capture.
  EXPECT_EQ(1, failures.count);
  SalvageCommand salvage(Squad(), plain->getSobID(), Command::CO_Game);
  EXPECT_FALSE(salvage.update(0.1f));
  Squadron* retiring = Squad();
  // The order itself is accepted and becomes the active command; the lack of a carrier only shows
  // in its first update, which ends it and publishes the refusal.
  ASSERT_TRUE(retiring->orderRetireCommand(0, Command::CO_Player));
  ASSERT_NE(Active<RetireCommand>(retiring), nullptr);
  EXPECT_FALSE(Active<RetireCommand>(retiring)->update(0.1f));
  // This log has listened since the start of the test, so a count of one also shows that the
  // repair, capture and salvage commands did not publish this event.
  EXPECT_EQ(1, refused.count);
}

TEST_F(GuardTest, TheSameCaptureOrSalvageAgainKeepsTheRunningCommand) {
  Ship* target = ShipAt(vector3(1000, 0, 0), 1);
  Ship* other = ShipAt(vector3(2000, 0, 0), 1);
  Squadron* capturer = Squad();
  capturer->orderCaptureCommand(target->getSobID(), 0, Command::CO_Player);
  Command* capture = capturer->getActiveCommand();
  ASSERT_NE(Active<CaptureCommand>(capturer), nullptr);
  capturer->orderCaptureCommand(target->getSobID(), 0, Command::CO_Player);
  // The same pointer means the repeated order left the running command in place and did not
  // restart it.
  EXPECT_EQ(capture, capturer->getActiveCommand());
  capturer->orderCaptureCommand(other->getSobID(), 0, Command::CO_Player);
  ASSERT_NE(Active<CaptureCommand>(capturer), nullptr);
  // For a different target only the target's ID is checked, which holds whether the order replaces
  // the command or redirects it.
  EXPECT_EQ(other->getSobID().getID(), Active<CaptureCommand>(capturer)->getTargetID().getID());

  // A second squadron goes through the same three steps for salvage: first order, same target
  // again, then another target.
  Squadron* salvager = Squad();
  salvager->orderSalvageCommand(target->getSobID(), 0, Command::CO_Player);
  Command* salvage = salvager->getActiveCommand();
  ASSERT_NE(Active<SalvageCommand>(salvager), nullptr);
  salvager->orderSalvageCommand(target->getSobID(), 0, Command::CO_Player);
  EXPECT_EQ(salvage, salvager->getActiveCommand());
  salvager->orderSalvageCommand(other->getSobID(), 0, Command::CO_Player);
  ASSERT_NE(Active<SalvageCommand>(salvager), nullptr);
  EXPECT_EQ(other->getSobID().getID(), Active<SalvageCommand>(salvager)->getTargetID().getID());
}

}  // namespace
}  // namespace squadtest

// The hyperspace commands: jumps on the map and off it, gate pairs and the jumps through them,
// and de-spawning, with their costs, their waits and the orders that wait for them.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/tkfixed.h"
#include "support/report_capture.h"
#include "support/save_image.h"
#include "game/commands/paradecommand.h"
#include "game/ships/shiphold.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/parade.h"
#include "game/squadrons/squadronhold.h"
#include "tests/game/commands/hyperspace_fixture.h"

namespace squadtest {
namespace {

using RU = Player::RU;

// ---- costs -----------------------------------------------------------------------------------------

TEST_F(HyperspaceCommandTest, AJumpsPriceIsLoweredToTheMaximumThenRaisedToTheMinimum) {
  // Both ship types have cost factor 1 and three ships, so the cases differ in the maximum cost a
  // ship alone: 400 for Costly, 40 for Capped.
  struct Case {
    const char* type;
    float expected;  // the three ships over 10000 units
  };
  // 10000 × 0.1 × 1 = 1000 a ship: 400 at most; a maximum of 40 under a minimum of 50 gives 50.
  for (const Case& c : {Case{"Costly", 3 * 400.0f}, Case{"Capped", 3 * 50.0f}}) {
    SCOPED_TRACE(c.type);
    // Passing the type as the squadron's name too keeps the two squadrons, which stand at the same
    // point, apart by name.
    Squadron* squadron = At(c.type, 0, vector3::zero, c.type);
    // The price is a static calculation over the ships and the two end points. No order is given
    // and no resources are set, so the test covers the formula apart from payment.
    EXPECT_FLOAT_EQ(HyperspaceManager::costOfHyperspacingShips(squadron->getShips(), vector3::zero,
                                                               vector3(10000.0f, 0.0f, 0.0f)),
                    c.expected);
  }
}

// Costs are fixed-point with 10 fraction bits, so a product of two raw values has to be shifted
// back by 10. For the first pair this is 30720 × 1536 = 47185920, shifted to 46080 raw, which is
// 45 units.
TEST_F(HyperspaceCommandTest, AGatesUseCostIsMultipliedIn64BitsAndClampedTo32) {
  Squadron* gate = At("Gate", 0, vector3::zero, "gate");
  // The use cost of 4000000000 and the factor of 2000000 multiply far past the roughly 2097152
  // units that a 32-bit raw value can hold, so a product that wrapped instead of stopping at the
  // limit would show.
  Squadron* dear = At("DearGate", 0, vector3::zero, "dear");
  Squadron* user = At("Traveller", 0, vector3::zero, "user");
  Squadron* rich = At("Rich", 0, vector3::zero, "rich");
  // A Jumper has the ability to pass gates but none to form them, so it can stand in the gate's
  // place as a squadron without a gate record.
  Squadron* plain = At("Jumper", 0, vector3::zero, "plain");
  // (30 × 1024) × int(1.5 × 1024) >> 10.
  EXPECT_EQ(HyperSpaceViaGateCommand::getCostOfUsingGate(user, gate).raw, (30 * 1024 * 1536) >> 10);
  EXPECT_EQ(HyperSpaceViaGateCommand::getCostOfUsingGate(rich, dear).raw, std::numeric_limits<int32_t>::max());
  // No gate record on the gate side, or no squadron: nothing.
  EXPECT_EQ(HyperSpaceViaGateCommand::getCostOfUsingGate(user, plain).raw, 0);
  EXPECT_EQ(HyperSpaceViaGateCommand::getCostOfUsingGate(nullptr, gate).raw, 0);
  // The set-up cost depends on the gate squadron alone, with no user's factor: 100 units are
  // 102400 raw.
  EXPECT_EQ(FormHyperspaceGateCommand::costOfSettingUpGate(gate).raw, 100 * 1024);
}

// The jump is 10000 units long, so each ship is charged the maximum of 400 and the squadron 1200
// units, or 1228800 raw. The second case holds 1228799 raw, the smallest possible shortfall, which
// checks that the comparison lets an equal amount through.
TEST_F(HyperspaceCommandTest, APlayerExactlyAbleToPayJumpsAndOneUnitIn1024ShortDoesNot) {
  const int32_t price = RU::fromFloat(3 * 400.0f).raw;
  struct Case {
    int32_t resources;
    bool jumps;
  };
  for (const Case& c : {Case{price, true}, Case{price - 1, false}}) {
    SCOPED_TRACE(c.resources);
    // Made anew for each case, so the events of the first jump are not in the list compared for
    // the second. Its destructor takes it off the event system at the end of the pass.
    StatusLog log;
    SetResources(0, c.resources);
    Squadron* squadron = At("Costly", 0, vector3::zero, "payer");
    Jump(squadron, vector3(10000.0f, 0.0f, 0.0f));
    // The order is accepted in both cases. Whether the player can pay is settled in the command's
    // first update, not when it is ordered.
    ASSERT_NE(Active<HyperSpaceCommand>(squadron), nullptr);
    Step({squadron});
    if (c.jumps) {
      EXPECT_EQ(Resources(0), 0);
      ASSERT_NE(Active<HyperSpaceCommand>(squadron), nullptr);
      EXPECT_EQ(Active<HyperSpaceCommand>(squadron)->getState(), HyperSpaceCommand::Entering);
      // A jump that is paid for publishes kind 0 as it enters; one that is too dear publishes kind
      // 6 and the command ends, with the resources untouched.
      EXPECT_EQ(log.kinds, (std::vector<int32_t>{0}));
    } else {
      EXPECT_EQ(Resources(0), price - 1);
      EXPECT_EQ(Active<HyperSpaceCommand>(squadron), nullptr);
      EXPECT_EQ(log.kinds, (std::vector<int32_t>{6}));
    }
    // Ends the paid jump, which is still entering, before the next case gives the same player new
    // resources and another squadron.
    squadron->killAllCommands();
  }
}

// ---- jumps -----------------------------------------------------------------------------------------

TEST_F(HyperspaceCommandTest, AJumpPaysEntersTravelsArrivesRecoversAndThenRunsTheOrderThatWaited) {
  // Follows one jump from order to arrival, sampling the state before each step. On the way, in
  // transit, it tries the two things that must not disturb a jump: a new destination and another
  // order.
  StatusLog log;
  SetResources(0, RU::fromInt(5000).raw);
  Squadron* squadron = Jumper(0, vector3::zero);
  const vector3 to(3000.0f, 0.0f, 0.0f);
  Jump(squadron, to);
  std::vector<int32_t> states;
  bool ordered = false;
  // The loop ends when the jump is no longer the active command. The limit of 400 steps, 40 s of
  // game time, keeps a jump that never ends from hanging the test.
  for (int step = 0; step < 400 && Active<HyperSpaceCommand>(squadron) != nullptr; ++step) {
    auto* jump = Active<HyperSpaceCommand>(squadron);
    // Records a state when it differs from the last one sampled. A state entered and left within a
    // single step would not be listed.
    if (states.empty() || states.back() != jump->getState()) states.push_back(jump->getState());
    // The flag makes these checks run once, although transit lasts for many steps.
    if (jump->getState() == HyperSpaceCommand::InTransit && !ordered) {
      ordered = true;
      EXPECT_TRUE(squadron->isInHyperspace());
      // A second destination changes nothing once one is set.
      jump->bringOnMap(vector3(-9000.0f, 0.0f, 0.0f), false);
      EXPECT_EQ(jump->getDestinationDtrm(), to);
      EXPECT_TRUE(squadron->isInHyperspace());
      // The jump is never interrupted: the move waits.
      squadron->orderMoveCommand(vector3(3000.0f, 0.0f, 500.0f), 0, false, Command::CO_Player);
      EXPECT_EQ(squadron->getActiveCommand(), jump);
      // The move is kept as the frustrated command, and it becomes the active one once the jump
      // has ended, as the last check shows.
      EXPECT_NE(squadron->getFrustratedCommand(), nullptr);
    }
    Step({squadron});
  }
  // These are the raw state values in the order they were seen. Value 1 does not turn up in this
  // run; a change to the state numbering changes this list and the states read from saved games.
  EXPECT_EQ(states, (std::vector<int32_t>{0, 2, 3, 4, 5, 6}));
  // Three ships over 3000 units: 3000 × 0.1 × 2 = 600, lowered to 300 each.
  EXPECT_EQ(Resources(0), RU::fromInt(5000 - 900).raw);
  // Checked straight after the step in which the jump ended, before the waiting move towards z =
  // 500 can take the squadron far from its point of arrival.
  EXPECT_LT((squadron->getMainFormation()->getPosition() - to).length(), 50.0f);
  // Kind 0 is published on entry and kind 2 on arrival. The refused destination and the waiting
  // move add no events.
  EXPECT_EQ(log.kinds, (std::vector<int32_t>{0, 2}));
  ASSERT_NE(squadron->getActiveCommand(), nullptr);
  EXPECT_EQ(squadron->getActiveCommand()->getCommandType(), COMMAND_Move);
}

TEST_F(HyperspaceCommandTest, AnOffMapJumpPaysNothingAndWaitsUntilBroughtOnMap) {
  StatusLog log;
  // 777 is a raw amount, less than one unit. It could not pay even the minimum of 50 a ship, so
  // the jump going ahead shows that no price is asked.
  SetResources(0, 777);
  Squadron* squadron = Jumper(0, vector3(100.0f, 0.0f, 0.0f));
  squadron->orderOffMapHyperspaceCommand(0, Command::CO_Game, false);
  auto* jump = Active<HyperSpaceCommand>(squadron);
  ASSERT_NE(jump, nullptr);
  EXPECT_TRUE(jump->isOffMap());
  // 200 steps are 20 s, well past the ship type's transit time of 6 s, so the squadron is held by
  // the lack of a destination and not by a timer.
  Step({squadron}, 200);
  ASSERT_EQ(Active<HyperSpaceCommand>(squadron), jump);
  EXPECT_EQ(jump->getState(), HyperSpaceCommand::InTransit);
  EXPECT_TRUE(squadron->isInHyperspace());
  EXPECT_EQ(Resources(0), 777);
  // Going off the map is silent: the entry event of an ordinary jump is not published.
  EXPECT_TRUE(log.kinds.empty());
  const vector3 back(-4000.0f, 0.0f, 2000.0f);
  jump->bringOnMap(back, false);
  // The squadron leaves hyperspace within the call itself, before the next step. The command still
  // needs a few updates to finish, which the next line gives it.
  EXPECT_FALSE(squadron->isInHyperspace());
  Step({squadron}, 3);
  EXPECT_EQ(Active<HyperSpaceCommand>(squadron), nullptr);
  EXPECT_LT((squadron->getMainFormation()->getPosition() - back).length(), 50.0f);
  // Coming back publishes the same arrival event as an ordinary jump.
  EXPECT_EQ(log.kinds, (std::vector<int32_t>{2}));
}

// The first step pays and starts the entry effect. Ending the effect by hand must then do the
// whole handover in that call, so the state, the squadron's flag and the manager's group are
// checked without another step.
TEST_F(HyperspaceCommandTest, SkippingTheEntryEffectHandsTheSquadronToTheManagerAtOnce) {
  SetResources(0, RU::fromInt(5000).raw);
  Squadron* squadron = Jumper(0, vector3::zero);
  Jump(squadron, vector3(2000.0f, 0.0f, 0.0f));
  Step({squadron});
  auto* jump = Active<HyperSpaceCommand>(squadron);
  ASSERT_NE(jump, nullptr);
  ASSERT_EQ(jump->getState(), HyperSpaceCommand::Entering);
  jump->jumpEffectToEnd();
  EXPECT_EQ(jump->getState(), HyperSpaceCommand::InTransit);
  EXPECT_TRUE(squadron->isInHyperspace());
  EXPECT_EQ(manager()->groups().size(), 1u);
}

TEST_F(HyperspaceCommandTest, AJumpRefusedByTheManagerEndsWithoutCost) {
  // The three ships need 900 units for this jump, so 5000 is ample and a lack of resources cannot
  // be what ends the command.
  SetResources(0, RU::fromInt(5000).raw);
  // The squadron stands within an enemy inhibitor's range.
  InhibitorShip(1, vector3(50.0f, 0.0f, 0.0f));
  Squadron* squadron = Jumper(0, vector3::zero);
  Jump(squadron, vector3(2000.0f, 0.0f, 0.0f));
  Step({squadron});
  EXPECT_EQ(Active<HyperSpaceCommand>(squadron), nullptr);
  EXPECT_EQ(Resources(0), RU::fromInt(5000).raw);
}

// ---- gates -----------------------------------------------------------------------------------------

class HyperspaceGateTest : public HyperspaceCommandTest {
 protected:
  // Makes two new gate squadrons 20000 units apart and orders each to pair with the other. No step
  // is run, so the gates are not yet open when it returns; the tests step both ends to open them.
  void Pair(Command::CommandOrigin origin) {
    a = At("Gate", 0, vector3::zero, "a");
    b = At("Gate", 0, vector3(20000.0f, 0.0f, 0.0f), "b");
    a->orderFormHyperspaceGateCommand(b, 0, origin);
    b->orderFormHyperspaceGateCommand(a, 0, origin);
    // A failed ASSERT leaves this helper but not the test that called it, so the test would carry
    // on with a pair that is not set up.
    ASSERT_NE(Active<FormHyperspaceGateCommand>(a), nullptr);
    ASSERT_NE(Active<FormHyperspaceGateCommand>(b), nullptr);
  }
  // The two ends of the last pair made, null until Pair runs. A second call points them at new
  // squadrons, so commands on the old pair have to be ended before it.
  Squadron* a = nullptr;
  Squadron* b = nullptr;
};

// Both squadrons have a set-up cost of 100, yet the player goes from 1000 to 900 and not to 800:
// the pair is charged, not each end. With a script as the origin nothing is taken.
TEST_F(HyperspaceGateTest, APairPaysItsSetUpCostOnceAndAScriptsPairNothing) {
  struct Case {
    Command::CommandOrigin origin;
    int32_t paid;
  };
  for (const Case& c : {Case{Command::CO_Player, 100}, Case{Command::CO_Script, 0}}) {
    SCOPED_TRACE(c.origin);
    StatusLog log;
    SetResources(0, RU::fromInt(1000).raw);
    Pair(c.origin);
    // Two steps are enough for both ends to pass from forming to open.
    Step({a, b}, 2);
    EXPECT_EQ(Resources(0), RU::fromInt(1000 - c.paid).raw);
    EXPECT_EQ(Active<FormHyperspaceGateCommand>(a)->getState(), FormHyperspaceGateCommand::Open);
    EXPECT_EQ(Active<FormHyperspaceGateCommand>(b)->getState(), FormHyperspaceGateCommand::Open);
    // Kind 4 is published for each end that opens, so a pair gives two.
    EXPECT_EQ(log.kinds, (std::vector<int32_t>{4, 4}));
    // Frees both ends before the next case overwrites a and b with a new pair at the same places.
    a->killAllCommands();
    b->killAllCommands();
  }
}

TEST_F(HyperspaceGateTest, AnOwnerUnableToPayClosesBothEnds) {
  // One unit less than the set-up cost of 100.
  SetResources(0, RU::fromInt(99).raw);
  Pair(Command::CO_Player);
  Step({a, b}, 2);
  EXPECT_EQ(Resources(0), RU::fromInt(99).raw);
  EXPECT_EQ(Active<FormHyperspaceGateCommand>(a)->getState(), FormHyperspaceGateCommand::Closed);
  // A closed gate's command stays the active one but has dropped its partner: a target id of 0
  // stands for no squadron.
  EXPECT_EQ(Active<FormHyperspaceGateCommand>(a)->getTargetSquadID(), 0u);
  EXPECT_EQ(Active<FormHyperspaceGateCommand>(b)->getState(), FormHyperspaceGateCommand::Closed);
}

// Covers a whole passage: payment, entry, arrival at the far end, and which orders the near gate
// lets replace its command during the passage and after it.
TEST_F(HyperspaceGateTest, AUserPaysPassesAndComesOutBesideTheOtherEndWhileTheGateHoldsItsPartner) {
  StatusLog log;
  SetResources(0, RU::fromInt(1000).raw);
  Pair(Command::CO_Player);
  Step({a, b}, 2);
  // A third gate far from the other two, needed as a different partner for a.
  Squadron* c = At("Gate", 0, vector3(0.0f, 0.0f, 30000.0f), "c");
  // The user stands within the gate's radius, so it counts as arrived at once.
  Squadron* user = At("Traveller", 0, vector3(-300.0f, 0.0f, 0.0f), "user");
  // Read after the pair has opened, so the set-up cost is already gone and the difference later is
  // the use cost alone.
  const int32_t before = Resources(0);
  // The gate is named by the id of its squadron's first ship, not by the squadron.
  user->orderHyperspaceViaGateCommand(a->getFirstShip()->getSobID(), 0, Command::CO_Player);
  auto* via = Active<HyperSpaceViaGateCommand>(user);
  ASSERT_NE(via, nullptr);
  // This command and the next are never given to a squadron. They serve as the incoming order that
  // the gate is asked about: one joins a with the new partner c, the other with b, its present
  // partner.
  FormHyperspaceGateCommand another(c, a, Command::CO_Player);
  FormHyperspaceGateCommand samePartner(b, a, Command::CO_Player);
  auto* gate = Active<FormHyperspaceGateCommand>(a);
  bool refusedInTransit = false;
  for (int step = 0; step < 300 && Active<HyperSpaceViaGateCommand>(user) != nullptr; ++step) {
    Step({a, b, user});
    // The answer is taken while the gate still lists ships in hyperspace. The flag is written
    // again on each such step, so the last answer during the passage is the one checked.
    if (user->isInHyperspace() && !gate->getShipsInHyperSpace().empty())
      refusedInTransit = !gate->canBeInterrupted(COMMAND_FormHyperspaceGate, &another);
  }
  EXPECT_TRUE(refusedInTransit);
  // 30 units at a factor of 1.5 are 45 units, paid once for the squadron and not for each of its
  // three ships.
  EXPECT_EQ(Resources(0), before - ((30 * 1024 * 1536) >> 10));
  // The two openings come first, then kind 1 as the user enters through the gate and kind 2 as it
  // arrives.
  EXPECT_EQ(log.kinds, (std::vector<int32_t>{4, 4, 1, 2}));
  // Out beside the far end, 700 units on along the way in.
  EXPECT_LT((user->getMainFormation()->getPosition() - vector3(20700.0f, 0.0f, 0.0f)).length(), 60.0f);
  // The gate clears its list of travelling ships in its own update, so both ends get one more step
  // after the user has come out.
  Step({a, b});
  EXPECT_TRUE(gate->getShipsInHyperSpace().empty());
  // With nobody in transit a new partner may replace the pairing. An order for the partner it
  // already has is refused, as is a plain move.
  EXPECT_TRUE(gate->canBeInterrupted(COMMAND_FormHyperspaceGate, &another));
  EXPECT_FALSE(gate->canBeInterrupted(COMMAND_FormHyperspaceGate, &samePartner));
  EXPECT_FALSE(gate->canBeInterrupted(COMMAND_Move, nullptr));
}

TEST_F(HyperspaceGateTest, AGateLostBeforeTransitEndsTheUserWithStatus3AndAnEnemyGateEndsItUnmoved) {
  SetResources(0, RU::fromInt(1000).raw);
  Pair(Command::CO_Player);
  Step({a, b}, 2);
  // An enemy's squadron ordered through this gate ends before it moves.
  Squadron* enemy = At("Traveller", 1, vector3(-3000.0f, 0.0f, 0.0f), "enemy");
  enemy->orderHyperspaceViaGateCommand(a->getFirstShip()->getSobID(), 1, Command::CO_Player);
  // The order itself is accepted for an enemy's gate; the command finds the gate unusable in its
  // first update and ends there.
  ASSERT_NE(Active<HyperSpaceViaGateCommand>(enemy), nullptr);
  Step({enemy});
  EXPECT_EQ(Active<HyperSpaceViaGateCommand>(enemy), nullptr);
  // An exact comparison, since the squadron must not have started its approach at all.
  EXPECT_EQ(enemy->getMainFormation()->getPosition(), vector3(-3000.0f, 0.0f, 0.0f));
  // A friend far away approaches; the far end's pairing is then lost.
  Squadron* user = At("Traveller", 0, vector3(-3000.0f, 0.0f, 0.0f), "user");
  user->orderHyperspaceViaGateCommand(a->getFirstShip()->getSobID(), 0, Command::CO_Player);
  Step({user});
  ASSERT_NE(Active<HyperSpaceViaGateCommand>(user), nullptr);
  EXPECT_EQ(Active<HyperSpaceViaGateCommand>(user)->getState(), HyperSpaceViaGateCommand::Approaching);
  // Made after the gates have opened, so their two events of kind 4 are not recorded.
  StatusLog log;
  // Ending the command of b breaks the pair from the far side. The user was sent to a, so it has
  // to learn of the loss through the near gate.
  b->killAllCommands();
  // The near gate is listed ahead of the user, so it is updated first and the user meets the
  // changed gate within the same step.
  Step({a, user});
  EXPECT_EQ(Active<HyperSpaceViaGateCommand>(user), nullptr);
  EXPECT_EQ(log.kinds, (std::vector<int32_t>{3}));
}

TEST_F(HyperspaceGateTest, ASecondOrderForTheSameGateIsRefusedAndOneForAnotherGateReplacesIt) {
  SetResources(0, RU::fromInt(1000).raw);
  Pair(Command::CO_Player);
  Step({a, b}, 2);
  Squadron* user = At("Traveller", 0, vector3(-3000.0f, 0.0f, 0.0f), "user");
  user->orderHyperspaceViaGateCommand(a->getFirstShip()->getSobID(), 0, Command::CO_Player);
  Step({user});
  auto* first = Active<HyperSpaceViaGateCommand>(user);
  ASSERT_NE(first, nullptr);
  user->orderHyperspaceViaGateCommand(a->getFirstShip()->getSobID(), 0, Command::CO_Player);
  // The pointer is unchanged, so the approach under way goes on and is not started again from the
  // beginning.
  EXPECT_EQ(Active<HyperSpaceViaGateCommand>(user), first);
  user->orderHyperspaceViaGateCommand(b->getFirstShip()->getSobID(), 0, Command::CO_Player);
  ASSERT_NE(Active<HyperSpaceViaGateCommand>(user), nullptr);
  // The command is fetched again, because the replaced one may no longer exist and first must not
  // be used after the second order.
  EXPECT_EQ(Active<HyperSpaceViaGateCommand>(user)->getGateTarget().getID(), b->getFirstShip()->getSobID().getID());
}

TEST_F(HyperspaceGateTest, ACarrierRallyingAtAnOpenGateSendsItsLaunchedSquadronsThroughIt) {
  // What a hold asks of its rally ship, and the order it gives when the answer is "open".
  ShipsUpCalls ships = shipsUpCalls();
  // The gate's and the hold's calls are added to a copy of the current table, which keeps the
  // order rule set by the fixture. Filling an empty table would lose it.
  FormHyperspaceGateCommand::fillUpCalls(ships);
  squadronHoldFillUpCalls(ships);
  setShipsUpCalls(ships);
  SetResources(0, RU::fromInt(1000).raw);
  // Launched within the gate's radius, so it counts as arrived at once.
  Squadron* user = At("Traveller", 0, vector3(-300.0f, 0.0f, 0.0f), "user");
  // A state of -1 means that the ship has no gate, and a null ship gets the same answer.
  EXPECT_EQ(shipsUpCalls().gateState(user->getFirstShip()), -1);
  EXPECT_EQ(shipsUpCalls().gateState(nullptr), -1);
  Pair(Command::CO_Player);
  EXPECT_EQ(shipsUpCalls().gateState(a->getFirstShip()), FormHyperspaceGateCommand::Forming);
  Step({a, b}, 2);
  // The hold compares the state with a constant of its own. This ties that constant to the state a
  // gate has after opening; if the two drift apart, launched squadrons are no longer sent through.
  EXPECT_EQ(shipsUpCalls().gateState(a->getFirstShip()), ShipHold::kGateFormedState);
  EXPECT_EQ(shipsUpCalls().gateState(b->getFirstShip()), ShipHold::kGateFormedState);
  // The call takes the gate ship itself, unlike the squadron's order, which takes an id. The
  // command must still end up with that ship's id as its target.
  shipsUpCalls().orderHyperspaceViaGate(user, a->getFirstShip(), 0);
  auto* via = Active<HyperSpaceViaGateCommand>(user);
  ASSERT_NE(via, nullptr);
  EXPECT_EQ(via->getGateTarget().getID(), a->getFirstShip()->getSobID().getID());
  for (int step = 0; step < 600 && Active<HyperSpaceViaGateCommand>(user) != nullptr; ++step) Step({a, b, user});
  EXPECT_EQ(Active<HyperSpaceViaGateCommand>(user), nullptr);
  EXPECT_LT((user->getMainFormation()->getPosition() - vector3(20700.0f, 0.0f, 0.0f)).length(), 60.0f);
  // A closed gate is no longer open.
  b->killAllCommands();
  // The near gate notices the loss of its partner in its own update, so its state is read after a
  // step.
  Step({a});
  EXPECT_EQ(shipsUpCalls().gateState(a->getFirstShip()), FormHyperspaceGateCommand::Closed);
}

// ---- de-spawning -------------------------------------------------------------------------------------

TEST_F(HyperspaceCommandTest, ADespawnedSquadronWaitsAwayAndComesBackExactlyWhereSpawnedWithItsOrderAfter) {
  Squadron* squadron = Jumper(0, vector3(100.0f, 0.0f, 0.0f));
  squadron->orderDespawnCommand(0, Command::CO_Script);
  auto* away = Active<DeSpawnCommand>(squadron);
  ASSERT_NE(away, nullptr);
  // A negative transit time marks a stay without an end: the squadron waits until spawn is called.
  EXPECT_EQ(away->getTransitTime(), -1.0f);
  Step({squadron}, 50);
  EXPECT_EQ(away->getState(), DeSpawnCommand::Away);
  EXPECT_TRUE(squadron->isInHyperspace());
  squadron->orderMoveCommand(vector3(0.0f, 0.0f, 900.0f), 0, false, Command::CO_Player);
  // The command away is not interrupted, so the move waits and takes over after the squadron has
  // been spawned.
  EXPECT_EQ(squadron->getActiveCommand(), away);
  // Another squadron stands at the point: without repositioning the formation goes there all
  // the same, and without effects the command ends in the update that places it.
  const vector3 point(5000.0f, 0.0f, 0.0f);
  Jumper(0, point, "there");
  away->spawn(point, false, false);
  // The squadron is out of hyperspace as soon as spawn returns, while its formation is checked at
  // the new point after the next update.
  EXPECT_FALSE(squadron->isInHyperspace());
  Step({squadron});
  // Compared exactly, without the tolerance used for jumps, because the formation must not be
  // shifted to make room for the squadron already there.
  EXPECT_EQ(squadron->getMainFormation()->getPosition(), point);
  ASSERT_NE(squadron->getActiveCommand(), nullptr);
  EXPECT_EQ(squadron->getActiveCommand()->getCommandType(), COMMAND_Move);
}

// The counterpart with both flags set: the command stays active in ExitEffect while the progress
// runs up to 1, and ends when it is reached.
TEST_F(HyperspaceCommandTest, ASpawnWithEffectsEndsWhenTheExitEffectIsDone) {
  Squadron* squadron = Jumper(0, vector3(100.0f, 0.0f, 0.0f));
  squadron->orderDespawnCommand(0, Command::CO_Script);
  auto* away = Active<DeSpawnCommand>(squadron);
  ASSERT_NE(away, nullptr);
  Step({squadron});
  away->spawn(vector3(0.0f, 0.0f, 4000.0f), true, true);
  Step({squadron});
  ASSERT_EQ(Active<DeSpawnCommand>(squadron), away);
  EXPECT_EQ(away->getState(), DeSpawnCommand::ExitEffect);
  EXPECT_LT(squadron->getHyperspaceProgress(), 1.0f);
  int steps = 0;
  // Limited to 100 steps, or 10 s, so an effect that never finishes fails the check below instead
  // of hanging.
  while (Active<DeSpawnCommand>(squadron) != nullptr && steps < 100) {
    Step({squadron});
    ++steps;
  }
  EXPECT_EQ(Active<DeSpawnCommand>(squadron), nullptr);
  EXPECT_GE(squadron->getHyperspaceProgress(), 1.0f);
  // More than one step shows that the effect takes time and was not simply skipped.
  EXPECT_GT(steps, 1);
}

// ---- parades ----------------------------------------------------------------------------------------

/// A carrier type that jumps and has parade slots, and an escort type that parades with it.
class HyperspaceParadeTest : public HyperspaceCommandTest {
 protected:
  // The base set-up comes first because it makes the world and the order rule. The parade calls
  // are then added to the table it left, so the rule stays in force.
  void SetUp() override {
    HyperspaceCommandTest::SetUp();
    ASSERT_TRUE(ParadeFormation::install());
    ASSERT_TRUE(ParadeCommand::install());
    // The file's name is the one the Flagship gives as its parade data. It holds a single slot of
    // the kind 'misc', 400 units along z from the carrier.
    m_dir.write("scripts/Formations/Escort.lua", "paradeSlot('misc', {0, 0, 400}, {0, 0, 1}, {300, 0, 0}, 0)\n");
    ShipsUpCalls ships = shipsUpCalls();
    ParadeFormation::fillUpCalls(ships);
    setShipsUpCalls(ships);
    // The cost factor, the maximum and the minimum are all 0, so the carrier can jump without the
    // test giving its player resources.
    DefineShip("Flagship", "s.SquadronSize = 1\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                           "s.passiveFormation = 'delta'\ns.paradeData = 'Escort'\n"
                           "addAbility(s, 'HyperSpaceCommand', 1, 0, 0, 0, 0, 6)");
    // Escorts that fly to their slot and keep following it (no plain moves).
    DefineShip("Escort", "s.SquadronSize = 3\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                         "s.passiveFormation = 'delta'\naddAbility(s, 'MoveCommand', 1, 0)");
  }
  // Undoes this class's own set-up before the base class takes down the world beneath it.
  void TearDown() override {
    for (const char* name : {"ParadeFormation", "ParadeCommand"}) SaveObjectRegistryInstall(name, nullptr);
    ParadeManager::shutdown();
    HyperspaceCommandTest::TearDown();
  }
};

TEST_F(HyperspaceParadeTest, AParadeEndsWhenItsCarrierEntersHyperspaceOrIsInItAndGoesOnBeforeTheJumpStarts) {
  // How far the carrier has got when the escort is next updated. The two hyperspace checks a
  // parade needs, entering and already inside, are met by different values.
  enum Carrier { Idle, JumpOrdered, JumpEntering, EntrySkipped, DeSpawned };
  struct Case {
    const char* what;
    Carrier carrier;
    bool paradeGoesOn;
  };
  const Case cases[] = {
      {"carrier idle", Idle, true},
      // Ordered but still preparing: the jump has not started.
      {"jump ordered", JumpOrdered, true},
      {"jump entering", JumpEntering, false},
      // The entry effect skipped: the jump passes its entering state within one call.
      {"entry skipped", EntrySkipped, false},
      // De-spawning takes the carrier off the map without an entering state.
      {"carrier de-spawned", DeSpawned, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each case, so no carrier or parade of an earlier case is left over.
    NewGame();
    ASSERT_TRUE(Universe::Startup());
    ASSERT_TRUE(universe->allocateAndAddPlayers(std::vector<Universe::SlotInfo>(3)));
    Squadron* carrier = At("Flagship", 0, vector3::zero, "carrier");
    Squadron* escort = At("Escort", 0, vector3(500.0f, 0.0f, 500.0f), "escort");
    escort->addCommand(new ParadeCommand(escort, carrier->getFirstShip()->getSobID(), ParadeCommand::ParadeFly,
                                         Command::CO_Game));
    // One step brings the escort from the order into the flying state. The parade must be running
    // before the carrier leaves, or its end would prove nothing.
    Step({escort});
    ASSERT_NE(Active<ParadeCommand>(escort), nullptr);
    ASSERT_EQ(Active<ParadeCommand>(escort)->getParadeState(), ParadeCommand::ParadeStateFly);
    if (c.carrier == DeSpawned) {
      carrier->orderDespawnCommand(0, Command::CO_Script);
      Step({carrier});
      ASSERT_TRUE(carrier->isInHyperspace());
    } else if (c.carrier != Idle) {
      Jump(carrier, vector3(0.0f, 0.0f, 8000.0f));
      // Without this step the jump has not had its first update and is still preparing, which is
      // the JumpOrdered case.
      if (c.carrier != JumpOrdered) Step({carrier});
      // Goes from entering to transit with no update of the escort in between, so a parade that
      // looked for the entering state alone would miss the departure.
      if (c.carrier == EntrySkipped) Active<HyperSpaceCommand>(carrier)->jumpEffectToEnd();
    }
    // Only the escort is updated, which leaves the carrier in exactly the state the case has set
    // up.
    Step({escort});
    EXPECT_EQ(Active<ParadeCommand>(escort) != nullptr, c.paradeGoesOn);
  }
}

// ---- saving ------------------------------------------------------------------------------------------

Squadron* Named(const char* name) {
  // Looks through the awake and the sleeping squadrons of the three players and returns the first
  // with the name, or null. Needed after a load, which makes new squadron objects and leaves
  // earlier pointers useless.
  for (int player = 0; player < 3; ++player) {
    const Player* owner = universe->getPlayer(player);
    for (const PlayerSquadronList* list : {owner->getAwakeSquadrons(), owner->getSleepingSquadrons()})
      for (uint32_t i = 0; list != nullptr && i < list->size(); ++i)
        if (list->at(i)->getName() == name) return list->at(i);
  }
  return nullptr;
}

TEST_F(HyperspaceCommandTest, AJumpInTransitAndADespawnedSquadronGoOnAfterALoad) {
  SetResources(0, RU::fromInt(5000).raw);
  Squadron* jumper = Jumper(0, vector3::zero, "jumper");
  Jump(jumper, vector3(2000.0f, 0.0f, 0.0f));
  Squadron* hidden = Jumper(0, vector3(0.0f, 0.0f, 3000.0f), "hidden");
  hidden->orderDespawnCommand(0, Command::CO_Script);
  // Both squadrons are stepped, so the hidden one is away by the time the jumper is in transit.
  // The save then holds one command of each kind in its waiting state.
  for (int step = 0; step < 40 && Active<HyperSpaceCommand>(jumper)->getState() != HyperSpaceCommand::InTransit; ++step)
    Step({jumper, hidden});
  ASSERT_EQ(Active<HyperSpaceCommand>(jumper)->getState(), HyperSpaceCommand::InTransit);
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  NewGame();
  SaveGameData data(image, SSWM_Binary, "hyperspace.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  // The old pointers belong to the world that NewGame dropped, so both are looked up again by
  // name.
  jumper = Named("jumper");
  hidden = Named("hidden");
  ASSERT_NE(jumper, nullptr);
  ASSERT_NE(hidden, nullptr);
  auto* jump = Active<HyperSpaceCommand>(jumper);
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(jump->getState(), HyperSpaceCommand::InTransit);
  EXPECT_EQ(jump->getDestinationDtrm(), vector3(2000.0f, 0.0f, 0.0f));
  ASSERT_NE(Active<DeSpawnCommand>(hidden), nullptr);
  EXPECT_EQ(Active<DeSpawnCommand>(hidden)->getState(), DeSpawnCommand::Away);
  ASSERT_NE(manager(), nullptr);
  // The manager carries the de-spawned squadron as a group of its own beside the jumper's, and
  // both have to come back from the save.
  EXPECT_EQ(manager()->groups().size(), 2u);
  for (int step = 0; step < 300 && Active<HyperSpaceCommand>(jumper) != nullptr; ++step) Step({jumper, hidden});
  EXPECT_EQ(Active<HyperSpaceCommand>(jumper), nullptr);
  EXPECT_LT((jumper->getMainFormation()->getPosition() - vector3(2000.0f, 0.0f, 0.0f)).length(), 50.0f);
}

// A valid save is made, one state value in it is overwritten, and the load must then fail with a
// message naming that value instead of going on with a state that has no entry.
TEST_F(HyperspaceCommandTest, ARestoredStateOutsideItsCommandsTableFailsTheLoad) {
  struct Case {
    const char* chunk;
    int32_t state;
    const char* failure;
  };
  // The jump's states were seen to run up to 6, so 7 is the first value past them.
  const Case cases[] = {
      {"HyperSpaceCommand", 7, "unknown state (7) in the hyperspace command"},
      {"DeSpawnCommand", 5, "the chunk DeSpawnCommand holds the unknown state 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunk);
    NewGame();
    ASSERT_TRUE(Universe::Startup());
    ASSERT_TRUE(universe->allocateAndAddPlayers(std::vector<Universe::SlotInfo>(3)));
    Squadron* squadron = Jumper(0, vector3::zero, "wing");
    // The squadron needs the command whose chunk is to be patched, or the image would not contain
    // that chunk.
    if (std::string(c.chunk) == "DeSpawnCommand")
      squadron->orderDespawnCommand(0, Command::CO_Script);
    else
      squadron->orderOffMapHyperspaceCommand(0, Command::CO_Game, false);
    std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
    // Finds the chunk's name first and then the next "m_State:" after it, because other objects in
    // the image may have a field of the same name. The four bytes that follow the label are
    // replaced.
    vr2test::Patch32(image, vr2test::After(image, "m_State:", vr2test::After(image, c.chunk)),
                     static_cast<uint32_t>(c.state));
    NewGame();
    SaveGameData data(image, SSWM_Binary, "hyperspace.sav");
    // In place before the load, so that the reports the failing load is expected to make are
    // caught here.
    vr2test::ReportCapture capture;
    EXPECT_FALSE(vr2test::LoadGameImage(data));
    EXPECT_NE(data.failure().find(c.failure), std::string::npos) << data.failure();
  }
}

}  // namespace
}  // namespace squadtest

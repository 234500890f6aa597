// Squadron command orders: halting (with and without leaving strike groups), attacking in
// groups that keep their arrangement, docking, harvesting, launching and parading, and whose
// squadrons an order may command.

#include "game/session/squadronorders.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/commands/attackcommand.h"
#include "game/commands/capturecommand.h"
#include "game/commands/dockcommand.h"
#include "game/commands/guardcommand.h"
#include "game/commands/paradecommand.h"
#include "game/commands/resourcecommand.h"
#include "game/ships/shiphold.h"
#include "game/ships/upcalls.h"
#include "game/session/order.h"
#include "game/squadrons/strikegroups/strikegroupformation.h"
#include "tests/game/session/orders_fixture.h"

namespace squadtest {
namespace {

// Its squadrons start out under a COMMAND_Move test command. An order that reached a squadron
// shows as a different active command, and one that passed it by leaves the Move in place.
class SquadronOrders : public OrdersTest {
 protected:
  // A squadron of the player moving under a test command.
  Squadron* Moving(int player) {
    Squadron* squadron = At("Wing", vector3::zero, player);
    squadron->addCommand(new TestCommand(squadron, COMMAND_Move, Command::CO_Player, probe, "move"));
    // An ASSERT cannot stand in a function that returns a value, so a failure here is recorded and
    // the test runs on.
    EXPECT_EQ(squadron->getActiveCommand()->getCommandType(), COMMAND_Move);
    return squadron;
  }
};

TEST_F(SquadronOrders, AHaltIdlesTheSquadronsAndLeavesStrikeGroupsOnlyWhenSplitting) {
  // Each pass makes fresh squadrons and a fresh group, so the halt of the first pass cannot colour
  // the second. The flag is streamed into the messages to tell which pass failed.
  for (bool split : {false, true}) {
    Squadron* squadron = Moving(0);
    // The second squadron is not named in the order, so the group still has a member after the
    // first one splits off.
    StrikeGroup* group = NewGroup({squadron, Moving(0)});
    HaltOrder(0, SquadronIDList{squadron->getID()}, split).Execute();
    EXPECT_EQ(squadron->getActiveCommand()->getCommandType(), COMMAND_Idle) << split;
    EXPECT_EQ(squadron->getStrikeGroup(), split ? nullptr : group) << split;
  }
}

TEST_F(SquadronOrders, AnOrderSkipsTheSquadronsOfOtherPlayersAndDeadOnes) {
  Squadron* theirs = Moving(1);
  Squadron* mine = Moving(0);
  // The own squadron comes last on purpose of the check: an order that stopped at the foreign id
  // or at 9999, which names no squadron here, would leave it moving and fail the last line.
  HaltOrder(0, SquadronIDList{theirs->getID(), 9999, mine->getID()}).Execute();
  EXPECT_EQ(theirs->getActiveCommand()->getCommandType(), COMMAND_Move);
  EXPECT_EQ(mine->getActiveCommand()->getCommandType(), COMMAND_Idle);
}

TEST_F(SquadronOrders, AttackingGroupsTakeOffsetsFromTheirOwnCentres) {
  // Two pairs of wings 20000 apart; the second pair's second wing flies in a strike group.
  const std::vector<Squadron*> near = {At("Wing", vector3(0, 0, 0)), At("Wing", vector3(300, 0, 100))};
  // By the positions given, the near pair's centre is (150, 0, 50) and this pair's is (20100, 25,
  // 0). One centre for all four wings would lie at x = 10125, giving offsets thousands of units
  // long instead of a few hundred at most.
  const std::vector<Squadron*> far = {At("Wing", vector3(20000, 0, 0)), At("Wing", vector3(20200, 50, 0))};
  // Membership in a strike group changes what this wing is given: its expected offset is zero, yet
  // its position still counts towards the centre from which far[0] is measured.
  far[1]->addToStrikeGroup(Group());
  Squadron* enemy = At("Wing", vector3(10000, 0, 8000), 1);
  SobIDList targets;
  // The attack names ships and not squadrons, so the enemy wing goes in as one id for each of its
  // ships. That is where the target count of 3 below comes from.
  for (Sob* ship : enemy->getShips()) targets.push_back(ship->getSobID());
  SquadronIDList ids;
  for (const auto* group : {&near, &far})
    for (Squadron* squadron : *group) ids.push_back(squadron->getID());
  AttackOrder(0, ids, targets, false, false).Execute();

  for (const auto* group : {&near, &far}) {
    // The expected centre is the plain mean of the two positions, read after the order has run.
    // For the near pair this gives offsets of about (-150, 0, -50) and (150, 0, 50).
    const vector3 centre = ((*group)[0]->getPositionDtrm() + (*group)[1]->getPositionDtrm()) * 0.5f;
    for (Squadron* squadron : *group) {
      // The cast gives null both for a missing command and for one of another type, so the assert
      // below covers the two cases before the pointer is used.
      const auto* attack = dynamic_cast<AttackCommand*>(squadron->getActiveCommand());
      ASSERT_NE(attack, nullptr);
      EXPECT_EQ(attack->getTargetList().size(), 3u);
      const vector3 expected = squadron == far[1] ? vector3::zero : squadron->getPositionDtrm() - centre;
      const vector3 offset = attack->getGroupOffset();
      // Compared with a small tolerance, since the centre may be summed in another order than here
      // and round differently.
      EXPECT_NEAR(offset.x, expected.x, 1e-3f);
      EXPECT_NEAR(offset.y, expected.y, 1e-3f);
      EXPECT_NEAR(offset.z, expected.z, 1e-3f);
    }
  }
  EXPECT_EQ(far[1]->getStrikeGroup(), Group());
  // The membership was set by hand above and is undone by hand, so the wing no longer points at
  // the group when the tear-down starts.
  far[1]->unsetStrikeGroupPointer(Group());
}

TEST_F(SquadronOrders, ADockOrderSendsTheSquadronsToTheCarrier) {
  ASSERT_TRUE(ShipHold::install());
  ASSERT_TRUE(DockCommand::install());
  ShipsUpCalls ships = shipsUpCalls();
  // The rule ignores its argument and answers Always for every order. Ship rules therefore cannot
  // be what keeps a squadron on its old command, and a Move that survives points to the ownership
  // check.
  ships.orderRule = [](int32_t) { return Ship::OrderRule{Ship::OrderRule::Always, 0}; };
  setShipsUpCalls(ships);
  // A squadron of one ship, so getFirstShip below is the whole carrier squadron.
  DefineShip("Carrier", "s.SquadronSize = 1\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                        "s.passiveFormation = 'delta'");
  ASSERT_NE(Type("Carrier"), nullptr);
  // The type receives its hold data before a ship of it is spawned, so the carrier is built from a
  // type that already has a hold. The unique_ptr passes ownership to the config.
  Type("Carrier")->m_config.setShipHoldStatic(std::make_unique<ShipHoldStatic>());
  Ship* carrier = At("Carrier", vector3(0, 0, 3000))->getFirstShip();
  Squadron* theirs = Moving(1);
  Squadron* mine = Moving(0);
  // The foreign squadron is listed first, so skipping it must not end the walk over the ids.
  DockOrder(0, SquadronIDList{theirs->getID(), mine->getID()}, carrier->getSobID()).Execute();
  EXPECT_EQ(theirs->getActiveCommand()->getCommandType(), COMMAND_Move);
  auto* dock = dynamic_cast<DockCommand*>(mine->getActiveCommand());
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(dock->getDockWith(), carrier);
  // The order says nothing about staying, and the command it builds comes out with the flag clear.
  EXPECT_FALSE(dock->getStayDocked());
  // Replaces the registry entry with null, so the registration does not outlast this test. The
  // uninstall below likewise pairs with the ShipHold install at the top.
  SaveObjectRegistryInstall("DockCommand", nullptr);
  ShipHold::uninstall();
}

// A retire leaves the strike group even with the split flag clear; a guard acts only for the
// order's own player's squadrons.
TEST_F(SquadronOrders, ARetireAlwaysLeavesItsStrikeGroupAndAGuardOnlyCommandsTheOwnSquadrons) {
  ASSERT_TRUE(CaptureCommand::install());
  ShipsUpCalls ships = shipsUpCalls();
  ships.orderRule = [](int32_t) { return Ship::OrderRule{Ship::OrderRule::Always, 0}; };
  setShipsUpCalls(ships);
  Squadron* retiring = Moving(0);
  StrikeGroup* group = NewGroup({retiring, Moving(0)});
  // Checked beforehand because the null expected after the retire would also hold for a squadron
  // that had never joined a group.
  ASSERT_EQ(retiring->getStrikeGroup(), group);
  // The last argument is the split flag. With the same false a HaltOrder keeps the squadron in its
  // group, as the first test shows, while a retire takes it out.
  RetireOrder(0, SquadronIDList{retiring->getID()}, false).Execute();
  EXPECT_EQ(retiring->getStrikeGroup(), nullptr);
  EXPECT_EQ(retiring->getActiveCommand()->getCommandType(), COMMAND_Retire);

  Squadron* theirs = Moving(1);
  Squadron* mine = Moving(0);
  Squadron* guarded = Moving(0);
  // The target is given as a ship's id, not a squadron's, and the guard command is expected to
  // hold that very ship.
  GuardOrder(0, SquadronIDList{theirs->getID(), mine->getID()}, SobIDList{guarded->getFirstShip()->getSobID()})
      .Execute();
  EXPECT_EQ(theirs->getActiveCommand()->getCommandType(), COMMAND_Move);
  auto* guard = dynamic_cast<GuardCommand*>(mine->getActiveCommand());
  ASSERT_NE(guard, nullptr);
  EXPECT_EQ(guard->getTarget(), guarded->getFirstShip());
  // Five names are cleared, although CaptureCommand::install is the one install call in this test.
  // A name left out would keep its entry for the tests that follow.
  for (const char* name : {"CaptureCommand", "GuardCommand", "RepairByLatchingCommand", "RetireCommand", "SalvageCommand"})
    SaveObjectRegistryInstall(name, nullptr);
}

TEST_F(SquadronOrders, HarvestLaunchAndParadeOrdersReachTheirBuilders) {
  ASSERT_TRUE(ParadeCommand::install());
  ASSERT_TRUE(ResourceCommand::install());
  ShipsUpCalls ships = shipsUpCalls();
  ships.orderRule = [](int32_t) { return Ship::OrderRule{Ship::OrderRule::Always, 0}; };
  setShipsUpCalls(ships);
  // A plain Scout plays the carrier, and ShipHold is not installed here, so nothing can be docked
  // with it.
  Ship* carrier = At("Scout", vector3(0, 0, 3000))->getFirstShip();
  Squadron* theirs = Moving(1);
  Squadron* mine = Moving(0);
  // The three orders below run one after another on the same two squadrons. The own one goes from
  // Move to parade to harvest, each order replacing what the last one left.
  const SquadronIDList both{theirs->getID(), mine->getID()};
  // Not docked: the launch rule leaves the squadrons as they are.
  LaunchOrder(0, both, carrier->getSobID(), true).Execute();
  // Still a Move, so the parade command found next can only come from the ParadeOrder.
  EXPECT_EQ(mine->getActiveCommand()->getCommandType(), COMMAND_Move);
  ParadeOrder(0, both, carrier->getSobID()).Execute();
  auto* parade = dynamic_cast<ParadeCommand*>(mine->getActiveCommand());
  ASSERT_NE(parade, nullptr);
  EXPECT_EQ(parade->getWhatWeAreParadingWith(), carrier);
  EXPECT_EQ(parade->getParadeMode(), ParadeCommand::ParadeFly);
  // An empty set of resources leaves the choice to the command.
  ResourceOrder(0, both, SobIDList{}).Execute();
  auto* harvest = dynamic_cast<ResourceCommand*>(mine->getActiveCommand());
  ASSERT_NE(harvest, nullptr);
  EXPECT_TRUE(harvest->getTargetList().empty());
  // Checked once at the end, which covers all three orders: if one of them had reached the foreign
  // squadron, its Move would have been replaced.
  EXPECT_EQ(theirs->getActiveCommand()->getCommandType(), COMMAND_Move);
  for (const char* name : {"ParadeCommand", "RallyParadeCommand", "ResourceCommand"})
    SaveObjectRegistryInstall(name, nullptr);
}

// ---- the strike-group, tactics orders --------------------------------------------------------

class StrikeGroupOrders : public SquadronOrders {
 protected:
  // The base runs first, then the scripts are written, then the manager is shut down. In that
  // order the next use of the manager starts afresh and finds these files instead of formations
  // loaded earlier.
  void SetUp() override {
    SquadronOrders::SetUp();
    // The list has one entry, so 0 is the one valid formation index and the 7 used below lies
    // beyond it.
    m_dir.write("scripts/Strike Groups/StrikeGroups.lua", "Groups = { { name = 'Line' } }\n");
    // A head with one child gives two places, enough for the two wings that the forming test puts
    // in.
    m_dir.write("scripts/Strike Groups/Line.lua",
                "strikegroup = { Name = 'Head', DesiredShipTypes = 'Fighter',\n"
                "  Children = { { Name = 'Tail', OffsetFromParent = {0, 0, -1}, DesiredShipTypes = 'Fighter' } } }\n");
    StrikeGroupFormationManager::shutdown();
  }
  void TearDown() override {
    // Drops the formations read from this test's scripts, so a later test does not meet them.
    StrikeGroupFormationManager::shutdown();
    SquadronOrders::TearDown();
  }
  // Keeps the order and any duplicates of the input. Orders carry ids and look the squadrons up
  // when they execute.
  static SquadronIDList Ids(const std::vector<Squadron*>& squadrons) {
    SquadronIDList ids;
    for (Squadron* s : squadrons) ids.push_back(s->getID());
    return ids;
  }
};

TEST_F(StrikeGroupOrders, FormingPublishesTheNewGroupOrTheSpeechForSquadronsGroupedAlready) {
  const std::vector<Squadron*> squadrons = {At("Wing", vector3(0, 0, 0)), At("Wing", vector3(400, 0, 0))};
  EventLog events;
  FormStrikeGroupOrder(0, Ids(squadrons), 7u).Execute();
  EXPECT_EQ(nullptr, squadrons[0]->getStrikeGroup()) << "a formation beyond the list forms nothing";
  FormStrikeGroupOrder(0, Ids(squadrons), 0u).Execute();
  StrikeGroup* group = squadrons[0]->getStrikeGroup();
  // Fatal, because the group is dereferenced below.
  ASSERT_NE(nullptr, group);
  EXPECT_EQ(group, squadrons[1]->getStrikeGroup());
  EXPECT_EQ("Line", group->getName());
  EXPECT_EQ(1, events.count(GE_StrikeGroupFormed));
  // Forming the same squadrons again: the speech that they are grouped already.
  FormStrikeGroupOrder(0, Ids(squadrons), 0u).Execute();
  EXPECT_EQ(1, events.count(GE_StrikeGroupFormed));
  // The log has been open since before the first order, so a total of one also shows that neither
  // the refused formation nor the successful forming spoke.
  EXPECT_EQ(1, events.count(GE_SpecialSpeech));
}

TEST_F(StrikeGroupOrders, AddingToAVanishedGroupStillSplitsAndLeavingSpeaksOnce) {
  const std::vector<Squadron*> squadrons = {At("Wing", vector3(0, 0, 0)), At("Wing", vector3(400, 0, 0)),
                                            At("Wing", vector3(800, 0, 0))};
  StrikeGroup* group = NewGroup(squadrons);
  // No group has the id 99, but the squadron is taken out of its old group all the same. The order
  // splits first and does not depend on finding the new group.
  AddToStrikeGroupOrder(0, Ids({squadrons[0]}), 99u).Execute();
  EXPECT_EQ(nullptr, squadrons[0]->getStrikeGroup());
  AddToStrikeGroupOrder(0, Ids({squadrons[0]}), group->getID()).Execute();
  // Two squadrons stayed behind and the first came back, so the count is three again.
  EXPECT_EQ(3u, group->getSquadrons().size());
  // Opened only now, so events from the two add orders are not counted.
  EventLog events;
  LeaveStrikeGroupOrder(0, Ids({squadrons[1], squadrons[2]})).Execute();
  EXPECT_EQ(nullptr, squadrons[1]->getStrikeGroup());
  EXPECT_EQ(nullptr, squadrons[2]->getStrikeGroup());
  // Two squadrons left through one order, and the speech came once for the order, not once for
  // each squadron.
  EXPECT_EQ(1, events.count(GE_SpecialSpeech));
}

TEST_F(StrikeGroupOrders, TacticsOutsideTheRangeChangeNoSquadron) {
  const std::vector<Squadron*> squadrons = {At("Wing", vector3(0, 0, 0)), At("Scout", vector3(400, 0, 0))};
  // The value 3 is refused as a whole, neither clamped nor wrapped. Defensive is thus also what
  // both squadrons had before the order.
  SetTacticsOrder(0, Ids(squadrons), 3u).Execute();
  for (Squadron* s : squadrons) EXPECT_EQ(Defensive, s->getTactics());
  SetTacticsOrder(0, Ids(squadrons), 0u).Execute();
  for (Squadron* s : squadrons) EXPECT_EQ(Aggressive, s->getTactics());
}

// A wing of two carriers, each with its own hold: the rally order and the auto-launch setting
// reach every hold, not only the lead ship's.
TEST_F(SquadronOrders, RallyPointsAndAutoLaunchReachEveryHoldOfTheSquadron) {
  ASSERT_TRUE(ShipHold::install());
  DefineShip("Carriers", "s.SquadronSize = 2\ns.formationSpacing = 400\ns.aggressiveFormation = 'delta'\n"
                         "s.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'");
  ASSERT_NE(Type("Carriers"), nullptr);
  Type("Carriers")->m_config.setShipHoldStatic(std::make_unique<ShipHoldStatic>());
  Squadron* carriers = At("Carriers", vector3::zero);
  // With a single ship, a setting that reached the lead ship alone would pass unnoticed.
  ASSERT_EQ(carriers->getShipCount(), 2u);
  std::vector<ShipHold*> holds;
  for (Sob* ship : carriers->getShips()) holds.push_back(ShipHold::of(ship->getShipPtr()));
  for (ShipHold* hold : holds) ASSERT_NE(hold, nullptr);

  Squadron* beacon = At("Scout", vector3(0, 0, 2000));
  // Held by value, so the id can still be asked for its object after the beacon's ship has been
  // deleted.
  const SobID marker = beacon->getFirstShip()->getSobID();
  const SquadronIDList ids{carriers->getID()};
  // Lies well away from the beacon at z = 2000, so the checks can tell which of the two places a
  // hold was given.
  const vector3 point(500, 0, 0);
  SetRallyPointOrder(0, ids, marker, point).Execute();
  for (ShipHold* hold : holds) {
    EXPECT_EQ(hold->getRallyObject().getSobPtr(), beacon->getFirstShip());
    EXPECT_EQ(hold->getRallyPoint(), beacon->getFirstShip()->getPosition()) << "the object's place, not the order's";
  }
  // The object is gone by the time the order runs: the order's own point is the rally point.
  for (Sob* ship : std::vector<Sob*>(beacon->getShips().begin(), beacon->getShips().end())) delete ship;
  // The loop above walks a copy because deleting a ship can change the squadron's own list. The id
  // must resolve to null here, or the second order would not exercise its fallback.
  ASSERT_EQ(marker.getSobPtr(), nullptr);
  SetRallyPointOrder(0, ids, marker, point).Execute();
  for (ShipHold* hold : holds) {
    EXPECT_EQ(hold->getRallyPoint(), point);
    // The object from the first order must be cleared too, not just the point replaced.
    EXPECT_EQ(hold->getRallyObject().getSobPtr(), nullptr);
  }

  // Each setting differs from the one before, so a hold that missed a change would still show the
  // previous value and fail.
  for (AutoLaunchSetting setting : {ShipHoldStayDockedAlways, ShipHoldStayDockedUpToLimit, ShipHoldLaunch}) {
    carriers->setAutoLaunch(setting);
    for (ShipHold* hold : holds) EXPECT_EQ(hold->getAutoLaunch(), setting);
  }
  ShipHold::uninstall();
}

}  // namespace
}  // namespace squadtest

// Move orders: their headings, the destinations and approach points of group moves, and the
// commands they give.

#include "game/session/moveorders.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/commands/formationmovecommand.h"
#include "game/commands/idlecommand.h"
#include "game/commands/movecommand.h"
#include "game/commands/movetosobcommand.h"
#include "game/session/order.h"
#include "game/players/gameevents.h"
#include "game/session/gameobj.h"
#include "game/session/senders.h"
#include "game/squadrons/squadronlist.h"
#include "tests/game/session/one_player_match.h"
#include "tests/game/session/orders_fixture.h"

namespace squadtest {
namespace {

using MoveOrders = OrdersTest;

// A lone Scout starts at the origin and its slot lies straight ahead on z, so distance and axis
// are easy to read off. The limit itself counts as near: at 1000 no approach point is made. At
// 1000.5 the point is (0, 0, 1000), which is 1000 from the start and 0.5 short of the slot.
TEST_F(MoveOrders, ASquadronFartherThan1000FromItsSlotApproachesItAlongItsAxis) {
  struct Case {
    float distance;
    bool approach;
  };
  for (const Case& c : {Case{999.0f, false}, Case{1000.0f, false}, Case{1000.5f, true}}) {
    SquadronList list;
    list.push_back(At("Scout", vector3::zero));
    std::vector<SquadInfo> out;
    GenerateSquadDestinations(list, vector3::zero, vector3(0, 0, c.distance), vector3(0, 0, 1), out,
                              DestinationFormation::SpacingCentred);
    // Stops here on a wrong count, since the checks below index out[0].
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].squadron, list[0]);
    EXPECT_EQ(out[0].start, vector3::zero);
    EXPECT_EQ(out[0].destination, vector3(0, 0, c.distance));
    EXPECT_EQ(out[0].hasSubDestination, c.approach) << c.distance;
    if (c.approach) {
      EXPECT_EQ(out[0].subDestination, vector3(0, 0, 1000.0f));
    }
  }
}

TEST_F(MoveOrders, TheSquadronsOfOneGroupApproachAlongTheGroupsAxis) {
  // Two wings side by side (one group) sent far off at an angle: each approach point lies on the
  // line through its own slot parallel to the group's axis, not on its own line of travel.
  SquadronList list;
  list.push_back(At("Wing", vector3(-150, 0, 0)));
  list.push_back(At("Wing", vector3(150, 0, 0)));
  const vector3 to(3000, 0, 4000);
  std::vector<SquadInfo> out;
  // The heading is the normalised way to the destination: (3000, 0, 4000) has length 5000, giving
  // (0.6, 0, 0.8). 5000 is far beyond the 1000 limit, so both Wings must get an approach point.
  GenerateSquadDestinations(list, vector3::zero, to, vector3(0.6f, 0, 0.8f), out, DestinationFormation::SpacingCentred);
  ASSERT_EQ(out.size(), 2u);
  // Sum of starts minus sum of destinations is twice the vector between the two midpoints, and
  // Normalize drops the factor. It points back from the destination to the start, the direction in
  // which the approach points lie.
  vector3 axis = (out[0].start + out[1].start) - (out[0].destination + out[1].destination);
  axis.Normalize();
  for (const SquadInfo& info : out) {
    ASSERT_TRUE(info.hasSubDestination);
    vector3 approach = info.subDestination - info.destination;
    const float along = approach.length();
    approach.Normalize();
    // Both vectors have length 1, so the cross product's length is the sine of the angle between
    // them. It is also zero for opposite directions, which is why the dot product is checked next.
    EXPECT_NEAR(cross(approach, axis).length(), 0.0f, 1e-5f);
    EXPECT_GT(dot(approach, axis), 0.0f);
    // The squadron's own line of travel is not the group's axis.
    vector3 own = info.start - info.destination;
    own.Normalize();
    // If a squadron's own line ran parallel to the group's axis, the parallel check above could
    // not tell the two apart. This shows that the chosen positions really separate them.
    EXPECT_GT(cross(own, axis).length(), 1e-3f);
    EXPECT_GT(along, 3000.0f);
  }
}

TEST_F(MoveOrders, AMoveOrdersHeadingIsFlatAndStraightUpFacesZ) {
  Squadron* squadron = At("Scout", vector3::zero);
  struct Case {
    vector3 destination;
    vector3 heading;
  };
  // Dropping the height of (300, 200, 400) leaves (300, 0, 400) of length 500, hence (0.6, 0,
  // 0.8). The other two destinations leave a zero vector that cannot be normalised, and the
  // heading falls back to +z.
  for (const Case& c : {Case{vector3(300, 200, 400), vector3(0.6f, 0, 0.8f)}, Case{vector3(0, 500, 0), vector3(0, 0, 1)},
                        Case{vector3::zero, vector3(0, 0, 1)}}) {
    MoveOrder order(0, {squadron->getID()}, c.destination, vector3::zero, false);
    vector3 heading;
    std::vector<SquadInfo> out;
    // The order is not executed, so the one squadron still stands at the origin for the next case.
    order.GenerateDestinations(heading, out);
    EXPECT_FLOAT_EQ(heading.x, c.heading.x);
    EXPECT_EQ(heading.y, 0.0f);
    EXPECT_FLOAT_EQ(heading.z, c.heading.z);
    ASSERT_EQ(out.size(), 1u);
    // The heading loses its height but the destination keeps it: 200 and 500 arrive unchanged.
    EXPECT_EQ(out[0].destination, c.destination);
  }
}

TEST_F(MoveOrders, AnOrderLeavesOutSquadronsOfOtherPlayers) {
  Squadron* mine = At("Scout", vector3::zero, 0);
  Squadron* theirs = At("Scout", vector3(0, 0, 5000), 1);
  // The other player's squadron is named first, so a list taken over unfiltered would show it in
  // out[0].
  MoveOrder order(0, {theirs->getID(), mine->getID()}, vector3(1000, 0, 0), vector3::zero, false);
  vector3 heading;
  std::vector<SquadInfo> out;
  order.GenerateDestinations(heading, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].squadron, mine);
}

// Gives null when the active command is of another type, so callers check the result before using
// it.
MoveCommand* MoveOf(const Squadron* squadron) { return dynamic_cast<MoveCommand*>(squadron->getActiveCommand()); }

TEST_F(MoveOrders, ALoneSquadronSlidesOnShortMovesAndTurnsOnLongOnes) {
  // The slide range is the type's default, 100.
  struct Case {
    vector3 destination;
    bool turns;
    vector3 heading;
  };
  // The limit of 100 is inclusive for sliding. (90, 0, 120) has length 150, so the squadron turns
  // to 90/150 = 0.6 and 120/150 = 0.8. Height counts towards the distance but not the heading: (0,
  // 150, 0) turns, and faces +z. The empty headings of the sliding cases are not compared.
  const Case cases[] = {
      {vector3(80, 0, 0), false, {}},
      {vector3(100, 0, 0), false, {}},
      {vector3(150, 0, 0), true, vector3(1, 0, 0)},
      {vector3(90, 0, 120), true, vector3(0.6f, 0, 0.8f)},
      {vector3(0, 150, 0), true, vector3(0, 0, 1)},
  };
  for (const Case& c : cases) {
    // A new squadron for each case, so the command of the case before cannot be mistaken for this
    // one's.
    Squadron* squadron = At("Scout", vector3::zero);
    MoveOrder(0, {squadron->getID()}, c.destination, vector3::zero, false).Execute();
    const MoveCommand* move = MoveOf(squadron);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->getDestinationDtrm(), c.destination);
    // The longest move here is 150, well within the 1000 that needs no approach point.
    EXPECT_FALSE(move->usesSubDestination());
    EXPECT_EQ(move->usesHeading(), c.turns) << c.destination.x << " " << c.destination.y;
    if (c.turns) {
      EXPECT_FLOAT_EQ(move->getHeading().x, c.heading.x);
      EXPECT_EQ(move->getHeading().y, 0.0f);
      EXPECT_FLOAT_EQ(move->getHeading().z, c.heading.z);
    }
  }
}

TEST_F(MoveOrders, AGroupMoveGivesSlotsHeadingsAndApproachPointsAndStrikeGroupsThePoint) {
  Squadron* left = At("Scout", vector3(-100, 0, 0));
  Squadron* right = At("Scout", vector3(100, 0, 0));
  Squadron* grouped = At("Scout", vector3(0, 0, -300));
  // Sets the squadron's pointer without making it a member of the group, which is enough for the
  // order to treat it as part of a strike group.
  grouped->addToStrikeGroup(Group());
  const vector3 destination(0, 0, 3000);
  MoveOrder order(0, {left->getID(), right->getID(), grouped->getID()}, destination, vector3::zero, false, false);
  vector3 heading;
  std::vector<SquadInfo> infos;
  // Worked out before Execute, while no squadron has a command yet. The result serves as the
  // expected values for the commands that Execute gives.
  order.GenerateDestinations(heading, infos);
  ASSERT_EQ(infos.size(), 3u);
  order.Execute();

  for (const SquadInfo& info : infos) {
    const MoveCommand* move = MoveOf(info.squadron);
    ASSERT_NE(move, nullptr);
    // The strike group's squadron has an entry in infos too, but its command ignores the slot: it
    // gets the order's plain destination, with no heading and no approach point.
    if (info.squadron == grouped) {
      EXPECT_EQ(move->getDestinationDtrm(), destination);
      EXPECT_FALSE(move->usesHeading());
      EXPECT_FALSE(move->usesSubDestination());
      continue;
    }
    ASSERT_TRUE(info.hasSubDestination);
    EXPECT_NE(info.destination, destination);
    EXPECT_EQ(move->getDestinationDtrm(), info.destination);
    EXPECT_TRUE(move->usesSubDestination());
    EXPECT_EQ(move->getSubDestination(), info.subDestination);
    EXPECT_TRUE(move->usesHeading());
    // The three squadrons stand symmetrically about x = 0 and the destination is on the z axis, so
    // the heading is exactly +z.
    EXPECT_EQ(move->getHeading(), vector3(0, 0, 1));
  }
  // The group does not count this squadron as a member, so the test itself takes back the pointer
  // it set.
  grouped->unsetStrikeGroupPointer(Group());
}

TEST_F(MoveOrders, AMoveToAnObjectFollowsItOnlyWhileItLives) {
  enum Target { Alive, Zombie, Dead };
  for (Target state : {Alive, Zombie, Dead}) {
    Squadron* mover = At("Scout", vector3::zero);
    Ship* target = At("Scout", vector3(0, 0, 5000), 1)->getFirstShip();
    // The order names its target by id and looks it up when it runs, so the id is taken while the
    // target is still alive.
    const SobID id = target->getSobID();
    if (state == Zombie) {
      // As the world's step turns the dying into zombies, which it deletes later.
      target->makeZombie();
      universe->getZombieList().push_back(target);
    }
    if (state == Dead) target->setDead(true);
    MoveToSobOrder(0, {mover->getID()}, id, vector3(100, 0, 0), vector3::zero).Execute();
    const auto* move = dynamic_cast<MoveToSobCommand*>(mover->getActiveCommand());
    // Without a living target no move is given at all, not even to the target's last position, and
    // the mover stays idle.
    if (state != Alive) {
      EXPECT_EQ(move, nullptr) << state;
      EXPECT_EQ(mover->getActiveCommand()->getCommandType(), COMMAND_Idle) << state;
      continue;
    }
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->getTarget().getID(), id.getID());
    // The slot is the target's point plus the order's offset, taken relative to the target.
    EXPECT_EQ(move->getOffset(), vector3(100, 0, 0));
    // 5000 away: the squadron approaches along its axis first.
    EXPECT_TRUE(move->usesSubDestination());
  }
}

// A match of one human player over the squadrons' game, whose ships fly to their slots.
using MoveMatch = vr2test::OnePlayerMatch<OrdersFixture<FlyingSquadronTest>>;

TEST_F(MoveMatch, AMoveOrderSentToTheGameFliesTheSquadronThereAndIdles) {
  // Starting the match makes its world: the squadron joins that one.
  ASSERT_TRUE(GameObj::StartGame());
  GameObj& game = *GameObj::Instance();
  Squadron* squadron = At("Wing", vector3::zero);
  squadron->rouse();
  // Made before the order is sent, so that the event of the command being given is counted.
  EventLog events;
  const vector3 destination(0, 0, 1500);
  SquadronList squadrons;
  squadrons.push_back(squadron);
  sendMoveOrder(squadrons, destination, vector3::zero, 0, false, true);
  // One update is enough for the sent order to run and for its command to become the active one.
  game.taskFunction(UniverseUpdatePeriod);

  const auto* move = dynamic_cast<MoveCommand*>(squadron->getActiveCommand());
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->getDestinationDtrm(), destination);
  // The squadron's MoveCommand does not fly the ships alone: the main formation holds a
  // FormationMoveCommand of its own meanwhile.
  EXPECT_NE(dynamic_cast<FormationMoveCommand*>(squadron->getMainFormation()->getCommand()), nullptr);
  EXPECT_EQ(events.count(GE_CommandGiven), 1);

  int steps = 0;
  // The limit of 3000 steps turns a squadron that does not arrive into a failed check instead of
  // an endless loop.
  while (dynamic_cast<IdleCommand*>(squadron->getActiveCommand()) == nullptr && steps < 3000) {
    game.taskFunction(UniverseUpdatePeriod);
    ++steps;
  }
  EXPECT_NE(dynamic_cast<IdleCommand*>(squadron->getActiveCommand()), nullptr);
  // Rules out a command that ends at once without flying the 1500 to the destination.
  EXPECT_GT(steps, 10);
  EXPECT_EQ(events.count(GE_CommandCompelete), 1);
  // Arrival is not exact: the ship type's goalReachEpsilon is 40, so the formation may stop short
  // of the point.
  EXPECT_LT((squadron->getMainFormation()->getPosition() - destination).length(), 100.0f);
}

}  // namespace
}  // namespace squadtest

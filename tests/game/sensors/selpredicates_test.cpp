// The selection predicates over ships of the local player (0), of player 1 (allied or not)
// and of the neutral player, some unselectable; the capture state, not built yet, answers
// through the selection layer's up-calls.

#include "game/sensors/selpredicates.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/players/player.h"
#include "game/sensors/upcalls.h"
#include "game/ships/ship.h"
#include "game/squadrons/squadron.h"
#include "game/world/universe.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace {

// A command whose passive-action answer the test sets.
class JumpCommand : public TestCommand {
 public:
  using TestCommand::TestCommand;
  // Reads the field at each call, so a test can change the answer while the command is already
  // active in its squadron.
  bool allowPassiveActions() override { return passive; }
  // Starts false, so a ship becomes unselectable as soon as this command is its squadron's active
  // one.
  bool passive = false;
};

// Sets up the local player 0 and player 1, whose alliance can be switched at any time, and three
// ship types that differ in one ability each. The predicates read the alliance, the ships' flags
// and the capture up-call when they are called, so the same ships can serve many cases.
class SelPredicatesTest : public SquadronTest {
 protected:
  // The base set-up comes first since the players it makes are used below. Each test starts with
  // players 0 and 1 as enemies.
  void SetUp() override {
    SquadronTest::SetUp();
    const std::string common = "s.SquadronSize = 1\ns.aggressiveFormation = 'delta'\n"
                               "s.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'\n";
    // Has no added ability, so it serves the cases where capture or repair must be refused for
    // lack of data.
    DefineShip("Plain", common);
    DefineShip("Capturable", common + "addAbility(s, 'CanBeCaptured', 1, 10, 1)\n");
    DefineShip("Repairable", common + "addAbility(s, 'CanBeRepaired', 1)\n");
    selSetLocalPlayerForTests(PlayerAt(0));
    SetAllied(false);
  }
  // Removes the local player and the capture up-call, both of which live outside the fixture and
  // would otherwise carry over into later tests.
  void TearDown() override {
    selSetLocalPlayerForTests(nullptr);
    setSensorsUpCalls({});
    SquadronTest::TearDown();
  }

  // Each mask has one bit per player. Allied gives both players 0x3, which makes the alliance
  // mutual; otherwise each keeps just its own bit, 0x1 and 0x2.
  static void SetAllied(bool allied) {
    PlayerAt(0)->setAllies(static_cast<uint16_t>(allied ? 0x3 : 0x1));
    PlayerAt(1)->setAllies(static_cast<uint16_t>(allied ? 0x3 : 0x2));
  }
  Ship* Lone(const char* type, int player, bool selectable = true) {
    auto* ship = new Ship(type, universe->getPlayer(player));
    universe->addAwakeSob(ship);
    // Ships are selectable unless this flag is set, so it is raised just for the ones that ask for
    // it.
    if (!selectable) ship->setLocalFlag(Sob::LocalNotSelectable, true);
    return ship;
  }
};

TEST_F(SelPredicatesTest, AnswersByKindAndOwner) {
  Ship* own = Lone("Plain", 0);
  Ship* ownHidden = Lone("Plain", 0, false);
  Ship* other = Lone("Plain", 1);
  Ship* otherHidden = Lone("Repairable", 1, false);
  Ship* ownRepairable = Lone("Repairable", 0);
  Ship* ownRepairableHidden = Lone("Repairable", 0, false);
  // Index -1 asks for the neutral player, who is neither an ally nor an enemy in the cases below.
  Ship* neutral = Lone("Capturable", -1);
  ASSERT_NE(PlayerAt(-1), nullptr);
  // Static, so the up-call can read it without a capture while the loop changes it from case to
  // case.
  static int32_t s_captureState = 0;
  SensorsUpCalls calls;
  calls.captureState = [](const Ship*) { return s_captureState; };
  setSensorsUpCalls(calls);

  using Pred = bool (*)(Sob*);
  struct Case {
    const char* what;
    // Whether players 0 and 1 are allied during this case.
    bool allied;
    // What the up-call answers for whichever ship is asked about.
    int32_t captureState;
    // May be null; the last two rows check that a predicate then answers false.
    Sob* sob;
    Pred pred;
    bool answer;
  };
  const Case cases[] = {
      {"own ship: selectable", false, 0, own, selIsSobSelectable, true},
      {"own ship: the current player's", false, 0, own, selIsSobCurrentPlayers, true},
      {"own ship: controllable", false, 0, own, selIsSobControllableShip, true},
      {"own ship: not an ally (it is the player's own)", false, 0, own, selIsSobAlly, false},
      {"own ship: not an enemy", false, 0, own, selIsSobEnemy, false},
      {"own ship: guardable", false, 0, own, selIsSobGuardable, true},
      {"own ship: not attackable", false, 0, own, selIsSobAttackable, false},
      {"own ship: force-attackable", false, 0, own, selIsSobForceAttackable, true},
      {"own ship: focusable", false, 0, own, selIsSobFocusable, true},
      {"unselectable own ship: not the current player's", false, 0, ownHidden, selIsSobCurrentPlayers, false},
      {"unselectable own ship: not controllable", false, 0, ownHidden, selIsSobControllableShip, false},
      {"unselectable own ship: not selectable", false, 0, ownHidden, selIsSobSelectable, false},
      {"unselectable own ship: not focusable", false, 0, ownHidden, selIsSobFocusable, false},
      {"unselectable own ship: not guardable", false, 0, ownHidden, selIsSobGuardable, false},
      {"unselectable allied ship: still an ally", true, 0, otherHidden, selIsSobAlly, true},
      {"unselectable enemy ship: still an enemy", false, 0, otherHidden, selIsSobEnemy, true},
      {"enemy ship: attackable", false, 0, other, selIsSobAttackable, true},
      {"enemy ship: not guardable", false, 0, other, selIsSobGuardable, false},
      {"allied ship: not attackable", true, 0, other, selIsSobAttackable, false},
      {"allied ship: guardable", true, 0, other, selIsSobGuardable, true},
      {"allied ship: not the current player's", true, 0, other, selIsSobCurrentPlayers, false},
      {"neutral ship: never an enemy", false, 0, neutral, selIsSobEnemy, false},
      {"neutral ship: not an ally", false, 0, neutral, selIsSobAlly, false},
      {"neutral ship: guardable", false, 0, neutral, selIsSobGuardable, true},
      {"neutral ship: not capturable at capture state 0", false, 0, neutral, selIsSobCapturable, false},
      {"neutral ship: capturable at capture state 1", false, 1, neutral, selIsSobCapturable, true},
      {"own capturable-less ship: not capturable", false, 2, own, selIsSobCapturable, false},
      {"allied ship: repairable even unselectable", true, 0, otherHidden, selIsLatchRepairable, true},
      {"enemy ship: not repairable", false, 0, otherHidden, selIsLatchRepairable, false},
      {"own ship: repairable", false, 0, ownRepairable, selIsLatchRepairable, true},
      {"own unselectable ship: not repairable", false, 0, ownRepairableHidden, selIsLatchRepairable, false},
      {"a type without repair data: not repairable", true, 0, other, selIsLatchRepairable, false},
      {"full health: not damaged", false, 0, own, selIsSobDamaged, false},
      {"a ship is no resource", false, 0, own, selIsSobAResource, false},
      {"a ship is no waypoint", false, 0, own, selIsSobAWaypoint, false},
      {"a ship without salvage data: not salvageable", false, 0, own, selIsSobSalvageable, false},
      {"an unlatched ship: not latched", false, 0, own, selIsSobLatched, false},
      {"without a gate command: no ready gate", false, 0, own, selIsSobReadyHyperspaceGate, false},
      {"without gate data: no single gate", false, 0, own, selIsSobSingleHyperspaceGate, false},
      {"without a cloak: no cloaking", false, 0, own, selCanCloakOrDeCloak, false},
      {"without a field: no defense field", false, 0, own, selCanUseDefenseField, false},
      {"without dock data: no docking", false, 0, own, selShipCanDock, false},
      {"null: not selectable", false, 0, nullptr, selIsSobSelectable, false},
      {"null: not an enemy", false, 0, nullptr, selIsSobEnemy, false},
  };
  // The alliance and the capture state are set again for each case, just before the predicate is
  // called, so no row depends on the one before it.
  for (const Case& c : cases) {
    SetAllied(c.allied);
    s_captureState = c.captureState;
    EXPECT_EQ(c.pred(c.sob), c.answer) << c.what;
  }
  // Done after the table, because one of its rows needs this ship at full health.
  own->setCurrentHealth(own->getMaxHealth() * 0.5f);
  EXPECT_TRUE(selIsSobDamaged(own));

  // The predicates filter selections as they are.
  Selection all;
  // One selectable own ship, one unselectable own ship, one enemy and one neutral, so the
  // controllable filter below has three different reasons to refuse.
  for (Ship* ship : {own, ownHidden, other, neutral}) all.push_back(ship);
  Selection mine;
  // Copies the matches into mine and leaves all as it was, which the count of 4 further down
  // depends on.
  all.getElements(selIsSobControllableShip, mine);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0], own);
  SobType ship = SobType::Ship;
  // Unlike getElements this narrows the selection in place. The parameter travels by address, so
  // it has to be a variable. All four are ships and stay.
  all.makeElementsParam(selIsSobType, &ship);
  EXPECT_EQ(all.size(), 4u);
  SobType asteroid = SobType::Asteroid;
  // None of the four is an asteroid, so the same filter now empties the selection.
  all.makeElementsParam(selIsSobType, &asteroid);
  EXPECT_TRUE(all.empty());
  AbilityType move = AB_Move;
  // Compared with the ship's own answer instead of a fixed value: for a selectable own ship the
  // predicate adds no refusal of its own.
  EXPECT_EQ(selShipIsCurrentlyAble(own, &move), own->isCurrentlyAble(AB_Move));
  // This ship is of the same type and owner; being unselectable is what makes the answer false.
  EXPECT_FALSE(selShipIsCurrentlyAble(ownHidden, &move));
  // Taken from the ship's own type data, so the match is certain whatever value the type has.
  int32_t family = own->getStatic()->m_attackFamily;
  EXPECT_TRUE(selIsAttackFamily(own, &family));
}

TEST_F(SelPredicatesTest, AShipJumpingWithoutPassiveActionsCannotBeSelected) {
  DefineFighter("Fighter", 1);
  Squadron* squadron = NewSquadron("Fighter", 0, 1);
  ASSERT_NE(squadron, nullptr);
  Ship* ship = squadron->getFirstShip();
  ASSERT_NE(ship, nullptr);
  // Checked before the command exists, so that the refusal below can be put down to the command.
  EXPECT_TRUE(selIsSobSelectable(ship));
  auto* jump = new JumpCommand(squadron, COMMAND_Hyperspace, Command::CO_Player, probe, "jump");
  ASSERT_TRUE(squadron->addCommand(jump));
  // A command still waiting in the queue would not exercise the rule, so the test first makes sure
  // this one is active.
  ASSERT_EQ(squadron->getActiveCommand(), jump);
  EXPECT_FALSE(selIsSobSelectable(ship));
  // Nothing else changes, so the opposite answer comes from allowPassiveActions alone.
  jump->passive = true;
  EXPECT_TRUE(selIsSobSelectable(ship));
  // Ends the command while the squadron and the probe it was given still exist.
  squadron->killAllCommands();
}

}  // namespace
}  // namespace squadtest

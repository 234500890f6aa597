// The idle command: it idles the formations, waits (a player's idle for the tuning's
// inactiveIdleTime, the game's not at all), then scans on the steps its stagger selects and
// strikes back at attackers, or, when its ships cannot attack, tells that they are attacked.

#include "game/commands/idlecommand.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/retaliation.h"
#include "tests/game/commands/squadroncommand_fixture.h"

namespace squadtest {
namespace {

// The world's step counts at which an attack was ordered.
std::vector<uint32_t> g_attacks;

class IdleTest : public SquadronCommandTest {
 protected:
  void SetUp() override {
    SquadronCommandTest::SetUp();
    g_attacks.clear();
    // These ships have no attack family: which targets an attack would take is not the subject.
    setAttackableForTests([](Command*, Sob*) { return true; });
    // The attack is recorded and not made, so the idle command stays to be watched.
    Squadron::setAttackMakerForTests([](Squadron*, const Selection& targets, Command::CommandOrigin origin,
                                       bool retaliating, bool specialAttack, const vector3&) -> Command* {
      EXPECT_EQ(targets.size(), 1u);
      EXPECT_EQ(origin, Command::CO_Game);
      EXPECT_TRUE(retaliating);
      EXPECT_FALSE(specialAttack);
      g_attacks.push_back(universe->getFrameCount());
      return nullptr;
    });
  }
  void TearDown() override {
    Squadron::setAttackMakerForTests(nullptr);
    setAttackableForTests(nullptr);
    SquadronCommandTest::TearDown();
  }

  // A squadron of player 0 idled with origin, its first ship attacked by one of player 1's.
  IdleCommand* Attacked(Command::CommandOrigin origin) {
    Squadron* squadron = Squad();
    squadron->orderIdleCommand(0, origin);
    auto* idle = dynamic_cast<IdleCommand*>(squadron->getActiveCommand());
    squadron->getFirstShip()->m_shipsAttacking.push_back(Squad("Mover", 1)->getFirstShip());
    return idle;
  }
  // The updates (counted from 1) after which a combat event of kind had been published.
  static std::vector<int> CombatUpdates(IdleCommand* idle, int updates, int32_t kind) {
    CommandEvents events;
    std::vector<int> at;
    for (int update = 1; update <= updates; ++update) {
      universe->incrementFrameCount();
      EXPECT_TRUE(idle->update(0.1f));
      if (!events.combat.empty()) {
        EXPECT_EQ(events.combat.back(), kind);
        at.push_back(update);
        events.combat.clear();
      }
    }
    return at;
  }
  // Advances the world's step count so that the update-th update from now falls on a step
  // where the stagger (period 4, phased by the first ship's id) lets idle scan.
  static void StaggerOn(const IdleCommand* idle, uint32_t update) {
    const uint32_t id = idle->getSquadron()->getFirstShip()->getSobID().getNumberPartOfID();
    while ((universe->getFrameCount() + update + id) % 4 != 0) universe->incrementFrameCount();
  }
};

TEST_F(IdleTest, TheGamesIdleScansFromItsThirdUpdateOnStaggerSteps) {
  s_shipsCanAttack = true;
  IdleCommand* idle = Attacked(Command::CO_Game);
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(idle->getTime(), 0.0f);
  StaggerOn(idle, 2);  // it scans in its second update at the earliest
  const uint32_t frame = universe->getFrameCount();
  EXPECT_EQ(CombatUpdates(idle, 12, 0), (std::vector<int>{6, 10}));
  EXPECT_EQ(g_attacks, (std::vector<uint32_t>{frame + 6, frame + 10}));
  EXPECT_EQ(idle->getState(), 2);
}

// A player's idle waits its second, and a change of tactics cuts the wait short.
TEST_F(IdleTest, APlayersIdleWaitsBeforeItRetaliates) {
  s_shipsCanAttack = true;
  IdleCommand* idle = Attacked(Command::CO_Player);
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(idle->getTime(), 1.0f);
  const std::vector<int> updates = CombatUpdates(idle, 20, 0);
  ASSERT_FALSE(updates.empty());
  EXPECT_GT(updates.front(), 10);

  IdleCommand* other = Attacked(Command::CO_Player);
  other->getSquadron()->setTactics(Aggressive);
  EXPECT_EQ(other->getTime(), 0.0f);
  StaggerOn(other, 3);
  EXPECT_EQ(CombatUpdates(other, 12, 0), (std::vector<int>{3, 7, 11}));
}

// Ships that cannot attack only tell, on scan steps, that their first ship is attacked.
TEST_F(IdleTest, ShipsThatCannotAttackTellOfTheirAttackers) {
  IdleCommand* idle = Attacked(Command::CO_Game);
  StaggerOn(idle, 3);
  EXPECT_EQ(CombatUpdates(idle, 12, 1), (std::vector<int>{3, 7, 11}));
  EXPECT_TRUE(g_attacks.empty());
  idle->getSquadron()->getFirstShip()->clearAttackingMeList();
  EXPECT_TRUE(CombatUpdates(idle, 12, 1).empty());
}

// The first update idles the formations; a reset starts over.
TEST_F(IdleTest, TheFirstUpdateIdlesTheFormations) {
  Squadron* squadron = Squad();
  auto* idle = dynamic_cast<IdleCommand*>(squadron->getActiveCommand());
  ASSERT_NE(idle, nullptr);
  Formation* formation = squadron->getMainFormation();
  formation->Move(FlyToPoint(vector3(0, 0, 3000)));
  ASSERT_NE(formation->getCommand(), nullptr);
  EXPECT_TRUE(idle->update(0.1f));
  EXPECT_EQ(formation->getCommand(), nullptr);
  EXPECT_EQ(idle->getState(), 1);
  idle->resetCommand();
  EXPECT_EQ(idle->getState(), 0);
}

}  // namespace
}  // namespace squadtest

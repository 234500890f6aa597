// The ship's combat bookkeeping: who attacks it and from where, the players it attacks, the
// blocked line of fire.

#include <gtest/gtest.h>

#include <vector>

#include "game/players/gameevents.h"
#include "tests/game/ships/ship_fixture.h"
#include "tests/support/lcg_random.h"

namespace {

using shiptest::ShipTest;

struct CombatEvents : GameEventSys::Listener {
  void OnEvent(const GameEventSys::Event& event) override {
    if (event.m_type == GE_Combat) kinds.push_back(static_cast<const GameEvent_Combat&>(event).m_kind);
  }
  std::vector<int32_t> kinds;
};

class ShipCombatTest : public ShipTest {
 protected:
  void SetUp() override {
    ShipTest::SetUp();
    DefineShip("Hulk", "");
    GameEventSys::Instance()->RegisterClient(&events);
  }
  void TearDown() override {
    GameEventSys::Instance()->UnregisterClient(&events);
    ShipTest::TearDown();
  }
  CombatEvents events;
};

TEST_F(ShipCombatTest, AttackersAreListedByDirectionAndAlliesIgnored) {
  Player us(0, 1), ally(1, 1), enemy(2, 1);
  us.setAllies(0x3);
  ally.setAllies(0x3);
  Ship& ship = NewShip("Hulk", &us);  // heading +Z at the origin
  Ship& friendly = NewShip("Hulk", &ally);
  friendly.setPosition({0.0f, 0.0f, -100.0f});
  ship.addAttacker(&friendly);
  EXPECT_FALSE(ship.isBeingAttacked());
  EXPECT_TRUE(events.kinds.empty()) << "an allied attacker is ignored entirely";
  ship.addAttacker(&NewShip("Hulk"));
  EXPECT_FALSE(ship.isBeingAttacked()) << "an attacker without an owner";

  // Behind, then beside, then ahead.
  const struct {
    vector3 at;
    std::vector<int32_t> kinds;
  } kCases[] = {{{0.0f, 0.0f, -100.0f}, {4, 10}}, {{100.0f, 0.0f, 0.0f}, {11}}, {{0.0f, 10.0f, 100.0f}, {}}};
  for (const auto& c : kCases) {
    events.kinds.clear();
    Ship& attacker = NewShip("Hulk", &enemy);
    attacker.setPosition(c.at);
    ship.addAttacker(&attacker);
    EXPECT_EQ(events.kinds, c.kinds) << c.at.x << " " << c.at.z;
  }
  EXPECT_EQ(ship.m_shipsAttacking.size(), 3u);
  EXPECT_EQ(ship.m_shipsAttackingUpdateTime, 10.0f);

  // The alliance grows to take in the enemy: its ships leave the list.
  us.setAllies(0x5);
  enemy.setAllies(0x5);
  ship.purgeFriendliesFromAttackingList();
  EXPECT_FALSE(ship.isBeingAttacked());
}

// Whether any ship is being attacked, as the walk over every ship tells, through random
// attacks (allied and ownerless ones too), purges after alliances change, lists that go stale,
// cleared lists, members removed one by one, attackers and attacked ships destroyed, and at the
// end a teardown that destroys the rest.
TEST_F(ShipCombatTest, SomeShipIsBeingAttackedExactlyWhenTheWalkFindsOne) {
  Player players[] = {{0, 1}, {1, 1}, {2, 1}};
  for (uint32_t i = 0; i < 3; ++i) players[i].setAllies(1u << i);
  vr2test::Lcg64Random random(66);
  auto pick = [&]() -> Ship& { return *ships[random.below(static_cast<uint32_t>(ships.size()))]; };
  auto walk = [&] {
    for (const auto& ship : ships)
      if (ship->isBeingAttacked()) return true;
    return false;
  };
  EXPECT_FALSE(Ship::anyShipBeingAttacked());
  int attacked = 0;
  int calm = 0;
  for (int round = 0; round < 4000; ++round) {
    const uint32_t op = ships.size() < 2 ? 0 : random.below(10);
    switch (op) {
      case 0:
        if (ships.size() < 24) NewShip("Hulk", random.chance(10) ? nullptr : &players[random.below(3)]);
        break;
      case 1:
      case 2:
      case 3:
        pick().addAttacker(&pick());
        break;
      case 4:  // players 1 and 2 become allies or enemies
        players[1].setAllies(random.chance(50) ? 0x6 : 0x2);
        players[2].setAllies(players[1].getAllies() == 0x6 ? 0x6 : 0x4);
        pick().purgeFriendliesFromAttackingList();
        break;
      case 5:
        pick().updateTimers(random.chance(30) ? 11.0f : 1.0f);
        break;
      case 6:
        if (random.chance(40)) pick().clearAttackingMeList();
        break;
      case 7:
        if (Ship& ship = pick(); !ship.m_shipsAttacking.empty())
          ship.m_shipsAttacking.remove(ship.m_shipsAttacking[random.below(ship.m_shipsAttacking.size())]);
        break;
      default:  // an attacker or an attacked ship, or any, goes
        if (random.chance(50)) ships.erase(ships.begin() + random.below(static_cast<uint32_t>(ships.size())));
        break;
    }
    const bool expected = walk();
    ASSERT_EQ(Ship::anyShipBeingAttacked(), expected) << "round " << round << " op " << op;
    ++(expected ? attacked : calm);
  }
  // Both answers come up often.
  EXPECT_GT(attacked, 400);
  EXPECT_GT(calm, 400);
  {
    Selection::Teardown teardown;
    ships.clear();
  }
  EXPECT_FALSE(Ship::anyShipBeingAttacked());
}

TEST_F(ShipCombatTest, TheSixteenthBlockedShotBlocksTheLineOfFire) {
  Ship& ship = NewShip("Hulk");
  for (int i = 0; i < 15; ++i) ship.registerBlockedLineOfFire();
  EXPECT_FALSE(ship.blockedLineOfFire());
  ship.registerBlockedLineOfFire();
  EXPECT_TRUE(ship.blockedLineOfFire());
  ship.registerClearLineOfFire();
  EXPECT_FALSE(ship.blockedLineOfFire());
}

TEST_F(ShipCombatTest, AttackingAPlayerMarksItOnlyWithinTheWorldsPlayers) {
  Ship& ship = NewShip("Hulk");
  ship.attackingPlayer(3);  // no world: no player is marked, the battle still starts
  EXPECT_FALSE(ship.isAttackingPlayer(3));
  EXPECT_TRUE(ship.isAttacking());
  EXPECT_EQ(ship.m_attackingTime, ITweak::i()->ship.battleTimeOutTime);
}

TEST_F(ShipCombatTest, EqualLossesPublishTheDamagedEventsOneLossAhead) {
  Ship& ship = NewShip("Hulk");
  const float max = ship.getMaxHealth();
  ASSERT_GT(max, 0.0f);
  // Losses of 0.15: the damaged event (0.2) on reaching 0.25, the critical one (0.05) on
  // reaching 0.1.
  std::vector<int32_t> at;
  for (int i = 1; i <= 6; ++i) {
    events.kinds.clear();
    ship.setCurrentHealth(max - max * 0.15f * static_cast<float>(i));
    for (int32_t kind : events.kinds) at.push_back(kind * 100 + i);
  }
  EXPECT_EQ(at, (std::vector<int32_t>{605, 806}));
  EXPECT_LT(ship.m_recentHealthChanges, -0.8f * max);
}

TEST_F(ShipCombatTest, TheAssessmentReportsTheNetDamageOfItsPeriod) {
  Ship& ship = NewShip("Hulk");
  const float max = ship.getMaxHealth();
  const struct {
    float change;
    std::vector<int32_t> kinds;
  } kCases[] = {{-0.5f, {5}}, {-0.1f, {3}}, {0.2f, {}}, {0.0f, {}}};
  for (const auto& c : kCases) {
    events.kinds.clear();
    ship.m_recentHealthChanges = c.change * max;
    ship.assessDamage();  // no world: frame 0, and the period's step of this ship's id
    if (ship.getSobID().getNumberPartOfID() % 30 != 0) continue;
    EXPECT_EQ(events.kinds, c.kinds) << c.change;
    EXPECT_EQ(ship.m_recentHealthChanges, 0.0f);
  }
}

TEST_F(ShipCombatTest, TheAimPointIsTheCentreWithoutARandomBox) {
  Ship& ship = NewShip("Hulk");
  vector3 point{1.0f, 1.0f, 1.0f}, normal;
  ship.getTargetOnSob({0.0f, 0.0f, 1000.0f}, point, normal, 0.0f);
  EXPECT_EQ(point, vector3::zero);
  EXPECT_EQ(normal, (vector3{0.0f, 1.0f, 0.0f}));
}

}  // namespace

// Retaliation targets by tactics: a small world of a squadron (player 0), an allied ship
// (player 2), attackers and a hostile ship player 0 has not seen (player 1).

#include "game/squadrons/retaliation.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/players/playersmodules.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/tactics.h"
#include "game/squadrons/upcalls.h"
#include "game/players/upcalls.h"
#include "game/world/upcalls.h"
#include "tests/game/ships/ship_fixture.h"

namespace {

// A cloak whose state the test switches.
class TestCloak : public ShipCompanion {
 public:
  bool isActive() const override { return on; }
  bool save(SaveGameData*, SaveType) override { return true; }
  bool restore(SaveGameData*) override { return true; }
  const char* saveToken() override { return "CloakManager"; }
  bool on = false;
};

class RetaliationTest : public shiptest::ShipTest {
 protected:
  void SetUp() override {
    ShipTest::SetUp();
    ASSERT_TRUE(Universe::Startup());
    WorldUpCalls world = worldUpCalls();
    ShipsUpCalls hooks;
    PlayersUpCalls players;
    playersFillUpCalls(world);
    Squadron::fillUpCalls(world, hooks, players);
    setWorldUpCalls(world);
    setPlayersUpCalls(players);
    // Which targets an attack would take is not what these tests are about: every one.
    setAttackableForTests([](Command*, Sob*) { return true; });
    Formation::install();
    {
      WorldUpCalls world = worldUpCalls();
      Formation::fillUpCalls(world);
      setWorldUpCalls(world);
    }
    ASSERT_TRUE(universe->allocateAndAddPlayers({{0, 1, 0, "own"}, {0, 1, 1, "enemy"}, {0, 1, 0, "ally"}}));
    DefineShip("Fighter", "s.retaliationRange = 1000");
    ASSERT_NE(Type("Fighter"), nullptr);
    Ship::setCompanionMakerForTests(ShipCompanionKind::CloakManager, [](Ship&) -> ShipCompanion* { return new TestCloak; });

    a1 = &Place({0, 0, 0}, 0);
    a2 = &Place({50, 0, 0}, 0);
    friendly = &Place({300, 0, 0}, 2);
    e1 = &Place({500, 0, 0}, 1);
    e2 = &Place({5000, 0, 0}, 1);
    hidden = &Place({400, 0, 0}, 1);
    e1->getVisibility()->visualSpot(0);
    e2->getVisibility()->visualSpot(0);

    // The squadron's idle command, which it takes at once, clears its ships' attackers.
    setPlayersUpCalls(players);
    hooks.orderRule = [](int32_t) { return Ship::OrderRule{Ship::OrderRule::Always, 0}; };
    setShipsUpCalls(hooks);
    Selection ships;
    ships.push_back(a1);
    ships.push_back(a2);
    squadron = std::make_unique<Squadron>(ships, "own");
    a1->m_shipsAttacking.push_back(e1);
    friendly->m_shipsAttacking.push_back(e2);
  }
  void TearDown() override {
    squadron.reset();
    Universe::Shutdown();
    setWorldUpCalls({});
    setAttackableForTests(nullptr);
    setPlayersUpCalls({});
    ShipTest::TearDown();
  }

  Ship& Place(const vector3& at, int player) {
    auto* ship = new Ship("Fighter", universe->getPlayer(player));
    universe->addAwakeSob(ship);
    ship->getRigidBody()->setPosition(at);
    ship->changedPosition();
    return *ship;
  }
  std::vector<Sob*> Targets(int32_t tactics) {
    Selection out;
    squadronGetRetaliationTargets(*squadron, out, static_cast<SquadronTactics>(tactics));
    return {out.begin(), out.end()};
  }

  Ship *a1 = nullptr, *a2 = nullptr, *friendly = nullptr, *e1 = nullptr, *e2 = nullptr, *hidden = nullptr;
  std::unique_ptr<Squadron> squadron;
};

TEST_F(RetaliationTest, TacticsDecideWhomTheSquadronAnswers) {
  ASSERT_NE(squadron->getActiveCommand(), nullptr);
  EXPECT_EQ(Targets(2), std::vector<Sob*>{});                  // passive: nobody, though attacked
  EXPECT_EQ(Targets(1), (std::vector<Sob*>{e1, e2}));           // defensive: its and its friends' attackers
  EXPECT_EQ(Targets(0), (std::vector<Sob*>{e1}));               // aggressive: seen hostiles in range
  // The unseen hostile becomes a target as soon as it attacks.
  a2->m_shipsAttacking.push_back(hidden);
  EXPECT_EQ(Targets(0), (std::vector<Sob*>{e1, hidden}));
  // The squadron's own tactics.
  Selection own;
  squadronGetRetaliationTargets(*squadron, own);
  EXPECT_EQ(std::vector<Sob*>(own.begin(), own.end()), (std::vector<Sob*>{e1, hidden, e2}));
}

TEST_F(RetaliationTest, OneCloakedShipStopsTheWholeSquadron) {
  static_cast<TestCloak*>(a2->getCompanion(ShipCompanionKind::CloakManager))->on = true;
  for (int32_t tactics : {0, 1, 2}) EXPECT_EQ(Targets(tactics), std::vector<Sob*>{}) << tactics;
}

TEST_F(RetaliationTest, RangeQueriesFilterByRelationAndDropBadTargets) {
  Selection out;
  squadronGetShipsInRetaliationRange(*squadron, out, RR_Own | RR_Allied);
  EXPECT_EQ(std::vector<Sob*>(out.begin(), out.end()), (std::vector<Sob*>{a1, a2, friendly}));
  // A ship being captured by an ally of the owner is left alone.
  static Ship* s_captured = nullptr;
  s_captured = e1;
  SquadronsUpCalls calls;
  calls.capturedByAlly = [](const Ship& ship, const Player*) { return &ship == s_captured; };
  setSquadronsUpCalls(calls);
  Ship::setCompanionMakerForTests(ShipCompanionKind::CaptureManager, [](Ship&) -> ShipCompanion* { return new TestCloak; });
  Ship& held = Place({600, 0, 0}, 1);
  held.getVisibility()->visualSpot(0);
  s_captured = &held;
  squadronGetShipsInRetaliationRange(*squadron, out, RR_Hostile);
  EXPECT_EQ(std::vector<Sob*>(out.begin(), out.end()), (std::vector<Sob*>{e1}));
  EXPECT_FALSE(badRetaliationTarget(&held, nullptr));
  setSquadronsUpCalls({});
}

// Without a formation there is no slot to keep clear of others: only frozen ships are avoided.
TEST_F(RetaliationTest, AvoidanceNeedsAFormationExceptAroundFrozenShips) {
  // The squadron's ships leave their formation for this test and rejoin it before teardown.
  Formation* formation = a1->getFormation();
  a1->setFormation(nullptr);
  a2->setFormation(nullptr);
  EXPECT_FALSE(shipNeedsToAvoid(*a1, e1));
  EXPECT_FALSE(shipNeedsToAvoid(*e1, a1));  // no squadron
  e1->m_frozen = true;
  EXPECT_TRUE(shipNeedsToAvoid(*a1, e1));
  EXPECT_TRUE(shipNeedsToAvoid(*friendly, e1));
  EXPECT_FALSE(shipNeedsToAvoid(*e1, a1));  // a frozen ship avoids nothing
  a2->m_frozen = true;
  EXPECT_TRUE(shipNeedsToAvoid(*a1, a2));   // even in its own squadron
  a1->setFormation(formation);
  a2->setFormation(formation);
}

}  // namespace

// The wreck a dying ship leaves when its dying time runs out: a squadron of one ship of its
// type's "spawnShipOnDeath", made by the object factory where the ship died, awake, not
// selectable and seen by every player; no wreck from a ship whose owner has left the game or
// from a cinematic ship.

#include <gtest/gtest.h>

#include "app/gamesettings.h"
#include "core/md5.h"
#include "game/squadrons/squadronhold.h"
#include "game/world/sob/visibility.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace {

class WreckTest : public squadtest::SquadronTest {
 protected:
  size_t worldPlayers() const override { return 3; }

  void SetUp() override {
    SquadronTest::SetUp();
    const uint8_t rules[16] = {9};
    ASSERT_TRUE(GameSettings::Restart(MD5Hash(rules)));
    GameSettings::Instance()->setLevel(MD5Hash(), 3);
    // The wreck reaches its new squadron's ships and wakes it as in the game.
    ShipsUpCalls ships = shipsUpCalls();
    squadronHoldFillUpCalls(ships);
    setShipsUpCalls(ships);
    DefineShip("Husk", "s.SquadronSize = 1");
    DefineShip("Hulk", "s.SquadronSize = 1\ns.sobDieTime = 1\ns.spawnShipOnDeath = 'Husk'");
    ASSERT_NE(Type("Hulk"), nullptr);
  }
  void TearDown() override {
    GameSettings::Shutdown();
    SquadronTest::TearDown();
  }

  // An awake ship of the type for player 0, moving and turning, killed by a weapon.
  Ship& Dying() {
    Squadron* squadron = NewSquadron("Hulk", 0, 1, "hulks");
    squadron->rouse();
    Ship* ship = squadron->getShips()[0]->getShipPtr();
    ship->setTransform(vector3(100, 200, 300), matrix3::ident);
    ship->setVelocity(vector3(0, 0, 7));
    ship->setAngularVelocity(vector3(0, 0.5f, 0));
    ship->takeDamage(1e6f, "boom", 1, Sob::ByWeapon);
    return *ship;
  }
  // Runs the dying ship's own steps until it is done; the wrecks made meanwhile.
  static std::vector<Ship*> Wrecks(Ship& ship) {
    for (int step = 0; step < 20 && ship.update(0.1f) != 0; ++step) {
    }
    std::vector<Ship*> out;
    for (Sob* sob : universe->getAwakeSobsOfType(SobType::Ship)) {
      Ship* wreck = sob->getShipPtr();
      if (wreck != nullptr && wreck->getSquadron() != nullptr && wreck->getSquadron()->getName() == "skeletonShip")
        out.push_back(wreck);
    }
    return out;
  }
};

TEST_F(WreckTest, TheWreckTakesOverWhereTheShipDiedAndEveryPlayerSeesIt) {
  Ship& ship = Dying();
  ASSERT_TRUE(ship.isDead());
  const vector3 velocity = ship.getVelocity();
  const std::vector<Ship*> wrecks = Wrecks(ship);
  ASSERT_EQ(wrecks.size(), 1u);
  Ship& wreck = *wrecks[0];
  EXPECT_EQ(wreck.getPlayerOwner(), PlayerAt(0));
  EXPECT_EQ(wreck.getStatic(), Type("Husk"));
  EXPECT_EQ(wreck.getPosition(), ship.getPosition());
  EXPECT_EQ(wreck.getCoordSys(), ship.getCoordSys());
  EXPECT_EQ(wreck.getVelocity(), velocity);
  EXPECT_EQ(wreck.getAngularVelocity(), ship.getAngularVelocity());
  EXPECT_TRUE(wreck.isLocalFlagSet(Sob::LocalNotSelectable));
  EXPECT_FALSE(wreck.getSquadron()->isSleeping());
  for (unsigned player = 0; player < 3; ++player) EXPECT_EQ(wreck.getVisibility()->getLevel(player), 2) << player;
}

TEST_F(WreckTest, NoWreckWhenTheOwnerLeftOrTheShipIsACinematicOne) {
  struct Case {
    const char* what;
    void (*before)(Ship& ship);
  };
  const Case cases[] = {
      {"the owner left the game while it died", [](Ship&) { universe->getPlayer(0)->KillPlayer(); }},
      {"a cinematic ship", [](Ship& ship) { ship.setNISShip(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ship& ship = Dying();
    c.before(ship);
    EXPECT_TRUE(Wrecks(ship).empty());
  }
}

}  // namespace

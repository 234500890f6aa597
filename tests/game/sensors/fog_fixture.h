#pragma once
// A small world for the fog of war: the squadrons' game with ship types that look, an asteroid,
// a salvage and a missile type, and fakes of what the fog asks of parts not built yet: a cloak
// manager that cloaks its ship or what lies around it, a sensor ping of a set radius, and mines
// (missiles the test names). Ships made while a fake's setting is on get that companion.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/players/player.h"
#include "game/sensors/fogofwar.h"
#include "game/sensors/upcalls.h"
#include "game/ships/resource.h"
#include "game/ships/ship.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/squadron.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/sob/visibility.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "tests/game/squadrons/squadron_fixture.h"
#include "tests/game/world/static_creators.h"

namespace fogtest {

/// A ship's companion that only says whether it is on.
class FakeCompanion : public ShipCompanion {
 public:
  FakeCompanion(float radius, float strength) : radius(radius), strength(strength) {}
  bool isActive() const override { return true; }
  bool save(SaveGameData*, SaveType) override { return true; }
  bool restore(SaveGameData*) override { return true; }
  const char* saveToken() override { return "FakeCompanion"; }
  /// A cloak's radius (0: the ship alone) and strength.
  float radius;
  float strength;
};

/// What cloak manager a ship gets: its radius (0: the ship alone) and strength (0: none).
struct Cloak {
  float radius = 0.0f;
  float strength = 0.0f;
};

class FogWorld : public squadtest::SquadronTest {
 protected:
  void SetUp() override {
    SquadronTest::SetUp();
    // Attacking ships break their cloak, as in the game's install.
    WorldUpCalls world = worldUpCalls();
    Ship::fillUpCalls(world);
    setWorldUpCalls(world);
    ASSERT_TRUE(resourceInstall());
    vr2test::setStaticCreate(SobType::Asteroid, &AsteroidStaticCreate);
    vr2test::setStaticCreate(SobType::Salvage, &SalvageStaticCreate);
    const std::string common =
        "s.visualRange = 100\ns.prmSensorRange = 200\ns.secSensorRange = 400\n"
        "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'\n";
    DefineShip("Scout", common + "s.SquadronSize = 1\ns.detectionStrength = 1");
    DefineShip("Seeker", common + "s.SquadronSize = 1\ns.detectionStrength = 10");
    DefineShip("Wing", common + "s.SquadronSize = 3\ns.detectionStrength = 1");
    DefineShip("Blind",
               "s.visualRange = -100\ns.prmSensorRange = -200\ns.secSensorRange = -400\ns.SquadronSize = 1\n"
               "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'\n");
    Define(SobType::Asteroid, "Rock", "resource", "r = StartAsteroidConfig()\nr.resourceValue = 100\n");
    Define(SobType::Salvage, "Crate", "resource", "c = StartSalvageConfig()\nc.resourceValue = 50\n");
    Define(SobType::Missile, "Dart", "miss", "m = StartMissileConfig()\n");
    // Enemies by default: each player sees only what it sees itself.
    for (size_t p = 0; p < worldPlayers(); ++p)
      PlayerAt(static_cast<int>(p))->setSharedVision(static_cast<uint16_t>(1u << p));
    FogOfWar::m_forceUpdate = false;
    s_cloak = {};
    s_ping = 0.0f;
    s_mines.clear();
    Ship::setCompanionMakerForTests(ShipCompanionKind::CloakManager, [](Ship&) -> ShipCompanion* {
      return s_cloak.strength > 0.0f ? new FakeCompanion(s_cloak.radius, s_cloak.strength) : nullptr;
    });
    Ship::setCompanionMakerForTests(ShipCompanionKind::SensorPingManager,
                            [](Ship&) -> ShipCompanion* { return s_ping > 0.0f ? new FakeCompanion(s_ping, 0) : nullptr; });
    Ship::setPingRadius([](const Ship& ship) {
      return static_cast<const FakeCompanion*>(ship.getCompanion(ShipCompanionKind::SensorPingManager))->radius;
    });
    ShipsUpCalls ships = shipsUpCalls();
    ships.applyCloakEffect = &ApplyCloak;
    setShipsUpCalls(ships);
    SensorsUpCalls sensors;
    sensors.isMine = [](const Sob* missile) {
      return std::find(s_mines.begin(), s_mines.end(), missile) != s_mines.end();
    };
    setSensorsUpCalls(sensors);
  }
  void TearDown() override {
    setSensorsUpCalls({});
    // Only the fog's own slots: the squadrons' fixture still deletes its squadrons through the
    // world's other slots.
    WorldUpCalls world = worldUpCalls();
    world.stageFog = nullptr;
    world.forcedFog = nullptr;
    world.horizontalRotation = nullptr;
    world.verticalRotation = nullptr;
    world.breaksCloak = nullptr;
    setWorldUpCalls(world);
    FogOfWar::m_forceUpdate = false;
    SquadronTest::TearDown();
    resourceUninstall();
    vr2test::setStaticCreate(SobType::Asteroid, nullptr);
    vr2test::setStaticCreate(SobType::Salvage, nullptr);
  }

  // The cloak manager's effect as the ships will have it: the cloak's strength against every
  // player, on the ship or on every awake object within the radius.
  static void ApplyCloak(Ship& ship) {
    const auto* cloak = static_cast<const FakeCompanion*>(ship.getCompanion(ShipCompanionKind::CloakManager));
    const auto owner = static_cast<unsigned>(ship.getPlayerOwner()->getPlayerIndex());
    if (cloak->radius <= 0.0f) {
      ship.getVisibility()->cloakByPlayer(owner, cloak->strength);
      return;
    }
    for (Sob* sob : universe->getAwakeSobs()) {
      if ((sob->getPosition() - ship.getPosition()).lengthSquared() < cloak->radius * cloak->radius)
        sob->getVisibility()->cloakByPlayer(owner, cloak->strength);
    }
  }

 public:
  /// An awake squadron of the player whose ships all stand at the position; its lead ship
  /// looks for the player.
  Ship* Looker(const char* type, int player, const vector3& at) {
    Squadron* squadron = NewSquadron(type, player, 0);
    squadron->ReformFormation(squadron->getFirstShip());
    squadron->rouse();
    for (Sob* ship : squadron->getShips()) Move(*ship, at);
    return squadron->getLeadShip();
  }
  /// An awake lone ship (no squadron, so it looks for nobody) of the player at the position.
  Ship& Lone(int player, const vector3& at, const char* type = "Scout") {
    auto* ship = new Ship(type, universe->getPlayer(player));
    universe->addAwakeSob(ship);
    Move(*ship, at);
    return *ship;
  }
  /// An awake asteroid, salvage or missile (of the player; a mine when mine) at the position.
  static Sob& Rock(const vector3& at) {
    return *SpawnAsteroidRandomRotationSpeed("Rock", at, vector3::zero, matrix3(), 100, false);
  }
  static Sob& Crate(const vector3& at) {
    return *SpawnSalvage("Crate", at, vector3::zero, matrix3(), vector3::zero, 50, false, false);
  }
  static Sob& Missile(int player, const vector3& at, bool mine) {
    Sob& missile = Place(*new SobWithMesh(SobType::Missile, "Dart", universe->getPlayer(player)), at);
    if (mine) s_mines.push_back(&missile);
    return missile;
  }
  static Sob& Place(Sob& sob, const vector3& at) {
    universe->addAwakeSob(&sob);
    Move(sob, at);
    return sob;
  }
  static void Move(Sob& sob, const vector3& at) {
    sob.setPosition(at);
    sob.changedPosition();
  }
  static void ForceFog() { FogOfWar::FOW_ForceUpdate(); }
  static VisibilityLevel Level(Sob& sob, unsigned player) { return sob.getVisibility()->getLevel(player); }

  /// Ships made from now on get this cloak manager.
  static inline Cloak s_cloak;
  /// Ships made from now on ping with this radius (0: they have no sensor ping).
  static inline float s_ping = 0.0f;
  static inline std::vector<const Sob*> s_mines;
};

}  // namespace fogtest

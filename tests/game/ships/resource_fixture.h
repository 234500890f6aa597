#pragma once
// A world with resource types, collectors and a stand-in for the collectors' resource and dock
// commands: each ship's entry says what its command aims at, whether it accepts hauled
// salvage and its dock state, and counts what the resources told it.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "game/ships/asteroid.h"
#include "game/ships/resource.h"
#include "game/ships/salvage.h"
#include "game/ships/upcalls.h"
#include "tests/game/ships/ship_fixture.h"
#include "tests/game/world/static_creators.h"

namespace restest {

struct FakeCommand {
  Ship* ship = nullptr;
  bool hasResourceCommand = true;
  Sob* target = nullptr;
  bool acceptsSalvage = true;
  int32_t dockState = -1;
  int done = 0;
  float formationSpeed = 1.0f;
};

class ResourceTest : public shiptest::ShipSaveGame {
 protected:
  void SetUp() override {
    ShipSaveGame::SetUp();
    ASSERT_TRUE(resourceInstall());
    vr2test::setStaticCreate(SobType::Asteroid, &AsteroidStaticCreate);
    vr2test::setStaticCreate(SobType::Salvage, &SalvageStaticCreate);
    s_commands = &m_commands;
    ShipsUpCalls hooks;
    hooks.resourceCommand = [](Ship& ship, Sob** target) {
      FakeCommand* c = Find(ship);
      if (c == nullptr || !c->hasResourceCommand) return false;
      *target = c->target;
      return true;
    };
    hooks.resourcingDone = [](Ship& ship) { ++Find(ship)->done; };
    hooks.acceptHauledSalvage = [](Ship& ship) { return Find(ship)->acceptsSalvage; };
    hooks.dockState = [](Ship& ship) { return Find(ship) != nullptr ? Find(ship)->dockState : -1; };
    hooks.setFormationMaxSpeed = [](Ship& ship, float fraction) { Find(ship)->formationSpeed = fraction; };
    setShipsUpCalls(hooks);
    Define(SobType::Asteroid, "Rock", "resource", "r = StartAsteroidConfig()\nr.resourceValue = 1001\n");
    Define(SobType::Salvage, "Crate", "resource",
           "c = StartSalvageConfig()\nc.resourceValue = 150\nc.salvageSpeedFraction = 0.5\n");
    DefineShip("Collector", "addAbility(s, 'Harvest', 1, 100, 2, 0)");
    m_player = std::make_unique<Player>(0, 1);
  }
  void TearDown() override {
    setShipsUpCalls({});
    resourceUninstall();
    vr2test::setStaticCreate(SobType::Asteroid, nullptr);
    vr2test::setStaticCreate(SobType::Salvage, nullptr);
    DeleteGame();
    m_player.reset();
    s_commands = nullptr;
    ShipSaveGame::TearDown();
  }

  static FakeCommand* Find(Ship& ship) {
    for (FakeCommand& c : *s_commands)
      if (c.ship == &ship) return &c;
    return nullptr;
  }

  /// The type's points (body space, identity orientation), before any resource of it exists.
  static void SetPoints(SobType kind, const char* type, const std::vector<vector3>& points) {
    auto* s = dynamic_cast<ResourceStatic*>(staticGet(kind, type));
    ASSERT_NE(s, nullptr);
    s->m_resourcingPoints.clear();
    for (const vector3& p : points)
      s->m_resourcingPoints.push_back(std::make_unique<ResourceStatic::ResourcingPoint>(p, matrix3()));
  }
  Resource* Rock(int32_t percentage = 100) {
    return SpawnAsteroidRandomRotationSpeed("Rock", vector3(0.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, 0.0f),
                                            matrix3(), percentage, false);
  }
  /// A collector in the world at position whose resource command aims at target.
  Ship& Collector(Sob* target, const vector3& position = vector3(0.0f, 0.0f, 0.0f)) {
    Ship& ship = WorldShip("Collector", m_player.get());
    ship.setPosition(position);
    m_commands.push_back({&ship, true, target});
    return ship;
  }
  FakeCommand& Command(Ship& ship) { return *Find(ship); }

  std::unique_ptr<Player> m_player;
  std::deque<FakeCommand> m_commands;
  static inline std::deque<FakeCommand>* s_commands = nullptr;
};

}  // namespace restest

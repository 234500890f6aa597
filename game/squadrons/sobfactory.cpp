/*
 * Makes ships, squadrons, way points and defense fields and enters them into the world, and picks
 * which maker builds an object's visual. Other layers arrive through the two fillUpCalls tables,
 * whose entries forward to the single factory, while the visuals themselves come from the
 * SquadronsUpCalls makers. createSquadron looks up the type, has createShip make and enter the
 * ships one by one, then hands the finished squadron to the world and to its owner. The factory
 * holds no state of its own beyond the s_factory pointer.
 */
#include "game/squadrons/sobfactory.h"

#include "app/appsystems.h"
#include "core/debug.h"
#include "game/commands/waypoints/waypoint.h"
#include "game/players/player.h"
#include "game/ships/defensefield.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/upcalls.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

namespace {

// Null until the first instance() call and again after shutdown().
SobFactory* s_factory = nullptr;

// The player of an index (-1: the neutral player); null for none or without a world.
Player* playerAt(int32_t index) { return universe != nullptr ? universe->getPlayer(index) : nullptr; }

}  // namespace

SobFactory* SobFactory::instance() {
  if (s_factory == nullptr) s_factory = new SobFactory();
  return s_factory;
}

bool SobFactory::shutdown() {
  delete s_factory;
  s_factory = nullptr;
  return true;
}

// The entries call instance() each time instead of keeping a pointer, so they stay valid across
// shutdown(): a later call simply makes a new factory.
void SobFactory::fillUpCalls(WorldUpCalls& world) {
  world.createSquadron = [](const char* name, const char* type, int player, uint32_t count) {
    return instance()->createSquadron(name, type, player, count);
  };
  world.createShip = [](const char* type, int player) -> Sob* { return instance()->createShip(type, player); };
  world.createSobVis = [](Sob* object, SaveGameData* data) { return instance()->createSobVis(object, data); };
}

void SobFactory::fillUpCalls(ShipsUpCalls& ships) {
  ships.createDefenseField = [](const vector3& centre, float radius, const SobID& ship) {
    return instance()->createDefenseField(centre, radius, ship);
  };
}

DefenseField* SobFactory::createDefenseField(const vector3& centre, float radius, const SobID& ship) {
  auto* field = new DefenseField(ship, centre, radius);
  // Without a world the field is still returned, but then nothing but the caller holds it.
  if (universe != nullptr) universe->addAwakeSob(field);
  return field;
}

bool SobFactory::install() {
  return AppSystemInstall<bool()>(CallName::SobFactory_shutdown, &SobFactory::shutdown);
}

SobVis* SobFactory::createSobVis(Sob* sob, SaveGameData* data) {
  if (sob == nullptr) return nullptr;
  const SquadronsUpCalls& view = squadronsUpCalls();
  const SobType type = sob->getSobType();
  if (type == SobType::Ship) return view.makeShipVis(sob, data);
  if (type == SobType::WeaponFire) return view.makeWeaponFireVis(sob, data);
  // Every other kind with a model gets a render-model visual.
  return SobTypeCarriesMesh(type) ? view.makeRenderModelVis(sob, data) : nullptr;
}

Ship* SobFactory::createShip(const char* typeName, int32_t player) {
  Player* owner = playerAt(player);
  if (owner == nullptr) return nullptr;
  auto* ship = new Ship(typeName, owner);
  ship->sobVisInit();
  // No null test is needed here: playerAt gives an owner only when universe exists.
  universe->addSleepingSob(ship);
  return ship;
}

Waypoint* SobFactory::createWayPoint(const vector3& position) {
  auto* waypoint = new Waypoint(position);
  waypoint->sobVisInit();
  if (universe != nullptr) universe->addAwakeSob(waypoint);
  return waypoint;
}

Squadron* SobFactory::createSquadron(const char* name, const char* typeName, int32_t player, uint32_t count) {
  const auto* type = dynamic_cast<const ShipStatic*>(staticGet(SobType::Ship, typeName));
  // A level or script naming a type that is not there fails its own load.
  if (type == nullptr || universe == nullptr) {
    dbTracef("Error: Universe::createSquadron: could not find ship type (%s)", typeName);
    return nullptr;
  }
  // n starts as the type's size and only a smaller, nonzero count changes it. With a size of 5, a
  // count of 7 or 0 gives 5 ships and a count of 3 gives 3.
  uint32_t n = type->m_nSquadronSize;
  if (count > n) {
    dbTracef("addSquadron: user specified squadron count greater then max - reducing to max. Name(%s)",
             name != nullptr ? name : "");
  } else if (count != 0) {
    n = count;
  }
  Player* owner = playerAt(player);
  Selection ships(UntrackedMask);
  // Each ship is newly made, so there is no duplicate to look for. Without an owner the loop makes
  // nothing and the squadron starts empty.
  for (uint32_t i = 0; owner != nullptr && i < n; ++i) ships.push_back_no_find(createShip(typeName, player));
  auto* squadron = new Squadron(ships, name);
  universe->addSquadron(squadron);
  if (owner != nullptr) {
    owner->addSquadron(squadron);
    // Done last, over the squadron's own ship set, once world and owner both know the squadron.
    for (Sob* ship : squadron->getShips()) shipsUpCalls().applyUpgrades(*ship->getShipPtr(), owner);
  }
  return squadron;
}

#pragma once
// Squadrons in a benchmark world (bench_world.h): the formation and hold services, carriers'
// dock paths and squadrons of ships in a row. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_world.h"
#include "core/math/vector.h"
#include "game/defs/vr2identify.h"
#include "game/players/gamerandom.h"
#include "game/players/player.h"
#include "game/players/playersmodules.h"
#include "game/players/upcalls.h"
#include "game/ships/dockpath.h"
#include "game/ships/ship.h"
#include "game/ships/shiphold.h"
#include "game/ships/shipstatic.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationpattern.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronhold.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "tests/game/world/static_creators.h"

namespace vr2bench {

/// A ship type of that name that flies in "delta" in every stance, spacing apart (0: the
/// type's default): what the type makers of the benchmarks start from.
inline ShipStatic* NewShipType(const std::string& name, float spacing = 0.0f) {
  auto* type = new ShipStatic(name);
  if (spacing > 0.0f) type->m_formationSpacing = spacing;
  type->m_aggressiveFormation = type->m_defensiveFormation = type->m_passiveFormation = "delta";
  return type;
}

/// Whether a type name the world asks for is the benchmarks' carrier (names may come upper-cased).
inline bool IsCarrier(const std::string& name) { return name == "Carrier" || name == "CARRIER"; }

/// Formations (their type creator and ship calls) and the formation patterns of the data.
inline Service Formations() {
  return {[] {
            Formation::install();
            WorldUpCalls world = worldUpCalls();
            Formation::fillUpCalls(world);
            setWorldUpCalls(world);
            formationPatternManagerStartup();
          },
          [] {
            formationPatternManagerShutdown();
            vr2test::setStaticCreate(SobType::Formation, nullptr);
          }};
}

/// The world's, ships' and players' up-calls the players and squadrons fill (players' lists,
/// squadrons' ships and points), and their clearing.
inline Service SquadronUpCalls() {
  return {[] {
            WorldUpCalls world = worldUpCalls();
            ShipsUpCalls ships = shipsUpCalls();
            PlayersUpCalls players = playersUpCalls();
            playersFillUpCalls(world);
            Squadron::fillUpCalls(world, ships, players);
            setWorldUpCalls(world);
            setShipsUpCalls(ships);
            setPlayersUpCalls(players);
          },
          [] {
            setWorldUpCalls({});
            setShipsUpCalls({});
            setPlayersUpCalls({});
          }};
}

/// The bundled data with the ship type identities, formations, random streams and the
/// squadrons' up-calls, ships made by shipType: the world of the overlay and interface benchmarks.
inline WorldParts SquadronWorld(SobStaticCreate shipType) {
  return {.dataFolder = BundledData(),
          .services = {{&Vr2Identify::Initialize, &Vr2Identify::Shutdown},
                       Formations(),
                       {&initAllRandomStreams, &shutdownAllRandomStreams},
                       SquadronUpCalls()},
          .types = {{SobType::Ship, shipType}}};
}

/// Carriers' holds, and the squadrons' ids and ship calls the holds and dock queues find them by.
inline Service Holds() {
  return {[] {
            ShipHold::install();
            WorldUpCalls world = worldUpCalls();
            ShipsUpCalls ships = shipsUpCalls();
            PlayersUpCalls players = playersUpCalls();
            Squadron::fillUpCalls(world, ships, players);
            squadronHoldFillUpCalls(ships);
            setWorldUpCalls(world);
            setShipsUpCalls(ships);
          },
          [] {
            setShipsUpCalls({});
            setWorldUpCalls({});
            ShipHold::uninstall();
          }};
}

/// Makes type a carrier that accepts docking, with one dock path per entry of paths admitting
/// its dock families (from 300 to 50 units behind the carrier).
inline void GiveHold(ShipStatic& type, const std::vector<std::vector<int32_t>>& paths) {
  auto hold = std::make_unique<ShipHoldStatic>();
  for (const std::vector<int32_t>& families : paths) {
    std::string error;
    auto path = DockPathStatic::create(PT_Dock, false, "", false, nullptr, error);
    path->m_dockFamilies = families;
    path->m_points.push_back(DockPathPointStatic::create(vector3(0, 0, -300), matrix3::ident, false, 10, 0, false, false));
    path->m_points.push_back(DockPathPointStatic::create(vector3(0, 0, -50), matrix3::ident, false, 10, 0, false, false));
    hold->m_dockPathStatics.push_back(std::move(path));
  }
  type.m_config.setShipHoldStatic(std::move(hold));
  type.m_config.initialAbilities[AB_AcceptDocking] = true;
}

/// A squadron named name of count ships of type, 150 units apart along x from base, put into the universe
/// with its ships; the universe's squadron list holds it until it is deleted.
inline Squadron* AddSquadron(const char* type, const vector3& base, int count, const char* name = "bench") {
  Selection ships;
  for (int k = 0; k < count; ++k) {
    auto* ship = new Ship(type, nullptr);
    ship->setPosition(base + vector3(static_cast<float>(k) * 150.0f, 0.0f, 0.0f));
    universe->addAwakeSob(ship);
    ships.push_back(ship);
  }
  auto* squadron = new Squadron(ships, name);
  universe->addSquadron(squadron);
  return squadron;
}

/// A squadron of count ships of type owned by owner, 150 units apart along x from at, with
/// their sensors on, awake and in the universe's and the owner's squadron lists; its
/// formation stands at at.
inline Squadron* AddOwnedSquadron(const char* type, Player* owner, const vector3& at, int count) {
  Selection members;
  for (int k = 0; k < count; ++k) {
    auto* ship = new Ship(type, owner);
    ship->setAbilityActive(AB_Sensors, true);
    ship->setPosition(at + vector3(static_cast<float>(k) * 150.0f, 0.0f, 0.0f));
    ship->changedPosition();
    universe->addAwakeSob(ship);
    members.push_back(ship);
  }
  auto* squadron = new Squadron(members, "bench");
  universe->addSquadron(squadron);
  owner->addSquadron(squadron);
  squadron->rouse();
  if (Formation* formation = squadron->getMainFormation()) formation->setPosition(at);
  return squadron;
}

}  // namespace vr2bench

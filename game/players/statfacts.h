#pragma once
// What the game statistics read of ships, squadrons, subsystems, type identities and the match,
// whose classes live in higher layers: the statistics name those objects by opaque pointers and
// ask here. The slots are filled once by the program's install, where ships and squadrons are
// visible; an unfilled slot answers its neutral value (nothing built, cost 0, no name) and
// traces once (core/upcall.h). Queries only: no slot changes the simulation. Main thread only.

#include <cstdint>
#include <string>

#include "core/upcall.h"

class Ship;
class Squadron;
class SubSystem;

struct StatFacts {
  // ---- squadrons -----------------------------------------------------------------------------
  /// The identity id of the squadron's ship type.
  UpCall<uint32_t(const Squadron* squadron)> squadronTypeId{"StatFacts.squadronTypeId", 0u};
  /// The number of ships in the squadron.
  UpCall<uint32_t(const Squadron* squadron)> squadronShipCount{"StatFacts.squadronShipCount", 0u};
  /// The whole-RU "buildCost" of the type of the squadron's first ship: the price of the whole
  /// squadron; 0 for an empty squadron.
  UpCall<int32_t(const Squadron* squadron)> squadronCost{"StatFacts.squadronCost", 0};
  /// Whether any ship of the squadron is able now to build (ability 11), and to harvest (6).
  UpCall<bool(const Squadron* squadron)> squadronCanBuild{"StatFacts.squadronCanBuild", false};
  UpCall<bool(const Squadron* squadron)> squadronCanHarvest{"StatFacts.squadronCanHarvest", false};
  /// Whether every ship of the squadron is marked dead.
  UpCall<bool(const Squadron* squadron)> squadronAllDead{"StatFacts.squadronAllDead", false};

  // ---- ships and subsystems ------------------------------------------------------------------
  /// The identity id of the ship's type.
  UpCall<uint32_t(const Ship* ship)> shipTypeId{"StatFacts.shipTypeId", 0u};
  /// The ship's squadron; null when it has none.
  UpCall<const Squadron*(const Ship* ship)> shipSquadron{"StatFacts.shipSquadron", nullptr};
  /// The cost of one ship of the type: "buildCost" / "SquadronSize" (unsigned division).
  UpCall<uint32_t(const Ship* ship)> shipCost{"StatFacts.shipCost", 0u};
  /// Whether the ship belongs to a cinematic (it counts as nobody's loss).
  UpCall<bool(const Ship* ship)> shipIsCinematic{"StatFacts.shipIsCinematic", false};
  /// The identity id of the subsystem's type and its "costToBuild" in whole RUs.
  UpCall<uint32_t(const SubSystem* subSystem)> subSystemTypeId{"StatFacts.subSystemTypeId", 0u};
  UpCall<int32_t(const SubSystem* subSystem)> subSystemCost{"StatFacts.subSystemCost", 0};

  // ---- type identities -----------------------------------------------------------------------
  /// The registered name of a type id; null when no name produced the id.
  UpCall<const std::string*(uint32_t id)> typeName{"StatFacts.typeName", nullptr};
  /// The id of a type name, registering the name when it is new.
  UpCall<uint32_t(const std::string& name)> typeIdOfName{"StatFacts.typeIdOfName", 0u};
  /// Whether the type of a known id has static data.
  UpCall<bool(uint32_t id)> typeHasStatic{"StatFacts.typeHasStatic", false};
  /// Whether the id is a subsystem type whose class ("typeString") equals className, compared
  /// without regard to case.
  UpCall<bool(uint32_t id, const std::string& className)> subSystemOfClass{"StatFacts.subSystemOfClass", false};
  /// Finds the static data of a type name among the statics of every kind: its name, "buildCost"
  /// and "SquadronSize" (a type other than a ship: its cost to build and 1); false when none.
  UpCall<bool(const std::string& name, std::string* staticName, int32_t* buildCost, int32_t* squadronSize)>
      findStatic{"StatFacts.findStatic", false};
  /// Calls visit with the type name, health and maximum health of each ship of the squadron
  /// that is not dead, in order.
  UpCall<void(const Squadron* squadron, void (*visit)(void* context, const char* type, float health, float maxHealth),
              void* context)>
      liveShips{"StatFacts.liveShips"};

  // ---- the match -----------------------------------------------------------------------------
  /// Whether the running game has ended.
  UpCall<bool()> isGameOver{"StatFacts.isGameOver", false};
  /// Fills out with the description of the level the game set-up chose; false without one.
  UpCall<bool(std::wstring* out)> levelName{"StatFacts.levelName", false};
};
void setStatFacts(const StatFacts& facts);
const StatFacts& statFacts();

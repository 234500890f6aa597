#pragma once
// The calls the build rules, prerequisite expressions and build queues make into the layers
// above the players (identity tables, family lists, type definitions, ships, holds,
// hardpoints, the research manager and the interface). Each is installed by the subsystem that
// owns the answer; an empty hook answers "no", 0 or null, so that a queue without its ship's
// services builds nothing rather than failing.
//
// A production ship is named by an opaque Ship pointer here: the players never look inside it.
// Free hardpoints are numbered 0 to count - 1 in the ship's own order of its free hardpoints.
// Main thread only.

#include <cstdint>
#include <string>

class Player;
class Ship;
class SobStatic;
class Squadron;
class SubSystem;

struct BuildHooks {
  // ---- names and type definitions -----------------------------------------------------------
  /// The identity id of a ship or subsystem type name (registering a new name); 0 for "".
  uint32_t (*sobStaticId)(const std::string& name) = nullptr;
  /// The identity id of a research name (registering a new name); 0 for "".
  uint32_t (*researchId)(const std::string& name) = nullptr;
  /// The numParam of the display family at index; false when there is no such family.
  bool (*displayFamilyNumParam)(int32_t index, int32_t* numParam) = nullptr;
  /// The generic subsystem type id a subsystem type's static data carries.
  uint32_t (*genericSubSystemType)(const SobStatic* subSystemType) = nullptr;
  /// The whole-RU cost and the time in seconds of building a type: "buildCost" and
  /// "buildTime" of a ship type, "costToBuild" and "timeToBuild" of a subsystem type.
  bool (*costAndTime)(const SobStatic* type, int32_t* cost, int32_t* time) = nullptr;

  // ---- the players' research and fleets -------------------------------------------------------
  /// Whether the player's research manager has the research item of the id done.
  bool (*researchDone)(const Player* player, uint32_t researchId) = nullptr;
  /// Whether the player has an active subsystem of the type anywhere in its fleet.
  bool (*subSystemTypeActive)(const Player* player, uint32_t typeId) = nullptr;

  // ---- the production ship ----------------------------------------------------------------------
  /// The ship's current owner.
  Player* (*owner)(const Ship* ship) = nullptr;
  /// Whether the ship allows passive actions and is able to use its Builder ability now.
  bool (*canWorkOnJobs)(const Ship* ship) = nullptr;
  /// The ship's build speed multiplier.
  float (*buildSpeedMultiplier)(const Ship* ship) = nullptr;
  /// Whether the ship type's buildable families include the build family.
  bool (*canBuildFamily)(const Ship* ship, int32_t buildFamily) = nullptr;
  /// The ship's distance to the camera (interface feedback only).
  float (*distanceToCamera)(const Ship* ship) = nullptr;
  /// Whether a subsystem of the type is fitted on the ship.
  bool (*subSystemTypePresent)(const Ship* ship, uint32_t typeId) = nullptr;
  /// Whether the ship has room for a subsystem of the type.
  bool (*availableSpaceForSubSystem)(const Ship* ship, uint32_t typeId) = nullptr;
  /// The number of subsystems of the generic type fitted on the ship.
  int32_t (*subSystemsFitted)(const Ship* ship, uint32_t genericType) = nullptr;
  /// The number of the ship's free hardpoints, and whether free hardpoint index fits the type.
  int32_t (*freeHardpointCount)(const Ship* ship) = nullptr;
  bool (*hardpointFits)(const Ship* ship, int32_t index, uint32_t typeId) = nullptr;

  // ---- completing jobs ----------------------------------------------------------------------------
  /// The ship's hold creates a squadron of the type (docked or sent out); null when it cannot.
  Squadron* (*createSquadron)(Ship* ship, const std::string& typeName) = nullptr;
  /// The ship's hardpoint manager builds a subsystem of the type; null when none was built.
  SubSystem* (*buildSubSystem)(Ship* ship, uint32_t typeId) = nullptr;
  /// Free hardpoint index creates a subsystem of the type at once; false when it did not.
  bool (*createSubSystemOn)(Ship* ship, int32_t index, uint32_t typeId) = nullptr;
  /// Shows the local player the "newShip" ping of a squadron its ship built.
  void (*newShipPing)(Ship* ship, Squadron* squadron) = nullptr;
};

/// Installs the hooks (replacing all of them).
void setBuildHooks(const BuildHooks& hooks);
/// The hooks installed.
const BuildHooks& buildHooks();

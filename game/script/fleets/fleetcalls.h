#pragma once
// What a fleet file reaches of other systems: strike groups, research,
// subsystems on hardpoints, speech and the hyperspace arrival. Their owners fill the slots
// when they land (the game's install or the program's composition root).
//
// The fleet loader fills the strike-group, research, subsystem and arrival slots itself
// (an arriving squadron is de-spawned and spawned again at its point). Unfilled, a
// slot traces once and answers its neutral value: strike groups are not formed (their
// squadrons are placed as free squadrons), research and subsystems are left out of the
// fleet, speech is untouched, and a squadron arriving is left at its point, awake, with no
// arrival effect. Speech is switched off only for an arrival under way: without one nothing
// would switch it on again. Main thread only.

#include <string>
#include <vector>

#include "core/math/vector.h"
#include "core/upcall.h"

class LuaConfig;
class Player;
class Ship;
class Squadron;

/// One research entry of a fleet: its name and the fraction done (1 or more: completed).
struct FleetResearch {
  std::string name;
  float progress = 0.0f;
};

struct FleetCalls {
  // ---- strike groups -------------------------------------------------------------------------
  /// Forms a strike group of the squadrons under the name.
  UpCall<void(const std::vector<Squadron*>& squadrons, const char* name)> formStrikeGroup{"FleetCalls.formStrikeGroup"};
  /// The squadron's station in its strike group: its leader's squadron (null when the squadron
  /// leads) and the offset in the leader's body space; false when the station is not valid.
  UpCall<bool(Squadron* squadron, Squadron** leader, vector3* offset)> squadronStation{"FleetCalls.squadronStation",
                                                                                      false};
  /// The strike group's current formation-slot radius (0: none).
  UpCall<float(Squadron* leader)> strikeGroupRadius{"FleetCalls.strikeGroupRadius", 0.0f};
  /// The strike groups of the world in order of their ids: each one's name and members.
  UpCall<void(std::vector<std::pair<std::string, std::vector<Squadron*>>>& out)> strikeGroups{"FleetCalls.strikeGroups"};

  // ---- research -----------------------------------------------------------------------------
  UpCall<void(Player* player, bool paused)> setResearchPaused{"FleetCalls.setResearchPaused"};
  UpCall<bool(Player* player)> researchPaused{"FleetCalls.researchPaused", false};
  UpCall<void(Player* player, const char* name)> grantResearch{"FleetCalls.grantResearch"};
  UpCall<void(Player* player, const char* name, float progress)> startResearch{"FleetCalls.startResearch"};
  /// The player's completed research (progress 1), then research in progress.
  UpCall<void(Player* player, std::vector<FleetResearch>& out)> research{"FleetCalls.research"};

  // ---- subsystems -----------------------------------------------------------------------------
  /// Builds the subsystem type of the name on the ship's hardpoints at once; false when no
  /// subsystem type has the name.
  UpCall<bool(Ship* ship, const char* name)> buildSubSystem{"FleetCalls.buildSubSystem", true};
  /// The names of the subsystems the ship carries.
  UpCall<void(Ship* ship, std::vector<std::string>& out)> subSystems{"FleetCalls.subSystems"};

  // ---- arrival and speech ---------------------------------------------------------------------
  /// The squadron, at its point, arrives out of hyperspace for the player (its despawn command
  /// and the spawn); true when the arrival is under way, so that its completion will switch
  /// speech on again.
  UpCall<bool(Squadron* squadron, int player)> hyperspaceIn{"FleetCalls.hyperspaceIn", false};
  /// Switches speech on or off; the fleet switches it off while an arrival is under way.
  UpCall<void(bool on)> enableSpeech{"FleetCalls.enableSpeech"};
};
void setFleetCalls(const FleetCalls& calls);
const FleetCalls& fleetCalls();

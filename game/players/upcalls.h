#pragma once
// The players layer's calls into higher layers and into parts not built yet: a player's
// squadrons and ships, its research and the level's starting resources; and what the build
// rules, prerequisite expressions and build queues ask of identity tables, family lists, type
// definitions, ships, holds, hardpoints, the research manager and the interface. An unfilled
// slot answers its neutral value and traces once (core/upcall.h), so that a queue without its
// ship's services builds nothing rather than failing; the game's install fills what exists.
//
// A production ship is named by an opaque Ship pointer here: the players never look inside it.
// Free hardpoints are numbered 0 to count - 1 in the ship's own order of its free hardpoints.
// Main thread only.

#include <cfloat>
#include <cstdint>
#include <string>

#include "core/upcall.h"
#include "game/players/teamcolour.h"

class Player;
class PlayerSquadronList;
class Selection;
class Ship;
class Sob;
class SobStatic;
class Squadron;
class SubSystem;

struct PlayersUpCalls {
  // ---- a player's squadrons, ships and research ----------------------------------------------
  /// A new empty list of squadrons, owned by the caller; unfilled: none, and a player then
  /// keeps no lists.
  UpCall<PlayerSquadronList*()> makeSquadronList{"PlayersUpCalls.makeSquadronList", nullptr};
  /// The level's starting RUs of a slot; unfilled: none.
  UpCall<float(int32_t slot)> levelStartingResources{"PlayersUpCalls.levelStartingResources", 0.0f};
  /// Creates the squadron group "Player_Ships%d" over the player's awake squadrons.
  UpCall<void(Player* player)> addShipsGroup{"PlayersUpCalls.addShipsGroup"};
  /// The research manager's per-step advance and its cancelling of all research.
  UpCall<void(Player* player, float dt)> researchUpdate{"PlayersUpCalls.researchUpdate"};
  UpCall<void(Player* player)> cancelAllResearch{"PlayersUpCalls.cancelAllResearch"};
  /// The research manager looks again at what waits for subsystems: after one of the player's
  /// subsystems went into service (locked research), and after one left it (pending research).
  UpCall<void(Player* player)> checkLockedResearch{"PlayersUpCalls.checkLockedResearch"};
  UpCall<void(Player* player)> checkPendingResearch{"PlayersUpCalls.checkPendingResearch"};
  /// Loads the race's research rules from the first file (the build rules load themselves;
  /// both paths are given).
  UpCall<void(Player* player, const char* researchFile, const char* buildFile)> loadResearchScripts{
      "PlayersUpCalls.loadResearchScripts"};
  /// Drops the objects of allied players from a ship's attack list.
  UpCall<void(Sob* ship)> purgeFriendliesFromAttackingList{"PlayersUpCalls.purgeFriendliesFromAttackingList"};
  /// Counts the player's squadrons (awake, then sleeping) whose lead ship's type has the
  /// unit-cap family index, and those whose type has the unit-cap ship-type index; unfilled,
  /// the counts stay as they are.
  UpCall<void(const Player* player, int32_t family, int32_t shipType, int32_t* familyCount, int32_t* shipTypeCount)>
      countUnits{"PlayersUpCalls.countUnits"};
  /// The ships of a squadron, in order; unfilled: none.
  UpCall<const Selection*(const Squadron* squadron)> squadronShips{"PlayersUpCalls.squadronShips", nullptr};
  /// Whether a ship has a build queue.
  UpCall<bool(Sob* ship)> hasBuildQueue{"PlayersUpCalls.hasBuildQueue", false};
  /// The player's completed research upgrades a ship.
  UpCall<void(Player* player, Sob* ship)> applyUpgrades{"PlayersUpCalls.applyUpgrades"};

  // ---- alliances, gifts between players and chat -------------------------------------------
  /// Sends an alliance order of action from player from about player to.
  UpCall<void(uint32_t action, uint32_t from, uint32_t to)> sendAlliance{"PlayersUpCalls.sendAlliance"};
  /// Sends a gift of amount whole RUs and the squadrons (may be null) from player from to to.
  UpCall<void(uint32_t from, uint32_t to, uint32_t amount, const PlayerSquadronList* squadrons)>
      sendAllianceTransfer{"PlayersUpCalls.sendAllianceTransfer"};
  /// Drops every ship of player b from the target lists of the attack commands of player a's
  /// awake ships.
  UpCall<void(Player* a, int32_t b)> dropAttackTargetsOfPlayer{"PlayersUpCalls.dropAttackTargetsOfPlayer"};
  /// The owner of a squadron's ships; unfilled: none.
  UpCall<Player*(const Squadron* squadron)> squadronOwner{"PlayersUpCalls.squadronOwner", nullptr};
  /// The unit-cap family and ship type of a squadron's lead ship; false without a lead ship.
  UpCall<bool(const Squadron* squadron, int32_t* family, int32_t* shipType)> squadronUnitCaps{
      "PlayersUpCalls.squadronUnitCaps", false};
  /// Gives every ship of the squadron the owner (the ships' own owner change).
  UpCall<void(Squadron* squadron, Player* owner)> setSquadronOwner{"PlayersUpCalls.setSquadronOwner"};
  /// The squadron changed owner: the named squadron groups that let such squadrons go drop it.
  UpCall<void(Squadron* squadron)> squadronChangedOwner{"PlayersUpCalls.squadronChangedOwner"};
  /// Sends a chat message as an order of its sender.
  UpCall<void(int8_t sender, int8_t recipient, int32_t kind, const std::wstring& text)> sendChat{
      "PlayersUpCalls.sendChat"};

  // ---- research upgrades on ships and research subsystems -----------------------------------
  /// The statistic (multiplier type) of a script name such as "MAXSPEED"; 0 for none.
  UpCall<int32_t(const std::string& name)> multiplierTypeFromString{"PlayersUpCalls.multiplierTypeFromString", 0};
  /// The index of a display family name; -1 when the family list lacks it.
  UpCall<int32_t(const std::string& name)> displayFamilyIndex{"PlayersUpCalls.displayFamilyIndex", -1};
  /// Sets the base factor of a statistic of a ship.
  UpCall<void(Sob* ship, int32_t multiplierType, float value)> setBaseFactor{"PlayersUpCalls.setBaseFactor"};
  /// Switches an ability of a ship on or off.
  UpCall<void(Sob* ship, int32_t ability, bool on)> setAbilityActive{"PlayersUpCalls.setAbilityActive"};
  /// Scales the ship's current health after its maximum health changed.
  UpCall<void(Sob* ship, float factor)> upgradeHealth{"PlayersUpCalls.upgradeHealth"};
  /// The number of the player's active research subsystems; unfilled: none.
  UpCall<int32_t(const Player* player)> activeResearchSubSystems{"PlayersUpCalls.activeResearchSubSystems", 0};

  // ---- names and type definitions -----------------------------------------------------------
  /// The identity id of a ship or subsystem type name (registering a new name); 0 for "".
  UpCall<uint32_t(const std::string& name)> sobStaticId{"PlayersUpCalls.sobStaticId", 0u};
  /// The identity id of a research name (registering a new name); 0 for "".
  UpCall<uint32_t(const std::string& name)> researchId{"PlayersUpCalls.researchId", 0u};
  /// The numParam of the display family at index; false when there is no such family.
  UpCall<bool(int32_t index, int32_t* numParam)> displayFamilyNumParam{"PlayersUpCalls.displayFamilyNumParam",
                                                                       false};
  /// The generic subsystem type id a subsystem type's static data carries.
  UpCall<uint32_t(const SobStatic* subSystemType)> genericSubSystemType{"PlayersUpCalls.genericSubSystemType", 0u};
  /// The whole-RU cost and the time in seconds of building a type: "buildCost" and
  /// "buildTime" of a ship type, "costToBuild" and "timeToBuild" of a subsystem type; false
  /// when unknown.
  UpCall<bool(const SobStatic* type, int32_t* cost, int32_t* time)> costAndTime{"PlayersUpCalls.costAndTime", false};

  // ---- the players' research and fleets -----------------------------------------------------
  /// Whether the player's research manager has the research item of the id done.
  UpCall<bool(const Player* player, uint32_t researchId)> researchDone{"PlayersUpCalls.researchDone", false};
  /// Whether the player has an active subsystem of the type anywhere in its fleet.
  UpCall<bool(const Player* player, uint32_t typeId)> subSystemTypeActive{"PlayersUpCalls.subSystemTypeActive",
                                                                           false};

  // ---- the production ship ------------------------------------------------------------------
  /// The ship's current owner.
  UpCall<Player*(const Ship* ship)> owner{"PlayersUpCalls.owner", nullptr};
  /// Whether the ship allows passive actions and is able to use its Builder ability now.
  UpCall<bool(const Ship* ship)> canWorkOnJobs{"PlayersUpCalls.canWorkOnJobs", false};
  /// The ship's build speed multiplier; unfilled: 1.
  UpCall<float(const Ship* ship)> buildSpeedMultiplier{"PlayersUpCalls.buildSpeedMultiplier", 1.0f};
  /// Whether the ship type's buildable families include the build family.
  UpCall<bool(const Ship* ship, int32_t buildFamily)> canBuildFamily{"PlayersUpCalls.canBuildFamily", false};
  /// The ship's distance to the camera (interface feedback only); unfilled: out of sight.
  UpCall<float(const Ship* ship)> distanceToCamera{"PlayersUpCalls.distanceToCamera", FLT_MAX};
  /// Whether a subsystem of the type is fitted on the ship.
  UpCall<bool(const Ship* ship, uint32_t typeId)> subSystemTypePresent{"PlayersUpCalls.subSystemTypePresent", false};
  /// Whether the ship has room for a subsystem of the type.
  UpCall<bool(const Ship* ship, uint32_t typeId)> availableSpaceForSubSystem{
      "PlayersUpCalls.availableSpaceForSubSystem", false};
  /// The number of subsystems of the generic type fitted on the ship.
  UpCall<int32_t(const Ship* ship, uint32_t genericType)> subSystemsFitted{"PlayersUpCalls.subSystemsFitted", 0};
  /// The number of the ship's free hardpoints, and whether free hardpoint index fits the type.
  UpCall<int32_t(const Ship* ship)> freeHardpointCount{"PlayersUpCalls.freeHardpointCount", 0};
  UpCall<bool(const Ship* ship, int32_t index, uint32_t typeId)> hardpointFits{"PlayersUpCalls.hardpointFits", false};

  // ---- completing jobs ----------------------------------------------------------------------
  /// The ship's hold creates a squadron of the type (docked or sent out); null when it cannot.
  UpCall<Squadron*(Ship* ship, const std::string& typeName)> createSquadron{"PlayersUpCalls.createSquadron",
                                                                             nullptr};
  /// The ship's hardpoint manager builds a subsystem of the type; null when none was built.
  UpCall<SubSystem*(Ship* ship, uint32_t typeId)> buildSubSystem{"PlayersUpCalls.buildSubSystem", nullptr};
  /// Free hardpoint index creates a subsystem of the type at once; false when it did not.
  UpCall<bool(Ship* ship, int32_t index, uint32_t typeId)> createSubSystemOn{"PlayersUpCalls.createSubSystemOn",
                                                                             false};
  /// Shows the local player the "newShip" ping of a squadron its ship built.
  UpCall<void(Ship* ship, Squadron* squadron)> newShipPing{"PlayersUpCalls.newShipPing"};

  // ---- team colours -------------------------------------------------------------------------
  /// Fills the colours and badge of a player slot (the ship effects' table); unfilled: all
  /// white, no badge.
  UpCall<void(int slot, TeamColour::SlotDefaults* defaults)> teamColourSlotDefaults{
      "PlayersUpCalls.teamColourSlotDefaults"};
  /// Keeps a trail colour within what trails can show (lightness); unfilled: kept as given.
  /// The slot constructor, setTrailColour and copies apply it to the trail colour, which the
  /// burn colour follows.
  UpCall<void(vector4& colour)> clampTrailColour{"PlayersUpCalls.clampTrailColour"};
  /// Whether the drawing can load a trail colour texture of this name (it warns when not);
  /// unfilled (nothing draws): every name is kept.
  UpCall<bool(const char* name)> trailColourTextureFound{"PlayersUpCalls.trailColourTextureFound", true};
  /// Whether the drawing can load a badge texture of this name, writing the name it was found
  /// under (another of the endings ".tga", ".otx", ".dds" may serve); setBadgeTexture keeps the
  /// badge it had when not. Unfilled (nothing draws): every name is kept as given.
  UpCall<bool(const char* name, std::string* foundAs)> badgeTextureFound{"PlayersUpCalls.badgeTextureFound", true};
};
void setPlayersUpCalls(const PlayersUpCalls& calls);
const PlayersUpCalls& playersUpCalls();

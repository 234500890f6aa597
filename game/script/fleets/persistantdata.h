#pragma once
// PersistantData: a player's fleet as a Lua text file, written after a campaign mission and
// read back at the next one's start point; the same reader builds the starting fleets of
// skirmish and multiplayer games from the data tree's fleet files.
//
// The file defines one global table "PersistantData": "RUs", the team colours, "Research",
// "StrikeGroups" (numbered {name, Squadrons}) and "Squadrons" (numbered squadron entries:
// name, type, size, tactic, hotkey, teamColourHandle, number, subsystems, shiphold,
// buildjobs). Entries are read in their numbered order 1, 2, 3, ... and squadrons are made
// and placed in file order, so every copy of a match builds the same fleet.
//
// One numbering for writer and reader: a subsystem's or held squadron's "index" is its ship's
// position in the squadron (from 0), the entries of "subsystems" and "shiphold" are numbered
// from 1 per squadron, and "buildjobs" is keyed "0", "1", ... by the ship's position among the
// squadron's ships that have a build queue.
//
// A fleet file is data: one that does not run, names a ship type that does not exist, or asks
// for a size or number out of range loads nothing (every type is checked before anything is
// made) and the load answers false; LastError() names the file and the entry. Main thread
// only, between world steps.

#include <cstdint>
#include <string>
#include <vector>

class LuaConfig;
class Player;
class Ship;
class Squadron;
class Universe;

/// A build job read from a fleet file, waiting for its ship's queue.
struct PersistantBuildData {
  Ship* ship = nullptr;
  float rusSpent = 0.0f;
  uint32_t type = 0;  ///< the identity of the ship type being built

  /// Lets every build queue of the player's ships recompute its offer, then queues each job
  /// waiting in pending at its ship, less its spent resource units cut to whole units; empties
  /// pending.
  static void CommitBuildJobs(Player* player, std::vector<PersistantBuildData>& pending);
};

class PersistantData {
 public:
  /// Writes player 0's fleet to the file of the mission index; false (with the trace
  /// "PersistantData: Error could not write persist file, check readonly flag! (%s)") when
  /// the file cannot be written, which keeps the old one.
  static bool Save(Universe* world, int mission);
  /// Save to a given path.
  static bool SaveTo(Universe* world, const char* path);
  /// Rebuilds player 0's fleet from the mission's file at the volume "PlayerStartPoint";
  /// false when there is no such volume or no file loads.
  static bool Load(Universe* world, int mission, unsigned long anchorType);
  /// Rebuilds the player's fleet from file at the volume "StartPos<startPosition>", gathered
  /// around a squadron of anchorType (0: the first with a build queue); false when there is no
  /// such volume or the file does not load.
  static bool LoadStartFleet(unsigned long player, int startPosition, Universe* world, const char* file,
                             unsigned long anchorType);
  /// Loads the static data of every ship type the mission's file names, from the file Load
  /// would read; false when none loads.
  static bool PreLoad(int mission);
  /// Removes every persist file of the campaign's folder.
  static void Reset();
  /// The common reader: the fleet of the file loaded into config, for the player at the
  /// volume startPointName; file names the file in messages. False, nothing made, when an
  /// entry is bad.
  static bool Process(unsigned long player, Universe* world, LuaConfig& config, unsigned long anchorType,
                      const char* startPointName, const char* file);

  /// The file names of a mission index, in the order they are tried: the campaign folder's, or
  /// with the "persist" option "bin:persist/..." and then (reading, with "VR2_Root" set)
  /// "persistpath:bin/persist/...".
  static std::vector<std::string> FileNames(int mission, bool reading);
  /// Why the last load failed ("" after a success).
  static const std::string& LastError();
};

/// Places a fleet just read at the awake volume named startPointName: the anchor (the first
/// squadron of anchorType, else the first with a build queue) arrives at the point, strike
/// groups at their stations, and the others dock into the anchor's hold or parade around it.
/// Nothing when there is no such volume.
void PlaceShipsInFinalPositions(const std::vector<Squadron*>& fleet, unsigned long anchorType,
                                const char* startPointName);

/// The volume named exactly name among the world's awake volumes' names; null when none is.
class Volume;
Volume* FindStartPoint(const Universe& world, const char* name);

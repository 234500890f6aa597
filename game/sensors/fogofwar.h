#pragma once
// The fog of war: inside the world step, works out which space objects each player sees and
// writes it into the objects' visibility records (level 0 unseen, 1 a secondary-sensor
// contact, 2 fully seen). Rendering, selection, the computer player and the scripts only read
// those records. Every player is refreshed once every 8 steps, the players spread over the 8
// steps; only the lead ship of each formation looks.
//
// Main thread only, part of the deterministic simulation: no randomness, no clock, nothing
// depends on the local player. Nothing here fails; an object without a visibility record
// takes no part.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/world/pointgrid.h"

class Ship;
class Sob;
class Visibility;

class FogOfWar {
 public:
  FogOfWar() = delete;

  /// Puts calculateFog (not forced) into the world step's fog stage and the forced one into
  /// the world's pause update (WorldUpCalls::forcedFog). After the game's install, which sets
  /// the world's table.
  static void install();

  /// Refreshes the players due at the world's step counter (with force: every player when
  /// m_forceUpdate is set, else nobody), finalises every awake object's record when anyone was
  /// refreshed, and clears m_forceUpdate. Nothing without a world; a world without players
  /// refreshes nobody.
  static void calculateFog(bool force);
  /// Asks for a refresh of every player and refreshes them at once (the mission scripts'
  /// "FOW_ForceUpdate").
  static void FOW_ForceUpdate();
  /// Whether player j (of count players) is refreshed at step n when nothing is forced; never
  /// for a count of 0.
  static bool isRefreshDue(unsigned j, unsigned count, unsigned n) {
    return count != 0 && (((8 * j) / count + n) & 7) == 0;
  }

  /// Clears the cloaks of player j's awake ships, then lets each that has a cloak manager
  /// apply its cloak effect again (ShipsUpCalls::applyCloakEffect).
  static void calculateCloakingForPlayer(unsigned j);
  /// Marks what player j sees without any sensor.
  static void doAutoSpottingForPlayer(unsigned j);
  /// Builds the candidate list and lets the lead ships of the formations that share vision
  /// with player j spot.
  static void doSpottingForPlayer(unsigned j);
  /// Visual and sensor spotting for player j by ship over the candidates of
  /// doSpottingForPlayer within its reach; marks what is fully seen and detected as gone.
  static void doShipVisibility(unsigned j, Ship* ship);
  /// The primary and secondary sensor tests of ship on target for player j.
  static void checkSensorsRange(unsigned j, Ship* ship, Sob* target);

  /// A refresh of every player has been asked for; not saved.
  static bool m_forceUpdate;

  /// A CRC-32 of every awake object's id and its levels for each of the world's players, in
  /// awake-list order (objects without a record left out): what each player sees, as one
  /// number per step. 0 without a world.
  static uint32_t visibilityHash();

  /// Test seam: every ship's spotting visits the whole candidate list, as without the grid.
  static inline bool s_wholeListForTests = false;

 private:
  static void refreshPlayer(unsigned j);
  /// Clears player j's level and detection of every awake object, marks what the player sees
  /// without any sensor and builds the candidate list, in one walk.
  static void sweepPlayer(unsigned j);
  /// The spotting of doSpottingForPlayer over the candidate list as it stands.
  static void spotCandidates(unsigned j);
  /// The candidates of the player being refreshed; its storage is reused from step to step.
  static std::vector<Sob*> s_soblist;
  /// The candidates by place, whether each is gone, how many are left, and the candidates
  /// near one ship; storage reused from step to step.
  static PointGrid s_grid;
  static std::vector<uint8_t> s_gone;
  static std::size_t s_left;
  static std::vector<uint32_t> s_near;
  /// Each candidate's position, read once per refresh: nothing moves while the fog looks.
  static std::vector<vector3> s_places;
  /// The records the sweep cleared, in its order, and whether the player saw each before.
  static std::vector<std::pair<Visibility*, bool>> s_swept;
};

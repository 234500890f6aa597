#pragma once
// The fleets of a simrun scenario, placed through the game's factory when the level loads, and
// the squadrons and ships orders name by fleet number.

#include <cstdint>
#include <vector>

#include "game/session/order.h"
#include "scenario.h"

class Sob;

class SimFleets {
 public:
  /// Creates every fleet of a type; false (with the reason on standard error) when one cannot
  /// be made. Start-fleet squadrons wait for takeStartFleet.
  bool place(const std::vector<ScenarioFleet>& fleets);
  /// Takes the fleets that name squadrons of player's starting fleet, just placed; false (with
  /// the scenario's file and line on standard error) when the fleet holds no such squadron.
  bool takeStartFleet(int player, const Scenario& scenario);
  /// The squadron id of fleet (1-based); 0 when the squadron is gone.
  uint32_t squadronID(int fleet) const;
  /// Appends the ids of fleet's living ships.
  void appendShips(int fleet, SobIDList& out) const;
  /// fleet's first living ship; null when none lives.
  const Sob* firstShip(int fleet) const;
  /// Whether every expectation holds; each one that does not is written to standard error.
  bool check(const std::vector<ScenarioExpect>& expects) const;

 private:
  std::vector<uint32_t> m_squadrons;
};

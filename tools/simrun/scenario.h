#pragma once
// A simrun scenario: a Lua file (run by the project's interpreter, without libraries) setting
//   Steps   = <frames to run>
//   Players = { { race = <race index> }, ... }                           (two or more)
//   Fleets  = { { player = p, type = "<ship type>", count = n, position = { x, y, z } }, ... }
//   Orders  = { { frame = f, kind = "move" | "attack" | "halt", player = p,
//                 fleets = { i, ... }, to = { x, y, z }, targets = { j, ... } }, ... }
//   Resources = { { type = "<asteroid type>", count = n, position = { x, y, z },
//                   spread = s }, ... }
// Fleets are numbered from 1 in their order; orders name the fleets they command and, for
// attacks, the fleets whose ships are the targets. An order is sent just before its frame runs.

#include <string>
#include <vector>

struct ScenarioFleet {
  int player = 0;
  std::string type;
  int count = 0;  ///< 0: the type's own squadron size
  float position[3] = {0, 0, 0};
};

struct ScenarioOrder {
  int frame = 0;
  std::string kind;
  int player = 0;
  std::vector<int> fleets;   ///< 1-based fleet numbers
  std::vector<int> targets;  ///< 1-based fleet numbers
  float to[3] = {0, 0, 0};
};

/// count asteroids (default 1) spread through a ball of radius spread (default 0) around
/// position, at points the scenario alone fixes.
struct ScenarioResource {
  std::string type;
  int count = 1;
  float position[3] = {0, 0, 0};
  float spread = 0.0f;
};

struct Scenario {
  int steps = 0;
  std::vector<int> races;
  std::vector<ScenarioFleet> fleets;
  std::vector<ScenarioOrder> orders;  ///< sorted by frame, ties in file order
  std::vector<ScenarioResource> resources;
};

/// Reads the scenario at path (a host file). False with error naming the file and the field
/// at fault.
bool LoadScenario(const char* path, Scenario& scenario, std::string& error);

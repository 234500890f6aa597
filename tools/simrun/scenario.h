#pragma once
// A simrun scenario: a Lua file (run by the project's interpreter, without libraries) setting
//   Level   = "<level name>"                                           (optional; see below)
//   StartFleets = 0 | 1                     (optional, default 1: on a level, the players'
//                                            starting fleets are placed at their start points)
//   StartLocation = "random" | "fixed"      (optional, on a level: the game option
//                                            "startlocation"; the rule set's default otherwise)
//   Seed    = <whole number>                (optional, default 0: the game set-up's random
//                                            seed, which shuffles random start locations)
//   Steps   = <frames to run>
//   Players = { { race = <race index>, resources = <RUs> }, ... }        (two or more)
//             an entry with cpu = <level of difficulty 0 to 2> (and optionally
//             script = "<data path>") is played by a computer player; player 0, the local
//             player, is handed to one as the game does it
//   AISeed  = <whole number>                (optional, default 1: the seed of the computer
//                                            players' random stream; simrun -aiseed wins)
//   End     = "lastplayer"                  (optional: the run stops after the first frame at
//                                            which at most one player owns a ship, and fails
//                                            when Steps frames pass first)
//   Fleets  = { { player = p, type = "<ship type>", count = n, position = { x, y, z },
//                 health = h },                (h, optional: each ship starts with this share
//                                            of its full health, above 0 and at most 1)
//               StartSquadron { player = p, squadron = "<name>", nth = k }, ... }
//             the second form names a squadron of player p's starting fleet, as its fleet file
//             names it, or one the level's script placed for p under that name (with k,
//             default 1, the k-th made of that name: a file's entry may make several); only on
//             a level whose starting fleets are placed. StartSquadron notes
//             the line it stands on, so that a name the fleet does not hold is reported with
//             the scenario's file and line once the fleet is placed.
//   Orders  = { { frame = f, kind = "move" | "attack" | "halt", player = p,
//                 fleets = { i, ... }, to = { x, y, z }, targets = { j, ... } },
//               { frame = f, kind = "build", player = p, fleet = i, type = "<ship type>", count = n },
//               { frame = f, kind = "dock" | "launch" | "parade", player = p, fleets = { i, ... },
//                 targets = { j } },
//               { frame = f, kind = "harvest", player = p, fleets = { i, ... } },
//               { frame = f, kind = "research" | "cancelresearch" | "researchtop", player = p,
//                 type = "<research name>" },
//               { frame = f, kind = "pauseresearch", player = p },
//               { frame = f, kind = "strikegroup", player = p, fleets = { i, ... }, formation = n },
//               { frame = f, kind = "leavestrikegroup", player = p, fleets = { i, ... } },
//               { frame = f, kind = "hyperspace", player = p, fleets = { i, ... }, to = { x, y, z } },
//               { frame = f, kind = "offmap", player = p, fleets = { i, ... } },
//               { frame = f, kind = "gate" | "viagate", player = p, fleets = { i, ... }, targets = { j } },
//               { frame = f, kind = "laymines", player = p, fleets = { i, ... },
//                 points = { centre, ahead, corner } }    (the fleets mine the box about centre,
//                                            heading towards ahead, reaching out to corner)
//               { frame = f, kind = "guard" | "repair", player = p, fleets = { i, ... },
//                 targets = { j, ... } },
//               { frame = f, kind = "capture" | "salvage", player = p, fleets = { i, ... }, targets = { j } },
//               { frame = f, kind = "retire", player = p, fleets = { i, ... } },
//               ... }
//   Resources = { { type = "<asteroid type>", count = n, position = { x, y, z },
//                   spread = s }, ... }
//   Camera  = { fleet = i, distance = d }   (optional: simrun -frames draws each picture from d
//                                            above fleet i's first living ship, looking down
//                                            with north up, and follows the ship; once none
//                                            lives the camera stays where it was; not
//                                            with -input, whose camera command draws)
//   Expect  = { { fleet = i, gone = 1 }                        (the fleet's squadron is dead)
//             { fleet = i, near = { x, y, z }, within = d, command = "Idle" }, ... }
//             checked after the last frame: the squadron lives, its position lies within d
//             (default 500) of near and its active command is "COMMAND_<command>"; each of
//             near and command is optional. Also optional: owner = p (the squadron belongs to
//             player p) and health = h (its lead ship has at least this share of its full
//             health). With End = "lastplayer", { winner = p } (or
//             { winner = "draw" }) checks who won. A failed expectation fails the run.
// Fleets are numbered from 1 in their order; orders name the fleets they command and, for
// attacks, the fleets whose ships are the targets (for a dock, the fleet whose first ship is
// the carrier, the carrier launched from or paraded around). A harvest leaves the choice of
// resources to the collectors. A build order names the fleet whose first ship builds and sends count orders
// (default 1), one job each. A player without "resources"
// starts with what the game gives. An order is sent just before its frame runs. On a level
// (simrun -level) the level is built as a new game builds it, with its own asteroids and
// start points; Fleets and Resources are placed on it as well.

#include <array>
#include <string>
#include <vector>

struct ScenarioFleet {
  int player = 0;
  std::string type;
  int count = 0;  ///< 0: the type's own squadron size
  float position[3] = {0, 0, 0};
  float health = 1.0f;  ///< each ship's starting share of its full health
  /// Not empty: the fleet is the squadron of this name in the player's starting fleet, the
  /// nth made of that name; type, count and position are then unused.
  std::string squadron;
  int nth = 1;
  int line = 0;  ///< the scenario's line that names the start-fleet squadron
};

struct ScenarioOrder {
  int frame = 0;
  std::string kind;
  int player = 0;
  std::vector<int> fleets;   ///< 1-based fleet numbers
  std::vector<int> targets;  ///< 1-based fleet numbers
  float to[3] = {0, 0, 0};
  int fleet = 0;     ///< build: the 1-based fleet number of the facility
  std::string type;  ///< build: the ship type; research: the research name
  int count = 1;     ///< build: the number of jobs; give: the RUs given; strikegroup: the formation
  int other = 0;     ///< ally, unally, give: the other player
  std::vector<std::array<float, 3>> points;  ///< waypoints, tempwaypoints: the path
  int start = 0;         ///< waypoints: the index of the first point flown to
  bool backward = false;  ///< waypoints: walk towards lower indices
  bool looped = false;    ///< waypoints: wrap around at the ends
};

/// count asteroids (default 1) spread through a ball of radius spread (default 0) around
/// position, at points the scenario alone fixes.
struct ScenarioResource {
  std::string type;
  int count = 1;
  float position[3] = {0, 0, 0};
  float spread = 0.0f;
};

/// The close camera of a drawn run: it looks down on a fleet's first living ship.
struct ScenarioCamera {
  int fleet = 0;  ///< 1-based fleet number; 0: no close camera
  float distance = 0.0f;
};

/// What must hold of a fleet, or of the match's end, after the last frame.
struct ScenarioExpect {
  /// winner: no check of the end.
  static constexpr int kNoWinner = -2;
  /// winner: the last ships of all sides died together.
  static constexpr int kDraw = -1;
  int winner = kNoWinner;  ///< the player expected to own the last ships
  int fleet = 0;  ///< 1-based fleet number (0 with a winner)
  bool gone = false;
  bool hasNear = false;
  float near[3] = {0, 0, 0};
  float within = 500.0f;
  std::string command;  ///< without the "COMMAND_" prefix; empty: any
  int owner = -1;        ///< the player owning the squadron; -1: any
  float health = 0.0f;   ///< the least share of full health the lead ship has
};

/// The most players a level has.
inline constexpr size_t kLevelPlayers = 6;

struct Scenario {
  /// The scenario's file, as given to LoadScenario.
  std::string path;
  /// The level the match plays on: simrun's -level, set before loading, else the scenario's
  /// "Level". Its player entries
  /// give the players, so "Players" is optional and, when given, overrides them slot by slot.
  std::string level;
  /// On a level: whether every player's starting fleet is placed as a new game places it.
  bool startFleets = true;
  /// The game option "startlocation"; empty: the rule set's default.
  std::string startLocation;
  /// The game set-up's random seed: fixed, so every run of a scenario plays alike.
  uint32_t seed = 0;
  int steps = 0;
  std::vector<int> races;
  std::vector<int> resources;  ///< per player; -1: the game's own start
  std::vector<int> cpuLevels;  ///< per player: the computer player's level of difficulty; -1: none
  std::vector<std::string> cpuScripts;  ///< per player: the computer player's script; empty: the default
  /// The seed of the computer players' random stream.
  uint32_t aiSeed = 1;
  /// The run ends with the match: after the first frame at which at most one player owns a ship.
  bool endWithLastPlayer = false;
  std::vector<ScenarioFleet> fleets;
  std::vector<ScenarioOrder> orders;  ///< sorted by frame, ties in file order
  std::vector<ScenarioResource> asteroids;  ///< the "Resources" entries
  ScenarioCamera camera;
  std::vector<ScenarioExpect> expects;
};

/// Reads the scenario at path (a host file). False with error naming the file and the field
/// at fault.
bool LoadScenario(const char* path, Scenario& scenario, std::string& error);

/*
 * Turns a mission's or match's fleet file into squadrons, research, build jobs and resource units
 * in the world, and writes player 0's fleet back in the same layout. Loading goes in stages: the
 * Lua table is read and checked into plain entry structs, squadrons are made from these near the
 * start volume, placed around an anchor squadron, and only then are research, queued jobs and
 * money handed over. Nothing is made from a file with a bad entry. The strike-group, research,
 * subsystem and arrival steps go through the replaceable slots in s_fleetCalls, and the reason for
 * a failed load is kept in s_error until the next one starts. The writer and the reader must agree
 * on names, numbering and indices, so a change to one needs the matching change in the other.
 */
#include "game/script/fleets/persistantdata.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/cmdline.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/math/collision.h"
#include "core/math/matrix.h"
#include "game/commands/despawncommand.h"
#include "game/commands/dockcommand.h"
#include "game/defs/defstatics.h"
#include "game/defs/vr2identify.h"
#include "game/players/buildqueue.h"
#include "game/players/player.h"
#include "game/players/research.h"
#include "game/players/teamcolourregistry.h"
#include "game/script/fleets/fleetcalls.h"
#include "game/script/fleets/fleetparade.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/ship.h"
#include "game/ships/shipbuildqueue.h"
#include "game/ships/shiphold.h"
#include "game/ships/shipstatic.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/sobfactory.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/strikegroups/strikegroup.h"
#include "game/world/sob/abilitytype.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/volume.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"

namespace {

// The steps that take an arriving squadron out of the world and bring it back, in seconds.
constexpr float kArrivalStep = 0.1f;

// A fleet's research reaches its player's research manager and its subsystems its ships'
// hardpoints; the calls stay replaceable.
FleetCalls withResearchAndSubSystems() {
  // Fills the slots with their default behaviour. The lambdas capture nothing and look up managers
  // and the universe when called, so the slots can be filled at static initialisation, before a
  // world exists.
  FleetCalls calls;
  calls.setResearchPaused = [](Player* player, bool paused) {
    // The manager is switched through toggles, so each flag is compared first; toggling blindly
    // would unpause research that was already paused. The game's flag and the interface's flag are
    // brought to the same state separately.
    ResearchManager& research = *player->getResearchManager();
    if (research.isPaused() != paused) research.togglePaused();
    if (research.isUIPaused() != paused) research.toggleUIPaused();
  };
  calls.researchPaused = [](Player* player) { return player->getResearchManager()->isPaused(); };
  calls.grantResearch = [](Player* player, const char* name) {
    player->getResearchManager()->GrantResearch(Vr2Identify::GetResearchId(name));
  };
  calls.startResearch = [](Player* player, const char* name, float progress) {
    player->getResearchManager()->StartResearch(Vr2Identify::GetResearchId(name), progress, false);
  };
  calls.research = [](Player* player, std::vector<FleetResearch>& out) {
    const ResearchManager& research = *player->getResearchManager();
    // Finished items come first with exactly 1, which is what makes Process grant them on loading
    // instead of starting them.
    for (const auto& item : research.getDoneResearch()) out.push_back({item->m_Name, 1.0f});
    for (const auto& item : research.getResearchQueue()) {
      const float cost = static_cast<float>(item->m_nCost);
      // Progress is the share of the cost already paid: 200 spent of 800 gives 0.25. An item
      // without a cost answers 0, which avoids dividing by zero.
      out.push_back({item->m_Name, cost > 0.0f ? item->m_nMoneySpent.toFloat() / cost : 0.0f});
    }
  };
  calls.buildSubSystem = [](Ship* ship, const char* name) {
    // A null ship counts as success, so that the caller traces a bad subsystem name only when a
    // name was really looked up.
    return ship == nullptr || ship->getHardPointManager().buildSubSystemsNamed(name);
  };
  calls.subSystems = [](Ship* ship, std::vector<std::string>& out) {
    if (ship != nullptr) ship->getHardPointManager().getSubSystemNames(out);
  };
  // A fleet's strike groups form in their formations and arrive at their stations.
  calls.formStrikeGroup = [](const std::vector<Squadron*>& squadrons, const char* name) {
    StrikeGroup::formStrikeGroupFrom(squadrons, name);
  };
  calls.squadronStation = [](Squadron* squadron, Squadron** leader, vector3* offset) {
    const StrikeGroup* group = squadron->getStrikeGroup();
    // Without a strike group the outputs stay untouched, so callers set leader to null beforehand.
    // Both pointers are dereferenced and must not be null.
    return group != nullptr && group->getSquadronStation(squadron, *leader, *offset);
  };
  calls.strikeGroupRadius = [](Squadron* leader) {
    const StrikeGroup* group = leader->getStrikeGroup();
    return group != nullptr ? group->getCurrentFormationSlotRadius() : 0.0f;
  };
  calls.strikeGroups = [](std::vector<std::pair<std::string, std::vector<Squadron*>>>& out) {
    if (universe == nullptr) return;
    // The members are copied into a vector of their own, in the order the group holds them.
    for (const auto& [id, group] : universe->getStrikeGroupsById())
      out.emplace_back(group->getName(), std::vector<Squadron*>(group->getSquadrons().begin(), group->getSquadrons().end()));
  };
  // A squadron arrives as a de-spawned one that is spawned at once where the fleet put it.
  calls.hyperspaceIn = [](Squadron* squadron, int player) {
    squadron->orderDespawnCommand(static_cast<uint32_t>(player), Command::CO_Game);
    // The order is followed up only when it became the active command; if another command is
    // active, or there is no formation, the answer is false and the caller leaves speech alone.
    auto* despawn = dynamic_cast<DeSpawnCommand*>(squadron->getActiveCommand());
    const Formation* formation = squadron->getMainFormation();
    if (despawn == nullptr || formation == nullptr) return false;
    // The command is stepped by hand so that the whole exchange happens within this call: one step
    // to take the squadron out, the spawn at its formation's position, and one more step to carry
    // the spawn on. The formation must therefore already stand at the arrival point, which
    // arrive() sees to.
    despawn->update(kArrivalStep);
    despawn->spawn(formation->getPosition(), true, false);
    despawn->update(kArrivalStep);
    return true;
  };
  return calls;
}

// The one set of slots used by loading, placing and saving alike. setFleetCalls replaces it as a
// whole.
FleetCalls s_fleetCalls = withResearchAndSubSystems();
// The last failure's text. It is cleared at the start of each load, so an empty string after a
// successful one is normal.
std::string s_error;

const char* const kPathAlias = "campaign:";
const char* const kFileRoot = "persist";
// A squadron entry's "number" above this is refused: a typing slip must not fill the world.
constexpr int kMostSquadronsPerEntry = 100;
// The number of groups addToHotKeyGroups tests, each with a bit of its own in the hotkey mask.
constexpr int kHotKeyGroups = 19;

// ---- the file's entries, read and checked before anything is made ---------------------------

struct SubSystemEntry {
  // The ship's position in its squadron, from 0. An entry without an index is read as -1 and
  // skipped when the squadron is made.
  int index = 0;
  std::string name;
};

// What a squadron entry and a held squadron's entry share.
struct SquadronFields {
  // The static name of the ship type. checkType has found it before any squadron is made from the
  // entry.
  std::string type;
  uint32_t size = 0;  ///< 0: the type's own size
  int tactic = 1;
  uint32_t hotkey = 0;
  bool hasColour = false;
  uint32_t colour = 0;
};

// A squadron inside a ship's hold. Its index is the position of the carrying ship in the outer
// squadron, not a place in the hold, so several entries may share one index.
struct HeldEntry : SquadronFields {
  int index = 0;
};

// A job with the amount already paid towards it, not the amount left. The full cost comes from the
// queue when the job is added again.
struct JobEntry {
  float rusSpent = 0.0f;
  std::string name;
};

struct SquadronEntry : SquadronFields {
  std::string name;
  // How many identical squadrons the entry makes. The writer never sets it, so a saved squadron
  // reads back as one.
  int number = 1;
  std::vector<SubSystemEntry> subsystems;
  std::vector<HeldEntry> held;
  // Keyed by the ship's position among the squadron's ships with a build queue.
  std::vector<std::pair<int, std::vector<JobEntry>>> jobs;
};

// A group's squadrons have the same form as the free ones and are made the same way; the name is
// used only when the group is formed from them.
struct StrikeGroupEntry {
  std::string name;
  std::vector<SquadronEntry> squadrons;
};

// The whole file in memory. Process fills it completely before touching the world, so a bad entry
// near the end of the file cannot leave half a fleet behind.
struct FleetFile {
  double rus = 0.0;
  std::vector<StrikeGroupEntry> strikeGroups;
  std::vector<SquadronEntry> squadrons;
  // Tells a file without a Research table, which leaves the player's research and pause state
  // alone, from one with an empty table, which still sets the pause state.
  bool hasResearch = false;
  bool paused = false;
  std::vector<FleetResearch> research;
};

std::string key(int n) { return std::to_string(n); }

// Whether the numbered entry n of the current table is a table.
bool isTable(LuaConfig& config, int n) { return config.GetType(key(n).c_str()) == LuaConfig::LT_TABLE; }

// The numbered entries 1, 2, 3, ... of the current table, up to the first missing one.
int entryCount(LuaConfig& config) {
  // Counting stops at the first gap: with entries 1, 2 and 4 the answer is 2 and entry 4 is never
  // read. The writers therefore number without gaps.
  int n = 0;
  while (config.GetType(key(n + 1).c_str()) != LuaConfig::LT_NIL) ++n;
  return n;
}

// Calls each(n) with the numbered entry n of the table name current, for each entry 1, 2, 3,
// ... that is a table, in that order, until one answers false; true when the table is missing.
template <class Each>
bool eachNumbered(LuaConfig& config, const char* name, Each each) {
  // A missing table is an empty list, not an error, so the optional parts of a file can simply be
  // left out.
  if (config.GetType(name) != LuaConfig::LT_TABLE) return true;
  config.PushTable(name);
  bool ok = true;
  for (int n = 1, count = entryCount(config); ok && n <= count; ++n) {
    // An entry that is not a table keeps its number but is passed over: with 1 a table, 2 a number
    // and 3 a table, each() sees 1 and 3.
    if (!isTable(config, n)) continue;
    config.PushTable(key(n).c_str());
    ok = each(n);
    // The entry is popped even when each() answered false, and the outer table after the loop, so
    // the caller finds its own table current again whatever happened.
    config.PopTable();
  }
  config.PopTable();
  return ok;
}

uint32_t readUnsigned(LuaConfig& config, const char* name, uint32_t fallback) {
  double value = 0.0;
  // The range is tested before the cast because converting a double outside the range of uint32_t
  // is undefined in C++. A value of -1 gives the fallback, 7.9 gives 7.
  if (!config.GetDouble(name, value) || value < 0.0 || value > 4294967295.0) return fallback;
  return static_cast<uint32_t>(value);
}

int readInt(LuaConfig& config, const char* name, int fallback) {
  int value = fallback;
  return config.GetInt(name, value) ? value : fallback;
}

const ShipStatic* shipType(const std::string& name) {
  // The cast answers null both for an unknown name and for static data that is not a ship's.
  return dynamic_cast<const ShipStatic*>(staticGet(SobType::Ship, name));
}

// Reads where and why an entry is bad into s_error; false.
bool bad(const char* file, const std::string& where, const std::string& why) {
  // Answers false in every case so that a reader can report and leave in one return statement. The
  // file may be null, as it can be in LoadStartFleet.
  s_error = std::string("PersistantData: ") + (file != nullptr ? file : "") + ": " + where + ": " + why;
  dbTracef("%s", s_error.c_str());
  return false;
}

// The type and a squadron size of an entry (0: the type's size, for an entry without one).
bool checkType(const char* file, const std::string& where, const std::string& type, uint32_t size, bool hasSize) {
  const ShipStatic* found = type.empty() ? nullptr : shipType(type);
  if (found == nullptr) return bad(file, where, "could not find ship type (" + type + ")");
  // Size is judged only when the entry states one. For a type with squadrons of 5, sizes 1 to 5
  // pass and 6 is refused, while an entry without a size is accepted and later gets all 5.
  if (hasSize && (size < 1 || size > found->m_nSquadronSize))
    return bad(file, where, "size " + std::to_string(size) + " is outside 1 to " + std::to_string(found->m_nSquadronSize));
  return true;
}

// The shared fields of the current entry; false, with s_error, for an unknown type or a size
// outside 1 to the type's squadron size.
bool readFields(LuaConfig& config, const char* file, const std::string& where, SquadronFields& out) {
  config.GetString("type", out.type);
  double size = 0.0;
  const bool hasSize = config.GetDouble("size", size);
  // A stated size that is negative or too large becomes 0 here, and since hasSize stays true
  // checkType refuses it. Only an absent size may carry the 0 that means the type's own.
  out.size = hasSize && size >= 0.0 && size < 4294967296.0 ? static_cast<uint32_t>(size) : 0;
  out.tactic = readInt(config, "tactic", 1);
  out.hotkey = readUnsigned(config, "hotkey", 0);
  // A handle naming no colour counts as none.
  out.colour = readUnsigned(config, "teamColourHandle", TeamColourRegistry::INVALID_HANDLE);
  out.hasColour = config.GetType("teamColourHandle") == LuaConfig::LT_NUMBER && out.colour != TeamColourRegistry::INVALID_HANDLE;
  return checkType(file, where, out.type, out.size, hasSize);
}

bool readSquadronEntry(LuaConfig& config, const char* file, const std::string& where, SquadronEntry& out) {
  config.GetString("name", out.name);
  // This check comes first because the build jobs below look the type up again and use it without
  // a null test.
  if (!readFields(config, file, where, out)) return false;
  out.number = readInt(config, "number", 1);
  if (out.number < 1 || out.number > kMostSquadronsPerEntry)
    return bad(file, where, "number " + std::to_string(out.number) + " is outside 1 to " + std::to_string(kMostSquadronsPerEntry));

  // Subsystem names are not checked while reading. A bad one costs only that subsystem and a trace
  // when the ship is fitted, not the whole fleet.
  eachNumbered(config, "subsystems", [&](int) {
    SubSystemEntry entry;
    entry.index = readInt(config, "index", -1);
    config.GetString("name", entry.name);
    out.subsystems.push_back(std::move(entry));
    return true;
  });
  const bool ok = eachNumbered(config, "shiphold", [&](int n) {
    // The entry is added before it is read and filled in place; if it turns out bad, the whole
    // fleet is dropped with it.
    out.held.emplace_back();
    out.held.back().index = readInt(config, "index", -1);
    return readFields(config, file, where + ".shiphold." + key(n), out.held.back());
  });
  if (ok && config.GetType("buildjobs") == LuaConfig::LT_TABLE) {
    config.PushTable("buildjobs");
    // Keyed "0", "1", ...: the production ships in order, up to the squadron's size.
    const ShipStatic* type = shipType(out.type);
    // Bounds the search for ship keys. It cannot stop at the first missing key, because the writer
    // leaves out production ships with no jobs: keys "1" and "3" alone are valid.
    const int ships = static_cast<int>(out.size != 0 ? out.size : type->m_nSquadronSize);
    for (int ship = 0; ship < ships; ++ship) {
      if (!isTable(config, ship)) continue;
      config.PushTable(key(ship).c_str());
      std::vector<JobEntry> jobs;
      // Jobs are numbered from 0, unlike the file's other lists, and end at the first missing key.
      for (int j = 0; config.GetType(key(j).c_str()) != LuaConfig::LT_NIL; ++j) {
        if (!isTable(config, j)) continue;
        config.PushTable(key(j).c_str());
        JobEntry job;
        config.GetFloat("rusSpent", job.rusSpent);
        config.GetString("name", job.name);
        jobs.push_back(std::move(job));
        config.PopTable();
      }
      out.jobs.emplace_back(ship, std::move(jobs));
      config.PopTable();
    }
    config.PopTable();
  }
  return ok;
}

// The squadron entries of the current table's "Squadrons".
bool readSquadrons(LuaConfig& config, const char* file, const std::string& where, std::vector<SquadronEntry>& out) {
  return eachNumbered(config, "Squadrons", [&](int n) {
    out.emplace_back();
    return readSquadronEntry(config, file, where + "Squadrons." + key(n), out.back());
  });
}

// Reads the whole of the table "PersistantData" (current) into out; false, with s_error, for
// a bad entry.
bool readFleet(LuaConfig& config, const char* file, FleetFile& out) {
  config.GetDouble("RUs", out.rus);
  if (config.GetType("Research") == LuaConfig::LT_TABLE) {
    out.hasResearch = true;
    config.PushTable("Research");
    config.GetBool("paused", out.paused);
    config.PopTable();
    // The same table is opened a second time because eachNumbered pushes it by name itself;
    // "paused" stands beside the numbered entries and is passed over by the counting.
    eachNumbered(config, "Research", [&](int) {
      FleetResearch entry;
      config.GetString("name", entry.name);
      config.GetFloat("progress", entry.progress);
      out.research.push_back(std::move(entry));
      return true;
    });
  }
  const bool ok = eachNumbered(config, "StrikeGroups", [&](int n) {
    out.strikeGroups.emplace_back();
    StrikeGroupEntry& group = out.strikeGroups.back();
    config.GetString("name", group.name);
    // The prefix makes an error name the full path, for example "StrikeGroups.2.Squadrons.1" for
    // the first squadron of the second group.
    return readSquadrons(config, file, "StrikeGroups." + key(n) + ".", group.squadrons);
  });
  // The free squadrons are read only when all strike groups were good, so s_error keeps the first
  // bad entry's text.
  return ok && readSquadrons(config, file, "", out.squadrons);
}

// ---- making the fleet ------------------------------------------------------------------------

void giveColour(Squadron* squadron, bool has, uint32_t colour) {
  const TeamColourRegistry* registry = TeamColourRegistry::Instance();
  if (!has || registry == nullptr) return;
  // A handle in the file is a saved one and has to be turned into one of the running registry.
  // That works only after the registry has loaded the file's colours, which Process does before
  // making squadrons.
  const uint32_t live = registry->AdjustPersistentHandle(colour);
  for (Sob* ship : squadron->getShips())
    if (Ship* s = ship->getShipPtr()) s->setOriginalTeamColourHandle(live);
}

void addToHotKeyGroups(Squadron* squadron, uint32_t hotkey) {
  for (int group = 1; group <= kHotKeyGroups; ++group) {
    // Group n has the bit LocalGroup1 shifted left by n - 1, so group 3 tests a shift of 2. A
    // squadron may have several bits set and joins each of those groups.
    if ((hotkey & (Sob::LocalGroup1 << (group - 1))) == 0) continue;
    for (Sob* ship : squadron->getShips())
      if (Ship* s = ship->getShipPtr()) shipsUpCalls().addToHotKeyGroup(group, s);
  }
}

SquadronTactics tactics(int tactic) {
  // Guards the cast to the enum: a tactic below 0 or past the last one becomes Defensive.
  return static_cast<SquadronTactics>(tactic >= 0 && tactic < NUMBER_SquadronTactics ? tactic : Defensive);
}

void putFormationAt(Squadron* squadron, const vector3& at, const matrix3& orientation) {
  Formation* formation = squadron->getMainFormation();
  if (formation == nullptr) return;
  // The transform must be set first, since the ships then take their places relative to it.
  formation->setTransform(at, orientation);
  formation->setShipsToInitialPositions();
}

// A free point near centre for a sphere of the formation's half width.
vector3 freePointNear(const Universe& world, Squadron* squadron, const vector3& centre) {
  const Formation* formation = squadron->getMainFormation();
  // The point begins as the centre, which stays the answer if the search writes nothing.
  vector3 at = centre;
  world.FindEmptySpace(Collision::Sphere(centre, formation != nullptr ? formation->getFormationWidth() * 0.5f : 0.0f), at);
  return at;
}

// Puts squadron inside carrier's hold at once, as the hold docks a squadron instantly (asleep,
// its dock command done); false when the carrier cannot take it.
bool dockAtOnce(Squadron* squadron, Ship* carrier) {
  ShipHold* hold = ShipHold::of(carrier);
  if (hold == nullptr) return false;
  // The squadron is moved to the carrier before docking, so it does not enter the hold from
  // wherever it was made.
  putFormationAt(squadron, carrier->getPosition(), carrier->getCoordSys());
  return hold->instantlyAndDestructivelyDockSquadron(squadron, false);
}

// Numbers of the squadron's ships that have a build queue, in ship order.
std::vector<Ship*> productionShips(const Squadron* squadron) {
  // A position in this list is the key of "buildjobs" in the file. In a squadron of three where
  // only the second and third ship have a queue, key "0" means the second ship. makeSquadron and
  // writeSquadron both use this list, which keeps the keys in agreement.
  std::vector<Ship*> ships;
  for (Sob* sob : squadron->getShips()) {
    Ship* ship = sob->getShipPtr();
    if (ship != nullptr && ShipBuildQueue::of(ship) != nullptr) ships.push_back(ship);
  }
  return ships;
}

Squadron* makeSquadron(const SquadronEntry& entry, int32_t player, const Universe& world, const Volume& start,
                       std::vector<PersistantBuildData>& jobs) {
  // A size of 0 passes through as the type's own size. The name is the one from the file and may
  // be empty.
  Squadron* squadron = SobFactory::instance()->createSquadron(entry.name.c_str(), entry.type.c_str(), player, entry.size);
  if (squadron == nullptr) return nullptr;
  // A provisional place near the start point. PlaceShipsInFinalPositions moves most squadrons on,
  // but one without a station stays here when the fleet has no anchor.
  putFormationAt(squadron, freePointNear(world, squadron, start.getPosition()), start.getCoordSys());
  giveColour(squadron, entry.hasColour, entry.colour);
  const Selection& ships = squadron->getShips();
  for (const SubSystemEntry& sub : entry.subsystems) {
    // The index comes from the file and is checked against the ships really made: with 3 ships, 0
    // to 2 are used and 3 is skipped. The negative test has to precede the unsigned cast.
    if (sub.index < 0 || static_cast<uint32_t>(sub.index) >= ships.size()) continue;
    if (!s_fleetCalls.buildSubSystem(ships[static_cast<uint32_t>(sub.index)]->getShipPtr(), sub.name.c_str()))
      dbTracef("ERROR IN PERSISTANT DATA, bad subsystem name %s", sub.name.c_str());
  }
  for (const HeldEntry& held : entry.held) {
    if (held.index < 0 || static_cast<uint32_t>(held.index) >= ships.size()) continue;
    Ship* carrier = ships[static_cast<uint32_t>(held.index)]->getShipPtr();
    if (carrier == nullptr || ShipHold::of(carrier) == nullptr) continue;
    // Held entries carry no name of their own, so the type serves as the name too.
    Squadron* inside = SobFactory::instance()->createSquadron(held.type.c_str(), held.type.c_str(), player, held.size);
    if (inside == nullptr) continue;
    // The squadron is roused before docking, which leaves it asleep in the hold; the other way
    // round it would be woken inside.
    inside->rouse();
    dockAtOnce(inside, carrier);
    giveColour(inside, held.hasColour, held.colour);
    addToHotKeyGroups(inside, held.hotkey);
    inside->setTactics(tactics(held.tactic));
  }
  const std::vector<Ship*> production = productionShips(squadron);
  for (const auto& [number, list] : entry.jobs) {
    if (number < 0 || static_cast<size_t>(number) >= production.size()) continue;
    // Jobs are only collected here, with a pointer to their ship. They wait for CommitBuildJobs,
    // after the fleet's research has been given to the player.
    for (const JobEntry& job : list)
      jobs.push_back({production[static_cast<size_t>(number)], job.rusSpent, Vr2Identify::GetSobStaticId(job.name)});
  }
  squadron->setTactics(tactics(entry.tactic));
  addToHotKeyGroups(squadron, entry.hotkey);
  squadron->rouse();
  return squadron;
}

void makeSquadrons(const std::vector<SquadronEntry>& entries, int32_t player, const Universe& world, const Volume* start,
                   std::vector<PersistantBuildData>& jobs, std::vector<Squadron*>& made) {
  // Without a start volume no squadron is made, and the caller goes on with an empty list.
  if (start == nullptr) return;
  // An entry with number 3 makes three separate squadrons of the same name, each with its own free
  // point, held squadrons and jobs. Those that cannot be created are left out of made, so the list
  // holds no null.
  for (const SquadronEntry& entry : entries)
    for (int i = 0; i < entry.number; ++i)
      if (Squadron* squadron = makeSquadron(entry, player, world, *start, jobs)) made.push_back(squadron);
}

// ---- writing ---------------------------------------------------------------------------------

// Sets the entry name of the current table to a new table and makes it current.
void pushNew(LuaConfig& config, const char* name) {
  config.AddTable(name);
  config.PushTable(name);
}

bool writable(const Squadron* squadron) {
  // Decides whether a squadron gets an entry of its own. One without a lead ship has no type to
  // write, and writeSquadron relies on this test when it uses the lead ship unchecked.
  const Ship* lead = squadron->getLeadShip();
  if (lead == nullptr) return false;
  const auto* move =
      dynamic_cast<const MoveCommandStaticInfo*>(lead->getStatic()->m_config.getCommandStaticInfo(COMMAND_Move));
  // Squadrons whose lead ship has no move command, or only a plain move, are not kept as part of
  // the fleet.
  if (move == nullptr || move->m_plainMove) return false;
  // A squadron being taken into its own player's hold is written with the hold.
  const auto* dock = dynamic_cast<const DockCommand*>(squadron->tryToGetCommand(COMMAND_Dock));
  // Only a dock command that has reached the docked state with a ship of the same owner rules the
  // squadron out. One still flying to its carrier, or docked with another player's ship, is
  // written as usual.
  return dock == nullptr || dock->getDockState() != ShipHold::kDockedState || dock->getDockWith() == nullptr ||
         dock->getDockWith()->getPlayerOwner() != squadron->getPlayerOwner();
}

uint32_t colourOf(const Ship* ship) {
  return ship != nullptr ? ship->getOriginalTeamColourHandle() : TeamColourRegistry::INVALID_HANDLE;
}

void writeSquadron(LuaConfig& config, Squadron* squadron) {
  // The lead ship stands for the whole squadron: its type, hotkey flags and colour are written
  // once and given to all ships on loading. The caller must have asked writable() first.
  const Ship* lead = squadron->getLeadShip();
  config.SetString("name", squadron->getName().c_str());
  config.SetString("type", lead->getStatic()->getName().c_str());
  config.SetNumber("size", squadron->getShipCount());
  config.SetNumber("tactic", squadron->getTactics());
  config.SetNumber("hotkey", lead->getLocalFlags());
  config.SetNumber("teamColourHandle", colourOf(lead));
  const Selection& ships = squadron->getShips();
  // Gathered before the table is opened, so that a squadron without subsystems gets no
  // "subsystems" table at all. The index is the ship's position, and a ship with several
  // subsystems repeats it.
  std::vector<std::pair<uint32_t, std::string>> subsystems;
  std::vector<std::string> names;
  for (uint32_t i = 0; i < ships.size(); ++i) {
    names.clear();
    s_fleetCalls.subSystems(ships[i]->getShipPtr(), names);
    for (const std::string& name : names) subsystems.emplace_back(i, name);
  }
  if (!subsystems.empty()) {
    pushNew(config, "subsystems");
    for (size_t k = 0; k < subsystems.size(); ++k) {
      pushNew(config, key(static_cast<int>(k) + 1).c_str());
      config.SetNumber("index", subsystems[k].first);
      config.SetString("name", subsystems[k].second.c_str());
      config.PopTable();
    }
    config.PopTable();
  }
  std::vector<std::pair<uint32_t, const Squadron*>> held;
  for (uint32_t i = 0; i < ships.size(); ++i) {
    const ShipHold* hold = ShipHold::of(ships[i]->getShipPtr());
    if (hold == nullptr) continue;
    // The hold keeps ids, not pointers, so each is looked up; an id that no longer names a
    // squadron is dropped.
    for (uint32_t id : hold->getSquadsInHold())
      if (const Squadron* inside = universe->findSquadron(id)) held.emplace_back(i, inside);
  }
  if (!held.empty()) {
    pushNew(config, "shiphold");
    for (size_t k = 0; k < held.size(); ++k) {
      const Squadron* inside = held[k].second;
      const Ship* first = inside->getLeadShip();
      pushNew(config, key(static_cast<int>(k) + 1).c_str());
      config.SetNumber("index", held[k].first);
      if (first != nullptr) config.SetString("type", first->getStatic()->getName().c_str());
      config.SetNumber("hotkey", first != nullptr ? first->getLocalFlags() : 0);
      config.SetNumber("tactic", inside->getTactics());
      config.SetNumber("size", inside->getShipCount());
      config.SetNumber("teamColourHandle", colourOf(first));
      config.PopTable();
    }
    config.PopTable();
  }
  const std::vector<Ship*> production = productionShips(squadron);
  // May be asked only of ships from productionShips, which are known to have a queue.
  const auto hasJobs = [](const Ship* ship) { return !ShipBuildQueue::of(ship)->getJobs().empty(); };
  if (std::any_of(production.begin(), production.end(), hasJobs)) {
    pushNew(config, "buildjobs");
    for (size_t n = 0; n < production.size(); ++n) {
      if (!hasJobs(production[n])) continue;
      // The key is the place among all production ships, idle ones included, and so can leave
      // gaps. Numbering only the busy ones would hand jobs to the wrong ship on loading.
      pushNew(config, key(static_cast<int>(n)).c_str());
      int j = 0;
      for (const auto& job : ShipBuildQueue::of(production[n])->getJobs()) {
        const BuildJobType* type = job->m_jobTypeOwner;
        pushNew(config, key(j++).c_str());
        // What is written is the amount paid: a job costing 1000 with 600 left is saved as 400,
        // and CommitBuildJobs takes 400 off the cost again.
        const BuildJob::RU spent = BuildJob::RU::fromInt(type->originalCost) - job->m_costLeft;
        config.SetNumber("rusSpent", spent.toFloat());
        config.SetString("name", type->sobNameToBuild.c_str());
        config.PopTable();
      }
      config.PopTable();
    }
    config.PopTable();
  }
}

}  // namespace

// Every slot is overwritten, including the defaults. To change one slot, copy fleetCalls(), set
// the slot in the copy and pass that back.
void setFleetCalls(const FleetCalls& calls) { s_fleetCalls = calls; }
const FleetCalls& fleetCalls() { return s_fleetCalls; }

Volume* FindStartPoint(const Universe& world, const char* name) {
  if (name == nullptr) return nullptr;
  // The first awake volume of the name wins. A sleeping volume is not found, and a null name finds
  // nothing.
  for (Sob* sob : world.getAwakeSobsOfType(SobType::Volume)) {
    auto* volume = dynamic_cast<Volume*>(sob);
    if (volume != nullptr && volume->getVolumeName() == name) return volume;
  }
  return nullptr;
}

// ---- build jobs --------------------------------------------------------------------------------

void PersistantBuildData::CommitBuildJobs(Player* player, std::vector<PersistantBuildData>& pending) {
  if (universe != nullptr && player != nullptr) {
    // The player's queues renew their view of what can be built before any job is added, so that
    // the research just granted counts for the jobs that depend on it.
    for (Sob* sob : universe->getAwakeSobsOfType(SobType::Ship)) {
      Ship* ship = sob->getShipPtr();
      BuildQueue* queue = ship != nullptr && ship->getPlayerOwner() == player ? ShipBuildQueue::of(ship) : nullptr;
      if (queue != nullptr) queue->ForceUpdateOfWhatJobsCanBeDone();
    }
  }
  for (const PersistantBuildData& record : pending) {
    BuildQueue* queue = ShipBuildQueue::of(record.ship);
    if (queue == nullptr) continue;
    // The queue may turn a job down without saying so here. Comparing the length before and after
    // shows whether back() is the new job; without that test the payment could be taken off an
    // older one.
    const size_t before = queue->getJobs().size();
    queue->addJobToBuildQueue(record.type, false, false, nullptr, false);
    if (queue->getJobs().size() == before) continue;
    BuildJob& job = *queue->getJobs().back();
    // Fractions are cut and a negative amount counts as nothing paid: 400.75 becomes 400.
    const BuildJob::RU spent = BuildJob::RU::fromInt(record.rusSpent > 0.0f ? static_cast<int32_t>(record.rusSpent) : 0);
    // The cost left never falls below zero: for a cost of 1000, 400 paid leaves 600 and 1200 paid
    // leaves 0.
    job.m_costLeft = job.m_costLeft > spent ? job.m_costLeft - spent : BuildJob::RU::fromInt(0);
  }
  // The records hold bare ship pointers and are spent now; clearing them keeps a second call from
  // adding the jobs twice.
  pending.clear();
}

// ---- placing -----------------------------------------------------------------------------------

namespace {

// The squadron arrives out of hyperspace at the point, the orders' owner player. Speech stays
// off while the arrival is under way; the first completed arrival switches it on again, so
// with no arrival under way it is left alone.
void arrive(Squadron* squadron, const vector3& at, const matrix3& orientation, int player) {
  // The formation goes to the point before the arrival begins, because the spawn takes its
  // position from the formation.
  putFormationAt(squadron, at, orientation);
  if (s_fleetCalls.hyperspaceIn(squadron, player)) s_fleetCalls.enableSpeech(false);
}

// Later squadrons dock with this one or parade around it. Its launch setting is changed before it
// arrives and before anything is put in its hold.
void becomeAnchor(Squadron* squadron) { squadron->setAutoLaunch(ShipHoldLaunch); }

void dockOrParade(Squadron* squadron, Squadron* anchor) {
  Ship* first = squadron->getFirstShip();
  Ship* carrier = anchor->getLeadShip();
  if (first == nullptr || carrier == nullptr) return;
  // A squadron that cannot dock is neither stowed nor sent on parade; it stays at the free point
  // where it was made.
  if (!first->isCurrentlyAble(AB_Dock)) {
    dbTracef(
        "persistant data loading: trying to put a non dock capable ship in parade (%s), has the NIS put crap in the "
        "player's fleet again?",
        first->getStatic()->getName().c_str());
    return;
  }
  const ShipHold* hold = ShipHold::of(carrier);
  // The tests run from left to right and dockAtOnce, the only one that changes anything, comes
  // last. Any failure, the docking included, falls through to the parade.
  if (hold != nullptr && hold->getNumPathsFor(first, true) > 0 &&
      DockCommand::canReceiveShip(carrier, first, DockCommand::InsidePath) && dockAtOnce(squadron, carrier)) {
    return;
  }
  paradeFleetSquadronAround(squadron, carrier, anchor->getPlayerIndex());
}

}  // namespace

// Works in three passes, since each depends on the one before. First the squadron of anchorType is
// brought to the start point, then the strike-group leaders to free points around it, then the
// followers to stations measured from their leader's ship and the rest into the anchor's hold or
// on parade. A missing start volume leaves the whole fleet where it was made.
void PlaceShipsInFinalPositions(const std::vector<Squadron*>& fleet, unsigned long anchorType,
                                const char* startPointName) {
  if (universe == nullptr) return;
  const Volume* start = FindStartPoint(*universe, startPointName);
  if (start == nullptr) return;
  const vector3 point = start->getPosition();
  const matrix3 orientation = start->getCoordSys();
  // Runs parallel to fleet, and keeps a squadron handled in one pass from being moved again in a
  // later one.
  std::vector<bool> placed(fleet.size(), false);
  Squadron* anchor = nullptr;
  // Without an anchor the fleet's own player gives the arrival orders.
  auto owner = [&anchor](const Squadron* squadron) {
    return anchor != nullptr ? anchor->getPlayerIndex() : squadron->getPlayerIndex();
  };
  for (size_t i = 0; i < fleet.size(); ++i) {
    // Only the first squadron of the type with a lead ship becomes the anchor; further ones are
    // treated like the rest of the fleet.
    if (fleet[i]->getShipTypeID() != anchorType || fleet[i]->getLeadShip() == nullptr) continue;
    anchor = fleet[i];
    becomeAnchor(anchor);
    arrive(anchor, point, orientation, owner(anchor));
    placed[i] = true;
    break;
  }
  for (size_t i = 0; i < fleet.size(); ++i) {
    Squadron* squadron = fleet[i];
    // The fallback when no squadron has the wanted type: the first unplaced one whose lead ship
    // has a build queue. Leaders earlier in the list have by then arrived under their own player's
    // orders.
    if (anchor == nullptr && !placed[i] && squadron->getLeadShip() != nullptr &&
        ShipBuildQueue::of(squadron->getLeadShip()) != nullptr) {
      anchor = squadron;
      becomeAnchor(anchor);
      arrive(anchor, point, orientation, owner(anchor));
      placed[i] = true;
    }
    Squadron* leader = nullptr;
    vector3 offset;
    if (placed[i] || squadron->getStrikeGroup() == nullptr) continue;
    s_fleetCalls.squadronStation(squadron, &leader, &offset);
    // A squadron with a leader waits for the last pass, because its station is reckoned from where
    // the leader's ship finally stands.
    if (leader != nullptr) continue;
    vector3 at = point;
    universe->FindEmptySpace(Collision::Sphere(point, s_fleetCalls.strikeGroupRadius(squadron)), at);
    arrive(squadron, at, orientation, owner(squadron));
    placed[i] = true;
  }
  for (size_t i = 0; i < fleet.size(); ++i) {
    if (placed[i]) continue;
    Squadron* squadron = fleet[i];
    if (squadron->getStrikeGroup() != nullptr) {
      Squadron* leader = nullptr;
      vector3 offset;
      const bool valid = s_fleetCalls.squadronStation(squadron, &leader, &offset);
      const Ship* leadShip = leader != nullptr ? leader->getLeadShip() : nullptr;
      if (valid && leadShip != nullptr) {
        // The offset is in the leader's body space, so it is converted to a world point and
        // follows the leader's orientation; the squadron also faces the leader's way.
        arrive(squadron, leadShip->getPositionOfBSPosition(offset), leadShip->getCoordSys(), owner(squadron));
        placed[i] = true;
        continue;
      }
    }
    // A strike-group member without a valid station comes through here as well and docks or
    // parades like a free squadron.
    if (anchor == nullptr) continue;
    dockOrParade(squadron, anchor);
    placed[i] = true;
  }
}

// ---- reading -----------------------------------------------------------------------------------

const std::string& PersistantData::LastError() { return s_error; }

// Expects a config whose file has already been run. The table is read in full first, and from then
// on no step reports failure, so the answer is true even if single squadrons could not be made.
bool PersistantData::Process(unsigned long player, Universe* world, LuaConfig& config, unsigned long anchorType,
                             const char* startPointName, const char* file) {
  s_error.clear();
  Player* owner = world != nullptr ? world->getPlayer(static_cast<int>(player)) : nullptr;
  if (owner == nullptr) return bad(file, "PersistantData", "no player " + std::to_string(player) + " in the world");
  if (config.GetType("PersistantData") != LuaConfig::LT_TABLE) return bad(file, "PersistantData", "no such table");
  config.PushTable("PersistantData");
  FleetFile fleet;
  if (!readFleet(config, file, fleet)) {
    config.PopTable();
    return false;
  }
  // The colours are loaded while "PersistantData" is still the current table, and before any
  // squadron is made, since giveColour translates the saved handles through this registry.
  if (TeamColourRegistry* registry = TeamColourRegistry::Instance()) registry->LoadPersistentData(config);
  config.PopTable();

  const int32_t index = static_cast<int32_t>(player);
  const Volume* start = FindStartPoint(*world, startPointName);
  std::vector<PersistantBuildData> jobs;
  std::vector<Squadron*> made;
  for (const StrikeGroupEntry& group : fleet.strikeGroups) {
    std::vector<Squadron*> members;
    // Each group's squadrons are collected by themselves so the group can be formed from just
    // these, then joined to the full list for placing. A group left without members is not formed.
    makeSquadrons(group.squadrons, index, *world, start, jobs, members);
    made.insert(made.end(), members.begin(), members.end());
    if (!members.empty()) s_fleetCalls.formStrikeGroup(members, group.name.c_str());
  }
  makeSquadrons(fleet.squadrons, index, *world, start, jobs, made);
  // The new squadrons are put into the world's lists before they get orders. CommitBuildJobs later
  // looks for their ships among the awake ones.
  world->spliceNewbornsForLevelStart();
  PlaceShipsInFinalPositions(made, anchorType, startPointName);
  if (fleet.hasResearch) {
    s_fleetCalls.setResearchPaused(owner, fleet.paused);
    for (const FleetResearch& research : fleet.research) {
      // A progress of 1 or more is granted as finished, so 1.0 is complete while 0.99 starts the
      // item with that much done.
      if (research.progress >= 1.0f) {
        s_fleetCalls.grantResearch(owner, research.name.c_str());
      } else {
        s_fleetCalls.startResearch(owner, research.name.c_str(), research.progress);
      }
    }
  }
  PersistantBuildData::CommitBuildJobs(owner, jobs);
  // The file's amount is added to what the player already has and is cut to whole units: 1500.7 on
  // top of 200 gives 1700.
  const Player::RU rus = Player::RU::fromInt(static_cast<int32_t>(fleet.rus));
  owner->setNumResourceUnits(owner->getNumResourceUnitsFixedPoint() + rus);
  return true;
}

// Names the candidates in the order they are to be tried. Without the "persist" switch mission 3
// has the single name "campaign:persist3.lua"; with it the first is "bin:persist/persist3.lua".
std::vector<std::string> PersistantData::FileNames(int mission, bool reading) {
  char name[256];
  std::vector<std::string> names;
  if (!CmdLine::Exist("persist")) {
    std::snprintf(name, sizeof name, "%s%s%d.lua", kPathAlias, kFileRoot, mission);
    names.emplace_back(name);
    return names;
  }
  std::snprintf(name, sizeof name, "bin:persist/%s%d.lua", kFileRoot, mission);
  names.emplace_back(name);
  // The second name is always listed for writing, but for reading only when the environment
  // variable VR2_Root is set.
  if (!reading || std::getenv("VR2_Root") != nullptr) {
    std::snprintf(name, sizeof name, "persistpath:bin/persist/%s%d.lua", kFileRoot, mission);
    names.emplace_back(name);
  }
  return names;
}

namespace {

// Loads the first of the mission's files that runs into config; its name, or "" when none does.
std::string loadMissionFile(int mission, LuaConfig& config) {
  // The first file that loads wins and later names are not tried. The empty answer is how both
  // callers recognise failure, as no candidate is itself empty.
  for (const std::string& name : PersistantData::FileNames(mission, true))
    if (config.LoadFile(name.c_str())) return name;
  return {};
}

}  // namespace

bool PersistantData::Load(Universe* world, int mission, unsigned long anchorType) {
  s_error.clear();
  // The start point is tested before any file is opened, because without it no squadron could be
  // made. The fleet always goes to player 0.
  if (world == nullptr || FindStartPoint(*world, "PlayerStartPoint") == nullptr)
    return bad("PersistantData", "Load", "no volume PlayerStartPoint");
  LuaConfig config("PersistantData");
  const std::string file = loadMissionFile(mission, config);
  if (file.empty()) return bad("PersistantData", "Load", "no persist file of mission " + std::to_string(mission) + " loads");
  return Process(0, world, config, anchorType, "PlayerStartPoint", file.c_str());
}

bool PersistantData::LoadStartFleet(unsigned long player, int startPosition, Universe* world, const char* file,
                                    unsigned long anchorType) {
  s_error.clear();
  char point[32];
  // The text fits easily: "StartPos", at most 11 characters for an int and the final zero make 20
  // of the 32.
  std::snprintf(point, sizeof point, "StartPos%d", startPosition);
  if (world == nullptr || FindStartPoint(*world, point) == nullptr)
    return bad(file, point, "the level has no such start point");
  LuaConfig config(file);
  if (file == nullptr || !config.LoadFile(file)) return bad(file, "PersistantData", "the file does not load");
  return Process(player, world, config, anchorType, point, file);
}

bool PersistantData::PreLoad(int mission) {
  // Only a bad entry leaves a text in LastError here. A missing file or table answers false with
  // the text empty, so a mission without a fleet is not reported as an error.
  s_error.clear();
  LuaConfig config("PersistantData");
  const std::string file = loadMissionFile(mission, config);
  if (file.empty() || config.GetType("PersistantData") != LuaConfig::LT_TABLE) return false;
  config.PushTable("PersistantData");
  FleetFile fleet;
  // Reading checks every type, which loads its static data.
  const bool ok = readFleet(config, file.c_str(), fleet);
  config.PopTable();
  return ok;
}

void PersistantData::Reset() {
  char pattern[256];
  // Matches every mission's file under the campaign alias. Files written under the names for the
  // "persist" switch are not matched and stay.
  std::snprintf(pattern, sizeof pattern, "%s%s*.lua", kPathAlias, kFileRoot);
  FilePath::FindState state;
  char found[FILEPATH_SIZE];
  for (bool more = FilePath::FindFirst(pattern, found, &state); more; more = FilePath::FindNext(found, &state)) {
    // The search answers names without the alias, so it is put back in front before the file is
    // removed.
    const std::string path = std::string(kPathAlias) + found;
    FilePath::RemoveFile(path.c_str());
  }
}

// ---- writing -----------------------------------------------------------------------------------

bool PersistantData::Save(Universe* world, int mission) {
  // Only the first of the candidate names is written; the others are not used as a fallback when
  // that fails.
  return SaveTo(world, FileNames(mission, false).front().c_str());
}

// Builds the whole table in memory for player 0 and touches the disk only in the last step. Each
// pushNew needs its own PopTable, or everything after it would land in the wrong table.
bool PersistantData::SaveTo(Universe* world, const char* path) {
  Player* player = world != nullptr ? world->getPlayer(0) : nullptr;
  if (player == nullptr || path == nullptr) return false;
  LuaConfig config("PersistantData");
  pushNew(config, "PersistantData");
  config.SetNumber("RUs", player->getNumResourceUnits());
  // Written inside "PersistantData", which is the table current when Process loads the colours.
  if (const TeamColourRegistry* registry = TeamColourRegistry::Instance()) registry->SavePersistentData(config);

  std::vector<FleetResearch> research;
  s_fleetCalls.research(player, research);
  pushNew(config, "Research");
  config.SetNumber("paused", s_fleetCalls.researchPaused(player) ? 1 : 0);
  for (size_t i = 0; i < research.size(); ++i) {
    pushNew(config, key(static_cast<int>(i) + 1).c_str());
    config.SetString("name", research[i].name.c_str());
    config.SetNumber("progress", research[i].progress);
    config.PopTable();
  }
  config.PopTable();

  std::vector<std::pair<std::string, std::vector<Squadron*>>> groups;
  s_fleetCalls.strikeGroups(groups);
  // Ids already saved within a strike group, so that the pass over all squadrons does not save
  // them a second time.
  std::vector<uint32_t> written;
  pushNew(config, "StrikeGroups");
  // Every group in the world gets an entry, even one with none of the player's squadrons. Skipping
  // it would need a counter of its own, since a gap in the numbers ends the reading; an entry
  // without members forms no group on loading.
  for (size_t g = 0; g < groups.size(); ++g) {
    pushNew(config, key(static_cast<int>(g) + 1).c_str());
    config.SetString("name", groups[g].first.c_str());
    pushNew(config, "Squadrons");
    int n = 0;
    for (Squadron* squadron : groups[g].second) {
      if (squadron->getPlayerOwner() != player || !writable(squadron)) continue;
      // The counter moves only for squadrons really written: if the second of three is skipped,
      // the others become 1 and 2 and the reader finds both.
      config.AddTable(key(++n).c_str());
      config.PushTable(key(n).c_str());
      writeSquadron(config, squadron);
      config.PopTable();
      written.push_back(squadron->getID());
    }
    config.PopTable();
    config.PopTable();
  }
  config.PopTable();

  pushNew(config, "Squadrons");
  int n = 0;
  for (const auto& [id, squadron] : world->getSquadronsById()) {
    if (squadron->getPlayerOwner() != player) continue;
    // A squadron asleep outside hyperspace and without a dock command is passed over, which is the
    // state of one resting in a hold; its carrier's entry holds it already. Sleepers in hyperspace
    // still belong to the fleet.
    if (squadron->isSleeping() && !squadron->isInHyperspace() && squadron->tryToGetCommand(COMMAND_Dock) == nullptr)
      continue;
    const auto mine = std::find(written.begin(), written.end(), id);
    if (mine != written.end()) {
      // Each id is met once in this walk, so a matched one can go, which shortens the later
      // searches.
      written.erase(mine);
      continue;
    }
    if (!writable(squadron)) continue;
    config.AddTable(key(++n).c_str());
    config.PushTable(key(n).c_str());
    writeSquadron(config, squadron);
    config.PopTable();
  }
  config.PopTable();
  config.PopTable();

  // The steps stop at the first failure, and the file counts as saved only when EndSave succeeds
  // too.
  const bool ok = config.StartSave(path) && config.SaveVar("PersistantData", 0, true, true) && config.EndSave();
  if (!ok) dbTracef("PersistantData: Error could not write persist file, check readonly flag! (%s)", path);
  return ok;
}

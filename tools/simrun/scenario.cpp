/*
 * Runs a scenario's Lua script and turns the globals it leaves behind into a checked Scenario.
 * LoadScenario reads the file, lets the script run to its end, then reads the globals through a
 * Reader, which stores a message when a field is wrong. Reading stops at the first failure found,
 * and the caller gets that message with the path in front. The order of reading matters: level and
 * players set the range of player numbers, the fleets set the range of fleet numbers, and camera,
 * orders and expectations are checked against these. The orders end up sorted by frame.
 */
#include "scenario.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "lua/luaconfig.h"
#include "luadebug.h"

namespace {

// StartSquadron { ... }: the table given, with the line of the call as its entry "line", so
// that a start-fleet squadron the fleet lacks is reported at its place in the scenario.
int StartSquadron(lua_State* L) {
  if (!lua_istable(L, 1)) lua_error(L, "StartSquadron takes a table: StartSquadron { player = p, squadron = \"<name>\" }");
  lua_Debug ar;
  // Stack level 0 is this C function itself, so level 1 is the script code that called it. Without
  // line information the entry ends up below 1, which the Fleets reader refuses.
  const int line = lua_getstack(L, 1, &ar) != 0 && lua_getinfo(L, "l", &ar) != 0 ? ar.currentline : 0;
  lua_pushstring(L, "line");
  lua_pushnumber(L, line);
  // The raw set pops key and value, so the table is still at index 1 for the next line. It also
  // replaces a "line" the script wrote into the table itself.
  lua_rawset(L, 1);
  // This pushes the same table again, not a copy, and the 1 returned hands it back to Lua as the
  // call's single result, ready to stand as an entry in Fleets.
  lua_pushvalue(L, 1);
  return 1;
}

// Reads a scenario's globals; every failure names the field.
class Reader {
 public:
  Reader(LuaConfig& lua, std::string& error) : m_lua(lua), m_error(error) {}

  // Returns false in all cases, so that a caller can store the message and give up in one
  // statement. A second call would replace the first message, so callers stop reading after a
  // failure.
  bool fail(const std::string& field, const char* what) {
    m_error = field + ": " + what;
    return false;
  }
  bool integer(const char* name, const std::string& field, int& out, bool required) {
    // A missing optional field counts as success and leaves out untouched, so the caller's
    // starting value is the default. The type is tested first, so a value of another type, such as
    // a text, is refused and not taken as missing.
    if (m_lua.GetType(name) == LuaConfig::LT_NIL && !required) return true;
    if (m_lua.GetType(name) != LuaConfig::LT_NUMBER || !m_lua.GetInt(name, out)) return fail(field + name, "needs a number");
    return true;
  }
  bool number(const char* name, const std::string& field, float& out) {
    if (m_lua.GetType(name) == LuaConfig::LT_NIL) return true;
    if (m_lua.GetType(name) != LuaConfig::LT_NUMBER || !m_lua.GetFloat(name, out)) return fail(field + name, "needs a number");
    // NaN makes each ordered comparison false, so a range test written as "x < 0" would let it
    // through. Refusing it here keeps that out of the callers' checks.
    if (!std::isfinite(out)) return fail(field + name, "needs a finite number");
    return true;
  }
  bool text(const char* name, const std::string& field, std::string& out) {
    // There is no optional form: nil fails like another wrong type. Callers with an optional text
    // ask GetType for nil before they call this.
    if (m_lua.GetType(name) != LuaConfig::LT_STRING || !m_lua.GetString(name, out)) return fail(field + name, "needs a text");
    return true;
  }
  bool point(const char* name, const std::string& field, float* out, bool required) {
    if (m_lua.GetType(name) == LuaConfig::LT_NIL && !required) return true;
    // Fewer than three numbers fail, but out may already be partly written by then, so its content
    // counts only after a true result.
    if (m_lua.GetType(name) != LuaConfig::LT_TABLE || m_lua.GetFloatArray(name, out, 3) != 3)
      return fail(field + name, "needs three numbers");
    // a place in the world: NaN or infinity would reach the simulation's positions
    for (int i = 0; i < 3; ++i)
      if (!std::isfinite(out[i])) return fail(field + name, "needs three finite numbers");
    return true;
  }
  // A list of fleet numbers, each within 1..fleets.
  bool fleetList(const char* name, const std::string& field, std::vector<int>& out, size_t fleets) {
    if (m_lua.GetType(name) == LuaConfig::LT_NIL) return true;
    if (m_lua.GetType(name) != LuaConfig::LT_TABLE) return fail(field + name, "needs a list of fleet numbers");
    m_lua.PushTable(name);
    // The list ends at the first missing index, so entries after a gap are not read. With { 1,
    // nil, 3 } only fleet 1 is taken.
    for (int i = 1; m_lua.GetType(std::to_string(i).c_str()) != LuaConfig::LT_NIL; ++i) {
      int n = 0;
      // Failures leave the loop with break and do not return, because the table pushed above must
      // be popped on the way out; otherwise later reads would look in the wrong table.
      if (!integer(std::to_string(i).c_str(), field + name + ".", n, true)) break;
      if (n < 1 || static_cast<size_t>(n) > fleets) {
        fail(field + name + "." + std::to_string(i), "names no fleet");
        break;
      }
      out.push_back(n);
    }
    m_lua.PopTable();
    // The result is judged by the message alone, which works because reading stops at the first
    // failure: the message is still empty on entry.
    return m_error.empty();
  }
  // A non-empty list of points, each three finite numbers.
  bool pointList(const char* name, const std::string& field, std::vector<std::array<float, 3>>& out) {
    if (m_lua.GetType(name) != LuaConfig::LT_TABLE) return fail(field + name, "needs a list of points");
    m_lua.PushTable(name);
    for (int i = 1; m_lua.GetType(std::to_string(i).c_str()) != LuaConfig::LT_NIL; ++i) {
      std::array<float, 3> p{};
      if (!point(std::to_string(i).c_str(), field + name + ".", p.data(), true)) break;
      out.push_back(p);
    }
    m_lua.PopTable();
    // The test for an empty list comes second to an earlier error, so that a bad first point is
    // reported as such and not overwritten by this message.
    if (m_error.empty() && out.empty()) return fail(field + name, "needs one point or more");
    return m_error.empty();
  }
  // Calls each(entry field prefix) for the tables 1, 2, ... of the global list name.
  template <class Each>
  bool list(const char* name, bool required, Each each) {
    if (m_lua.GetType(name) == LuaConfig::LT_NIL && !required) return true;
    if (m_lua.GetType(name) != LuaConfig::LT_TABLE) return fail(name, "needs a list of tables");
    m_lua.PushTable(name);
    bool ok = true;
    // Testing ok first stops the walk at the first entry that fails. As in the other lists, the
    // first missing index ends it, and an empty table passes with no call of each.
    for (int i = 1; ok && m_lua.GetType(std::to_string(i).c_str()) != LuaConfig::LT_NIL; ++i) {
      // The prefix grows with the nesting: the second table of Fleets gives "Fleets.2", each gets
      // "Fleets.2.", and a bad player in it is reported as "Fleets.2.player: names no player".
      const std::string field = std::string(name) + "." + std::to_string(i);
      if (m_lua.GetType(std::to_string(i).c_str()) != LuaConfig::LT_TABLE) {
        ok = fail(field, "needs a table");
        break;
      }
      m_lua.PushTable(std::to_string(i).c_str());
      // While each runs, plain field names refer to this entry's table. It must pop what it
      // pushes, and call fail before it returns false, or the load fails without a message.
      ok = each(field + ".");
      m_lua.PopTable();
    }
    m_lua.PopTable();
    return ok;
  }

 private:
  LuaConfig& m_lua;
  // Refers to a string of the caller's, which must be empty at the start and outlive the reader.
  // Nothing here clears it.
  std::string& m_error;
};

}  // namespace

// Returns true with the scenario filled, or false with error set. Fields are written as they are
// read, so after false the scenario may be partly filled and should not be used. The scenario may
// come in with its level already set; its lists are appended to and not cleared, so they should
// come in empty.
bool LoadScenario(const char* path, Scenario& scenario, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::string(path) + ": cannot be opened";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  scenario.path = path;
  LuaConfig lua(path);
  // Must come before the run, since the script calls StartSquadron while it builds its Fleets
  // table.
  lua.RegisterCFunc("StartSquadron", StartSquadron);
  if (!lua.RunBuffer(source.data(), source.size())) {
    error = std::string(path) + ": the script does not run (see the trace above)";
    return false;
  }
  std::string field;
  Reader read(lua, field);
  // Makes the globals the table that the reader looks names up in. The matching PopTable stands
  // after the last list and is reached on failure too, since failures below only clear ok.
  lua.PushGlobalTable();
  // The command line's level wins over the scenario's own.
  std::string level;
  bool ok = lua.GetType("Level") == LuaConfig::LT_NIL || read.text("Level", "", level);
  // The scenario's own Level has been read and type-checked even when it is not used, so a wrong
  // one is reported either way.
  if (ok && scenario.level.empty()) scenario.level = level;
  // Starting fleets are on unless the script says StartFleets = 0.
  int startFleets = 1;
  ok = ok && read.integer("StartFleets", "", startFleets, false);
  if (ok && startFleets != 0 && startFleets != 1) ok = read.fail("StartFleets", "must be 0 or 1");
  scenario.startFleets = startFleets != 0;
  if (ok && lua.GetType("StartLocation") != LuaConfig::LT_NIL) {
    ok = read.text("StartLocation", "", scenario.startLocation);
    if (ok && scenario.startLocation != "random" && scenario.startLocation != "fixed")
      ok = read.fail("StartLocation", "is neither \"random\" nor \"fixed\"");
  }
  int seed = 0;
  ok = ok && read.integer("Seed", "", seed, false);
  if (ok && seed < 0) ok = read.fail("Seed", "must not be negative");
  // A negative seed has cleared ok by now, so its wrapped value is never handed out with a true
  // result.
  scenario.seed = static_cast<uint32_t>(seed);
  ok = ok && read.integer("Steps", "", scenario.steps, true);
  if (ok && scenario.steps < 0) ok = read.fail("Steps", "must not be negative");
  // A level's player entries give the players; the scenario's then override them slot by slot.
  const bool fromLevel = !scenario.level.empty();
  ok = ok && read.list("Players", !fromLevel, [&](const std::string& f) {
         int race = 0;
         // -1 marks resources and cpu as not given.
         int resources = -1;
         int cpu = -1;
         std::string script;
         if (!read.integer("race", f, race, true) || !read.integer("resources", f, resources, false) ||
             !read.integer("cpu", f, cpu, false))
           return false;
         if (resources < -1) return read.fail(f + "resources", "must not be negative");
         // Asks whether the field is present and not whether it is -1, so that a written cpu = -1
         // is refused while a missing cpu passes.
         if (lua.GetType("cpu") != LuaConfig::LT_NIL && (cpu < 0 || cpu > 2))
           return read.fail(f + "cpu", "is no level of difficulty (0 to 2)");
         if (lua.GetType("script") != LuaConfig::LT_NIL) {
           if (!read.text("script", f, script)) return false;
           if (cpu < 0) return read.fail(f + "script", "is a computer player's: the player needs cpu = <level>");
         }
         // The four lists run in parallel: index i in each belongs to player i, so an entry has to
         // add to all of them, unset marks and empty script included.
         scenario.races.push_back(race);
         scenario.resources.push_back(resources);
         scenario.cpuLevels.push_back(cpu);
         scenario.cpuScripts.push_back(script);
         return true;
       });
  if (ok && !fromLevel && scenario.races.size() < 2) ok = read.fail("Players", "needs two players or more");
  if (ok && lua.GetType("AISeed") != LuaConfig::LT_NIL) {
    int aiSeed = 0;
    ok = read.integer("AISeed", "", aiSeed, true);
    if (ok && aiSeed < 0) ok = read.fail("AISeed", "must not be negative");
    // Set only when the script gives AISeed; otherwise the scenario keeps the value it came with.
    scenario.aiSeed = static_cast<uint32_t>(aiSeed);
  }
  if (ok && lua.GetType("End") != LuaConfig::LT_NIL) {
    std::string end;
    ok = read.text("End", "", end);
    if (ok && end != "lastplayer") ok = read.fail("End", "is not \"lastplayer\"");
    // The Expect list relies on this further down: a winner can be expected only when the match
    // ends with the last player.
    scenario.endWithLastPlayer = ok;
  }
  // Without the level's entries yet, a player index is checked against the most a level has.
  const size_t players = fromLevel ? std::max<size_t>(scenario.races.size(), kLevelPlayers) : scenario.races.size();
  // Position in this list is the fleet's number for camera, orders and expectations, counted from
  // 1, while players count from 0. Start-fleet squadrons take a number too, so both branches add
  // to the same list in script order.
  ok = ok && read.list("Fleets", false, [&](const std::string& f) {
         ScenarioFleet fleet;
         if (!read.integer("player", f, fleet.player, true)) return false;
         if (fleet.player < 0 || static_cast<size_t>(fleet.player) >= players)
           return read.fail(f + "player", "names no player");
         if (lua.GetType("squadron") != LuaConfig::LT_NIL) {
           // A squadron of the player's starting fleet, found once that fleet is placed.
           if (!read.text("squadron", f, fleet.squadron) || !read.integer("nth", f, fleet.nth, false)) return false;
           if (fleet.squadron.empty()) return read.fail(f + "squadron", "needs a name");
           if (fleet.nth < 1) return read.fail(f + "nth", "must be 1 or more");
           for (const char* own : {"type", "count", "position"})
             if (lua.GetType(own) != LuaConfig::LT_NIL)
               return read.fail(f + own, "is the starting fleet's: a start-fleet squadron takes none");
           if (!read.integer("line", f, fleet.line, false)) return false;
           // A plain table with a squadron but no usable line is turned away here, since a
           // squadron missing later could not be traced to its place in the script.
           if (fleet.line < 1)
             return read.fail(f + "squadron", "is named through StartSquadron { ... }, which notes its line");
           if (!fromLevel || !scenario.startFleets)
             return read.fail(f + "squadron", "names a start-fleet squadron, but the match places no starting fleets");
           scenario.fleets.push_back(fleet);
           return true;
         }
         if (!read.text("type", f, fleet.type) || !read.integer("count", f, fleet.count, false) ||
             !read.point("position", f, fleet.position, true) || !read.number("health", f, fleet.health))
           return false;
         if (fleet.count < 0) return read.fail(f + "count", "must not be negative");
         // Zero is refused because a placed fleet needs some health; 1 is full. An expectation, in
         // contrast, may name a health of 0.
         if (!(fleet.health > 0.0f && fleet.health <= 1.0f)) return read.fail(f + "health", "must lie above 0 and at most 1");
         scenario.fleets.push_back(fleet);
         return true;
       });
  if (ok && lua.GetType("Camera") != LuaConfig::LT_NIL) {
    if (lua.GetType("Camera") != LuaConfig::LT_TABLE) {
      ok = read.fail("Camera", "needs a table");
    } else {
      lua.PushTable("Camera");
      ScenarioCamera& camera = scenario.camera;
      ok = read.integer("fleet", "Camera.", camera.fleet, true) && read.number("distance", "Camera.", camera.distance);
      // Needs the complete fleet list, so Camera is read after Fleets. With three fleets, 1 to 3
      // pass and 0 or 4 fail.
      if (ok && (camera.fleet < 1 || static_cast<size_t>(camera.fleet) > scenario.fleets.size()))
        ok = read.fail("Camera.fleet", "names no fleet");
      if (ok && !(camera.distance > 0.0f)) ok = read.fail("Camera.distance", "needs a number above 0");
      lua.PopTable();
    }
  }
  ok = ok && read.list("Orders", false, [&](const std::string& f) {
         ScenarioOrder order;
         // These fields are common to the kinds of order; the branches below read what one kind
         // needs besides. Missing fleets or targets give empty lists, so a kind that needs a
         // target has to check the size itself.
         if (!read.integer("frame", f, order.frame, true) || !read.text("kind", f, order.kind) ||
             !read.integer("player", f, order.player, true) ||
             !read.fleetList("fleets", f, order.fleets, scenario.fleets.size()) ||
             !read.fleetList("targets", f, order.targets, scenario.fleets.size()) || !read.point("to", f, order.to, false))
           return false;
         if (order.kind == "build") {
           if (!read.integer("fleet", f, order.fleet, true) || !read.text("type", f, order.type) ||
               !read.integer("count", f, order.count, false))
             return false;
           if (order.fleet < 1 || static_cast<size_t>(order.fleet) > scenario.fleets.size())
             return read.fail(f + "fleet", "names no fleet");
           if (order.count < 0) return read.fail(f + "count", "must not be negative");
         } else if (order.kind == "research" || order.kind == "cancelresearch" || order.kind == "researchtop") {
           if (!read.text("type", f, order.type)) return false;
           if (order.type.empty()) return read.fail(f + "type", "needs the research item's name");
         } else if (order.kind == "dock" || order.kind == "launch" || order.kind == "parade") {
           if (order.targets.size() != 1)
             return read.fail(f + "targets", "a dock, launch or parade names one fleet, the carrier's");
         } else if (order.kind == "rally") {
           // The carriers' rally object: the first ship of the target fleet.
           if (order.targets.size() != 1) return read.fail(f + "targets", "a rally order names one fleet, the rally ship's");
         } else if (order.kind == "capture" || order.kind == "salvage") {
           // A capture or salvage takes the first ship of one fleet.
           if (order.targets.size() != 1)
             return read.fail(f + "targets", "a capture or salvage names one fleet, the target's");
         } else if (order.kind == "guard" || order.kind == "repair") {
           if (order.targets.empty()) return read.fail(f + "targets", "a guard or repair names the fleets to look after");
         } else if (order.kind == "ally" || order.kind == "unally" || order.kind == "give") {
           // Alliances and gifts name the other player; a gift gives count RUs and the fleets.
           if (!read.integer("other", f, order.other, true)) return false;
           // A gift without count gives no RUs, whatever count an order starts with.
           if (order.kind == "give") order.count = 0;
           if (order.kind == "give" && !read.integer("count", f, order.count, false)) return false;
           if (order.other < 0 || static_cast<size_t>(order.other) >= players)
             return read.fail(f + "other", "names no player");
           if (order.count < 0) return read.fail(f + "count", "must not be negative");
         } else if (order.kind == "waypoints" || order.kind == "tempwaypoints") {
           // A path of points: the plain one from a start index, either way, once or looped; the
           // temporary one keeps the fleets' arrangement along its legs.
           if (!read.pointList("points", f, order.points)) return false;
           int backward = 0, looped = 0;
           // Only the plain path reads these three; for tempwaypoints backward and looped stay 0,
           // and so false.
           if (order.kind == "waypoints" && (!read.integer("start", f, order.start, false) ||
                                             !read.integer("backward", f, backward, false) ||
                                             !read.integer("looped", f, looped, false)))
             return false;
           if (order.start < 0) return read.fail(f + "start", "must not be negative");
           order.backward = backward != 0;
           order.looped = looped != 0;
         } else if (order.kind == "laymines") {
           // The mined box: its centre, a point ahead of the centre that sets its heading, and
           // a corner (the centre plus the half extents, in the box's turned axes).
           if (!read.pointList("points", f, order.points)) return false;
           if (order.points.size() != 3)
             return read.fail(f + "points", "a lay-mines order names three points: centre, heading and corner");
         } else if (order.kind == "strikegroup") {
           // The formation's number in the strike-group list (from 0).
           if (!read.integer("formation", f, order.count, true)) return false;
           if (order.count < 0) return read.fail(f + "formation", "must not be negative");
         } else if (order.kind == "hyperspace" || order.kind == "offmap" || order.kind == "gate" ||
                    order.kind == "viagate") {
           // Jumps: to a point, off the map; gates: the fleet holding a gate with the target
           // fleet's first ship, or jumping through the gate whose ship is the target's.
           if ((order.kind == "gate" || order.kind == "viagate") && order.targets.size() != 1)
             return read.fail(f + "targets", "a gate or via-gate order names one fleet, the gate's");
         } else if (order.kind != "move" && order.kind != "attackmove" && order.kind != "attack" && order.kind != "halt" &&
                    order.kind != "harvest" &&
                    order.kind != "pauseresearch" && order.kind != "cloak" && order.kind != "decloak" &&
                    order.kind != "field" && order.kind != "unfield" && order.kind != "ping" &&
                    order.kind != "leavestrikegroup" && order.kind != "retire") {
           // The test above lists the kinds that need no fields of their own. A new kind must be
           // added there or get its own branch, and be named in this message, or it ends here.
           return read.fail(f + "kind",
                            "is none of \"move\", \"attackmove\", \"attack\", \"halt\", \"build\", \"dock\", \"launch\", \"parade\", "
                            "\"harvest\", \"research\", \"cancelresearch\", \"researchtop\", \"pauseresearch\", "
                            "\"ally\", \"unally\", \"give\", \"waypoints\", \"tempwaypoints\", \"cloak\", \"decloak\", "
                            "\"field\", \"unfield\", \"ping\", \"strikegroup\", \"leavestrikegroup\", "
                            "\"hyperspace\", \"offmap\", \"gate\", \"viagate\", \"rally\", \"laymines\", "
                            "\"guard\", \"repair\", \"capture\", \"salvage\", \"retire\"");
         }
         // Holds for each kind of order. With two players, 0 and 1 pass and 2 is refused.
         if (order.player < 0 || static_cast<size_t>(order.player) >= players)
           return read.fail(f + "player", "names no player");
         if (order.frame < 0) return read.fail(f + "frame", "must not be negative");
         scenario.orders.push_back(order);
         return true;
       });
  ok = ok && read.list("Resources", false, [&](const std::string& f) {
         ScenarioResource resource;
         if (!read.text("type", f, resource.type) || !read.integer("count", f, resource.count, false) ||
             !read.point("position", f, resource.position, true) || !read.number("spread", f, resource.spread))
           return false;
         if (resource.count < 0) return read.fail(f + "count", "must not be negative");
         if (!(resource.spread >= 0.0f)) return read.fail(f + "spread", "must not be negative");
         // Entries of the script's Resources list are kept as the scenario's asteroids.
         scenario.asteroids.push_back(resource);
         return true;
       });
  ok = ok && read.list("Expect", false, [&](const std::string& f) {
         ScenarioExpect expect;
         int gone = 0;
         // An expectation is about either the winner or one fleet. The winner's branch returns
         // early, so the fleet fields below keep their starting values there.
         if (lua.GetType("winner") != LuaConfig::LT_NIL) {
           // The match's end: a winner, or "draw".
           if (!scenario.endWithLastPlayer) return read.fail(f + "winner", "needs End = \"lastplayer\"");
           if (lua.GetType("winner") == LuaConfig::LT_STRING) {
             std::string draw;
             if (!read.text("winner", f, draw)) return false;
             if (draw != "draw") return read.fail(f + "winner", "is neither a player nor \"draw\"");
             expect.winner = ScenarioExpect::kDraw;
           } else {
             if (!read.integer("winner", f, expect.winner, true)) return false;
             if (expect.winner < 0 || static_cast<size_t>(expect.winner) >= players)
               return read.fail(f + "winner", "names no player");
           }
           if (lua.GetType("fleet") != LuaConfig::LT_NIL) return read.fail(f + "fleet", "does not go with winner");
           scenario.expects.push_back(expect);
           return true;
         }
         if (!read.integer("fleet", f, expect.fleet, true)) return false;
         if (expect.fleet < 1 || static_cast<size_t>(expect.fleet) > scenario.fleets.size())
           return read.fail(f + "fleet", "names no fleet");
         if (!read.integer("gone", f, gone, false)) return false;
         expect.gone = gone != 0;
         // Kept as a flag of its own because the coordinates cannot tell: 0, 0, 0 is a valid point
         // to expect a fleet near.
         expect.hasNear = lua.GetType("near") != LuaConfig::LT_NIL;
         if (!read.point("near", f, expect.near, false) || !read.number("within", f, expect.within)) return false;
         if (!(expect.within >= 0.0f)) return read.fail(f + "within", "must not be negative");
         if (lua.GetType("command") != LuaConfig::LT_NIL && !read.text("command", f, expect.command)) return false;
         if (!read.integer("owner", f, expect.owner, false) || !read.number("health", f, expect.health)) return false;
         // The range is tested only for an owner that was given, so the starting value of a
         // missing one is not mistaken for a bad player number.
         if (lua.GetType("owner") != LuaConfig::LT_NIL && (expect.owner < 0 || static_cast<size_t>(expect.owner) >= players))
           return read.fail(f + "owner", "names no player");
         if (!(expect.health >= 0.0f && expect.health <= 1.0f)) return read.fail(f + "health", "must lie from 0 to 1");
         scenario.expects.push_back(expect);
         return true;
       });
  lua.PopTable();
  if (!ok) {
    error = std::string(path) + ": " + field;
    return false;
  }
  // The sort is stable so that orders for the same frame keep the script's order. Orders written
  // for frames 10, 0, 10 come out as the second, the first, then the third.
  std::stable_sort(scenario.orders.begin(), scenario.orders.end(),
                   [](const ScenarioOrder& a, const ScenarioOrder& b) { return a.frame < b.frame; });
  return true;
}

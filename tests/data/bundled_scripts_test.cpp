// The bundled files that later systems read (the game rules, the skirmish level, the starting
// fleets), run by the interpreter and checked against the globals and calls their readers take.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/gameoptions.h"
#include "core/filepath.h"
#include "core/localizer.h"
#include "core/md5.h"
#include "data/bundled_fixture.h"
#include "lua.h"
#include "lua/localedir/localizerdirectory.h"
#include "lua/luaconfig.h"

namespace {

using namespace bundledtest;

// A text field read as a text id resolves to a text of the dictionaries (plain texts pass).
bool Resolves(const std::string& text) {
  wchar_t out[1024];
  // True needs both a non-empty text and a successful conversion, so an empty field in the data
  // fails here. The converted text itself is dropped; only the success counts.
  return !text.empty() && Localizer::ConvertLocIDToLocalized(text.c_str(), out, 1024);
}
// Refuses null, an empty text and a text that starts with '$', the mark of a text id that was
// shown as it stands instead of being resolved.
bool Shown(const wchar_t* text) { return text != nullptr && text[0] != L'\0' && text[0] != L'$'; }

bool IsNumber(const std::string& text, double* value = nullptr) {
  char* end = nullptr;
  // The whole text must be a number: strtod stops at the first character it cannot use, so "0.5"
  // leaves end at the terminator and passes, while "0.5x" leaves it at 'x' and fails. An empty
  // text also ends at a terminator, hence the separate test for it below. The value is written
  // even when the result is false.
  const double number = std::strtod(text.c_str(), &end);
  if (value != nullptr) *value = number;
  return !text.empty() && end != nullptr && *end == '\0';
}

const char* const kRulesFile = "data:LevelData\\Multiplayer\\Skirmish.lua";

// The rule set read by the game's own reader of its choices: every choice the game asks for is
// there, offers values its reader can use, and shows texts of the dictionaries.
TEST_F(BundledData, GameRulesOfferTheChoicesTheGameReads) {
  ASSERT_TRUE(LocalizerDirectory::Restart());
  LuaConfig lua("rules");
  ASSERT_TRUE(lua.LoadFile(kRulesFile));
  for (const char* global : {"GameRulesName", "Description"}) {
    std::string text;
    EXPECT_TRUE(lua.GetString(global, text) && Resolves(text)) << kRulesFile << ": " << global;
  }

  // Answers the request for the rule set's description with the bundled file, whatever hash is
  // asked for, so a default MD5Hash will do below. The handler is global state: it has to be
  // installed before the options are built, and it is removed straight afterwards so that no other
  // test meets it.
  AppCall::GameRulesGetDescription.install([](const MD5Hash&, std::string* name, std::string* path, std::string* archive) {
    *name = "Skirmish";
    *path = kRulesFile;
    archive->clear();
    return true;
  });
  const GameOptions options{MD5Hash()};
  AppCall::GameRulesGetDescription.uninstall();

  using Values = std::vector<std::string>;
  // One check for each choice that must exist, keyed by the choice's name. A check returns an
  // empty text when all values are usable, otherwise the complaint to print. The same map later
  // tells which choices were missing.
  const std::map<std::string, std::function<std::string(const Values&)>> kReaders = {
      {"unitcaps",
       [](const Values& values) {
         // Each value is the stem of a script's file name, so a value "Small" needs
         // data:scripts\Unitcaps\Small.lua.
         for (const std::string& v : values)
           if (!FilePath::FileExists(("data:scripts\\Unitcaps\\" + v + ".lua").c_str())) return "no unit-cap file " + v;
         return std::string();
       }},
      {"resources",
       [](const Values& values) {
         for (const std::string& v : values) {
           double share = 0;
           // Zero is refused here, unlike in "resstart" below, where starting with no resource
           // units is allowed.
           if (!IsNumber(v, &share) || share <= 0) return "no positive share: " + v;
         }
         return std::string();
       }},
      {"resstart",
       [](const Values& values) {
         for (const std::string& v : values) {
           double units = 0;
           if (!IsNumber(v, &units) || units < 0) return "no resource units: " + v;
         }
         return std::string();
       }},
      {"lockteams",
       [](const Values& values) {
         // Compares the whole list, so the order counts too: "yes" before "no" fails, as does a
         // third value.
         return values == Values{"no", "yes"} ? std::string() : std::string("the values are not \"no\" and \"yes\"");
       }},
      {"startlocation",
       [](const Values& values) {
         // One "random" in any letter case is enough; the other values are not checked.
         for (const std::string& v : values)
           if (strcasecmp(v.c_str(), "random") == 0) return std::string();
         return std::string("no \"random\"");
       }},
  };
  std::map<std::string, bool> found;
  for (const GameOptions::Choice& choice : options.GetChoices()) {
    SCOPED_TRACE(std::string(kRulesFile) + ": GameSetupOptions." + choice.GetName());
    EXPECT_TRUE(Shown(choice.GetLocName()) && Shown(choice.GetTooltip()));
    // Stops the test on a choice without options. The loops over its values would otherwise have
    // nothing to check, and most readers would pass an empty list.
    ASSERT_GT(choice.GetNumOptions(), 0u);
    EXPECT_GE(choice.GetDefault(), 0);
    // The default is an index into the options: with three options it must be 0, 1 or 2. The cast
    // keeps the comparison signed.
    EXPECT_LT(choice.GetDefault(), static_cast<int32_t>(choice.GetNumOptions()));
    Values values;
    for (unsigned i = 0; i < choice.GetNumOptions(); ++i) {
      EXPECT_TRUE(Shown(choice.GetOptionName(i))) << "choices " << i;
      values.push_back(choice.GetOptionValue(i));
    }
    const auto reader = kReaders.find(choice.GetName());
    // A choice without a reader of its own gets only the general checks above and is no fault.
    if (reader == kReaders.end()) continue;
    found[choice.GetName()] = true;
    EXPECT_EQ(reader->second(values), "");
  }
  // Looking up a name that was never marked inserts false, so a choice missing from the rules
  // fails here by name.
  for (const auto& [name, reader] : kReaders) EXPECT_TRUE(found[name]) << kRulesFile << ": no choice " << name;
  const std::string levels = options.GetDirectory("Levels");
  // The file name is appended directly, so the directory given by the rules must end in its
  // separator.
  EXPECT_TRUE(FilePath::FileExists((levels + "TwinRocks.level").c_str())) << kRulesFile << ": Directories.Levels " << levels;
}

// ---- the level -------------------------------------------------------------------------------

// The level script's functions with their arguments (s text, n number, i whole number, b flag,
// v three numbers, c four numbers, * any further texts) and whether they belong in the
// deterministic chunk.
struct LevelFunction {
  const char* name;
  // One letter per argument, in call order. "ssvivib" means seven arguments: two texts, three
  // numbers in a table, a whole number, another such table, a whole number and a flag.
  const char* arguments;
  bool deterministic;
};
// The interpreter's closures hold pointers to these entries, so the table has to outlive every
// LuaConfig they are registered with; static storage ensures that.
const LevelFunction kLevelFunctions[] = {
    {"addSquadron", "ssvivib", true},        {"addMissile", "sviv", true},
    {"createSOBGroup", "s", true},           {"addToSOBGroup", "ss", true},
    {"addResourcePatch", "svnnnn", true},    {"addAsteroid", "svnnnni", true},
    {"addCamera", "svv", true},              {"addSalvage", "svnnnni", true},
    {"addDustCloud", "ssvcnn", true},       {"addNebula", "ssvcnn", true},
    {"addPoint", "svv", true},               {"addSphere", "svn", true},
    {"addAxisAlignBox", "svn", true},        {"addPath", "s*", true},
    {"loadBackground", "s", false},          {"setMaxCameraDistance", "n", false},
    {"setSensorsThreshold", "nnn", false},   {"setSensorsManagerCameraDistances", "nn", false},
    {"setWorldBoundsInner", "vv", false},    {"setWorldBoundsOuter", "vv", false},
    {"addPebble", "svnnn", false},           {"addCloud", "ssvcnn", false},
    {"addAmbientSound", "sv", false},        {"addReactiveFleetSlot", "siivnnns", false},
    {"addReactiveFleetResourceSlot", "svnnn", false}, {"setDustCloudAmbient", "c", false},
    {"setNebulaAmbient", "c", false},        {"setFXWind", "v", false},
};

// One call of a level function: its texts and its vectors, or what was wrong with it.
struct LevelCall {
  std::string function;
  // Only the 's' arguments are kept here, in order, and only the 'v' and 'c' tables in vectors.
  // Indices therefore count within a kind: the first table of "svv" is vectors[0] although it is
  // the second argument. Numbers and flags are checked but not kept.
  std::vector<std::string> texts;
  std::vector<std::vector<double>> vectors;
  // The first fault found, or empty. With a fault, texts and vectors may be shorter than the
  // function's arguments promise, so test this before indexing them.
  std::string fault;
};

struct LevelRun {
  bool deterministic = false;
  std::vector<LevelCall> calls;
};
// The run that LevelStandIn records into, since a C function called by the interpreter gets no
// other context. It points to a local of CheckLevel and is set only while the two chunks run.
LevelRun* s_levelRun = nullptr;

// A table of exactly count numbers at index, or an empty vector.
std::vector<double> VectorAt(lua_State* L, int index, int count) {
  std::vector<double> out;
  if (lua_type(L, index) != LUA_TTABLE) return out;
  // Reads one slot beyond count to catch tables that are too long. For count 3, slots 1 to 3 must
  // hold numbers and slot 4 must not, so {1, 2, 3, 4} gives an empty vector. The pop comes before
  // the return so that the Lua stack stays balanced.
  for (int i = 1; i <= count + 1; ++i) {
    lua_rawgeti(L, index, i);
    const bool number = lua_type(L, -1) == LUA_TNUMBER;
    if (number) out.push_back(lua_tonumber(L, -1));
    lua_pop(L, 1);
    if (number != (i <= count)) return {};
  }
  return out;
}

// Stands in for every level function: checks the call against its function's arguments and
// chunk, and records it. The function's entry is the closure's one upvalue, above the arguments.
int LevelStandIn(lua_State* L) {
  const int top = lua_gettop(L);
  const auto* function = static_cast<const LevelFunction*>(lua_touserdata(L, top));
  // The upvalue takes the top slot, so a call with seven arguments has a top of 8 and a count of
  // 7.
  const int count = top - 1;
  LevelCall call{function->name, {}, {}, ""};
  auto fault = [&](int argument, const char* what) {
    // Keeps only the first fault, because later ones often follow from it. Argument 0 stands for
    // the call as a whole and gets no prefix.
    if (call.fault.empty()) call.fault = (argument > 0 ? "argument " + std::to_string(argument) + ": " : "") + what;
  };
  const std::string kinds = function->arguments;
  int argument = 1;
  for (char kind : kinds) {
    if (kind == '*') {
      // Further arguments are accepted unchecked; moving past the last one keeps the test for
      // surplus arguments below quiet.
      argument = count + 1;
      break;
    }
    if (argument > count) {
      fault(argument, "missing");
      break;
    }
    const int type = lua_type(L, argument);
    switch (kind) {
      case 's':
        // The type is compared strictly, so a number is not taken for a text, although Lua would
        // convert it.
        if (type != LUA_TSTRING) fault(argument, "not a text");
        else call.texts.push_back(lua_tostring(L, argument));
        break;
      case 'n':
      case 'b':
        if (type != LUA_TNUMBER) fault(argument, "not a number");
        break;
      case 'i':
        // 2.0 passes as whole and 2.5 does not. The type is tested first, so only real numbers
        // reach the comparison.
        if (type != LUA_TNUMBER || lua_tonumber(L, argument) != std::floor(lua_tonumber(L, argument)))
          fault(argument, "not a whole number");
        break;
      case 'v':
      case 'c': {
        const std::vector<double> vector = VectorAt(L, argument, kind == 'v' ? 3 : 4);
        if (vector.empty()) fault(argument, kind == 'v' ? "not three numbers" : "not four numbers");
        for (double v : vector)
          if (!std::isfinite(v)) fault(argument, "not finite");
        // Stored even when empty, so that the vectors after it keep their index; the fault already
        // marks the call as unusable.
        call.vectors.push_back(vector);
        break;
      }
    }
    ++argument;
  }
  // After a full match argument is one past the last expected one. A function "sv" called with
  // three arguments ends at 3 with a count of 3, which reports argument 3.
  if (argument <= count) fault(argument, "one too many");
  if (function->deterministic != s_levelRun->deterministic)
    fault(0, function->deterministic ? "belongs in DetermChunk" : "belongs in NonDetermChunk");
  s_levelRun->calls.push_back(call);
  return 0;
}

// A failed ASSERT leaves only this function, so the calling test still goes on to the next level.
void CheckLevel(const char* kLevel, int expectedPlayers, int expectedAsteroids) {
  LuaConfig level("level");
  // Set before the file is loaded, because its top-level code runs then and may use these names
  // for its raceID fields.
  level.SetNumber("Race_Ulmoreth", 1);
  level.SetNumber("Race_Droth", 2);
  for (const LevelFunction& function : kLevelFunctions) {
    // The cast only satisfies the void pointer parameter; LevelStandIn reads the entry through a
    // const pointer.
    void* upvalue = const_cast<LevelFunction*>(&function);
    level.RegisterCFunc(function.name, LevelStandIn, 1, &upvalue);
  }
  ASSERT_TRUE(level.LoadFile(kLevel));

  int players = 0;
  ASSERT_TRUE(level.GetInt("maxPlayers", players)) << kLevel << ": maxPlayers";
  EXPECT_EQ(players, expectedPlayers);
  std::string text;
  EXPECT_TRUE(level.GetString("levelDesc", text) && Resolves(text)) << kLevel << ": levelDesc";
  LuaConfig races("races");
  ASSERT_TRUE(races.LoadFile("data:scripts/race.lua"));
  races.PushTable("races");
  ASSERT_EQ(level.GetType("player"), LuaConfig::LT_TABLE) << kLevel << ": player";
  level.PushTable("player");
  // Player slots are keyed from "0", not from 1 as Lua lists are, so two players need the keys "0"
  // and "1".
  for (int slot = 0; slot < players; ++slot) {
    SCOPED_TRACE(std::string(kLevel) + ": player." + std::to_string(slot));
    ASSERT_EQ(level.GetType(std::to_string(slot).c_str()), LuaConfig::LT_TABLE);
    level.PushTable(std::to_string(slot).c_str());
    int id = -1, race = 0, selectable = 0;
    float resources = -1;
    EXPECT_TRUE(level.GetInt("id", id) && id == slot);
    EXPECT_TRUE(level.GetFloat("resources", resources) && resources >= 0);
    EXPECT_TRUE(level.GetString("name", text) && Resolves(text));
    // Race indices count from 0 in the race table; the level names playable ones.
    ASSERT_TRUE(level.GetInt("raceID", race));
    // Adds one to turn the level's index into the table's key: raceID 1 reads entry "2". Its field
    // "6" must be exactly 1.
    races.PushTable(std::to_string(race + 1).c_str());
    EXPECT_TRUE(races.GetInt("6", selectable) && selectable == 1) << "raceID " << race;
    races.PopTable();
    level.PopTable();
  }
  level.PopTable();
  races.PopTable();

  LevelRun run;
  s_levelRun = &run;
  run.deterministic = false;
  // Only EXPECT is used while s_levelRun is set: an ASSERT would return early and leave it
  // pointing to a dead local. The flag is switched between the chunks so that each call is held
  // against the chunk it came from.
  EXPECT_TRUE(level.RunString("NonDetermChunk()", false));
  run.deterministic = true;
  EXPECT_TRUE(level.RunString("DetermChunk()", false));
  s_levelRun = nullptr;

  std::map<std::string, std::vector<double>> points;
  std::vector<double> centre, inner;
  int asteroids = 0, backgrounds = 0;
  for (const LevelCall& call : run.calls) {
    EXPECT_EQ(call.fault, "") << kLevel << ": " << call.function << " " << ::testing::PrintToString(call.texts);
    // The lines below index texts and vectors without looking at their sizes, which holds only for
    // calls without a fault.
    if (!call.fault.empty()) continue;
    if (call.function == "addPoint") points[call.texts[0]] = call.vectors[0];
    // The comma makes both assignments depend on the one condition.
    if (call.function == "setWorldBoundsInner") centre = call.vectors[0], inner = call.vectors[1];
    if (call.function == "addAsteroid") {
      ++asteroids;
      const std::string& type = call.texts[0];
      EXPECT_TRUE(FilePath::FileExists(("data:Resource/Asteroid/" + type + "/" + type + ".resource").c_str()))
          << kLevel << ": addAsteroid " << type;
    }
    if (call.function == "addSalvage") {
      const std::string& type = call.texts[0];
      EXPECT_TRUE(FilePath::FileExists(("data:Resource/Salvage/" + type + "/" + type + ".resource").c_str()))
          << kLevel << ": addSalvage " << type;
    }
    if (call.function == "loadBackground") {
      ++backgrounds;
      const std::string& name = call.texts[0];
      EXPECT_TRUE(FilePath::FileExists(("data:Background/" + name + "/" + name + ".vod").c_str()))
          << kLevel << ": loadBackground " << name;
    }
    if (call.function == "addSquadron") {
      // The ship type is the second text of the call, hence index 1 where the other functions use
      // 0.
      const std::string& type = call.texts[1];
      EXPECT_TRUE(FilePath::FileExists(("data:Ship/" + type + "/" + type + ".ship").c_str())) << kLevel;
    }
  }
  EXPECT_GE(asteroids, expectedAsteroids);
  EXPECT_EQ(backgrounds, 1) << kLevel << ": a level shows one backdrop";
  // Guards the indexing below; centre comes from the same call, so it is filled whenever inner is.
  ASSERT_EQ(inner.size(), 3u) << kLevel << ": no setWorldBoundsInner";
  // Every start position a game may choose exists and lies within the world, an elliptic
  // cylinder about y of 1.2 times the inner size.
  for (int slot = 0; slot < players; ++slot) {
    const std::string name = "StartPos" + std::to_string(slot);
    // Checked before the lookup, since operator[] would insert an empty vector for a missing name
    // and the loop would read past its end.
    ASSERT_TRUE(points.count(name)) << kLevel << ": no point " << name;
    const std::vector<double>& p = points[name];
    double axis[3];
    // Scales each axis so that 1 is the edge. With the centre at 0 and an inner size of 1000 on
    // each axis the edge lies at 1200: x 600 and z 900 give 0.25 + 0.5625, which is inside, while
    // 900 and 900 give 1.125, which is outside. The height is tested alone.
    for (int i = 0; i < 3; ++i) axis[i] = (p[i] - centre[i]) / (1.2 * std::fabs(inner[i]));
    EXPECT_TRUE(std::fabs(axis[1]) <= 1 && axis[0] * axis[0] + axis[2] * axis[2] <= 1) << kLevel << ": " << name;
  }
}


// The levels as both readers run them: the description reader's globals, then the two chunks
// with the level functions standing in.
struct BundledLevel {
  const char* path;
  int players;
  int asteroids;  // at least
};
const BundledLevel kBundledLevels[] = {
    {"data:LevelData\\Multiplayer\\Skirmish\\TwinRocks.level", 2, 10},
    {"data:LevelData\\Multiplayer\\Skirmish\\Proving.level", 1, 3},
    {"data:LevelData\\Multiplayer\\Skirmish\\Veils.level", 2, 0},
    {"data:LevelData\\Multiplayer\\Skirmish\\Quartet.level", 4, 0},
};

TEST_F(BundledData, TheSkirmishLevelsDescribeAndBuildTheirMaps) {
  ASSERT_TRUE(LocalizerDirectory::Restart());
  for (const BundledLevel& bundled : kBundledLevels) {
    const char* const kLevel = bundled.path;
    SCOPED_TRACE(kLevel);
    CheckLevel(kLevel, bundled.players, bundled.asteroids);
  }
}

// ---- the starting fleets ------------------------------------------------------------------------

// Checks the squadron entries of the current table; the faults name the entries.
void CheckSquadrons(LuaConfig& fleet, const std::string& where, const std::string& race, std::vector<std::string>& faults) {
  // The caller has pushed the list's table, and it is current again on return. Faults are
  // collected rather than asserted, so every push meets its pop and one report names all the bad
  // entries. The walk ends at the first number that holds no table.
  int entries = 0;
  for (int i = 1; fleet.GetType(std::to_string(i).c_str()) == LuaConfig::LT_TABLE; ++i, ++entries) {
    const std::string at = where + "." + std::to_string(i);
    fleet.PushTable(std::to_string(i).c_str());
    std::string name, type;
    int size = 0, tactic = 1, number = 1;
    float hotkey = 0;
    if (!fleet.GetString("name", name) || name.empty()) faults.push_back(at + ".name");
    // rfind with position 0 tests for a prefix: the type has to begin with the race's name and an
    // underscore, and its ship file must exist.
    if (!fleet.GetString("type", type) || type.rfind(race + "_", 0) != 0 ||
        !FilePath::FileExists(("data:Ship/" + type + "/" + type + ".ship").c_str()))
      faults.push_back(at + ".type " + type);
    if (!fleet.GetInt("size", size) || size < 1) faults.push_back(at + ".size");
    // Optional fields may be absent, but one that is present must be readable and in range, here 0
    // to 2.
    if (fleet.DoesExist("tactic") && (!fleet.GetInt("tactic", tactic) || tactic < 0 || tactic > 2))
      faults.push_back(at + ".tactic");
    if (fleet.DoesExist("hotkey") && !fleet.GetFloat("hotkey", hotkey)) faults.push_back(at + ".hotkey");
    if (fleet.DoesExist("number") && (!fleet.GetInt("number", number) || number < 1)) faults.push_back(at + ".number");
    fleet.PopTable();
  }
  if (entries == 0) faults.push_back(where + ": no squadrons");
}

// Each playable race has the fleet file the skirmish start reads (race name, fleet 0, no
// suffix), holding the persistent-fleet table of squadrons of the race's own ship types.
TEST_F(BundledData, StartingFleetsOfThePlayableRaces) {
  LuaConfig races("races");
  ASSERT_TRUE(races.LoadFile("data:scripts/race.lua"));
  races.PushTable("races");
  int fleets = 0;
  for (int i = 1; races.GetType(std::to_string(i).c_str()) == LuaConfig::LT_TABLE; ++i) {
    races.PushTable(std::to_string(i).c_str());
    std::string race;
    int selectable = 0;
    races.GetString("1", race);
    races.GetInt("6", selectable);
    // Popped before the race can be skipped, so that the list is the current table again on every
    // way round the loop.
    races.PopTable();
    if (selectable == 0) continue;
    char path[256];
    // The precision pads the fleet number to two digits, so fleet 0 gives the race's name followed
    // by "00.lua".
    std::snprintf(path, sizeof(path), "data:scripts/startingfleets/%s%.2d%s.lua", race.c_str(), 0, "");
    SCOPED_TRACE(path);
    ++fleets;
    LuaConfig fleet("fleet");
    ASSERT_TRUE(fleet.LoadFile(path));
    ASSERT_EQ(fleet.GetType("PersistantData"), LuaConfig::LT_TABLE);
    fleet.PushTable("PersistantData");
    std::vector<std::string> faults;
    float units = 0;
    if (fleet.DoesExist("RUs") && (!fleet.GetFloat("RUs", units) || units < 0)) faults.push_back("RUs");
    ASSERT_EQ(fleet.GetType("Squadrons"), LuaConfig::LT_TABLE);
    fleet.PushTable("Squadrons");
    CheckSquadrons(fleet, "PersistantData.Squadrons", race, faults);
    fleet.PopTable();
    // Strike groups are optional. Each one holds its own "Squadrons" list, checked by the same
    // rules, and its faults carry the group's number.
    if (fleet.GetType("StrikeGroups") == LuaConfig::LT_TABLE) {
      fleet.PushTable("StrikeGroups");
      for (int g = 1; fleet.GetType(std::to_string(g).c_str()) == LuaConfig::LT_TABLE; ++g) {
        fleet.PushTable(std::to_string(g).c_str());
        fleet.PushTable("Squadrons");
        CheckSquadrons(fleet, "PersistantData.StrikeGroups." + std::to_string(g) + ".Squadrons", race, faults);
        fleet.PopTable();
        fleet.PopTable();
      }
      fleet.PopTable();
    }
    fleet.PopTable();
    // The message is evaluated only when the comparison fails, so the null pointer of the good
    // case is not followed.
    EXPECT_EQ(fleet.GetDataError(), nullptr) << fleet.GetDataError()->message;
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
  }
  races.PopTable();
  // Pins the number of playable races; without it an empty race table would pass with nothing
  // checked.
  EXPECT_EQ(fleets, 2);
}

}  // namespace

/*
 * Connects the level registry, the map builder and the rule set library to the application by
 * filling tables of callbacks. LevelsInstall has to run before a level is loaded or the named
 * calls are used, since it registers the Lua level library and fills the slots the level functions
 * call into. Afterwards the set-up's chosen level is the shared starting point: LevelLoadChosen
 * builds its map, while the statistics and the level file call read its description. The lookups
 * answer false, null or an empty result when the manager or library does not exist yet.
 */
#include "game/script/levels/levelinstall.h"

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "app/gamesettings.h"
#include "core/debug.h"
#include "game/commands/waypoints/waypoint.h"
#include "game/players/statfacts.h"
#include "game/ships/cloud.h"
#include "game/ships/dustcloud.h"
#include "game/ships/nebula.h"
#include "game/script/levels/levelcalls.h"
#include "game/script/levels/levelmanager.h"
#include "game/script/levels/lualoadlevel.h"
#include "game/script/rules/gameruleslibrary.h"
#include "game/squadrons/sobfactory.h"
#include "game/squadrons/sobgroup.h"
#include "game/weapons/missiles/missile.h"
#include "game/world/universe.h"

namespace {

// Null both when there is no game set-up and when the set-up has no level, so callers need a
// single test.
const LevelDesc* chosenLevel() {
  const GameSettings* settings = GameSettings::Instance();
  return settings != nullptr ? static_cast<const LevelDesc*>(settings->getLevelDesc()) : nullptr;
}

// A null out just asks whether the level exists, and a null level leaves out untouched. The races
// list gets an entry for each slot of level->players, unused slots included, so its length is not
// the player count.
bool summarise(const LevelDesc* level, LevelSummary* out) {
  if (level == nullptr) return false;
  if (out != nullptr) {
    out->hash = level->md5;
    out->playerCount = level->maxPlayers;
    out->races.clear();
    for (const LevelDesc::Player& player : level->players) out->races.push_back(player.raceID);
  }
  return true;
}

}  // namespace


bool LevelLoadChosen(bool fresh) {
  const LevelDesc* level = chosenLevel();
  if (level == nullptr) {
    dbTracef("GameObj: the game set-up names no level that can be found");
    return false;
  }
  // fresh becomes LoadLevel's deterministic flag: true runs NonDetermChunk and DetermChunk, false
  // leaves DetermChunk out because a restored save brings those objects itself.
  return LevelManager::LoadLevel(level->path, fresh);
}

int LevelChosenMaxPlayers() {
  if (const LevelDesc* level = chosenLevel()) return static_cast<int>(level->maxPlayers);
  const GameSettings* settings = GameSettings::Instance();
  return settings != nullptr ? static_cast<int>(settings->getMaxPlayers()) : 0;
}

bool LevelsInstall() {
  // The first call constructs the library, which adds itself to LuaLibMan under its name; a
  // level's state can then open it by that name.
  LuaLoadLevelLib::instance();
  // The statistics name a game after its level's description.
  StatFacts facts = statFacts();
  // The table is copied, changed and set again as a whole, so facts filled in by other owners
  // survive. The level calls below are handled the same way.
  facts.levelName = [](std::wstring* out) {
    const LevelDesc* level = chosenLevel();
    if (level == nullptr) return false;
    // wcsnlen stops at kTextSize, so the read stays inside the buffer even when no terminating
    // zero comes earlier.
    out->assign(level->description, wcsnlen(level->description, LevelDesc::kTextSize));
    return true;
  };
  setStatFacts(facts);
  // The level's nebulae, dust clouds, clouds, pebbles and ambient colours.
  LevelCalls calls = levelCalls();
  calls.spawnDustCloud = [](const char* group, const char* type, const vector3& position, const vector4& colour,
                            float rotation, float radius) {
    // The spawned object is reduced to whether it exists; addDustCloud in the level library fails
    // the load on false. The nebula slot works alike.
    return DustCloud::Spawn(group, type, position, vector3::zero, colour, rotation, radius) != nullptr;
  };
  calls.spawnNebula = [](const char* group, const char* type, const vector3& position, const vector4& colour,
                         float rotation, float radius) {
    return Nebula::Spawn(group, type, position, colour, rotation, radius) != nullptr;
  };
  // Nothing is reported back for pebbles and clouds, so one that does not spawn does not stop the
  // level from loading.
  calls.spawnPebble = [](const char* type, const vector3& position) { SpawnPebble(type, position); };
  calls.spawnCloud = [](const char* type, const vector3& position, const vector4& colour, float rotation,
                        float radius) { Cloud::Spawn(type, position, colour, rotation, radius); };
  calls.setNebulaAmbient = [](const vector4& colour) { Nebula::SetAmbientOverride(true, colour); };
  calls.setDustCloudAmbient = [](const vector4& colour) { DustCloud::SetAmbientOverride(true, colour); };
  // The level's named fleets: groups of the world's manager, filled by squadron name.
  calls.createSOBGroup = [](const char* group) {
    // Without a world there is no manager, and the group is then skipped without a message.
    if (SOBGroupManager* manager = SOBGroupManager::ofWorld()) manager->addSOBGroup(group);
  };
  calls.addToSOBGroup = [](const char* squadron, const char* group) {
    SOBGroupManager* manager = SOBGroupManager::ofWorld();
    // A missing manager and an unknown group both end up as null here and share the warning below;
    // the load goes on.
    SOBGroup* named = manager != nullptr ? manager->getSOBGroup(group) : nullptr;
    if (named != nullptr)
      named->addSquadronToSOBGroup(squadron);
    else
      dbTracef("Warning: addToSOBGroup could not find sobgroup (%s)", group != nullptr ? group : "");
  };
  // The level's named paths for its mission script: one way point at each volume named.
  calls.addPath = [](const char* name, const std::vector<vector3>& points) {
    // dynamic_cast gives null for a null member as well as for one of another type, so one test
    // covers both.
    auto* paths = universe != nullptr ? dynamic_cast<PathList*>(universe->getMember(Universe::MemberAIPaths)) : nullptr;
    if (paths == nullptr) return;
    auto* path = new WaypointPath(name);
    // Way points are appended in the order of points, which is the order the level named its
    // volumes. An empty list still adds a path under that name.
    for (const vector3& point : points) path->append(SobFactory::instance()->createWayPoint(point));
    paths->addPath(path);
  };
  // Missiles and mines a level places start asleep and are woken at once.
  calls.createMissile = [](const char* type, const vector3& position, int player, const matrix3& orientation) {
    if (Missile* missile = missileCreateForScript(type, position, orientation, player)) universe->rouseSob(missile);
  };
  setLevelCalls(calls);
  AppSystemInstall<bool()>(CallName::LevelManager_Shutdown, LevelManager::Shutdown);
  AppCall::LevelManagerRestart.install([](const char* levels, const char* profileLevels) {
    LevelManager::Restart(levels, profileLevels);
  });
  // The pointer leads into the manager's own map and dies with it at the next Restart or Shutdown.
  // A digest not yet stored may be read from the profile folder during this call.
  AppCall::LevelManagerGetLevel.install([](const MD5Hash& md5) -> const void* {
    LevelManager* manager = LevelManager::instance();
    return manager != nullptr ? manager->GetLevel(md5) : nullptr;
  });
  AppCall::LevelManagerMultiplayerLevels.install([] {
    std::vector<LevelListEntry> out;
    LevelManager* manager = LevelManager::instance();
    std::vector<std::pair<std::string, unsigned long>> levels;
    // GetMultiplayerLevels also answers false for an empty registry, so both cases return the
    // empty list.
    if (manager == nullptr || !manager->GetMultiplayerLevels(levels)) return out;
    // The keys come from the same manager a moment earlier and entries are not removed one by one,
    // so GetLevel finds a description for each key.
    for (const auto& [name, key] : levels) out.emplace_back(name, manager->GetLevel(key)->md5);
    return out;
  });
  AppCall::LevelManagerFind.install([](int source, const char* name, LevelSummary* out) {
    LevelManager* manager = LevelManager::instance();
    // GetLevel answers null for source 0 and for numbers outside the known sources, which makes
    // this call return false.
    return manager != nullptr && summarise(manager->GetLevel(static_cast<LevelDesc::Source>(source), name), out);
  });
  AppCall::LevelManagerSummary.install([](const MD5Hash& md5, LevelSummary* out) {
    LevelManager* manager = LevelManager::instance();
    return manager != nullptr && summarise(manager->GetLevel(md5), out);
  });

  AppSystemInstall<bool()>(CallName::GameRulesLibrary_Startup, GameRulesLibrary::Startup);
  AppSystemInstall<bool()>(CallName::GameRulesLibrary_Shutdown, GameRulesLibrary::Shutdown);
  // Callers pass null for the parts they do not want. When the digest is unknown, none of the
  // strings is changed.
  AppCall::GameRulesGetDescription.install([](const MD5Hash& md5, std::string* name, std::string* path, std::string* archive) {
    const GameRulesLibrary* library = GameRulesLibrary::Instance();
    const auto* rules = library != nullptr ? library->GetDescription(md5) : nullptr;
    if (rules == nullptr) return false;
    if (name != nullptr) *name = rules->name;
    if (path != nullptr) *path = rules->path;
    if (archive != nullptr) *archive = rules->archive;
    return true;
  });
  // The result tells whether the name is known, even when out is null; out is written just when it
  // is.
  AppCall::GameRulesGetGuid.install([](const char* name, MD5Hash* out) {
    const GameRulesLibrary* library = GameRulesLibrary::Instance();
    const MD5Hash* md5 = library != nullptr ? library->GetGuid(name) : nullptr;
    if (md5 != nullptr && out != nullptr) *out = *md5;
    return md5 != nullptr;
  });
  // The command-line starts begin from the default rule set.
  AppCall::RestartSettings.install([] {
    const GameRulesLibrary* library = GameRulesLibrary::Instance();
    MD5Hash rules;
    // With no rule set to start from, the settings are shut down instead of being left as they
    // were, so a failed start does not go on with the previous game's set-up.
    if (library == nullptr || !library->GetDefaultRules(rules)) {
      dbTracef("GameSettings::Restart: there is no game rule set to start a game with");
      GameSettings::Shutdown();
      return;
    }
    GameSettings::Restart(rules);
  });
  AppCall::GetLevelFile.install([]() -> std::string {
    const LevelDesc* level = chosenLevel();
    return level != nullptr ? level->path : "";
  });
  return true;
}

/*
 * Hooks the player layer into the world and the application by filling their call tables with
 * function pointers and small lambdas. playersFillUpCalls writes into a table its caller owns,
 * while the two install functions register named calls. The entries capture nothing: those that
 * need the timer map, the event bus or the statistics look the instance up when called and skip
 * their work when there is none, so installing may come before those systems start.
 */
#include "game/players/playersmodules.h"

#include <cstdint>

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "core/localizer.h"
#include "game/players/alliance.h"
#include "game/players/chatmsg.h"
#include "game/players/gameeventsys.h"
#include "game/players/gameevents.h"
#include "game/players/gamerandom.h"
#include "game/players/luastatlogging.h"
#include "game/players/playbalancestats.h"
#include "game/players/player.h"
#include "game/players/race.h"
#include "game/players/statlogging.h"
#include "game/players/teamcolourregistry.h"
#include "game/players/timermap.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "base/defaulttimer.h"

namespace {

// The caller owns the returned player and gives it back through the destroyPlayer entry, whose
// delete matches this new.
Player* CreatePlayer(int index, int race, const char* name) {
  auto* player = new Player(index, static_cast<uint32_t>(race));
  // A null or empty name leaves whatever the constructor set.
  if (name && *name) player->setName(Localizer::String2LocString(name));
  return player;
}

// Looks the timer map up on each call, since it is started and shut down separately; without one
// the step is 0.
float TimerStep() { return TimerMap::Instance() ? TimerMap::Instance()->getLastStep() : 0.0f; }

}  // namespace

void playersFillUpCalls(WorldUpCalls& world) {
  world.createPlayer = &CreatePlayer;
  world.destroyPlayer = [](Player* player) { delete player; };
  // With no universe the player is still updated, but with a time step of 0.
  world.updatePlayer = [](Player* player) { player->update(universe ? universe->getTimeDelta() : 0.0f); };
  world.setAllies = [](Player* player, uint16_t mask) {
    // Allies are added, not replaced: with 0x0002 set, a mask of 0x0004 gives 0x0006, and a mask
    // of 0 changes nothing. The cast brings the promoted result back to 16 bits.
    player->setAllies(static_cast<uint16_t>(player->getAllies() | mask));
  };
  // Alliances and shared vision are the alliance service's: the world's radius filter, the fog
  // of war and friendly fire ask it.
  world.setSharedVision = [](int a, int b, bool on) {
    Alliance::instance()->setSharedVision(static_cast<uint32_t>(a), static_cast<uint32_t>(b), on);
  };
  world.releaseAlliance = &Alliance::release;
  world.isPlayerAlive = [](const Player* player) { return player->isAlive(); };
  // The colour ships draw in: without it every owned ship had the default colour.
  world.teamColourHandle = [](const Player* player) { return player->getTeamColourHandle(); };
  world.killPlayer = [](Player* player) { player->KillPlayer(); };
  world.isAllied = [](int a, int b) {
    return Alliance::instance()->isAllied(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
  };
  // The index is written only when the answer is true, so a caller must not rely on it after
  // false. An object that gives no SobWithMesh and one that has no owner are answered alike.
  world.ownerOf = [](const Sob* sob, int* index) {
    // Asked for every object a radius request scans: the virtual answers as the cast would.
    const SobWithMesh* owned = const_cast<Sob*>(sob)->getSobMeshPtr();
    const Player* owner = owned != nullptr ? owned->getPlayerOwner() : nullptr;
    if (owner == nullptr) return false;
    *index = owner->getPlayerIndex();
    return true;
  };
  // The cast is there to call getAwakeShips through a const player; the entry itself just asks
  // whether the result is empty.
  world.hasAwakeShips = [](const Player* player) { return !const_cast<Player*>(player)->getAwakeShips().empty(); };
  // The statistics, the computer players and the battle chatter hear of every owned ship lost.
  world.shipRemoved = [](SobWithMesh* ship, Player* owner, unsigned value, Sob::ReasonDied reason) {
    // Without a bus the loss goes unreported. The owner is the one the caller passes, not one read
    // back from the ship.
    if (GameEventSys* bus = GameEventSys::Instance())
      bus->PublishEvent(GameEvent_ShipRemoved(owner, ship->getShipPtr(), value, static_cast<int32_t>(reason)));
  };
  world.stageStatistics = [](Universe& world) {
    if (StatLogging* stats = StatLogging::Instance()) stats->RecordFrame(&world);
  };
}

bool PlayersModulesInstall() {
  // The stream travels as an untyped pointer that must point to a RandomStream, and words must
  // have room for five values.
  AppCall::RandomParametersGet.install([](const void* stream, uint32_t* words) {
    static_cast<const RandomStream*>(stream)->parametersGet(words[0], words[1], words[2], words[3], words[4]);
  });
  // Takes the five words in the order the getter writes them, so an array filled by one can be
  // handed to the other; the two must change together.
  AppCall::RandomParametersSet.install([](void* stream, const uint32_t* words) {
    static_cast<RandomStream*>(stream)->parametersSet(words[0], words[1], words[2], words[3], words[4]);
  });
  AppCall::TimerMapUpdate.install([] {
    if (TimerMap* timers = TimerMap::Instance()) timers->Update();
  });
  AppCall::TimerMapPause.install([](bool pause) {
    if (TimerMap* timers = TimerMap::Instance()) timers->Pause(pause);
  });
  DefaultTimer::setStepSource(&TimerStep);
  LuaStatLoggingLib::instance();
  // The chain stops at the first entry that fails: later ones are then not installed, while
  // earlier ones, and the calls installed above, stay in place. A false result therefore means a
  // partly filled table.
  return SaveObjectRegistryInstall("TeamColour", TeamColourRegistry::saveGameConstructTeamColour) &&
         SaveObjectRegistryInstall("Player", Player::saveGameConstructPlayer) &&
         AppSystemInstall<bool()>(CallName::TimerMap_Initialize, TimerMap::Initialize) &&
         AppSystemInstall<bool()>(CallName::TimerMap_Shutdown, TimerMap::Shutdown) &&
         AppSystemInstall<bool()>(CallName::ChatMsg_shutdown, ChatMsg::shutdown) &&
         AppSystemInstall<bool()>(CallName::initAllRandomStreams, initAllRandomStreams) &&
         AppSystemInstall<bool()>(CallName::shutdownAllRandomStreams, shutdownAllRandomStreams) &&
         AppSystemInstall<bool()>(CallName::resetAllRandomStreamsSeeds, resetAllRandomStreamsSeeds) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>(CallName::saveAllRandomStreams, saveAllRandomStreams) &&
         AppSystemInstall<bool(SaveGameData*)>(CallName::restoreAllRandomStreams, restoreAllRandomStreams) &&
         AppSystemInstall<bool()>(CallName::GameEventSys_Initialize, GameEventSys::Initialize) &&
         AppSystemInstall<bool()>(CallName::GameEventSys_Shutdown, GameEventSys::Shutdown) &&
         AppSystemInstall<bool()>(CallName::TeamColourRegistry_Startup, TeamColourRegistry::Startup) &&
         AppSystemInstall<bool()>(CallName::TeamColourRegistry_Shutdown, TeamColourRegistry::Shutdown) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>(CallName::TeamColourRegistry_SaveSingleton,
                                                         TeamColourRegistry::SaveSingleton) &&
         AppSystemInstall<bool(SaveGameData*)>(CallName::TeamColourRegistry_RestoreSingleton,
                                               TeamColourRegistry::RestoreSingleton) &&
         AppSystemInstall<bool()>(CallName::StatLogging_Initialize, StatLogging::Initialize) &&
         AppSystemInstall<bool()>(CallName::StatLogging_Shutdown, StatLogging::Shutdown) &&
         AppSystemInstall<bool()>(CallName::GameInit_StartStatRecording, [] {
           // A missing recorder is no failure: the step reports true either way, so start-up goes
           // on without statistics.
           if (StatLogging* stats = StatLogging::Instance()) stats->RecordStart(universe);
           return true;
         }) &&
         AppSystemInstall<bool()>(CallName::GameInit_StopStatRecording, [] {
           // Stopping likewise succeeds when nothing was recording.
           if (StatLogging* stats = StatLogging::Instance()) stats->RecordStop(universe);
           return true;
         }) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>(CallName::StatLogging_Save, StatLogging::Save) &&
         AppSystemInstall<bool(SaveGameData*)>(CallName::StatLogging_Restore, StatLogging::Restore) &&
         AppSystemInstall<bool()>(CallName::PlayBalanceStats_Dump, PlayBalanceStats::Dump);
}

void RaceModulesInstall() {
  // The lambda supplies the default path, which a plain pointer to Race::Init would not carry.
  AppCall::RaceInit.install([] { return Race::Init(); });
  AppCall::RaceClear.install(Race::Clear);
  // An unknown name stays -1 here, unlike with GetIdFromName, which would turn it into 0.
  AppCall::RaceGetIdFromName.install([](const char* name) { return static_cast<int>(Race::FindIdFromName(name)); });
  AppCall::RaceGetRaceCount.install([] { return static_cast<int>(Race::GetRaceCount()); });
}

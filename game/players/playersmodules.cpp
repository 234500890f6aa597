#include "game/players/playersmodules.h"

#include <cstdint>

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "game/players/gameeventsys.h"
#include "game/players/gamerandom.h"
#include "game/players/race.h"
#include "game/players/teamcolourregistry.h"

bool PlayersModulesInstall() {
  AppCall::RandomParametersGet.install([](const void* stream, uint32_t* words) {
    static_cast<const RandomStream*>(stream)->parametersGet(words[0], words[1], words[2], words[3], words[4]);
  });
  AppCall::RandomParametersSet.install([](void* stream, const uint32_t* words) {
    static_cast<RandomStream*>(stream)->parametersSet(words[0], words[1], words[2], words[3], words[4]);
  });
  return SaveObjectRegistryInstall("TeamColour", TeamColourRegistry::saveGameConstructTeamColour) &&
         AppSystemInstall<bool()>("initAllRandomStreams", initAllRandomStreams) &&
         AppSystemInstall<bool()>("shutdownAllRandomStreams", shutdownAllRandomStreams) &&
         AppSystemInstall<bool()>("resetAllRandomStreamsSeeds", resetAllRandomStreamsSeeds) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>("saveAllRandomStreams", saveAllRandomStreams) &&
         AppSystemInstall<bool(SaveGameData*)>("restoreAllRandomStreams", restoreAllRandomStreams) &&
         AppSystemInstall<bool()>("GameEventSys::Initialize", GameEventSys::Initialize) &&
         AppSystemInstall<bool()>("GameEventSys::Shutdown", GameEventSys::Shutdown) &&
         AppSystemInstall<bool()>("TeamColourRegistry::Startup", TeamColourRegistry::Startup) &&
         AppSystemInstall<bool()>("TeamColourRegistry::Shutdown", TeamColourRegistry::Shutdown) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>("TeamColourRegistry::SaveSingleton",
                                                         TeamColourRegistry::SaveSingleton) &&
         AppSystemInstall<bool(SaveGameData*)>("TeamColourRegistry::RestoreSingleton",
                                               TeamColourRegistry::RestoreSingleton);
}

void RaceModulesInstall() {
  AppCall::RaceInit.install([] { return Race::Init(); });
  AppCall::RaceClear.install(Race::Clear);
  AppCall::RaceGetIdFromName.install([](const char* name) { return static_cast<int>(Race::FindIdFromName(name)); });
  AppCall::RaceGetRaceCount.install([] { return static_cast<int>(Race::GetRaceCount()); });
}

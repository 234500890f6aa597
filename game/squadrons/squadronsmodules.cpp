/*
 * Connects the squadron code to the save-game registry, the application's named start-up and
 * shutdown calls, and the ships' hooks. One function registers factories and named calls and folds
 * their results into one flag; the other writes hooks into a table that the caller owns.
 */
#include "game/squadrons/squadronsmodules.h"

#include "app/appsystems.h"
#include "app/savegame/saveobject.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationpattern.h"
#include "game/squadrons/parade.h"
#include "game/squadrons/formationpathfind.h"
#include "game/squadrons/pathfind.h"
#include "game/squadrons/sobfactory.h"
#include "game/squadrons/sobgroup.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/strikegroups/strikegroup.h"
#include "game/squadrons/strikegroups/strikegroupformation.h"

bool SquadronsModulesInstall() {
  // The chain stops at the first installer that returns false: entries before it stay installed
  // and those after it are not tried, so false can mean a partly installed set. A new installer
  // has to join the chain with && or its failure goes unnoticed.
  return SaveObjectRegistryInstall("Squadron", Squadron::saveGameConstructSquadron) &&
         Formation::install() && ParadeFormation::install() &&
         AppSystemInstall<bool()>(CallName::ParadeManager_startup, ParadeManager::startup) &&
         AppSystemInstall<bool()>(CallName::ParadeManager_shutdown, ParadeManager::shutdown) &&
         StrikeGroup::install() &&
         AppSystemInstall<bool()>(CallName::StrikeGroupFormationManager_startup, StrikeGroupFormationManager::startup) &&
         AppSystemInstall<bool()>(CallName::StrikeGroupFormationManager_shutdown, StrikeGroupFormationManager::shutdown) &&
         SobFactory::install() && SOBGroupManager::install() &&
         AppSystemInstall<bool()>(CallName::formationPatternManagerStartup, formationPatternManagerStartup) &&
         AppSystemInstall<bool()>(CallName::formationPatternManagerShutdown, formationPatternManagerShutdown) &&
         AppSystemInstall<bool()>(CallName::AvoidanceBoxes_startup, AvoidanceBoxes::startup) &&
         AppSystemInstall<bool()>(CallName::AvoidanceBoxes_shutdown, AvoidanceBoxes::shutdown);
}

void SquadronsModulesFillUpCalls(ShipsUpCalls& ships) {
  PathFinder::fillUpCalls(ships);
  // Carriers whose types have parade data get their two parade formations.
  ParadeFormation::fillUpCalls(ships);
}

#include "game/squadrons/squadronsmodules.h"

#include "app/appsystems.h"
#include "app/savegame/saveobject.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationpattern.h"
#include "game/squadrons/formationpathfind.h"
#include "game/squadrons/sobfactory.h"
#include "game/squadrons/squadron.h"

bool SquadronsModulesInstall() {
  Squadron::installHooks();
  return SaveObjectRegistryInstall("Squadron", Squadron::saveGameConstructSquadron) &&
         Formation::install() &&
         SobFactory::install() &&
         AppSystemInstall<bool()>("formationPatternManagerStartup", formationPatternManagerStartup) &&
         AppSystemInstall<bool()>("formationPatternManagerShutdown", formationPatternManagerShutdown) &&
         AppSystemInstall<bool()>("AvoidanceBoxes::startup", AvoidanceBoxes::startup) &&
         AppSystemInstall<bool()>("AvoidanceBoxes::shutdown", AvoidanceBoxes::shutdown);
}

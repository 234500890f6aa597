#include "game/squadrons/squadronsmodules.h"

#include "app/appsystems.h"
#include "app/savegame/saveobject.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationpattern.h"
#include "game/squadrons/formationpathfind.h"
#include "game/squadrons/pathfind.h"
#include "game/squadrons/sobfactory.h"
#include "game/squadrons/squadron.h"

bool SquadronsModulesInstall() {
  PathFinder::installForShips();
  return SaveObjectRegistryInstall("Squadron", Squadron::saveGameConstructSquadron) &&
         Formation::install() &&
         SobFactory::install() &&
         AppSystemInstall<bool()>(CallName::formationPatternManagerStartup, formationPatternManagerStartup) &&
         AppSystemInstall<bool()>(CallName::formationPatternManagerShutdown, formationPatternManagerShutdown) &&
         AppSystemInstall<bool()>(CallName::AvoidanceBoxes_startup, AvoidanceBoxes::startup) &&
         AppSystemInstall<bool()>(CallName::AvoidanceBoxes_shutdown, AvoidanceBoxes::shutdown);
}

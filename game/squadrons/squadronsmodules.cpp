#include "game/squadrons/squadronsmodules.h"

#include "app/appsystems.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationpattern.h"

bool SquadronsModulesInstall() {
  return Formation::install() && AppSystemInstall<bool()>("formationPatternManagerStartup", formationPatternManagerStartup) &&
         AppSystemInstall<bool()>("formationPatternManagerShutdown", formationPatternManagerShutdown);
}

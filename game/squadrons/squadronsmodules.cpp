#include "game/squadrons/squadronsmodules.h"

#include "app/appsystems.h"
#include "game/squadrons/formationpattern.h"
#include "game/squadrons/formationpathfind.h"

bool SquadronsModulesInstall() {
  return AppSystemInstall<bool()>("formationPatternManagerStartup", formationPatternManagerStartup) &&
         AppSystemInstall<bool()>("formationPatternManagerShutdown", formationPatternManagerShutdown) &&
         AppSystemInstall<bool()>("AvoidanceBoxes::startup", AvoidanceBoxes::startup) &&
         AppSystemInstall<bool()>("AvoidanceBoxes::shutdown", AvoidanceBoxes::shutdown);
}

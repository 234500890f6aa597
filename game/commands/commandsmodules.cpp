#include "game/commands/commandsmodules.h"

#include "app/appsystems.h"
#include "game/commands/attackcommand.h"
#include "game/commands/commandinfo.h"
#include "game/commands/formationmovecommand.h"

bool CommandsModulesInstall() {
  return AppSystemInstall<bool()>("commandIconsStartup", commandIconsStartup) &&
         AppSystemInstall<bool()>("commandIconsShutdown", commandIconsShutdown) &&
         FormationMoveCommand::install() && AttackCommand::install();
}

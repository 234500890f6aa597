#include "game/commands/commandsmodules.h"

#include "app/appsystems.h"
#include "game/commands/commandinfo.h"

bool CommandsModulesInstall() {
  return AppSystemInstall<bool()>("commandIconsStartup", commandIconsStartup) &&
         AppSystemInstall<bool()>("commandIconsShutdown", commandIconsShutdown);
}

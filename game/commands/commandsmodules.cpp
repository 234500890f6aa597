/*
 * Connects the command classes and the command icons to the application at start-up.
 * CommandsModulesInstall registers the icon and mine-sphere functions as named application calls
 * and runs the install function of the command classes, the special attack manager and the
 * waypoints; those of DeSpawnCommand and DockCommand enter a constructor under the class name for
 * loading saved games.
 */
#include "game/commands/commandsmodules.h"

#include "app/appsystems.h"
#include "game/commands/attackcommand.h"
#include "game/commands/attackmovecommand.h"
#include "game/commands/capturecommand.h"
#include "game/commands/commandinfo.h"
#include "game/commands/despawncommand.h"
#include "game/commands/dockcommand.h"
#include "game/commands/formationdockcommand.h"
#include "game/commands/formationmovecommand.h"
#include "game/commands/formhyperspacegatecommand.h"
#include "game/commands/hyperspacecommand.h"
#include "game/commands/idlecommand.h"
#include "game/commands/launchcommand.h"
#include "game/commands/layminescommand.h"
#include "game/commands/movecommand.h"
#include "game/commands/movetosobcommand.h"
#include "game/commands/paradecommand.h"
#include "game/commands/resourcecommand.h"
#include "game/commands/specialattackmanager.h"
#include "game/commands/waypointmovecommand.h"
#include "game/commands/waypoints/waypoint.h"

bool CommandsModulesInstall() {
  // The chain stops at the first install that returns false: later ones are not run, and earlier
  // ones stay installed. A false result therefore means a partly filled registry, not an untouched
  // one. A new command that is to be restored from a save needs its install added here.
  return AppSystemInstall<bool()>(CallName::commandIconsStartup, commandIconsStartup) &&
         AppSystemInstall<bool()>(CallName::commandIconsShutdown, commandIconsShutdown) &&
         FormationMoveCommand::install() && IdleCommand::install() && MoveCommand::install() && AttackMoveCommand::install() &&
         SpecialAttackManager::install() &&
         MoveToSobCommand::install() && AttackCommand::install() && CaptureCommand::install() &&
         DockCommand::install() && FormationDockCommand::install() && FormationLaunchCommand::install() &&
         FormationLatchCommand::install() && LaunchCommand::install() && ParadeCommand::install() &&
         ResourceCommand::install() && WaypointMoveCommand::install() &&
         Waypoint::install() && LayMinesCommand::install() &&
         HyperSpaceCommand::install() && HyperSpaceViaGateCommand::install() &&
         FormHyperspaceGateCommand::install() && DeSpawnCommand::install() &&
         AppSystemInstall<bool()>(CallName::LayMinesCommand_initialiseSpheres, LayMinesCommand::initialiseSpheres) &&
         AppSystemInstall<bool()>(CallName::LayMinesCommand_shutdownSpheres, LayMinesCommand::shutdownSpheres);
}

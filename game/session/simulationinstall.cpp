#include "game/session/simulationinstall.h"

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "core/initlist/upcalls.h"
#include "game/commands/attackcommand.h"
#include "game/commands/specialattackmanager.h"
#include "game/commands/commandsmodules.h"
#include "game/commands/formhyperspacegatecommand.h"
#include "game/commands/hyperspacemanager.h"
#include "game/commands/resourcecommand.h"
#include "game/commands/waypointmovecommand.h"
#include "game/commands/waypoints/waypointmanager.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/sctobjectload.h"
#include "game/defs/upcalls.h"
#include "game/defs/vr2identify.h"
#include "game/players/playersmodules.h"
#include "game/players/research.h"
#include "game/players/statfacts.h"
#include "game/players/upcalls.h"
#include "game/session/abilityorders.h"
#include "game/session/gameobj.h"
#include "game/session/moveorders.h"
#include "game/session/orderrules.h"
#include "game/session/playerorders.h"
#include "game/session/productionorders.h"
#include "game/session/recorder.h"
#include "game/session/squadronorders.h"
#include "game/ships/abilitymanagers.h"
#include "game/ships/capturemanager.h"
#include "game/ships/modifiers.h"
#include "game/ships/nebula.h"
#include "game/ships/resource.h"
#include "game/ships/ship.h"
#include "game/ships/shipbuildqueue.h"
#include "game/ships/dockqueue.h"
#include "game/ships/flightmaneuvermanager.h"
#include "game/ships/hardpoint.h"
#include "game/ships/shiphold.h"
#include "game/ships/shipconfigfuncs.h"
#include "game/ships/missilecontroller.h"
#include "game/ships/shipcontroller.h"
#include "game/ships/shipstatic.h"
#include "game/ships/shipupgrades.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronhold.h"
#include "game/squadrons/retaliation.h"
#include "game/commands/formationdockcommand.h"
#include "game/squadrons/sobfactory.h"
#include "game/squadrons/sobgroup.h"
#include "game/squadrons/squadronsmodules.h"
#include "game/squadrons/strikegroups/strikegroup.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/tactics.h"
#include "game/squadrons/upcalls.h"
#include "game/weapons/attackstyle.h"
#include "game/weapons/collision/collisionresponse.h"
#include "game/weapons/missiles/missile.h"
#include "game/weapons/shipweapons.h"
#include "game/weapons/upcalls.h"
#include "game/weapons/projectiles.h"
#include "game/weapons/weaponfire.h"
#include "game/weapons/weaponfireevent.h"
#include "game/weapons/weaponstatic.h"
#include "game/world/itweak.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "game/world/worldmodules.h"
#include "lua/sct.h"
#include "lua/upcalls.h"

namespace {

// The calls of the lower layers into the higher ones: each table is filled here, once, from
// the parts of the game that answer them (the world's view slots are the program's, filled by
// its composition root).
void installUpCalls() {
  WorldUpCalls world;
  PlayersUpCalls players;
  ShipsUpCalls ships;
  SquadronsUpCalls squadrons;
  // The world's players, and the squadrons, strike groups, ships and visuals its factory
  // makes.
  playersFillUpCalls(world);
  // The families of the definitions' family lists.
  solFillUpCalls(world);
  SobFactory::fillUpCalls(world);
  // The statics of ships and resources are the ship layer's own classes (over the loader's),
  // formations have plain rigid-body statics.
  ShipStatic::fillUpCalls(world);
  resourceFillUpCalls(world);
  // Nebulae, dust clouds, clouds and pebbles: their types, their groups' stages, the modifier
  // phase's nebula part, and the dust clouds of wrecks.
  environmentFillUpCalls(world, ships);
  Formation::fillUpCalls(world);
  // The passes' responses: ships swerve, weapon fire tests its own hits; what a dying object
  // asks of the weapon fire that hit it.
  avoidanceFillUpCalls(world);
  projectilesFillUpCalls(world);
  weaponFireFillUpCalls(world);
  // Missiles' hit tests and the scripts' weapon-fire watches.
  missilesFillUpCalls(world, squadrons);
  // The collision pass's response: missiles strike, clouds and nebulae take in ships, ships
  // bump.
  collisionResponseFillUpCalls(world);
  weaponFireEventsFillUpCalls(world);
  // A ship's weapons, the formations' weapon calls and the formations' attack command; the
  // attack command gathers and breaks within its ships' weapon range.
  shipWeaponsFillUpCalls(world, ships, squadrons);
  // The step's physics and modifier stages, and the multiplier caps' names.
  worldModulesFillUpCalls(world);
  modifiersFillUpCalls(world);
  // The ships' turning as their animations' parameters, and their attacks breaking cloaks.
  Ship::fillUpCalls(world);
  // The attack tuning of the ship types reads its style scripts with the styles' layer.
  AttackStyle::fillUpCalls(squadrons);
  // The formations' dock, launch and latch commands.
  formationDockFillUpCalls(squadrons);
  // An active waypoint move keeps the command offered first as its final command.
  WaypointMoveCommand::fillUpCalls(squadrons);
  // The interface's drawn paths in the world's client data and the level's named paths.
  WaypointManager::fillUpCalls(world);
  // A ship's squadron and active command, a player's squadrons and unit counts; the holds
  // reach squadrons, their ships and the making of new ones; the attack records of the ship
  // types' definitions.
  Squadron::fillUpCalls(world, ships, players);
  // The world's strike groups: their ids, their step before the squadrons' and their end; a
  // squadron leaving one, and which member leads.
  StrikeGroup::fillUpCalls(world, squadrons);
  squadronHoldFillUpCalls(ships);
  // The ships' controllers plan their detours with the squadrons' path finder.
  SquadronsModulesFillUpCalls(ships);
  AttackCommandStaticInfo::fillUpCalls(ships);
  // The resources reach their collectors' harvest commands.
  ResourceCommand::fillUpCalls(ships);
  // The world's hyperspace manager: made with the world, stepped in its hyperspace stage,
  // refreshing its hidden ships per frame; inhibitors register with it, squadrons ask it
  // whether they may jump, and a parade's hyperspace arrival plays its effects.
  HyperspaceManager::fillUpCalls(world, squadrons);
  // A carrier whose rally point is an open gate sends its launched squadrons through it.
  FormHyperspaceGateCommand::fillUpCalls(ships);
  // Which orders ships can carry out, by ability or by their types' command data.
  orderRulesFillUpCalls(ships);
  // The ability managers: the fog of war's cloak pass, the latch points of loaded types, and
  // the factory's defense fields.
  abilityManagersFillUpCalls(ships);
  // Retaliation and attacks spare a ship that an ally is capturing.
  squadrons.capturedByAlly = &CaptureManager::capturedByAlly;
  SobFactory::fillUpCalls(ships);
  // A ship keeps its own sounds (silent until the sound system and the visuals fill the ships'
  // sound up-calls); they change nothing in the simulation.
  ships.updateSounds = [](Ship& ship, float dt) { ship.updateSounds(dt); };
  // What the build queues ask of identities, types and their production ships.
  ShipBuildQueue::fillUpCalls(players);
  // The players' research, and the upgrades it gives the ships.
  researchFillUpCalls(players);
  shipUpgradesFillUpCalls(players, ships);
  // Ships' hardpoints: their subsystems' step and what the build queues ask of them.
  HardPointManager::fillUpCalls(ships);
  HardPointManager::fillUpCalls(players);
  // Alliances and chat send their orders; the alliances reach the attack commands.
  playerOrdersFillUpCalls(players);
  // The world's named squadron groups, with the players' ship groups.
  SOBGroupManager::fillUpCalls(world, players);
  AttackCommand::fillUpCalls(players);
  // A ship that joins a player, or whose owner's allies change, forgets the allies that were
  // attacking it.
  players.purgeFriendliesFromAttackingList = [](Sob* object) {
    if (Ship* ship = object != nullptr ? object->getShipPtr() : nullptr) ship->purgeFriendliesFromAttackingList();
  };
  // What the statistics read of ships, squadrons and the match.
  StatFacts facts = statFacts();
  statFactsFill(facts);
  facts.isGameOver = [] { return GameObj::Instance() != nullptr && GameObj::Instance()->isGameOver(); };
  setStatFacts(facts);
  setWorldUpCalls(world);
  setPlayersUpCalls(players);
  setShipsUpCalls(ships);
  // The ship scripts name their special attacks.
  squadrons.specialAttackId = &SpecialAttackManager::lookUpAttack;
  setSquadronsUpCalls(squadrons);
  // The object-script states' definition vocabulary.
  LuaUpCalls lua = luaUpCalls();
  solFillUpCalls(lua);
  lua.registerWaypointTweaks = &wayRegisterTweaks;
  setLuaUpCalls(lua);
  // The restoring rows of a load end with the save framework's post-restore step.
  InitListUpCalls initList = initListUpCalls();
  initList.saveablesPostRestore = [](SaveGameData*) { SaveGameData::saveablesPostRestore(); };
  setInitListUpCalls(initList);
}

}  // namespace

bool SimulationInstall() {
  bool ok = true;
  ok &= AppSystemInstall<bool()>(CallName::ITweak_initialize, ITweak::initialize);
  ok &= AppSystemInstall<bool()>(CallName::ITweak_shutdown, ITweak::shutdown);
  // The weapon types go with the other statics.
  ok &= AppSystemInstall<bool()>(CallName::staticClose, [] {
    WeaponStatic::Clear();
    return staticClose();
  });
  ok &= AppSystemInstall<bool()>(CallName::Vr2Identify_Initialize, Vr2Identify::Initialize);
  ok &= AppSystemInstall<bool()>(CallName::Vr2Identify_Shutdown, Vr2Identify::Shutdown);
  ok &= AppSystemInstall<bool()>(CallName::FamilyListMgr_startup, FamilyListMgr::startup);
  ok &= AppSystemInstall<bool()>(CallName::FamilyListMgr_shutdown, FamilyListMgr::shutdown);
  // Unit-cap files name families and ship types of the family lists' unit-cap lists.
  AppCall::UnitCapsFamilyIndex.install([](const char* name) {
    FamilyListMgr* lists = FamilyListMgr::instance();
    return lists != nullptr ? static_cast<int>(lists->unitcapsFamily().FindFamilyIndex(name)) : -1;
  });
  AppCall::UnitCapsShipTypeIndex.install([](const char* name) {
    FamilyListMgr* lists = FamilyListMgr::instance();
    return lists != nullptr ? static_cast<int>(lists->unitcapsShipType().FindFamilyIndex(name)) : -1;
  });
  // The definition vocabulary of the object-script states and the creators of defined types.
  solInstall();
  // The ship types' definition functions.
  shipConfigFunctionsInstall();
  // The hardpoint definition function, the subsystem type keywords and the saved hardpoints
  // and subsystems.
  HardPointManager::install();
  DefsUpCalls defs = defsUpCalls();
  HardPointManager::fillUpCalls(defs);
  setDefsUpCalls(defs);
  // Ship types of the ship layer's class and ships rebuilt from saved games.
  ShipStatic::install();
  Ship::install();
  // The ships' flight controllers, rebuilt from saved games.
  ShipController::install();
  MineController::install();
  MissileController::install();
  // The flight manoeuvres' start-up row and the look-ups of manoeuvre names that ship types
  // and attack styles make.
  ok &= FlightManeuverManager::install();
  ok &= AppSystemInstall<bool()>(CallName::FlightManeuverManager_startup, FlightManeuverManager::startup);
  ok &= AppSystemInstall<bool()>(CallName::FlightManeuverManager_shutdown, FlightManeuverManager::shutdown);
  WeaponsUpCalls weapons = weaponsUpCalls();
  weapons.maneuverId = &FlightManeuverManager::maneuverIdOf;
  setWeaponsUpCalls(weapons);
  // Asteroid and salvage types with their resourcing points, and resources rebuilt from saves.
  resourceInstall();
  // Saved nebulae, dust clouds and their groups; the group managers' game rows and the
  // "Render Pre Level" step.
  ok &= environmentInstall();
  // Carriers' holds with their dock paths, made for types with hold data and rebuilt from
  // saves, and the rows of the dock queues.
  ok &= ShipHold::install();
  ok &= AppSystemInstall<bool()>(CallName::dockQueueStartup, dockQueueStartup);
  ok &= AppSystemInstall<bool()>(CallName::dockQueueShutdown, dockQueueShutdown);
  // The ships' weapons' pass as the world's weapon stage.
  ok &= shipWeaponsInstall();
  // The ships' ability managers and defense fields rebuilt from saves.
  ok &= abilityManagersInstall();
  // Production ships' build queues rebuilt from saves.
  ok &= ShipBuildQueue::install();
  ok &= ResearchManager::install();
  // Weapon types with their definition functions and the "Damage Tweaks" row (weapon hits
  // charge dust clouds), and the weapon-fire types with their kinds.
  weaponStaticInstall();
  projectilesInstall();
  // Missiles and mines with their saved objects, made by the weapons that fire them; the
  // scripts' weapon-fire watches.
  missilesInstall();
  weaponFireEventsInstall();
  // The game's module rows of the world's ids, selections, statics and physics.
  ok &= WorldModulesInstall();
  // The random streams, the game-event bus, the team colours and the race table.
  ok &= PlayersModulesInstall();
  RaceModulesInstall();
  // The match: starting, loading, saving and leaving a game, its computer players and its
  // synchronisation checker.
  ok &= GameObj::InstallAppCalls();
  // Recording a match and playing a recording back.
  ok &= recorderInstall();
  ok &= SquadronsModulesInstall();
  ok &= tacticsInstall();
  // The orders that change build queues, launch modes and scuttle ships.
  productionOrdersInstall();
  playerOrdersInstall();
  // The orders that move, halt and attack with squadrons.
  moveOrdersInstall();
  squadronOrdersInstall();
  // The orders that switch the cloak and the defense field and send sensor pings.
  abilityOrdersInstall();
  ok &= CommandsModulesInstall();
  // Attack styles with their scripts and saved objects, and the formations' attack command.
  ok &= AttackStyle::install();
  installUpCalls();
  ok &= AppSystemInstall<bool()>(CallName::sctInitialize, sctInitialize);
  ok &= AppSystemInstall<bool()>(CallName::sctDenitialize, sctDenitialize);
  return ok;
}

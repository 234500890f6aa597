/*
 * Ties the world code to the rest of the game by registering functions and lambdas that the game
 * calls later. WorldModulesInstall takes a copy of the current up calls, has
 * worldModulesFillUpCalls set the physics stage in it and stores it back. It then fills the save
 * hooks, registers the factories that rebuild saved objects by name, and binds the named startup,
 * shutdown, save and restore calls to their functions. The results of these registrations are
 * joined into the one bool it returns.
 */
#include "game/world/upcalls.h"
#include "game/world/worldmodules.h"

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/physics/zeromassbody.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/sob/madstate.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/staticmodelregistry.h"
#include "game/world/sob/volume.h"
#include "game/world/universe.h"
#include "game/world/universeinterp.h"
#include "model/mesh/memtracker.h"

// Sets stagePhysics alone and leaves the other entries of world as the caller passed them, so it
// can run on a table that is already partly filled. The time step comes from the Universe being
// stepped, not from the global universe.
void worldModulesFillUpCalls(WorldUpCalls& world) {
  // The world step moves every body once, after abilities and hyperspace and before the objects.
  world.stagePhysics = [](Universe& step) { PhysicsEngine::i().solve(step.getTimeDelta()); };
}

// Works on a copy of the current up calls, so entries set earlier survive when the whole struct is
// written back; starting from an empty WorldUpCalls would lose them.
bool WorldModulesInstall() {
  WorldUpCalls world = worldUpCalls();
  worldModulesFillUpCalls(world);
  setWorldUpCalls(world);
  Selection::installSaveHooks();
  AppCall::PhysicsAddMissingSaveObjects.install([] { PhysicsEngine::i().AddMissingSaveObjects(); });
  AppCall::UniverseAddMissingSaveObjects.install([] {
    // The pointer is tested when the hook runs, not when it is installed, so with no universe
    // present the hook adds nothing.
    if (universe) universe->AddMissingSaveObjects();
  });
  // Restored bodies and latch managers belong to the space objects whose saved references name them.
  const bool bodies =
      SaveObjectRegistryInstall("RigidBody", [](SaveGameData* d) -> SaveObject* { return new RigidBody(d); }) &&
      SaveObjectRegistryInstall("ZeroMassBody", [](SaveGameData* d) -> SaveObject* { return new ZeroMassBody(d); }) &&
      SaveObjectRegistryInstall("PointMass", [](SaveGameData* d) -> SaveObject* { return new PointMass(d); }) &&
      SaveObjectRegistryInstall("LatchManager", [](SaveGameData* d) -> SaveObject* { return new LatchManager(d); }) &&
      VolumesInstall();
  // The animators' recoil table and the animation states' shared script state.
  const bool animation = AppSystemInstall<bool()>(CallName::madStartup, madStartup) &&
                         AppSystemInstall<bool()>(CallName::madShutdown, madShutdown) &&
                         AppSystemInstall<bool()>(CallName::MadsSystem_Startup, MadsSystem::Startup) &&
                         AppSystemInstall<bool()>(CallName::MadsSystem_Shutdown, MadsSystem::Shutdown);
  // The chain stops at the first failure, but bodies and animation are worked out before it. If
  // "PointMass" fails, the latch manager factory and VolumesInstall are skipped, the animation
  // calls are still tried, and nothing from this list is installed. Entries already made stay, as
  // nothing here undoes them. Each signature must match its function: saves take a SaveGameData*
  // and a SaveType, restores only the SaveGameData*.
  return bodies && animation &&
         AppSystemInstall<bool(SaveGameData*)>(CallName::Selection_restoreStatics, Selection::restoreStatics) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>(CallName::Selection_saveStatics, Selection::saveStatics) &&
         AppSystemInstall<bool()>(CallName::PhysicsEngine_startup, PhysicsEngine::startup) &&
         AppSystemInstall<bool()>(CallName::PhysicsEngine_shutdown, PhysicsEngine::shutdown) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>(CallName::PhysicsEngine_saveStatics, PhysicsEngine::saveStatics) &&
         AppSystemInstall<bool(SaveGameData*)>(CallName::PhysicsEngine_restoreStatics, PhysicsEngine::restoreStatics) &&
         AppSystemInstall<bool()>(CallName::staticInit, staticInit) &&
         AppSystemInstall<bool()>(CallName::StaticModelRegistry_Startup, StaticModelRegistry::Startup) &&
         AppSystemInstall<bool()>(CallName::StaticModelRegistry_Shutdown, StaticModelRegistry::Shutdown) &&
         AppSystemInstall<bool()>(CallName::memtracker_GameMemoryUsage_Startup, memtracker::GameMemoryUsage::Startup) &&
         AppSystemInstall<bool()>(CallName::memtracker_GameMemoryUsage_Shutdown, memtracker::GameMemoryUsage::Shutdown) &&
         AppSystemInstall<bool()>(CallName::SobID_Initialize, SobID::Initialize) &&
         AppSystemInstall<bool()>(CallName::SobID_Shutdown, SobID::Shutdown) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>(CallName::SobID_saveStatics, SobID::saveStatics) &&
         AppSystemInstall<bool(SaveGameData*)>(CallName::SobID_restoreStatics, SobID::restoreStatics) &&
         AppSystemInstall<bool()>(CallName::Universe_Startup, Universe::Startup) &&
         AppSystemInstall<bool()>(CallName::Universe_Shutdown, Universe::Shutdown) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>(CallName::Universe_Save, Universe::Save) &&
         AppSystemInstall<bool(SaveGameData*)>(CallName::Universe_Restore, Universe::Restore) &&
         AppSystemInstall<bool()>(CallName::UniverseInterp_Startup, UniverseInterp::Startup) &&
         AppSystemInstall<bool()>(CallName::UniverseInterp_Shutdown, UniverseInterp::Shutdown) &&
         AppSystemInstall<bool()>(CallName::intStartup, Universe::intStartup) &&
         AppSystemInstall<bool()>(CallName::intShutdown, Universe::intShutdown) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>(CallName::intSave, Universe::intSave) &&
         AppSystemInstall<bool(SaveGameData*)>(CallName::intRestore, Universe::intRestore);
}

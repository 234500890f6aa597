#include "game/sensors/selpredicates.h"

#include "game/defs/familylistmgr.h"
#include "game/players/player.h"
#include "game/sensors/upcalls.h"
#include "game/ships/capturemanager.h"
#include "game/ships/cloakmanager.h"
#include "game/ships/defensefieldmanager.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/shipconfig.h"
#include "game/ships/resource.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/command.h"
#include "game/squadrons/squadron.h"
#include "game/world/sob/abilitytype.h"
#include "game/world/sob/sobrigidbody.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/universe.h"

namespace {

bool unselectable(const Sob* sob) { return sob->isLocalFlagSet(Sob::LocalNotSelectable); }
bool isType(const Sob* sob, SobType type) { return sob->getSobType() == type; }

// Overrides the world's current player while not null; the ownership tests see it through
// selLocalPlayer.
Player* s_localForTests = nullptr;

Player* localPlayer() { return selLocalPlayer(); }
// Null without a universe, so callers check that an owner exists before comparing; otherwise an
// unowned object would match a missing neutral player.
Player* neutralPlayer() { return universe != nullptr ? universe->getPlayer(-1) : nullptr; }

// Allied with the local player (the local player counts as its own ally).
bool alliedWithLocal(const Player* owner) { return Ship::playersAllied(localPlayer(), owner); }

// Null for a null object or one that is not a ship, which lets callers test the type and fetch the
// pointer in one step.
Ship* shipOf(Sob* sob) { return sob != nullptr && isType(sob, SobType::Ship) ? sob->getShipPtr() : nullptr; }

// The attack family lets the type be attacked: no family, or a family whose "numParam" is
// not 0. The index is read directly: the lookup reports a missing family each time.
bool attackFamilyAllows(const Sob* sob) {
  const SobStatic* s = sob->getStatic();
  if (s == nullptr || s->m_attackFamily < 0) return true;
  const Family* family = s->GetAttackFamily();
  return family == nullptr || family->numParam != 0;
}

// The predicates here rely on two values: 0 rules a subsystem out for attack and focus, and 2 is
// required for retiring it.
int32_t healthType(const Sob* subsystem) { return sensorsUpCalls().hardpointHealthType(subsystem); }

bool hasCommandData(const Ship* ship, CommandType type) {
  const ShipStatic* s = ship->getStatic();
  return s != nullptr && s->m_config.getCommandStaticInfo(type) != nullptr;
}

// The type's data of its ability managers: a ship of a type with the data has the manager.
const ShipConfig* configOf(const Ship* ship) { return ship->getStatic() != nullptr ? &ship->getStatic()->m_config : nullptr; }

// Accepts a null ship, so the result of a subsystem's ship lookup can be passed in without a
// check.
bool ableTo(const Ship* ship, AbilityType ability) { return ship != nullptr && ship->isCurrentlyAble(ability); }

// The capture state of the ship's capture manager (0 without one); a test's stand-in first.
int32_t CaptureState(Ship* ship) {
  if (sensorsUpCalls().captureState.filled()) return sensorsUpCalls().captureState(ship);
  const CaptureManager* capture = CaptureManager::of(ship);
  return capture != nullptr ? capture->m_activationState : 0;
}

// Capturable by its owner's standing and the capture state of the ship being taken.
bool captureJudged(const Sob* sob, int32_t state) {
  // State 0 refuses whoever the owner is. State 2 accepts whoever the owner is, and any other
  // state needs an enemy or neutral owner: an allied ship in state 1 is refused, in state 2 it is
  // accepted.
  if (state == 0) return false;
  return selIsSobEnemy(const_cast<Sob*>(sob)) || (selOwnerOf(sob) != nullptr && selOwnerOf(sob) == neutralPlayer()) ||
         state == 2;
}

}  // namespace

// The override is looked at first, so tests can run without a universe; with neither, the result
// is null.
Player* selLocalPlayer() {
  if (s_localForTests != nullptr) return s_localForTests;
  return universe != nullptr ? universe->getCurrentPlayer() : nullptr;
}

void selSetLocalPlayerForTests(Player* player) { s_localForTests = player; }

// Ownership lives in the mesh layer, so an object without that layer has no owner and fails the
// own, ally and enemy tests alike.
Player* selOwnerOf(const Sob* sob) {
  SobWithMesh* mesh = sob != nullptr ? const_cast<Sob*>(sob)->getSobMeshPtr() : nullptr;
  return mesh != nullptr ? mesh->getPlayerOwner() : nullptr;
}

bool selIsShipOrSubSystem(const Sob* sob) { return isType(sob, SobType::Ship) || isType(sob, SobType::SubSystem); }

// The object's own flag is tested first, then the rules of its type. Types other than ship,
// waypoint and subsystem are refused.
bool selIsSobSelectable(Sob* sob) {
  if (sob == nullptr || unselectable(sob)) return false;
  if (Ship* ship = shipOf(sob)) {
    const uint32_t flags = ship->getDeterministicFlags();
    if ((flags & (Sob::FlagZombie | Sob::FlagInHyperspace)) != 0) return false;
    Squadron* squadron = ship->getSquadron();
    Command* command = squadron != nullptr ? squadron->getActiveCommand() : nullptr;
    // A ship with no squadron, or whose squadron has no active command, skips this test and stays
    // selectable.
    if (command != nullptr) {
      const CommandType type = command->getCommandType();
      const bool jumpOrParade = type == COMMAND_Hyperspace || type == COMMAND_Parade || type == COMMAND_RallyParade;
      // A hyperspace or parade command locks the ship out of selection unless the command itself
      // allows passive actions at that moment.
      if (jumpOrParade && !command->allowPassiveActions()) return false;
    }
    return true;
  }
  if (isType(sob, SobType::Waypoint)) return true;
  if (isType(sob, SobType::SubSystem)) {
    // A subsystem follows its ship: a zombie ship, or one in hyperspace, takes its subsystems out
    // of selection too. The recursion goes one level deep when the carrier is a ship.
    Ship* ship = sensorsUpCalls().subsystemShip(sob);
    return ship != nullptr && selIsSobSelectable(ship);
  }
  return false;
}

bool selIsSobSelected(Sob* sob) { return sob != nullptr && sob->isSelected(); }

bool selIsSobCurrentPlayers(Sob* sob) {
  if (sob == nullptr || unselectable(sob)) return false;
  // Waypoints are accepted without an owner test.
  if (isType(sob, SobType::Waypoint)) return true;
  return selIsShipOrSubSystem(sob) && selOwnerOf(sob) != nullptr && selOwnerOf(sob) == localPlayer();
}

// Narrower than selIsSobCurrentPlayers: subsystems and waypoints are refused even when they belong
// to the local player.
bool selIsSobControllableShip(Sob* sob) {
  return sob != nullptr && !unselectable(sob) && isType(sob, SobType::Ship) && selOwnerOf(sob) != nullptr &&
         selOwnerOf(sob) == localPlayer();
}

bool selIsSobAlly(Sob* sob) {
  if (sob == nullptr || !selIsShipOrSubSystem(sob)) return false;
  const Player* owner = selOwnerOf(sob);
  // The local player counts as their own ally in alliedWithLocal, so own objects have to be
  // excluded explicitly here.
  return owner != nullptr && owner != localPlayer() && alliedWithLocal(owner);
}

bool selIsSobEnemy(Sob* sob) {
  if (sob == nullptr || !selIsShipOrSubSystem(sob)) return false;
  const Player* owner = selOwnerOf(sob);
  // The neutral player is excluded before the alliance test, since not being allied would
  // otherwise make neutral objects enemies. An unowned object is neither ally nor enemy.
  return owner != nullptr && owner != neutralPlayer() && !alliedWithLocal(owner);
}

bool selIsSobGuardable(Sob* sob) {
  // Only enemies are excluded by standing, so own, allied, neutral and unowned ships can be
  // guarded.
  return sob != nullptr && !unselectable(sob) && isType(sob, SobType::Ship) && !selIsSobEnemy(sob);
}

bool selIsSobAttackable(Sob* sob) {
  if (sob == nullptr) return false;
  if (isType(sob, SobType::Ship)) return attackFamilyAllows(sob) && selIsSobEnemy(sob);
  if (isType(sob, SobType::SubSystem)) {
    // Besides the tests a ship gets, a subsystem needs a nonzero health type.
    return selOwnerOf(sob) != nullptr && attackFamilyAllows(sob) && healthType(sob) != 0 && selIsSobEnemy(sob);
  }
  return false;
}

// Drops the enemy test of selIsSobAttackable, so own, allied and neutral ships pass, and adds
// missiles and dust clouds as targets.
bool selIsSobForceAttackable(Sob* sob) {
  if (sob == nullptr) return false;
  switch (sob->getSobType()) {
    case SobType::Ship:
    case SobType::Missile:
      return attackFamilyAllows(sob);
    case SobType::DustCloud:
      return true;
    case SobType::SubSystem:
      return attackFamilyAllows(sob) && healthType(sob) != 0;
    default:
      return false;
  }
}

bool selIsSobFocusable(Sob* sob) {
  if (sob == nullptr) return false;
  switch (sob->getSobType()) {
    case SobType::WeaponFire:
    case SobType::Volume:
    case SobType::Nebula:
    case SobType::DefenseField:
      return false;
    // Missiles and subsystems are decided before the default case, so the not-selectable flag does
    // not keep the camera focus from them.
    case SobType::Missile:
      return true;
    case SobType::SubSystem:
      return healthType(sob) != 0;
    default:
      return !unselectable(sob);
  }
}

bool selIsSobCapturable(Sob* sob) {
  if (sob == nullptr || unselectable(sob)) return false;
  if (Ship* ship = shipOf(sob)) {
    const ShipConfig* config = configOf(ship);
    // A ship's type must carry capture data before its state is asked for.
    return config != nullptr && config->captureStatic != nullptr &&
           captureJudged(sob, CaptureState(ship));
  }
  if (isType(sob, SobType::SubSystem)) {
    Ship* ship = sensorsUpCalls().subsystemShip(sob);
    // The standing is that of the subsystem's own owner, while the capture state is read from the
    // ship carrying it.
    return ship != nullptr && captureJudged(sob, CaptureState(ship));
  }
  return false;
}

bool selIsLatchRepairable(Sob* sob) {
  Ship* ship = shipOf(sob);
  if (ship == nullptr || configOf(ship) == nullptr || configOf(ship)->repairManagerStatic == nullptr) return false;
  const Player* owner = selOwnerOf(sob);
  if (owner == nullptr) return false;
  // An own ship must also be selectable; an allied one is accepted whatever its selection flag
  // says.
  if (owner == localPlayer()) return !unselectable(sob);
  return alliedWithLocal(owner);
}

bool selIsSobDamaged(Sob* sob) { return sob != nullptr && sob->getCurrentHealth() < sob->getMaxHealth(); }

bool selIsSobSalvageable(Sob* sob) {
  Ship* ship = shipOf(sob);
  return ship != nullptr && configOf(ship) != nullptr && configOf(ship)->salvageManagerStatic != nullptr;
}

bool selIsSobAResource(Sob* sob) {
  return sob != nullptr && (isType(sob, SobType::Asteroid) || isType(sob, SobType::Salvage));
}

bool selIsSobHarvestable(Sob* sob) {
  if (!selIsSobAResource(sob)) return false;
  // The type tag alone does not prove the object is a Resource, so the cast is checked; one with
  // nothing left to harvest is refused as well.
  const auto* resource = dynamic_cast<const Resource*>(sob);
  return resource != nullptr && resource->getResourceValue().raw > 0;
}

bool selIsSobAWaypoint(Sob* sob) { return sob != nullptr && isType(sob, SobType::Waypoint); }

bool selIsSobLatched(Sob* sob) {
  if (sob == nullptr || unselectable(sob)) return false;
  if (isType(sob, SobType::Waypoint)) return true;
  if (!isType(sob, SobType::Ship)) return false;
  const SobRigidBody* body = sob->getSobRigidBodyPtr();
  return body != nullptr && body->isLatched();
}

bool selShipCanDock(Sob* sob) {
  Ship* ship = shipOf(sob);
  if (ship == nullptr || ship->getStatic() == nullptr) return false;
  // The cast gives null both when the type has no dock command data and when the data is of
  // another class, so one test covers both.
  const auto* dock = dynamic_cast<const DockCommandStaticInfo*>(ship->getStatic()->m_config.getCommandStaticInfo(COMMAND_Dock));
  // Either the type's flag or the ship's own override permits docking, but the dock ability must
  // also be available right now.
  return dock != nullptr && (dock->m_flag || ship->m_overrideDock) && ableTo(ship, AB_Dock);
}

bool selCanSobScuttle(Sob* sob) {
  if (Ship* ship = shipOf(sob)) {
    // A ship that is sleeping, in hyperspace or dead cannot be scuttled. The squadron is asked
    // about hyperspace separately from the ship's own flag, and a ship without a squadron is
    // refused.
    const uint32_t gone = Sob::FlagSleeping | Sob::FlagInHyperspace | Sob::FlagDead;
    const Squadron* squadron = ship->getSquadron();
    return ableTo(ship, AB_Scuttle) && (ship->getDeterministicFlags() & gone) == 0 && squadron != nullptr &&
           !squadron->isInHyperspace();
  }
  // Anything that is not a ship can pass only as a retireable subsystem.
  return selIsRetireableSubSystem(sob);
}

bool selIsRetireableSubSystem(Sob* sob) {
  if (sob == nullptr || unselectable(sob) || !isType(sob, SobType::SubSystem)) return false;
  if (selOwnerOf(sob) == nullptr || selOwnerOf(sob) != localPlayer()) return false;
  // The ability belongs to the carrying ship, the health type to the subsystem itself; both must
  // agree.
  return ableTo(sensorsUpCalls().subsystemShip(sob), AB_Retire) && healthType(sob) == 2;
}

namespace {
// A stand-in a test puts in the up-call goes first; else the ship's manager answers.
bool CloakCanToggle(Ship* ship) {
  if (sensorsUpCalls().cloakCanToggle.filled()) return sensorsUpCalls().cloakCanToggle(ship);
  const CloakManager* cloak = CloakManager::of(ship);
  return cloak != nullptr && (cloak->canActivateCloaking() || cloak->canShutDownCloaking());
}
bool DefenseFieldCanToggle(Ship* ship) {
  if (sensorsUpCalls().defenseFieldCanToggle.filled()) return sensorsUpCalls().defenseFieldCanToggle(ship);
  const DefenseFieldManager* field = DefenseFieldManager::of(ship);
  return field != nullptr && (field->canActivate() || field->canShutDown());
}
}  // namespace

bool selCanUseDefenseField(Sob* sob) {
  Ship* ship = shipOf(sob);
  return ship != nullptr && configOf(ship) != nullptr && configOf(ship)->defenseFieldManagerStatic != nullptr &&
         ableTo(ship, AB_DefenseField) && DefenseFieldCanToggle(ship);
}

bool selCanCloakOrDeCloak(Sob* sob) {
  Ship* ship = shipOf(sob);
  // Passes when the cloak can be switched either way, so a cloaked ship that can shut its cloak
  // down qualifies as well as an uncloaked one that can raise it.
  return ship != nullptr && configOf(ship) != nullptr && configOf(ship)->cloakStatic != nullptr && ableTo(ship, AB_Cloak) &&
         CloakCanToggle(ship);
}

bool selIsSobSingleHyperspaceGate(Sob* sob) {
  Ship* ship = shipOf(sob);
  if (ship == nullptr || selIsSobEnemy(sob) || !hasCommandData(ship, COMMAND_FormHyperspaceGate)) return false;
  bool hasPartner = false;
  const int32_t state = sensorsUpCalls().formGateState(ship, &hasPartner);
  // A gate still counts as single without a partner, whatever its state. With a partner it counts
  // only for a negative state or state 1, so state 2 with a partner gives false.
  return state < 0 || state == 1 || !hasPartner;
}

bool selIsSobReadyHyperspaceGate(Sob* sob) {
  Ship* ship = shipOf(sob);
  if (ship == nullptr || selIsSobEnemy(sob)) return false;
  bool hasPartner = false;
  // The call needs somewhere to write the partner flag, but the answer here rests on the state
  // alone.
  return sensorsUpCalls().formGateState(ship, &hasPartner) == 2;
}

bool selShipIsCurrentlyAble(Sob* sob, void* data) {
  if (sob == nullptr || data == nullptr || unselectable(sob)) return false;
  // The datum is read as an AbilityType without any check, so the caller must point at exactly
  // that type; an object that is not a ship becomes null and answers false.
  return ableTo(shipOf(sob), *static_cast<const AbilityType*>(data));
}

bool selShipIsCurrentlyAbleExt(Sob* sob, void* data) {
  if (data == nullptr) return false;
  // Reads two consecutive values, so the datum must point at an array of at least two; a pointer
  // to a single ability would be read past its end.
  const auto* abilities = static_cast<const AbilityType*>(data);
  Ship* ship = shipOf(sob);
  return ableTo(ship, abilities[0]) && ableTo(ship, abilities[1]);
}

bool selIsSobType(Sob* sob, void* data) {
  return sob != nullptr && data != nullptr && sob->getSobType() == *static_cast<const SobType*>(data);
}

bool selIsAttackFamily(Sob* sob, void* data) {
  if (sob == nullptr || data == nullptr || sob->getStatic() == nullptr) return false;
  // Compares the stored index without looking the family up, so types with no family can be found
  // by passing the same negative index.
  return sob->getStatic()->m_attackFamily == *static_cast<const int32_t*>(data);
}

/*
 * Runs one salvager's trip as a state machine: approach the target, latch to it, reverse the latch
 * so that the salvager carries the target, haul it to a dock and finally parade there. Each update
 * advances at most into the next stage's wait, and false ends the command. The target's
 * SalvageManager grants the salvager its place and latch point, and the two ships' latch managers
 * hold the tow. Resetting gives all of these back and starts over with the same target.
 */
#include "game/commands/salvagecommand.h"
#include "game/commands/commandlookups.h"

#include <cstdint>

#include "app/savegame/savegamedata.h"
#include "game/commands/commandanim.h"
#include "game/commands/dockcommand.h"
#include "game/commands/paradecommand.h"
#include "game/ships/salvagemanager.h"
#include "game/ships/ship.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationcommand.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/squadron.h"
#include "game/world/dynamicpoint.h"
#include "game/world/sob/latchmanager.h"

using commandlookups::AliveShip;

namespace {

// Squared distance within which the approach counts as arrived.
constexpr float kArrivedSqr = 10000.0f;
// Used when the static info is of another type; the approach goal then lies 0.7 * 200 = 140 units
// from the target.
constexpr float kDefaultApproach = 200.0f;

}  // namespace

const SaveData SalvageCommand::kSaveRows[2] = {
    VR2_SAVE_ROW(SalvageCommand, m_State, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(SalvageCommand, m_target, 1, 4, SK_SobID, SDF_Deterministic),
};

SalvageCommand::SalvageCommand(Squadron* squadron, const SobID& target, CommandOrigin origin)
    : Command(squadron, origin), m_target(target) {}

bool SalvageCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "SalvageCommand", kSaveRows, 2) && Command::save(data, type);
}

bool SalvageCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "SalvageCommand", kSaveRows, 2)) return false;
  // The state is put back in range before failing, so the member never keeps a value outside the
  // enum.
  if (m_State < StartSalvage || m_State > HaulingToDock) {
    const int32_t state = m_State;
    m_State = StartSalvage;
    return data->fail("the chunk SalvageCommand holds the unknown state %d", state);
  }
  return Command::restore(data);
}

// A repeated order for the same target is refused and the running trip goes on; any other kind of
// command, or a salvage of another target, may interrupt.
bool SalvageCommand::canBeInterrupted(CommandType, Command* command) {
  const auto* other = dynamic_cast<const SalvageCommand*>(command);
  return other == nullptr || other->m_target.getID() != m_target.getID();
}

// While latching and hauling the two ships have to touch, so the target is exempt from collision
// and avoidance; during the approach it is not.
Sob* SalvageCommand::getSobToNotCollideWith() const {
  return m_State == LatchingToTarget || m_State == HaulingToDock ? m_target.getSobPtr() : nullptr;
}

Sob* SalvageCommand::getSobToNotAvoid() const { return getSobToNotCollideWith(); }

const vector3& SalvageCommand::getDestinationDtrm() const {
  if (Sob* target = m_target.getSobPtr()) return target->getPosition();
  return Command::getDestinationDtrm();
}

const vector3& SalvageCommand::getDestinationVis() const {
  if (Sob* target = m_target.getSobPtr()) return target->getInterpolData().getInterpolPosition();
  return Command::getDestinationVis();
}

void SalvageCommand::resetCommand() {
  Ship* salvager = m_pSquadron != nullptr ? m_pSquadron->getFirstShip() : nullptr;
  if (ShipStateOn(salvager, MADS_ResourceDo) || ShipStateOn(salvager, MADS_ResourceStart))
    SetShipState(salvager, MADS_ResourceEnd);
  if (Ship* target = AliveShip(m_target)) {
    if (SalvageManager* manager = SalvageManager::of(target)) manager->unRegisterShip(salvager);
    // Only a tow held by this salvager is released; a target latched to another ship stays there.
    if (salvager != nullptr && target->getWhatWeAreLatchedTo() == salvager && salvager->getLatchManager() != nullptr)
      salvager->getLatchManager()->unLatchObject(target);
  }
  m_State = StartSalvage;
}

void SalvageCommand::cleanUpCommand() {
  resetCommand();
  Command::cleanUpCommand();
}

// Aims at a point on the salvager's side of the target, defined relative to the target rather than
// as a fixed position. With an approach distance of 200, a salvager 1000 units away along x gets
// the offset 140 along x.
void SalvageCommand::moveToTarget(Sob* target) {
  Formation* main = m_pSquadron->getMainFormation();
  const Ship* salvager = m_pSquadron->getFirstShip();
  if (main == nullptr || salvager == nullptr) return;
  const auto* info = dynamic_cast<const SalvageCommandStaticInfo*>(getStaticInfo());
  const float approach = info != nullptr ? info->m_approachDistance : kDefaultApproach;
  vector3 towardsUs = salvager->getPosition() - target->getPosition();
  towardsUs.NormalizeToLength(0.7f * approach);
  DynamicPoint point;
  point.UseSpaceObject(target);
  point.setOffset(towardsUs, false);
  FormationTargetInfo goal;
  goal.setDynamicPoint(point);
  goal.setDoPathFinding(true);
  main->Move(goal);
  m_State = ApproachingTarget;
}

bool SalvageCommand::update(float) {
  Ship* target = AliveShip(m_target);
  SalvageManager* manager = SalvageManager::of(target);
  Ship* salvager = m_pSquadron != nullptr ? m_pSquadron->getFirstShip() : nullptr;
  Formation* main = m_pSquadron != nullptr ? m_pSquadron->getMainFormation() : nullptr;
  if (manager == nullptr || salvager == nullptr || main == nullptr) return false;
  // moveToTarget changes the state, so a fresh command goes straight on to the approach check in
  // the same update.
  if (m_State == StartSalvage) {
    if (ShipStateOn(salvager, MADS_ResourceDo) || ShipStateOn(salvager, MADS_ResourceStart))
      SetShipState(salvager, MADS_ResourceEnd);
    moveToTarget(target);
  }
  if (m_State == ApproachingTarget) {
    // Registration is tried only after arrival, within 100 units (squared, 10000). If the manager
    // refuses, the state stays and the next update asks again.
    if (main->finishedMovementGoals(false, kArrivedSqr, false) && manager->registerShip(salvager)) {
      SetShipState(salvager, MADS_ResourceStart);
      if (const LatchPointManagerStatic::Point* point = manager->getPointFor(salvager))
        main->Latch(m_target, point->first, point->second, true);
      m_State = LatchingToTarget;
    }
    return true;
  }
  if (m_State == LatchingToTarget) {
    const FormationCommand* command = main->getCommand();
    if (command != nullptr && command->getType() == FC_Latch && !salvager->isLatched()) return true;
    // The salvager carries a target that hangs on nothing else, once the target's latch has
    // brought it into place (the tow keeps the offset the reversal finds).
    if (salvager->getWhatWeAreLatchedTo() != target || target->isLatched()) return false;
    LatchManager* targetLatches = target->getLatchManager();
    LatchManager* salvagerLatches = salvager->getLatchManager();
    if (targetLatches == nullptr || salvagerLatches == nullptr) return false;
    if (!targetLatches->hasObjectFinishedInterpolation(salvager->getSobID())) return true;
    // The salvager lets go before it takes the target, otherwise each ship would hang on the
    // other.
    targetLatches->unLatchObject(salvager);
    // The transpose of a rotation is its inverse, so this takes world vectors into the salvager's
    // frame. If the salvager's x axis points along world y, a target at world offset (0, 30, 0) is
    // latched at (30, 0, 0).
    matrix3 toBody = salvager->getCoordSys();
    toBody.Transpose();
    salvagerLatches->latchObject(target, (target->getPosition() - salvager->getPosition()) * toBody,
                                 target->getCoordSys() * toBody, false);
    Ship* dock = DockCommand::getClosestShipToDockWith(salvager, DockCommand::AnyPath);
    if (dock == nullptr) {
      // With nowhere to haul to, the fresh tow is undone before the command ends.
      salvagerLatches->unLatchObject(target);
      return false;
    }
    // Set before the command goes inactive, so that its next update after the dock continues in
    // the hauling branch.
    m_State = HaulingToDock;
    m_pSquadron->makeCurrentCommandInactive();
    m_pSquadron->orderDockCommand(dock->getSobID(), static_cast<uint32_t>(m_pSquadron->getPlayerIndex()), CO_Game, false);
    return true;
  }
  if (m_State == HaulingToDock) {
    SetShipState(salvager, MADS_ResourceEnd);
    if (Ship* home = DockCommand::getClosestShipToDockWith(salvager, DockCommand::AnyPath)) {
      Squadron* squadron = m_pSquadron;
      // The parade order may delete this command, so the squadron and the address are copied to
      // locals first and no member may be used after the call. The address is only compared, never
      // dereferenced.
      const uintptr_t self = reinterpret_cast<uintptr_t>(this);
      squadron->orderParadeCommand(home->getSobID(), static_cast<uint32_t>(squadron->getPlayerIndex()), CO_Game,
                                   ParadeCommand::ParadeFly);
      // A parade that replaced this command deleted it: true keeps the squadron from looking
      // at it again.
      return reinterpret_cast<uintptr_t>(squadron->getActiveCommand()) != self;
    }
  }
  return false;
}

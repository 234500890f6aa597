/*
 * Runs a boarding operation as a state machine that update advances, one call at a time, until it
 * returns false. The usual path is approach, closing, taking a point, latching and latched; losing
 * sight of the target while closing branches off to a search, which leads back to the approach or
 * to failure. The first ship stands for the whole squadron in the distance, registration and latch
 * tests. Letting go goes through unLatch, whether from failure, clean-up or a target that no
 * longer qualifies, and it leaves the state at CaptureReleased.
 */
#include "game/commands/capturecommand.h"
#include "game/commands/commandlookups.h"

#include "app/savegame/savegamedata.h"
#include "core/math/collision.h"
#include "game/commands/commandanim.h"
#include "game/commands/guardcommand.h"
#include "game/commands/repaircommand.h"
#include "game/commands/retirecommand.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/ships/capturemanager.h"
#include "game/ships/ship.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/upcalls.h"
#include "game/world/dynamicpoint.h"
#include "game/world/itweak.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/sob/visibility.h"

using commandlookups::AliveShip;

namespace {

SaveObject* constructCapture(SaveGameData* data) { return new CaptureCommand(data); }

// Squared distance within which a search at the last known position has arrived.
constexpr float kSearchArrivedSqr = 90000.0f;
// Squared distance beyond which a squadron refused a latch point approaches again.
constexpr float kReapproachSqr = 640000.0f;
constexpr float kDefaultStartLatchDistance = 600.0f;

// This distance is added to the target's bounding radius, so it is measured from the hull sphere
// and not from the centre.
float StartLatchDistance() {
  const ITweak* tweak = ITweak::i();
  return tweak != nullptr ? tweak->capture.startLatchCommandDistance : kDefaultStartLatchDistance;
}

void EachShip(Squadron* squadron, void (*each)(Ship* ship)) {
  for (Sob* sob : squadron->getShips())
    if (Ship* ship = sob->getShipPtr()) each(ship);
}

}  // namespace

// The row count is repeated as 3 in save and restore; a new row needs all three places changed.
const SaveData CaptureCommand::kSaveRows[3] = {
    VR2_SAVE_ROW(CaptureCommand, m_Target, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(CaptureCommand, m_State, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(CaptureCommand, m_lastKnownPosition, 1, 12, SK_Records, SDF_Deterministic),
};

// The registrations are chained with &&, so the first one that fails keeps the later ones from
// being tried.
bool CaptureCommand::install() {
  return SaveObjectRegistryInstall("CaptureCommand", &constructCapture) &&
         GuardCommand::install() && RepairByLatchingCommand::install() && RetireCommand::install();
}

CaptureCommand::CaptureCommand(Squadron* squadron, const SobID& target, CommandOrigin origin)
    : Command(squadron, origin), m_Target(target) {
  // A target already dead at this point leaves the position at its default; the first update then
  // fails the command before using it.
  if (Sob* alive = target.getAliveSobPtr()) m_lastKnownPosition = alive->getPosition();
}

bool CaptureCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "CaptureCommand", kSaveRows, 3) && Command::save(data, type);
}

bool CaptureCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "CaptureCommand", kSaveRows, 3)) return false;
  if (m_State < CaptureApproach || m_State > CaptureReleased) {
    const int32_t state = m_State;
    // The state is put back into range before the failure is reported, so the object does not keep
    // a value the switch in update has no case for.
    m_State = CaptureApproach;
    return data->fail("the chunk CaptureCommand holds the unknown state %d", state);
  }
  return Command::restore(data);
}

bool CaptureCommand::canBeInterrupted(CommandType, Command* command) {
  // A null command or one of another type gives a null cast and may interrupt; only a capture with
  // the same target id is refused.
  const auto* other = dynamic_cast<const CaptureCommand*>(command);
  return other == nullptr || other->m_Target.getID() != m_Target.getID();
}

// The exemption starts at CaptureLatched; in the other states, CaptureLatching included, this
// gives null.
Sob* CaptureCommand::getSobToNotAvoid() const { return m_State == CaptureLatched ? m_Target.getSobPtr() : nullptr; }
Sob* CaptureCommand::getSobToNotCollideWith() const { return getSobToNotAvoid(); }

const vector3& CaptureCommand::getDestinationDtrm() const {
  // The search is tested first, so that the real position of a target out of sight is not given as
  // the destination.
  if (m_State == CaptureSearching) return m_lastKnownPosition;
  if (Sob* target = m_Target.getAliveSobPtr()) return target->getPosition();
  return Command::getDestinationDtrm();
}

const vector3& CaptureCommand::getDestinationVis() const {
  if (m_State == CaptureSearching) return m_lastKnownPosition;
  if (Sob* target = m_Target.getAliveSobPtr()) return target->getInterpolData().getInterpolPosition();
  return Command::getDestinationVis();
}

void CaptureCommand::resetCommand() {
  cleanUpCommand();
  // Must follow the clean-up: set earlier, it would hide the latched state from cleanUpCommand and
  // the ships would stay latched. It also replaces the CaptureReleased that unLatch leaves.
  m_State = CaptureApproach;
}

void CaptureCommand::cleanUpCommand() {
  if (m_pSquadron != nullptr) EachShip(m_pSquadron, [](Ship* ship) { SetShipState(ship, MADS_CodeGreen); });
  // Only these two states can hold latches. unLatch moves on to CaptureReleased, so a repeated
  // clean-up does not release twice.
  if (m_State == CaptureLatching || m_State == CaptureLatched) unLatch();
  Command::cleanUpCommand();
}

void CaptureCommand::unLatch() {
  if (m_pSquadron == nullptr) return;
  Ship* target = AliveShip(m_Target);
  // With the target gone there is no latch manager to ask, but the boarding effects still stop and
  // the formation is still halted.
  LatchManager* latches = target != nullptr ? target->getLatchManager() : nullptr;
  const ShipsUpCalls& up = shipsUpCalls();
  for (Sob* sob : m_pSquadron->getShips()) {
    Ship* ship = sob->getShipPtr();
    if (ship == nullptr) continue;
    up.effect(*ship, Ship::Effect::Boarding, false);
    // A ship latched to something other than this target keeps its latch.
    if (latches != nullptr && ship->getWhatWeAreLatchedTo() == target) latches->unLatchObject(ship);
  }
  // The new goal is the formation's present position as a fixed point, so the goal no longer
  // refers to the target when the formation stops.
  if (Formation* main = m_pSquadron->getMainFormation()) {
    DynamicPoint here;
    here.UseVector(main->getPosition());
    FormationTargetInfo goal;
    goal.setDynamicPoint(here);
    main->Move(goal);
    main->stop();
  }
  EachShip(m_pSquadron, [](Ship* ship) { SetShipState(ship, MADS_CaptureInActive); });
  m_State = CaptureReleased;
}

// The goal is the object itself, not a copy of its position. The squadron must have a first
// formation, which update checks before calling.
void CaptureCommand::trackTarget(Sob* target) {
  DynamicPoint point;
  point.UseSpaceObject(target);
  FormationTargetInfo goal;
  goal.setDynamicPoint(point);
  m_pSquadron->getMainFormation()->Move(goal);
}

// Releases the ships and publishes the event, but does not end the command: the caller must return
// false. The squadron needs a first ship, while target may be null and then goes into the event as
// null.
void CaptureCommand::failed(Sob* target) {
  if (m_State == CaptureLatching || m_State == CaptureLatched) unLatch();
  Ship* first = m_pSquadron->getFirstShip();
  if (GameEventSys* bus = GameEventSys::Instance())
    bus->PublishEvent(GameEvent_ShipCaptureFailed(first->getPlayerOwner(), first, target != nullptr ? target->getShipPtr() : nullptr));
}

bool CaptureCommand::update(float) {
  Squadron* squadron = m_pSquadron;
  Ship* first = squadron != nullptr ? squadron->getFirstShip() : nullptr;
  Formation* main = squadron != nullptr ? squadron->getMainFormation() : nullptr;
  if (first == nullptr || main == nullptr) return false;
  Ship* target = AliveShip(m_Target);
  CaptureManager* manager = CaptureManager::of(target);
  if (target == nullptr || manager == nullptr) {
    failed(target);
    return false;
  }
  // A target of our side, an ally's, or disabled is no capture target (unless forced).
  if (manager->m_activationState != 2 &&
      (target->getPlayerOwner() == squadron->getPlayerOwner() || manager->m_disabledTime > 0.0f ||
       Ship::playersAllied(target->getPlayerOwner(), squadron->getPlayerOwner()))) {
    // A squadron on its latch points lets go first; unLatch sets CaptureReleased, and the switch
    // below then ends the command in this same update. This also applies once the target has come
    // over to our side. Earlier states hold no latch and end at once.
    if (m_State == CaptureLatching || m_State == CaptureLatched)
      unLatch();
    else if (m_State != CaptureReleased)
      return false;
  }
  switch (m_State) {
    case CaptureApproach:
      trackTarget(target);
      m_State = CaptureClosing;
      [[fallthrough]];
    case CaptureClosing: {
      // Refreshed before the visibility test, so a search heads for where the target was in the
      // update that lost sight of it.
      m_lastKnownPosition = target->getPosition();
      // With a radius of 150 and the default 600, reach is 750 and the squared distance is
      // compared with 562500.
      const float reach = target->GetBoundingSphere().radius + StartLatchDistance();
      if ((target->getPosition() - first->getPosition()).lengthSquared() < reach * reach) {
        main->stop();
        m_State = CaptureTakingPoint;
        return true;
      }
      const Player* owner = squadron->getPlayerOwner();
      const bool seen = owner == nullptr ||
                        target->getVisibility()->getLevel(static_cast<unsigned>(owner->getPlayerIndex())) != 0;
      // A scripted capture keeps following an unseen target and does not turn to searching; a
      // squadron without an owner counts as seeing it.
      if (m_commandOrigin != CO_Script && !seen) {
        DynamicPoint point;
        point.UseVector(m_lastKnownPosition);
        FormationTargetInfo goal;
        goal.setDynamicPoint(point);
        main->Move(goal);
        m_State = CaptureSearching;
      }
      return true;
    }
    case CaptureSearching: {
      const Player* owner = squadron->getPlayerOwner();
      if (owner == nullptr || target->getVisibility()->getLevel(static_cast<unsigned>(owner->getPlayerIndex())) != 0) {
        // The formation's goal is still the fixed search point, so the state returns to
        // CaptureApproach, which orders the pursuit anew.
        m_State = CaptureApproach;
        return true;
      }
      // The limit is squared: 90000 means within 300 units of the last known position.
      if (main->finishedMovementGoals(false, kSearchArrivedSqr, true)) {
        failed(target);
        return false;
      }
      return true;
    }
    case CaptureTakingPoint:
      if (manager->registerShip(first)) {
        target->addAttacker(first);
        const auto* info = dynamic_cast<const CaptureCommandStaticInfo*>(getStaticInfo());
        // Moves the latch position off the point along row 1 of its rotation; without capture
        // tuning the formation latches at the point itself.
        const float lift = info != nullptr ? info->m_latchDistance : 0.0f;
        if (const LatchPointManagerStatic::Point* point = manager->getPointFor(first)) {
          matrix3 rotation = point->second;
          main->Latch(m_Target, point->first + rotation.GetRow(1) * lift, rotation, false);
        }
        m_State = CaptureLatching;
      } else if ((target->getPosition() - first->getPosition()).lengthSquared() > kReapproachSqr) {
        // Refused a point and more than 800 units from the target's centre (640000 squared).
        // Nearer than that, the state stays and registration is tried again on the next update.
        trackTarget(target);
        m_State = CaptureClosing;
      }
      return true;
    case CaptureLatching:
      if (first->isLatched()) {
        m_State = CaptureLatched;
        const ShipsUpCalls& up = shipsUpCalls();
        for (Sob* sob : squadron->getShips())
          if (Ship* ship = sob->getShipPtr()) up.effect(*ship, Ship::Effect::Boarding, true);
      }
      return true;
    case CaptureLatched: {
      if (!first->isLatched()) return true;
      const vector3 toTarget = target->getPosition() - first->getPosition();
      float along = 0.0f;
      // The target's centre stands in when no intersection is found or both positions coincide;
      // the length test also keeps the division below from dividing by zero.
      vector3 rangePoint = target->getPosition();
      if (toTarget.lengthSquared() > 0.0f &&
          Collision::FindFirstIntersectionDistance(Collision::Segment(first->getPosition(), toTarget),
                                                   first->getWorldOBB(), along))
        rangePoint = first->getPosition() + toTarget * (along / toTarget.length());
      // Firing waits for the first ship's active state. The loop further down requests that state
      // after this test, so the first shots come in a later update than the request.
      if (ShipStateOn(first, MADS_CaptureActive)) {
        Selection targets(UntrackedMask);
        targets.push_back(target);
        const SquadronsUpCalls& up = squadronsUpCalls();
        for (Sob* sob : main->getShips())
          if (Ship* ship = sob->getShipPtr()) up.fireWeaponsAtPoint(*ship, target, rangePoint, targets);
      }
      for (Sob* sob : squadron->getShips()) {
        Ship* ship = sob->getShipPtr();
        if (ShipStateOn(ship, MADS_CaptureInActive)) SetShipState(ship, MADS_CaptureActive);
      }
      return true;
    }
    case CaptureReleased:
      EachShip(squadron, [](Ship* ship) { SetShipState(ship, MADS_CaptureInActive); });
      return false;
    default:
      return false;
  }
}

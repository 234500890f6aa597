/*
 * Keeps a squadron near a moving object with a small state machine stepped by trailTarget. A step
 * measures how far the target is and whether the target is itself tied to this squadron, then acts
 * on the state: deciding picks between holding beside the target and following it, and the other
 * two fall back to deciding when their condition ends. The states share one offset from the
 * target, set before the moves that use it. State, offset and wait counter are saved, so a loaded
 * command goes on where it stood.
 */
#include "game/commands/trailtargetcommand.h"

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "game/commands/paradecommand.h"
#include "game/ships/ship.h"
#include "game/ships/shipcontroller.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/squadron.h"
#include "game/world/dynamicpoint.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"

namespace {

// Steps a hold move waits for the ships' avoidance to work before it is issued again.
constexpr int32_t kAvoidanceWait = 20;
// A following formation re-aims every this many steps, phased by its first ship's id.
constexpr uint32_t kTrailFollowPeriod = 10;

bool OneOfOurs(const Sob* sob, const Squadron* squadron) {
  const Ship* ship = sob != nullptr ? const_cast<Sob*>(sob)->getShipPtr() : nullptr;
  return ship != nullptr && ship->getSquadron() == squadron;
}

}  // namespace

const SaveData TrailTargetCommand::kSaveRows[3] = {
    VR2_SAVE_ROW(TrailTargetCommand, m_movementState, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(TrailTargetCommand, m_wsOffsetFromTarget, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(TrailTargetCommand, m_timeForAvoidanceToWork, 1, 4, SK_Records, SDF_Deterministic),
};

TrailTargetCommand::TrailTargetCommand(Squadron* squadron, CommandOrigin origin, const vector3& offset)
    : Command(squadron, origin), m_wsOffsetFromTarget(offset) {}

TrailTargetCommand::TrailTargetCommand(SaveGameData* data) : Command(data) {}

bool TrailTargetCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "TrailTargetCommand", kSaveRows, 3) && Command::save(data, type);
}

bool TrailTargetCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "TrailTargetCommand", kSaveRows, 3)) return false;
  if (!SaveCheckRange(data, "TrailTargetCommand", "m_movementState", "a trail's movement state", m_movementState,
                      TrailDeciding, TrailFollowing))
    return false;
  return Command::restore(data);
}

// Compares squares to spare the root: 1.21 is 1.1 squared and 0.81 is 0.9 squared. For a distance
// of 1000, an offset of 1200 is out of place and 800 is not, while 1000 is so unless the velocity
// points back towards the squadron.
bool TrailTargetCommand::outOfPlace(const vector3& offset, const vector3& velocity, float distance) {
  const float r2 = offset.lengthSquared();
  const float d2 = distance * distance;
  if (r2 > 1.21f * d2) return true;
  if (r2 > 0.81f * d2) return dot(offset, velocity) >= 0.0f;
  return false;
}

// Goes from target to ship to squadron to active command; a gap anywhere in that chain means not
// tied.
bool TrailTargetCommand::tiedTo(Sob* target, const Squadron* squadron) {
  const Ship* ship = target != nullptr ? target->getShipPtr() : nullptr;
  const Squadron* owner = ship != nullptr ? ship->getSquadron() : nullptr;
  const Command* active = owner != nullptr ? owner->getActiveCommand() : nullptr;
  if (active == nullptr) return false;
  if (OneOfOurs(active->getSobToNotAvoid(), squadron)) return true;
  if (active->getCommandType() != COMMAND_Parade) return false;
  const auto* parade = dynamic_cast<const ParadeCommand*>(active);
  return parade != nullptr && OneOfOurs(parade->getWhatWeAreParadingWith(), squadron);
}

void TrailTargetCommand::holdBeside(Sob* target) {
  Formation* formation = m_pSquadron->getMainFormation();
  DynamicPoint point;
  // The goal is a plain position worked out now from where the target is, not one bound to the
  // target as in the following move, so it has to be issued again once the target has moved on.
  point.UseVector(target->getPosition() + m_wsOffsetFromTarget);
  FormationTargetInfo goal;
  goal.setDynamicPoint(point);
  goal.setMatchGoalHeading(false);
  goal.setMoveInfinitelyClose(false);
  goal.setDoPathFinding(true);
  formation->Move(goal);
}

void TrailTargetCommand::trailTarget() {
  Sob* target = getTarget();
  if (target == nullptr || m_pSquadron == nullptr) return;
  Formation* formation = m_pSquadron->getMainFormation();
  Ship* first = m_pSquadron->getFirstShip();
  if (formation == nullptr || first == nullptr) return;
  const float distance = getDesiredDistance();
  const vector3 toTarget = target->getPosition() - m_pSquadron->getPositionDtrm();
  const bool away = outOfPlace(toTarget, target->getVelocity(), distance);
  const bool tied = tiedTo(target, m_pSquadron);
  switch (m_movementState) {
    case TrailDeciding: {
      if (tied) return;
      m_wsOffsetFromTarget = first->getPosition() - target->getPosition();
      if (away) {
        // Keeps the direction from the target to the first ship and changes only the length, so
        // the squadron follows on the side it is already on.
        m_wsOffsetFromTarget.NormalizeToLength(distance);
        DynamicPoint point;
        point.UseSpaceObject(target);
        point.setOffset(m_wsOffsetFromTarget, false);
        FormationTargetInfo goal;
        goal.setDynamicPoint(point);
        goal.setMatchGoalHeading(true);
        goal.setMoveInfinitelyClose(true);
        goal.setDoPathFinding(true);
        formation->Move(goal);
        m_movementState = TrailFollowing;
      } else {
        holdBeside(target);
        m_movementState = TrailHolding;
      }
      return;
    }
    case TrailHolding: {
      if (away || tied) {
        m_movementState = TrailDeciding;
        return;
      }
      bool stuck = false;
      for (Sob* sob : m_pSquadron->getShips()) {
        const Ship* ship = sob->getShipPtr();
        const auto* controller = ship != nullptr ? dynamic_cast<const ShipController*>(ship->getShipController()) : nullptr;
        if (controller != nullptr && controller->avoidingForALongTime()) {
          stuck = true;
          break;
        }
      }
      if (!stuck) return;
      // The counter runs only on steps with a stuck ship. It starts at 0, so the first such step
      // issues the hold again at once and sets 20; the next 20 stuck steps count it down, and the
      // one after them issues again.
      if (m_timeForAvoidanceToWork != 0) {
        --m_timeForAvoidanceToWork;
        return;
      }
      // Takes the place the formation has reached as the new offset, so the hold no longer aims at
      // the spot the ships could not get to.
      m_wsOffsetFromTarget = formation->getPosition() - target->getPosition();
      m_timeForAvoidanceToWork = kAvoidanceWait;
      holdBeside(target);
      return;
    }
    case TrailFollowing: {
      // Back in place or tied: the formation stops, and the next step decides again from new
      // measurements.
      if (!away || tied) {
        formation->stop();
        m_movementState = TrailDeciding;
        return;
      }
      const uint32_t frame = universe != nullptr ? universe->getFrameCount() : 0;
      // Adding the id spreads the re-aims of different squadrons over the steps: an id part of 7
      // re-aims at frames 3, 13 and 23.
      if ((frame + first->getSobID().getNumberPartOfID()) % kTrailFollowPeriod == 0) holdBeside(target);
      return;
    }
    default:
      return;
  }
}

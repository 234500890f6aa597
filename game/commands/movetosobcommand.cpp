/*
 * Sends a squadron's main formation to a space object plus an offset and, where the move record
 * allows, keeps re-aiming as the object moves. The first update issues the goal in state 0; later
 * ones, in state 1, refresh it and test whether the move is over. A sub-destination is flown first
 * as a separate leg whose end returns the state to 0, so that issue runs again for the object
 * itself. The destination shown to callers is worked out on request into a cache, except for a
 * plain move, which fills that cache once when it is issued.
 */
#include "game/commands/movetosobcommand.h"

#include <cstddef>

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "game/commands/trailtargetcommand.h"
#include "game/ships/ship.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationcommand.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/squadron.h"
#include "game/world/physics/coordsys.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"

namespace {

SaveObject* constructMoveToSob(SaveGameData* data) { return new MoveToSobCommand(data); }

// Re-aims at a moving target only every this many steps, staggered by the squadron's id.
constexpr uint32_t kFollowPeriod = 8;
// Squared speed across the horizontal plane (20 units per second) above which the formation
// lines up with the target's travel.
constexpr float kLineUpSpeedSqr = 400.0f;

}  // namespace

const SaveData MoveToSobCommand::kSaveRows[5] = {
    VR2_SAVE_ROW(MoveToSobCommand, m_offsetInWorldSpace, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(MoveToSobCommand, m_State, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(MoveToSobCommand, m_target, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(MoveToSobCommand, m_subDestination, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(MoveToSobCommand, m_useSubDestination, 1, 1, SK_Records, SDF_Deterministic),
};

bool MoveToSobCommand::install() {
  return SaveObjectRegistryInstall("MoveToSobCommand", &constructMoveToSob);
}

MoveToSobCommand::MoveToSobCommand(Squadron* squadron, const SobID& target, const vector3& offset, CommandOrigin origin)
    : Command(squadron, origin), m_target(target), m_offsetInWorldSpace(offset) {}

MoveToSobCommand::MoveToSobCommand(SaveGameData* data) : Command(data) {}

bool MoveToSobCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "MoveToSobCommand", kSaveRows, 5) && Command::save(data, type);
}

bool MoveToSobCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "MoveToSobCommand", kSaveRows, 5)) return false;
  SaveNormaliseBool(m_useSubDestination);
  // Only the two states that update acts on are accepted; another value would end the move on the
  // first step after the load.
  if (!SaveCheckRange(data, "MoveToSobCommand", "m_State", "a move's state", m_State, 0, 1)) return false;
  return Command::restore(data);
}

int32_t MoveToSobCommand::recordKind() const {
  const auto* record = dynamic_cast<const MoveToSobCommandStaticInfo*>(getStaticInfo());
  if (record == nullptr) return 0;
  return record->m_plainMove ? 2 : 1;
}

void MoveToSobCommand::useSubDestination(const vector3& point) {
  if (recordKind() != 1) return;
  m_subDestination = point;
  m_useSubDestination = true;
}

// The result refers to the shared cache, which the next call overwrites whether it asks for the
// simulated or the rendered position. A caller that needs both has to copy the first.
const vector3& MoveToSobCommand::destination(bool render) const {
  if (recordKind() == 2) return m_destinationCache;
  Sob* target = m_target.getAliveSobPtr();
  if (target == nullptr) return render ? Command::getDestinationVis() : Command::getDestinationDtrm();
  const vector3& position = render ? target->getInterpolData().getInterpolPosition() : target->getPosition();
  m_destinationCache = position + m_offsetInWorldSpace;
  return m_destinationCache;
}

const vector3& MoveToSobCommand::getDestinationDtrm() const { return destination(false); }
const vector3& MoveToSobCommand::getDestinationVis() const { return destination(true); }

void MoveToSobCommand::resetCommand() {
  m_pSquadron->stopFormations();
  m_State = 0;
}

void MoveToSobCommand::issue(Sob* target) {
  Squadron* squadron = m_pSquadron;
  squadron->FormFormations(1);
  FormationTargetInfo goal;
  goal.setMatchGoalHeading(false);
  goal.setMoveInfinitelyClose(true);
  goal.setDoPathFinding(true);
  DynamicPoint point;
  // A plain move aims at a world point fixed now: with the target at (1000, 0, 0) and an offset of
  // (0, 0, 500) that is (1000, 0, 500), however far the target travels later. The other cases aim
  // at the sub-destination or at the object itself.
  if (recordKind() == 2) {
    squadron->disableCommands();
    m_destinationCache = target->getPosition() + m_offsetInWorldSpace;
    point.UseVector(m_destinationCache);
  } else if (m_useSubDestination) {
    point.UseVector(m_subDestination);
  } else {
    point.UseSpaceObject(target);
    point.setOffset(m_offsetInWorldSpace, false);
  }
  goal.setDynamicPoint(point);
  squadron->getMainFormation()->Move(goal);
  m_State = 1;
}

void MoveToSobCommand::follow(Sob* target) {
  matrix3 orientation = matrix3::ident;
  const vector3& velocity = target->getVelocity();
  // Vertical speed is left out, so a steep climb alone does not turn the formation. A velocity of
  // (15, 90, 10) gives 225 + 100 = 325 and keeps the identity, while (20, 0, 5) gives 425 and
  // lines up with the travel.
  if (velocity.x * velocity.x + velocity.z * velocity.z > kLineUpSpeedSqr) {
    physCreateCoordSysFromHeading(orientation, vector3(velocity.x, 0.0f, velocity.z));
    matrix3 transposed = target->getCoordSys();
    // The transpose of a rotation is its inverse, so this turns the world facing into one relative
    // to the target. For a target flying level along its own heading the two cancel out to the
    // identity.
    orientation = orientation * transposed.Transpose();
  }
  DynamicPoint point;
  point.UseSpaceObject(target);
  point.setOffset(m_offsetInWorldSpace, false);
  point.setOrientation(orientation);
  point.setVelocity(velocity);
  FormationTargetInfo goal;
  goal.setDynamicPoint(point);
  goal.setMoveInfinitelyClose(true);
  goal.setDoPathFinding(true);
  goal.setMatchGoalHeading(true);
  m_pSquadron->getMainFormation()->Move(goal);
}

bool MoveToSobCommand::targetIgnoresUs(Sob* target) const { return TrailTargetCommand::tiedTo(target, m_pSquadron); }

bool MoveToSobCommand::update(float) {
  Squadron* squadron = m_pSquadron;
  Sob* target = m_target.getAliveSobPtr();
  if (squadron == nullptr || squadron->getShipCount() == 0 || target == nullptr) return false;
  switch (m_State) {
    case 0:
      issue(target);
      return true;
    case 1: {
      Formation* formation = squadron->getMainFormation();
      const bool follows = recordKind() == 1;
      // This leg returns before the tests below, so neither a target whose command ignores this
      // squadron nor an ended formation command stops the move until the sub-destination is done.
      if (follows && m_useSubDestination) {
        if (formation->finishedPathAsFarAsItGoes(10000.0f)) {
          m_useSubDestination = false;
          m_State = 0;
        }
        return true;
      }
      const uint32_t frame = universe != nullptr ? universe->getFrameCount() : 0;
      // A squadron with id 13 re-aims in frames 3, 11 and 19, where the sum is 16, 24 and 32.
      // Other ids fall on other frames, which spreads the path finding over the steps.
      if (follows && (squadron->getID() + frame) % kFollowPeriod == 0) follow(target);
      // Read after follow, because the Move given there may have replaced the formation's command.
      const FormationCommand* command = formation->getCommand();
      if (targetIgnoresUs(target) || command == nullptr || command->getType() != FC_Move) {
        formation->stop();
        return false;
      }
      return true;
    }
    default:
      return false;
  }
}

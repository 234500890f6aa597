/*
 * Runs a squadron's flight to a fixed point as a small state machine driven by update. State 0
 * gives one goal to every formation and moves on to 1, which watches the main formation until its
 * command is gone and gives derived classes their chance to look for an attack. A sub-destination
 * is a leg of its own: its end clears the flag and returns the state to 0, so the same issuing
 * code then aims at the real destination. Whatever else sets the state to 0, a reset or a
 * suspending attack, likewise makes the next update issue the move afresh.
 */
#include "game/commands/movecommand.h"

#include <cstddef>

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "game/players/gameevents.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/squadron.h"

namespace {

SaveObject* constructMove(SaveGameData* data) { return new MoveCommand(data); }

}  // namespace

const SaveData MoveCommand::kSaveRows[6] = {
    VR2_SAVE_ROW(MoveCommand, m_destination, 1, 12, SK_Records, SDF_Deterministic),
 VR2_SAVE_ROW(MoveCommand, m_moveState, 1, 4, SK_Records, SDF_Deterministic),
        VR2_SAVE_ROW(MoveCommand, m_heading, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(MoveCommand, m_useHeading, 1, 1, SK_Records, SDF_Deterministic),
   VR2_SAVE_ROW(MoveCommand, m_subDestination, 1, 12, SK_Records, SDF_Deterministic),
 VR2_SAVE_ROW(MoveCommand, m_useSubDestination, 1, 1, SK_Records, SDF_Deterministic),
};

bool MoveCommand::install() {
  return SaveObjectRegistryInstall("MoveCommand", &constructMove);
}

MoveCommand::MoveCommand(Squadron* squadron, const vector3& destination, CommandOrigin origin)
    : Command(squadron, origin), m_destination(destination) {}

MoveCommand::MoveCommand(SaveGameData* data) : Command(data) {}

bool MoveCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "MoveCommand", kSaveRows, 6) && Command::save(data, type);
}

bool MoveCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "MoveCommand", kSaveRows, 6)) return false;
  // Flags and state are put in order before the base restores, so a bad state fails the load here
  // instead of reaching update, which would take it for a finished move.
  SaveNormaliseBool(m_useHeading);
  SaveNormaliseBool(m_useSubDestination);
  // The move is to be issued (0) or under way (1).
  if (!SaveCheckRange(data, "MoveCommand", "m_moveState", "a move's state", m_moveState, 0, 1)) return false;
  return Command::restore(data);
}

bool MoveCommand::hasRecord() const { return dynamic_cast<const MoveCommandStaticInfo*>(getStaticInfo()) != nullptr; }

bool MoveCommand::plainMove() const {
  const auto* record = dynamic_cast<const MoveCommandStaticInfo*>(getStaticInfo());
  return record != nullptr && record->m_plainMove;
}

void MoveCommand::useSubDestination(const vector3& point) {
  // plainMove is also false for a ship type without a record, so hasRecord has to be asked
  // separately.
  if (!hasRecord() || plainMove()) return;
  m_subDestination = point;
  m_useSubDestination = true;
}

void MoveCommand::useHeading(const vector3& heading) {
  m_heading = heading;
  m_useHeading = true;
}

matrix3 MoveCommand::headingOrientation(const vector3& heading) {
  vector3 side = cross(heading, vector3(0.0f, 1.0f, 0.0f));
  // A vertical heading has no cross product with the y axis, so the x axis stands in: heading (0,
  // 1, 0) gives side (1, 0, 0) and up (0, 0, 1). A level heading (0, 0, 1) gives side (-1, 0, 0)
  // and up (0, 1, 0).
  if (side.length() == 0.0f) {
    side = vector3(1.0f, 0.0f, 0.0f);
  } else {
    side.Normalize();
  }
  vector3 up = cross(side, heading);
  if (up.length() > 0.0f) {
    up.Normalize();
  } else {
    up = vector3(0.0f, 0.0f, 1.0f);
  }
  matrix3 orientation;
  orientation.PutVector3InRow(0, side).PutVector3InRow(1, up).PutVector3InRow(2, heading);
  return orientation;
}

void MoveCommand::resetCommand() {
  m_pSquadron->stopFormations();
  // The sub-destination flag is kept, so a move reset on its first leg flies that leg again.
  m_moveState = 0;
}

void MoveCommand::issue() {
  Squadron* squadron = m_pSquadron;
  if (plainMove()) squadron->disableCommands();
  squadron->FormFormations(1);
  FlyToPoint goal(m_useSubDestination ? m_subDestination : m_destination);
  goal.setMatchGoalHeading(false);
  // The heading belongs to the last leg only; it is added when issue runs again with the
  // sub-destination flag cleared.
  if (m_useHeading && !m_useSubDestination) {
    DynamicPoint point = goal.getDynamicPoint();
    point.setOrientation(headingOrientation(m_heading));
    goal.setDynamicPoint(point);
    goal.setMatchGoalHeading(true);
  }
  goal.setDoPathFinding(true);
  goal.setMoveInfinitelyClose(true);
  for (Formation* formation : squadron->getFormations()) formation->Move(goal);
  m_moveState = 1;
}

bool MoveCommand::update(float) {
  if (m_pSquadron == nullptr || m_pSquadron->getShipCount() == 0) return false;
  switch (m_moveState) {
    case 0:
      issue();
      return true;
    case 1: {
      const Formation* formation = m_pSquadron->getMainFormation();
      if (m_useSubDestination) {
        if (formation->finishedPathAsFarAsItGoes(10000.0f)) {
          m_useSubDestination = false;
          m_moveState = 0;
        }
        return true;
      }
      // Not reached on the sub-destination leg, so no attack is looked for until the squadron
      // heads for its real destination.
      if (formation->getCommand() == nullptr) return false;
      checkAttack();
      return true;
    }
    default:
      return false;
  }
}

void suspendMoveForAttack(Squadron& squadron, const Selection& targets, int32_t& moveState) {
  if (GameEventSys* bus = GameEventSys::Instance())
    bus->PublishEvent(GameEvent_Combat(squadron.getPlayerOwner(), &squadron, &targets, 0));
  squadron.makeCurrentCommandInactive();
  // Written before the attack is ordered, so the suspended command is not touched once the order
  // has been given.
  moveState = 0;
  squadron.orderAttackCommand(targets, static_cast<uint32_t>(squadron.getPlayerIndex()), Command::CO_Game, true, false,
                              vector3::zero);
}

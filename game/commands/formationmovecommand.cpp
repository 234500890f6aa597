/*
 * Flies a formation to a destination, alone or as part of a strike group, and deals with enemies
 * met on the way. The constructor chooses between flying the goal directly and keeping a station
 * at the group's leading squadron, and m_flyingNormally records the choice for later steps. Each
 * update looks for retaliation first, since that can replace the whole command, and only then
 * tests for arrival. A member leaves its station for its own destination once the leader's attack
 * is under way. The ships' MADS_Closed state is set at the start and MADS_Open at the end.
 */
#include "game/commands/formationmovecommand.h"

#include <cstddef>

#include "app/savegame/savegamedata.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/retaliation.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/strikegroups/strikegroup.h"
#include "game/squadrons/tactics.h"
#include "game/world/sob/madstate.h"
#include "game/world/universe.h"

namespace {

SaveObject* constructFormationMove(SaveGameData* data) { return new FormationMoveCommand(data); }

// A type whose move is plain flies on without firing at what it passes.
bool movesPlainly(const Ship& ship) {
  // A type without move settings of this kind counts as not plain, so it fires on the way.
  const auto* info = dynamic_cast<const MoveCommandStaticInfo*>(ship.getStatic()->m_config.getCommandStaticInfo(COMMAND_Move));
  return info != nullptr && info->m_plainMove;
}

// The combat kind of enemies met on the way.
constexpr int32_t kCombatOnTheWay = 1;

}  // namespace

bool FormationMoveCommand::install() {
  return SaveObjectRegistryInstall("FormationMoveCommand", &constructFormationMove);
}

// The destination is kept even by a member that flies to a station, because keepStation needs it
// if the leader starts to fight.
FormationMoveCommand::FormationMoveCommand(Formation* formation, const FormationTargetInfo& goal)
    : FormationCommand(formation), m_destination(goal.getDynamicPoint()) {
  Squadron* squadron = getSquadron();
  StrikeGroup* group = squadron != nullptr ? squadron->getStrikeGroup() : nullptr;
  Squadron* leader = nullptr;
  vector3 offset;
  if (group != nullptr && group->getSquadronStation(squadron, leader, offset)) {
    // A strike-group member keeps its station at the leader; the leader flies the goal.
    m_flyingNormally = false;
    if (leader != nullptr && leader != squadron) {
      FlyToSquadron station(leader, offset);
      station.setFollowStrikeGroup(true);
      formation->flyTo(station);
    } else {
      formation->flyTo(goal);
      // Only the squadron flying the goal tells the group of the new destination. Members at a
      // station leave it alone.
      group->newDestination(m_destination.getPosition());
    }
  } else {
    m_flyingNormally = true;
    formation->flyTo(goal);
    m_useHeading = goal.getMatchGoalHeading();
  }
  madsSetStateWhereOff(formation->getShips(), MADS_Closed);
}

FormationMoveCommand::~FormationMoveCommand() {
  // Covers moves that end without arrive, such as one replaced by another order.
  if (m_pFormation != nullptr) madsSetStateWhereOff(m_pFormation->getShips(), MADS_Open);
}

FormationMoveCommand::FormationMoveCommand(SaveGameData* data) : FormationCommand(data) {}

bool FormationMoveCommand::update(float) {
  Ship* lead = m_pFormation != nullptr ? m_pFormation->getLeadShip() : nullptr;
  if (lead == nullptr) return true;
  // Ordering the squadron idle may have deleted this command: nothing of it is touched after.
  if (retaliate(*lead)) return true;
  Squadron* squadron = getSquadron();
  StrikeGroup* group = squadron != nullptr ? squadron->getStrikeGroup() : nullptr;
  // Past this test the squadron is known to exist, since a group can only have come from it. That
  // is what allows keepStation to take references.
  if (group == nullptr || m_flyingNormally) {
    if (m_pFormation->finishedMovementGoals(m_useHeading, 0.0f, false)) return true;
    // A goal inside an obstacle is out of reach: the move ends where the path round it ends.
    return (!m_useHeading || m_pFormation->matchedGoalRotation()) && m_pFormation->finishedPathShortOfGoal(100.0f);
  }
  return keepStation(*squadron, *group);
}

// The centre squadron finishes when it reaches the goal. A member waits for the centre's command
// to end and then finishes at its station. A group without a centre ends the move at once.
bool FormationMoveCommand::keepStation(Squadron& squadron, StrikeGroup& group) {
  Squadron* centre = group.getCentreSquadron();
  if (centre == nullptr) return arrive();
  if (centre == &squadron) {
    // The leader flies slowed so that the others keep up.
    if (m_pFormation->finishedMovementGoals(false, 0.0f, false)) return arrive();
    // The fraction is asked for on each step, so the leader's pace follows changes in the group.
    m_pFormation->setMaxSpeed(group.getMaxSpeedFraction(&squadron));
    return false;
  }
  const Formation* centreFormation = centre->getMainFormation();
  const FormationCommand* centreCommand = centreFormation != nullptr ? centreFormation->getCommand() : nullptr;
  if (centreCommand != nullptr && centreCommand->getType() == FC_Attack) {
    const Ship* first = centreFormation->getShips().empty() ? nullptr : dynamic_cast<const Ship*>(centreFormation->getShips()[0]);
    // An attack order is not enough: the member stays on station until the leader's first ship is
    // actually attacking.
    if (first != nullptr && first->isAttacking()) {
      // The leader fights: the member leaves its station for its own destination.
      if (Sob* object = m_destination.getSobID().getAliveSobPtr()) {
        FlyToSpaceObject goal(object, m_destination.getOffset(), vector3(0.0f, 0.0f, 1.0f), vector3(0.0f, 1.0f, 0.0f));
        goal.setMoveInfinitelyClose(true);
        m_pFormation->flyTo(goal);
      } else {
        m_pFormation->flyTo(FlyToPoint(m_destination.getPosition()));
      }
      // From the next step on, update uses the direct arrival test and canRetaliate answers false,
      // so the member does not return to its station.
      m_flyingNormally = true;
      return false;
    }
  }
  // While the leader is still moving or attacking, reaching the station is not arrival, because
  // the station moves with the leader.
  if (centre->getActiveCommand() != nullptr && centreCommand != nullptr &&
      (centreCommand->getType() == FC_Move || centreCommand->getType() == FC_Attack))
    return false;
  return m_pFormation->finishedMovementGoals(false, 0.0f, false) && arrive();
}

bool FormationMoveCommand::arrive() {
  madsSetStateWhereOff(m_pFormation->getShips(), MADS_Open);
  return true;
}

// Only strike-group squadrons still in formation may give up the move to fight. A member may do so
// whenever the centre is attacking. Otherwise the lead ship must be close to the goal: with a
// retaliation distance of 500, 499 qualifies and 500 does not.
bool FormationMoveCommand::canRetaliate(const Ship& lead) const {
  Squadron* squadron = getSquadron();
  const StrikeGroup* group = squadron != nullptr ? squadron->getStrikeGroup() : nullptr;
  if (group == nullptr || m_flyingNormally) return false;
  const Squadron* centre = group->getCentreSquadron();
  if (centre == nullptr) return false;
  if (centre != squadron) {
    const Formation* centreFormation = centre->getMainFormation();
    if (centreFormation != nullptr && centreFormation->getCommand() != nullptr &&
        centreFormation->getCommand()->getType() == FC_Attack)
      return true;
  }
  // The centre measures from its own goal, a member from where the centre is heading.
  const vector3& reference = centre == squadron ? m_destination.getPosition() : centre->getDestinationDtrm();
  return (lead.getPosition() - reference).length() < lead.getStatic()->m_retaliationDistanceFromGoal;
}

// Returns true only when the move has been replaced by an idle order, after which the caller must
// leave at once. In other cases the formation may fire in passing, and the move goes on.
bool FormationMoveCommand::retaliate(Ship& lead) {
  Squadron* squadron = getSquadron();
  if (squadron == nullptr) return false;
  const uint32_t frame = universe != nullptr ? universe->getFrameCount() : 0u;
  const uint32_t idNumber = lead.getSobID().getNumberPartOfID();
  // The list is rebuilt only on scan steps. In between, the last list is used again, which is why
  // it is saved with the command.
  if (tacticsIsScanStep(TacticsScan::Move, frame, idNumber)) {
    m_Targets.clear();
    squadronGetRetaliationTargets(*squadron, m_Targets);
  }
  if (m_Targets.empty()) return false;
  if (canRetaliate(lead)) {
    // The idle command that replaces the move retaliates.
    squadron->orderIdleCommand(static_cast<uint32_t>(squadron->getPlayerIndex()), Command::CO_Game);
    return true;
  }
  if (movesPlainly(lead)) return false;
  // The combat event is limited to its own scan step and to squadrons without an attack command,
  // while the firing below is repeated on every step that has targets.
  if (squadron->tryToGetCommand(COMMAND_Attack) == nullptr && tacticsIsScanStep(TacticsScan::Idle, frame, idNumber)) {
    if (GameEventSys* bus = GameEventSys::Instance())
      bus->PublishEvent(GameEvent_Combat(squadron->getPlayerOwner(), squadron, &m_Targets, kCombatOnTheWay));
  }
  m_pFormation->fireAtTargets(m_Targets);
  return false;
}

const SaveData FormationMoveCommand::kSaveRows[4] = {
    VR2_SAVE_ROW(FormationMoveCommand, m_Targets, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(FormationMoveCommand, m_destination, 1, sizeof(DynamicPoint), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(FormationMoveCommand, m_flyingNormally, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationMoveCommand, m_useHeading, 1, 1, SK_Records, SDF_Deterministic),
};

bool FormationMoveCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "FormationMoveCommand", kSaveRows, 4) && FormationCommand::save(data, type);
}

// Reads the rows in the order save wrote them, then the base class. Both flags are normalised
// because update branches on them.
bool FormationMoveCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "FormationMoveCommand", kSaveRows, 4)) return false;
  SaveNormaliseBool(m_flyingNormally);
  SaveNormaliseBool(m_useHeading);
  return FormationCommand::restore(data);
}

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
#include "game/squadrons/tactics.h"
#include "game/world/sob/madstate.h"
#include "game/world/universe.h"

namespace {

SaveObject* constructMove(SaveGameData* data) { return new FormationMoveCommand(data); }

// A type whose move is plain flies on without firing at what it passes.
bool movesPlainly(const Ship& ship) {
  const auto* info = dynamic_cast<const MoveCommandStaticInfo*>(ship.getStatic()->m_config.getCommandStaticInfo(COMMAND_Move));
  return info != nullptr && info->m_plainMove;
}

// The combat kind of enemies met on the way.
constexpr int32_t kCombatOnTheWay = 1;

}  // namespace

bool FormationMoveCommand::install() {
  return SaveObjectRegistryInstall("FormationMoveCommand", &constructMove);
}

FormationMoveCommand::FormationMoveCommand(Formation* formation, const FormationTargetInfo& goal)
    : FormationCommand(formation), m_destination(goal.getDynamicPoint()) {
  formation->flyTo(goal);
  m_useHeading = goal.getMatchGoalHeading();
  madsSetStateWhereOff(formation->getShips(), MADS_Closed);
}

FormationMoveCommand::~FormationMoveCommand() {
  if (m_pFormation != nullptr) madsSetStateWhereOff(m_pFormation->getShips(), MADS_Open);
}

FormationMoveCommand::FormationMoveCommand(SaveGameData* data) : FormationCommand(data) {}

bool FormationMoveCommand::update(float) {
  Ship* lead = m_pFormation != nullptr ? m_pFormation->getLeadShip() : nullptr;
  if (lead == nullptr) return true;
  retaliate(*lead);
  if (m_pFormation->finishedMovementGoals(m_useHeading, 0.0f, false)) return true;
  // A goal inside an obstacle is out of reach: the move ends where the path round it ends.
  return (!m_useHeading || m_pFormation->matchedGoalRotation()) && m_pFormation->finishedPathShortOfGoal(100.0f);
}

void FormationMoveCommand::retaliate(Ship& lead) {
  Squadron* squadron = getSquadron();
  if (squadron == nullptr) return;
  const uint32_t frame = universe != nullptr ? universe->getFrameCount() : 0u;
  const uint32_t idNumber = lead.getSobID().getNumberPartOfID();
  if (tacticsIsScanStep(TacticsScan::Move, frame, idNumber)) {
    m_Targets.clear();
    squadronGetRetaliationTargets(*squadron, m_Targets);
  }
  if (m_Targets.empty() || movesPlainly(lead)) return;
  if (squadron->tryToGetCommand(COMMAND_Attack) == nullptr && tacticsIsScanStep(TacticsScan::Idle, frame, idNumber)) {
    if (GameEventSys* bus = GameEventSys::Instance())
      bus->PublishEvent(GameEvent_Combat(squadron->getPlayerOwner(), squadron, &m_Targets, kCombatOnTheWay));
  }
  m_pFormation->fireAtTargets(m_Targets);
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

bool FormationMoveCommand::restore(SaveGameData* data) {
  return restoreDescribed(data, "FormationMoveCommand", kSaveRows, 4) && FormationCommand::restore(data);
}

#include "game/commands/formationmovecommand.h"

#include <cstddef>

#include "app/savegame/savegamedata.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"

// The save table names members of a class with virtual functions and several bases; the
// offsets are those of this class's own layout, read and written through it.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

FormationCommand* makeMove(Formation& formation, const FormationTargetInfo& goal) {
  return new FormationMoveCommand(&formation, goal);
}

SaveObject* constructMove(SaveGameData* data) { return new FormationMoveCommand(data); }

}  // namespace

bool FormationMoveCommand::install() {
  Formation::CommandMakers makers = Formation::commandMakers();
  makers.move = &makeMove;
  Formation::setCommandMakers(makers);
  return SaveObjectRegistryInstall("FormationMoveCommand", &constructMove);
}

FormationMoveCommand::FormationMoveCommand(Formation* formation, const FormationTargetInfo& goal)
    : FormationCommand(formation), m_destination(goal.getDynamicPoint()) {
  formation->flyTo(goal);
  m_useHeading = goal.getMatchGoalHeading();
}

FormationMoveCommand::FormationMoveCommand(SaveGameData* data) : FormationCommand(data) {}

bool FormationMoveCommand::update(float) {
  if (m_pFormation == nullptr || m_pFormation->getLeadShip() == nullptr) return true;
  return m_pFormation->finishedMovementGoals(m_useHeading, 0.0f, false);
}

#define F_ROW(field, size) \
  { #field, 1, size, offsetof(FormationMoveCommand, field), SK_Records, SDF_Deterministic, nullptr, nullptr }
#define F_SAVEABLE(field, type) \
  { #field, 1, sizeof(type), offsetof(FormationMoveCommand, field), SK_Saveables, SDF_Deterministic, nullptr, nullptr }
const SaveData FormationMoveCommand::kSaveRows[4] = {
    F_SAVEABLE(m_Targets, Selection),
    F_SAVEABLE(m_destination, DynamicPoint),
    F_ROW(m_flyingNormally, 1),
    F_ROW(m_useHeading, 1),
};
#undef F_ROW
#undef F_SAVEABLE

bool FormationMoveCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "FormationMoveCommand", kSaveRows, 4) && FormationCommand::save(data, type);
}

bool FormationMoveCommand::restore(SaveGameData* data) {
  return restoreDescribed(data, "FormationMoveCommand", kSaveRows, 4) && FormationCommand::restore(data);
}

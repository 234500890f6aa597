/*
 * Holds a command's link to its formation, saves and restores it, and answers position and
 * squadron queries through it, giving the origin or null when the link is missing. After a load
 * the pointer is usable only once restore has checked its kind.
 */
#include "game/squadrons/formationcommand.h"

#include <cstddef>

#include "app/savegame/savegamedata.h"
#include "game/ships/ship.h"
#include "game/squadrons/formation.h"

FormationCommand::FormationCommand(Formation* formation) : SaveObject(true), m_pFormation(formation) {}

FormationCommand::FormationCommand(SaveGameData*) : SaveObject(true) {}

const SaveData FormationCommand::kSaveRows[1] = {
    VR2_SAVE_ROW(FormationCommand, m_pFormation, 1, sizeof(Formation*), SK_Ptrs, SDF_Deterministic),
};

bool FormationCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "FormationCommand", kSaveRows, 1);
}

bool FormationCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "FormationCommand", kSaveRows, 1)) return false;
  // ref keeps the unchecked reference, because the checked conversion overwrites the field and the
  // message still needs the original. A null reference loads as a command without a formation;
  // only a non-null one that converts to null fails.
  void* ref = m_pFormation;
  m_pFormation = SaveObjectAs<Formation>(ref);
  if (ref != nullptr && m_pFormation == nullptr) {
    return data->fail("the chunk FormationCommand names a %s as its formation", SaveObjectKind(ref));
  }
  return true;
}

const vector3& FormationCommand::getDestinationDtrm() const {
  return m_pFormation != nullptr ? m_pFormation->getLeadShipPosition() : vector3::zero;
}

const vector3& FormationCommand::getDestinationVis() const {
  Ship* lead = m_pFormation != nullptr ? m_pFormation->getLeadShip() : nullptr;
  return lead != nullptr ? lead->getInterpolData().getInterpolPosition() : vector3::zero;
}

Squadron* FormationCommand::getSquadron() const {
  return m_pFormation != nullptr ? m_pFormation->getParentSquadron() : nullptr;
}

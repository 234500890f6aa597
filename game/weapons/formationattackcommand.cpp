/*
 * Runs a formation's attack by handing each step to an attack style and acting on its answer:
 * carry on, end, or drop the style so that the next update builds another from the targets it
 * leaves. The command owns the style, and the queries about destination, moves and avoidance are
 * answered from it when it exists. Style changes go through setStyle, which keeps a cached flag in
 * step with the pointer.
 */
#include "game/weapons/formationattackcommand.h"

#include <cstddef>

#include "app/savegame/savegamedata.h"
#include "core/prefetch.h"
#include "game/squadrons/formation.h"
#include "game/weapons/attackstyle.h"

namespace {

SaveObject* constructAttack(SaveGameData* data) { return new FormationAttackCommand(data); }

}  // namespace

FormationCommand* FormationAttackCommand::make(Formation& formation, const Selection& targets) {
  return new FormationAttackCommand(&formation, targets);
}

bool FormationAttackCommand::install() {
  return SaveObjectRegistryInstall("FormationAttackCommand", &constructAttack);
}

FormationAttackCommand::FormationAttackCommand(Formation* formation, const Selection& targets)
    : FormationCommand(formation), m_targetList(targets) {
  // The formation is used without a test, so it must not be null here, unlike in update, which
  // checks it.
  formation->stop();
}

FormationAttackCommand::FormationAttackCommand(SaveGameData* data) : FormationCommand(data) {}

FormationAttackCommand::~FormationAttackCommand() { delete m_pAttackStyle; }

bool FormationAttackCommand::update(float dt) {
  // Asked for at once, the style's lines arrive together rather than as its update reaches each.
  PrefetchBytes(m_pAttackStyle, AttackStyle::kMaxObjectBytes);
  if (m_pAttackStyle != nullptr) m_pAttackStyle->prefetchTarget();
  if (m_targetList.size() == 0 || m_pFormation == nullptr || m_pFormation->getShips().size() == 0) return true;
  if (m_pAttackStyle == nullptr) {
    // Made here rather than in the constructor, so a command whose style was dropped takes the
    // same path as a new one.
    setStyle(AttackStyle::CreateAttackStyle(this, m_pFormation, m_targetList.get()));
    if (m_pAttackStyle == nullptr) return true;
  }
  const int32_t result = m_pAttackStyle->update(dt);
  if (result == ASR_Over) return true;
  if (result == ASR_Drop) {
    // The targets are taken over before the delete, since they are read from the style. Clearing
    // the pointer afterwards keeps the destructor from deleting it again.
    m_targetList = m_pAttackStyle->getTargets();
    delete m_pAttackStyle;
    setStyle(nullptr);
  }
  m_firstTime = false;
  return false;
}

Sob* FormationAttackCommand::getSobToNotAvoid() const {
  // The flag is true only while a style is set, so it also serves as the null test.
  return m_styleNamesSob ? m_pAttackStyle->getSobToNotAvoid() : nullptr;
}

// Does not delete the style it replaces; the caller does that first.
void FormationAttackCommand::setStyle(AttackStyle* style) {
  m_pAttackStyle = style;
  m_styleNamesSob = style != nullptr && style->namesSobToNotAvoid();
}

Sob* FormationAttackCommand::getTargetNonDeterministicSafe() const {
  return m_pAttackStyle != nullptr ? m_pAttackStyle->getCurrentTarget().getTarget() : nullptr;
}

const vector3& FormationAttackCommand::getDestinationDtrm() const {
  Sob* target = getTargetNonDeterministicSafe();
  return target != nullptr ? target->getPosition() : FormationCommand::getDestinationDtrm();
}

// Uses the target's interpolated position, where getDestinationDtrm uses the one of the world
// step.
const vector3& FormationAttackCommand::getDestinationVis() const {
  Sob* target = getTargetNonDeterministicSafe();
  return target != nullptr ? target->getInterpolData().getInterpolPosition() : FormationCommand::getDestinationVis();
}

bool FormationAttackCommand::handleMoveRequest(const vector3& destination) {
  return m_pAttackStyle != nullptr && m_pAttackStyle->handleMoveRequest(destination);
}

bool FormationAttackCommand::canHandleMoveRequests() const {
  return m_pAttackStyle != nullptr && m_pAttackStyle->canHandleMoveRequests();
}

// The list is replaced only after the style agrees, so a refusal leaves both on the old targets.
bool FormationAttackCommand::handleNewTargets(const Selection& targets) {
  if (m_pAttackStyle == nullptr || !m_pAttackStyle->handleNewTargets(targets)) return false;
  m_targetList = targets;
  return true;
}

// m_styleNamesSob has no row because restore works it out again through setStyle. The row count is
// repeated in save and restore and must match.
const SaveData FormationAttackCommand::kSaveRows[3] = {
    VR2_SAVE_ROW(FormationAttackCommand, m_targetList, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(FormationAttackCommand, m_pAttackStyle, 1, sizeof(AttackStyle*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(FormationAttackCommand, m_firstTime, 1, 1, SK_Records, SDF_Deterministic),
};

bool FormationAttackCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "FormationAttackCommand", kSaveRows, 3) && FormationCommand::save(data, type);
}

bool FormationAttackCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "FormationAttackCommand", kSaveRows, 3)) return false;
  SaveNormaliseBool(m_firstTime);
  // At this point the pointer may refer to a saved object of another kind. The raw value is kept
  // to tell a wrong kind from no style at all, and setStyle stores null for a wrong kind, so the
  // destructor never deletes an object that is not a style.
  void* ref = m_pAttackStyle;
  setStyle(SaveObjectAs<AttackStyle>(ref));
  if (ref != nullptr && m_pAttackStyle == nullptr) {
    return data->fail("the chunk FormationAttackCommand names a %s as its attack style", SaveObjectKind(ref));
  }
  return FormationCommand::restore(data);
}

/*
 * Runs a squad group as a small state machine: five state objects live inside the group and
 * m_current points at the one in charge. SendOrderRequest enters a state and makes it current,
 * Update runs it and falls back to idle once it returns false, and push_back has it order the
 * newcomer. Saving writes fields in exactly the order read expects, and read re-enters the state
 * last, when the squadrons are already in the list.
 */
#include "game/ai/cpusquadgroup.h"

#include <memory>

#include "app/savegame/savestream.h"
#include "game/ai/cpucommon.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/ship.h"
#include "game/squadrons/squadron.h"
#include "game/world/universe.h"

void CpuSquadGroup::push_back(Squadron* squadron) {
  if (squadron == nullptr) return;
  m_squadrons.push_back(squadron);
  if (m_current != nullptr) {
    // Only the newcomer goes into the list, so the state can order it without ordering the rest of
    // the group again.
    SquadronList joined(SquadronList::SL_NoObserve);
    joined.push_back_no_find(squadron);
    m_current->ReIssue(joined);
  }
}

void CpuSquadGroup::Update() {
  // The fallback only moves the pointer; Enter is not called, so idle resumes with the sub-state
  // it last held.
  if (!m_current->Update()) m_current = &m_idle;
}

void CpuSquadGroup::merge(const CpuSquadGroup& other) {
  for (Squadron* squadron : other.m_squadrons) push_back(squadron);
}

bool CpuSquadGroup::alive() const {
  for (const Squadron* squadron : m_squadrons)
    for (Sob* ship : squadron->getShips())
      if (!ship->isDead()) return true;
  return false;
}

bool CpuSquadGroup::AreAllAwake() const {
  for (const Squadron* squadron : m_squadrons)
    if (squadron->isSleeping()) return false;
  return true;
}

bool CpuSquadGroup::IsAnySquadronInState(int32_t commandType) const {
  for (const Squadron* squadron : m_squadrons)
    if (squadron->tryToGetCommand(static_cast<CommandType>(commandType)) != nullptr) return true;
  return false;
}

void CpuSquadGroup::SendOrderRequest(int32_t state) {
  CpuState* const states[NumStates] = {&m_idle, &m_attack, &m_defend, &m_scout, &m_oneShot};
  // Must come before the array lookup; a bad number leaves the current state as it was.
  if (state < Idle || state >= NumStates) return;
  states[state]->Enter();
  m_current = states[state];
}

vector3 CpuSquadGroup::position() const {
  const Squadron* lead = getLeadSquadron();
  const Ship* ship = lead != nullptr ? lead->getLeadShip() : nullptr;
  return ship != nullptr ? ship->getPosition() : vector3::zero;
}

void CpuSquadGroup::save(SaveStream& s) const {
  s.Write(static_cast<unsigned>(m_type));
  s.Write(static_cast<unsigned char>(m_ready ? 1 : 0));
  s.Write(static_cast<unsigned>(m_squadrons.size()));
  for (const Squadron* squadron : m_squadrons) s.Write(static_cast<unsigned>(squadron->getID()));
  s.Write(static_cast<unsigned>(getState()));
}

CpuSquadGroup::CpuSquadGroup(CpuCommon& common, SaveStream& stream) : m_common(common), m_type(Military) {
  read(stream);
}

bool CpuSquadGroup::read(SaveStream& s) {
  unsigned type = 0, count = 0;
  unsigned char ready = 0;
  if (!s.Read(type) || !s.Read(ready) || !s.Read(count)) return false;
  if (type > Platforms) {
    s.fail("the group type %u of a computer player's group is not one", type);
    return false;
  }
  // Each id takes four bytes, so a count of 1000 needs 4000 bytes left; a damaged count is refused
  // before the loop starts.
  if (!s.canHold(count, 4)) {
    s.fail("the squadron count %u of a computer player's group is larger than the bytes left", count);
    return false;
  }
  m_type = static_cast<GroupType>(type);
  m_ready = ready != 0;
  for (unsigned k = 0; k < count; ++k) {
    unsigned id = 0;
    if (!s.Read(id)) return false;
    // An id that finds no squadron is skipped without failing, so a group can come back smaller or
    // empty.
    if (Squadron* squadron = universe != nullptr && id != 0 ? universe->findSquadron(id) : nullptr) push_back(squadron);
  }
  unsigned state = 0;
  if (!s.Read(state)) return false;
  if (state >= NumStates) {
    s.fail("the state %u of a computer player's group is not one", state);
    return false;
  }
  SendOrderRequest(static_cast<int32_t>(state));
  return true;
}

CpuSquadGroup* CpuSquadGroup::restore(CpuCommon& common, SaveStream& s) {
  auto group = std::make_unique<CpuSquadGroup>(common, s);
  // On success the caller owns the group; on failure the unique_ptr destroys the half-read one.
  return s.failed() ? nullptr : group.release();
}

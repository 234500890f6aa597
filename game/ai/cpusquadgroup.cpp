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
  if (state < Idle || state >= NumStates) return;
  m_state = state;
  m_subState = 0;
  m_targetId = 0;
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
  s.Write(static_cast<unsigned>(m_state));
}

CpuSquadGroup* CpuSquadGroup::restore(CpuCommon& common, SaveStream& s) {
  unsigned type = 0, count = 0;
  unsigned char ready = 0;
  if (!s.Read(type) || !s.Read(ready) || !s.Read(count)) return nullptr;
  if (type > Platforms) {
    s.fail("the group type %u of a computer player's group is not one", type);
    return nullptr;
  }
  if (!s.canHold(count, 4)) {
    s.fail("the squadron count %u of a computer player's group is larger than the bytes left", count);
    return nullptr;
  }
  auto group = std::make_unique<CpuSquadGroup>(common, static_cast<GroupType>(type));
  group->m_ready = ready != 0;
  for (unsigned k = 0; k < count; ++k) {
    unsigned id = 0;
    if (!s.Read(id)) return nullptr;
    if (Squadron* squadron = universe != nullptr && id != 0 ? universe->findSquadron(id) : nullptr)
      group->push_back(squadron);
  }
  unsigned state = 0;
  if (!s.Read(state)) return nullptr;
  group->SendOrderRequest(static_cast<int32_t>(state));
  return group.release();
}

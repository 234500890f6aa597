#include "game/ships/multipliers.h"

#include <algorithm>
#include <vector>

namespace {
// Every live container, in construction order, for the step's reset.
std::vector<MultiplierContainer*>& liveContainers() {
  static std::vector<MultiplierContainer*> list;
  return list;
}
}  // namespace

MultiplierContainer::MultiplierContainer() { liveContainers().push_back(this); }

MultiplierContainer::~MultiplierContainer() {
  auto& list = liveContainers();
  list.erase(std::find(list.begin(), list.end(), this));
}

void MultiplierContainer::addTemporaryMultiplier(MultiplierType type, float factor) {
  // The tuning caps come with the modifier phase; until then the product stands.
  m_multipliers[slot(type)].temporary *= factor;
}

void MultiplierContainer::cleanAllTemporaryMultipliers() {
  for (MultiplierContainer* c : liveContainers())
    for (Pair& p : c->m_multipliers) p.temporary = 1.0f;
}

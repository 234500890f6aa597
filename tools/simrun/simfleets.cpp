#include "simfleets.h"

#include <cstdio>

bool SimFleets::place(const std::vector<ScenarioFleet>& fleets) {
  if (fleets.empty()) return true;
  std::fprintf(stderr, "simrun: fleets need the space-object factory\n");
  return false;
}

uint32_t SimFleets::squadronID(int fleet) const {
  return fleet >= 1 && static_cast<size_t>(fleet) <= m_squadrons.size() ? m_squadrons[fleet - 1] : 0;
}

void SimFleets::appendShips(int, SobIDList&) const {}

// The squadron's formations: forming, re-forming and peeling off, their per-step update, and
// sleeping and waking them with their ships.
#include "game/squadrons/squadron.h"

#include "game/ships/ship.h"

void Squadron::FormFormations(uint32_t) {}
void Squadron::ReformFormation(Ship*) {}
Formation* Squadron::PeelOffShips(Formation*, uint32_t, PeelOffType) { return nullptr; }
void Squadron::stopFormations() {}
void Squadron::AnalCheck() const {}
bool Squadron::FormationsFinishedMovementGoals(bool, float) const { return true; }
bool Squadron::FormationFinishedMovementCommands() const { return true; }
Ship* Squadron::getLeadShip() const { return nullptr; }
void Squadron::deleteFormations() { m_Formations.clear(); }
Formation* Squadron::newFormation(const std::string&, const Selection&, Ship*) { return nullptr; }
void Squadron::updateFormations(float) {}
void Squadron::setShipsToInitialPositions() {}
void Squadron::setFormationPattern(Formation*, const std::string&) {}
Ship* Squadron::mainFormationLeadShip() const { return nullptr; }
bool Squadron::isFormation(void*) { return false; }
void Squadron::rouse() {}
void Squadron::anesthetize() {}
void Squadron::rouseFormation(Formation*) {}
void Squadron::anesthetizeFormation(Formation*) {}

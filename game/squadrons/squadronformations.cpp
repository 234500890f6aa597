// The squadron's formations: forming, re-forming and peeling off, their per-step update, and
// sleeping and waking them with their ships.
#include <cstddef>

#include "app/gamesettings.h"
#include "core/debug.h"
#include "game/players/player.h"
#include "game/ships/ship.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationcommand.h"
#include "game/squadrons/squadron.h"
#include "game/world/universe.h"

void Squadron::deleteFormations() {
  // The list is emptied and the look-ahead array refreshed before the first delete, so code
  // running in a formation's destructor finds no formation in the squadron that is already gone or
  // about to go.
  std::vector<Formation*> doomed;
  doomed.swap(m_Formations);
  formationsChanged();
  for (Formation* formation : doomed) delete formation;
}

// Builds a formation at the place, orientation and speeds of placeAt, which must not be null. The
// formation is not yet in m_Formations: the caller has to add it and then call formationsChanged.
Formation* Squadron::newFormation(const std::string& pattern, const Selection& ships, Ship* placeAt) {
  auto* formation = new Formation(pattern, &ships, this);
  formation->setTransform(placeAt->getPosition(), placeAt->getCoordSys());
  formation->setVelocity(placeAt->getVelocity());
  formation->setAngularVelocity(placeAt->getAngularVelocity());
  return formation;
}

void Squadron::FormFormations(uint32_t count) {
  // While the world is taken down, the squadrons go first, and a squadron's ending commands
  // would form it again only for its formations to go with it.
  if (count == 0 || Selection::tearingDown()) return;
  // A squadron flying as one formation keeps its own pattern, while the parts of a split squadron
  // fly in delta.
  const std::string pattern = count == 1 && !m_Ships.empty() ? getFormationType() : std::string("delta");
  uint32_t flying = 0;
  for (const Formation* formation : m_Formations) flying += formation->getShips().size();
  // Nothing is rebuilt when the number of formations already fits and their ships add up to the
  // whole squadron. The ship count matters because a ship may have joined the squadron without a
  // place in a formation.
  if (m_Formations.size() == count && flying == m_Ships.size()) return;
  deleteFormations();
  const uint32_t ships = m_Ships.size();
  // Groups of consecutive ships: one per ship when there are fewer ships than formations,
  // else count equal groups and one of the remainder.
  const uint32_t per = ships < count ? 1 : ships / count;
  // The step is at least 1, so the loop advances. Seven ships in 3 formations give a step of 2 and
  // groups of 2, 2, 2 and 1; two ships in 5 formations give two groups of one. Without ships the
  // loop does not run and the squadron is left with no formation.
  for (uint32_t first = 0; first < ships; first += per) {
    Selection group(UntrackedMask);
    for (uint32_t i = first; i < first + per && i < ships; ++i) group.push_back_no_find(m_Ships[i]);
    // The group holds at least one ship, since first is below ships, so its first ship can place
    // the formation.
    m_Formations.push_back(newFormation(pattern, group, group[0]->getShipPtr()));
  }
  formationsChanged();
}

// Puts all ships into one formation placed at the given ship, whatever groups they flew in before.
// Formation pointers that a caller took earlier are invalid afterwards.
void Squadron::ReformFormation(Ship* ship) {
  deleteFormations();
  Formation* formation = newFormation(getFormationType(), m_Ships, ship);
  formation->reinitialize(true);
  m_Formations.push_back(formation);
  formationsChanged();
}

Formation* Squadron::PeelOffShips(Formation* formation, uint32_t count, PeelOffType type) {
  // Taking all ships would leave an empty formation behind, so the formation is only reinitialized
  // and null tells the caller that no new one was made.
  if (count >= formation->getShips().size()) {
    formation->reinitialize(true);
    return nullptr;
  }
  if (type != PeelOffFromFront && type != PeelOffFromBack) dbFatalf("PeelOffType not recognized!");
  Selection taken(UntrackedMask);
  const uint32_t positions = formation->getNumberOfShipPositions();
  for (uint32_t n = 0; n < positions && taken.size() < count; ++n) {
    // Positions can be vacant and are then passed over. With 5 positions, a count of 2 from the
    // back and position 3 vacant, the ships at positions 4 and 2 are taken.
    const uint32_t slot = type == PeelOffFromFront ? n : positions - 1 - n;
    if (Ship* ship = formation->getShipAtPosition(slot)) taken.push_back(ship);
  }
  Formation* peeled = nullptr;
  if (!taken.empty()) {
    // The first ship taken places the new formation: the foremost when peeling from the front, the
    // hindmost when peeling from the back.
    peeled = newFormation("delta", taken, taken[0]->getShipPtr());
    formation->removeShips(taken);
    m_Formations.push_back(peeled);
    formationsChanged();
  }
  AnalCheck();
  return peeled;
}

// Copies the first kFormationsAhead pointers of m_Formations and fills the rest with null. It must
// run after a change of the list and before a removed formation is deleted, or the array would
// keep a dangling pointer.
void Squadron::formationsChanged() {
  for (std::size_t i = 0; i < kFormationsAhead; ++i)
    m_formationsAhead[i] = i < m_Formations.size() ? m_Formations[i] : nullptr;
}

void Squadron::stopFormations() {
  for (Formation* formation : m_Formations) formation->stop();
}

void Squadron::AnalCheck() const {}

// One unfinished formation makes the answer false; a squadron without formations counts as
// finished.
bool Squadron::FormationsFinishedMovementGoals(bool flag, float distance) const {
  for (const Formation* formation : m_Formations)
    if (!formation->finishedMovementGoals(flag, distance, false)) return false;
  return true;
}

bool Squadron::FormationFinishedMovementCommands() const {
  for (const Formation* formation : m_Formations)
    if (formation->getCommand() != nullptr && formation->getCommand()->getType() == FC_Move) return false;
  return true;
}

// Searches the formations in list order and skips those without a lead, so the result can come
// from a formation other than the first. mainFormationLeadShip asks the main formation alone and
// does not fall back on the others.
Ship* Squadron::getLeadShip() const {
  for (const Formation* formation : m_Formations)
    if (Ship* lead = formation->getLeadShip()) return lead;
  return nullptr;
}

Ship* Squadron::mainFormationLeadShip() const {
  const Formation* main = getMainFormation();
  return main != nullptr ? main->getLeadShip() : nullptr;
}

void Squadron::updateFormations(float dt) {
  for (std::size_t i = 0; i < m_Formations.size();) {
    Formation* formation = m_Formations[i];
    // Formations that have lost their ships are removed here, sleeping ones included. The index
    // stays put after the erase because the next formation has moved into its place, and the
    // look-ahead array is refreshed before the delete.
    if (formation->getShips().empty()) {
      m_Formations.erase(m_Formations.begin() + static_cast<std::ptrdiff_t>(i));
      formationsChanged();
      delete formation;
      continue;
    }
    // A sleeping formation stays in the list but does not move on until its flag is cleared.
    if ((formation->getDeterministicFlags() & Sob::FlagSleeping) == 0) formation->update(dt);
    ++i;
  }
}

void Squadron::setShipsToInitialPositions() {
  for (Formation* formation : m_Formations) formation->setShipsToInitialPositions();
}

void Squadron::setFormationPattern(Formation* formation, const std::string& pattern) {
  formation->setPattern(pattern, true);
}

bool Squadron::isFormation(void* object) { return SaveObjectAs<Formation>(object) != nullptr; }

// Sets the squadron's own state and its place with the player first, then wakes the ships through
// their formations. A ship in none of the formations is not reached.
void Squadron::rouse() {
  m_sleeping = false;
  if (Player* owner = getPlayerOwner()) owner->rouseSquadronOnly(this);
  for (Formation* formation : m_Formations) rouseFormation(formation);
}

void Squadron::anesthetize() {
  m_sleeping = true;
  if (Player* owner = getPlayerOwner()) owner->anesthetizeSquadronOnly(this);
  for (Formation* formation : m_Formations) anesthetizeFormation(formation);
}

void Squadron::rouseFormation(Formation* formation) {
  Player* owner = getPlayerOwner();
  const GameSettings* settings = GameSettings::Instance();
  // Without settings there are no slots, so the spotting below is skipped while the ships are
  // still woken.
  const int64_t slots = settings != nullptr ? static_cast<int64_t>(settings->getMaxPlayers()) : 0;
  for (Sob* ship : formation->getShips()) {
    if (owner != nullptr) owner->rouseSingleShip(ship);
    if (universe != nullptr) universe->rouseSob(ship);
    const Ship* asShip = ship->getShipPtr();
    const Player* shipOwner = asShip != nullptr ? asShip->getPlayerOwner() : nullptr;
    const int32_t index = shipOwner != nullptr ? shipOwner->getPlayerIndex() : -1;
    Visibility* seen = ship->getVisibility();
    // The index has to fit both the settings' player limit and the ship's own visibility table. It
    // is -1 for a ship without an owner, and the test for a negative index comes first because the
    // cast to unsigned would turn -1 into a huge number.
    if (index >= 0 && index < slots && static_cast<uint32_t>(index) < seen->getPlayerCount())
      seen->visualSpot(static_cast<unsigned>(index));
  }
  formation->setSleepingFlag(false);
}

// The counterpart of rouseFormation for the ships, the world and the flag; the visibility is left
// as it is. It leaves m_sleeping alone, so it can be applied to a squadron that already sleeps.
void Squadron::anesthetizeFormation(Formation* formation) {
  Player* owner = getPlayerOwner();
  for (Sob* ship : formation->getShips()) {
    if (owner != nullptr) owner->anesthetizeSingleShip(ship);
    if (universe != nullptr) universe->anesthetizeSob(ship);
  }
  formation->setSleepingFlag(true);
}

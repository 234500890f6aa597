// Where a ship can dock and where it should: DockCommand's static queries and the order of
// candidate carriers.
#include <cmath>

#include "game/commands/dockcommand.h"
#include "game/commands/commandlookups.h"
#include "game/commands/guardcommand.h"
#include "game/players/player.h"
#include "game/ships/dockpath.h"
#include "game/ships/ship.h"
#include "game/ships/shiphold.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/squadron.h"
#include "game/world/itweak.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/universe.h"

using commandlookups::HoldData;

namespace {

// A target slower than this counts as standing still, which keeps the division by its speed in
// predictIntersectionPointWithTarget away from zero.
constexpr float kStandingSpeed = 0.001f;
// A lead longer than this is cut to kFarLeadLength, which is a tenth of it, rather than clamped to
// the limit itself.
constexpr float kFarthestLead = 1000000.0f;
constexpr float kFarLeadLength = 100000.0f;

// A null object gives -1, so callers can compare families without a null check of their own.
int32_t FamilyOf(const Sob* object) { return object != nullptr ? object->getStatic()->GetDockFamilyIndex() : -1; }

uint32_t BandSize() {
  const uint32_t size = ITweak::i() != nullptr ? ITweak::i()->docking.dockingDistanceBandSize : 500u;
  return size != 0 ? size : 1u;  // a band of 0 metres would divide by zero
}

// Cuts the distance down to whole metres. The upper limit is the largest float below 2^32;
// converting anything larger to uint32_t would be undefined, so such distances get that limit as a
// fixed value. A NaN fails both tests and gives 0.
uint32_t WholeDistance(const vector3& a, const vector3& b) {
  const float d = (a - b).length();
  return d > 0.0f && d < 4294967040.0f ? static_cast<uint32_t>(d) : (d > 0.0f ? 0xFFFFFF00u : 0u);
}

}  // namespace

// Answers from the hold's static paths only. Alliance, the carrier's ability to accept docking and
// the present queue are not looked at, so a caller that needs them tests them itself, as
// getClosestShipToDockWith does.
bool DockCommand::canReceiveShip(const Ship* carrier, const Sob* object, DockQueryOption option) {
  const ShipHoldStatic* hold = HoldData(carrier);
  if (hold == nullptr || ShipHold::of(carrier) == nullptr || object == nullptr) return false;
  if (object->getSobType() == SobType::Ship) {
    const Ship* ship = const_cast<Sob*>(object)->getShipPtr();
    // The race restriction binds only ships flagged for it, and m_overrideDock lifts it. Objects
    // that are not ships go straight to the path test.
    if (ship != nullptr && ship->getStatic()->m_dontDockWithOtherRaceShips && !ship->m_overrideDock &&
        !carrier->getStatic()->CanDockWith(ship->getStatic()))
      return false;
  }
  // Both flags are gathered over all paths before the option is judged, because the two "Only"
  // options depend on the other kind being absent. With one latch path and one inside path open to
  // the family, InsidePath and LatchPath hold while InsidePathOnly and LatchPathOnly fail.
  const int32_t family = FamilyOf(object);
  bool latch = false;
  bool inside = false;
  for (const auto& path : hold->m_dockPathStatics) {
    if (!path->isAppropriatePath(PT_Dock, family)) continue;
    (path->m_latch ? latch : inside) = true;
  }
  switch (option) {
    case InsidePath:
      return inside;
    case InsidePathOnly:
      return inside && !latch;
    case LatchPathOnly:
      return latch && !inside;
    case LatchPath:
      return latch;
    default:
      return inside || latch;
  }
}

// Filters the awake ships down to usable carriers, then lets CompareDockTargets pick one. Distance
// is only part of that order, so the result need not be the nearest carrier.
Ship* DockCommand::getClosestShipToDockWith(Ship* ship, DockQueryOption option) {
  if (ship == nullptr || universe == nullptr) return nullptr;
  const Squadron* squadron = ship->getSquadron();
  const Command* active = squadron != nullptr ? squadron->getActiveCommand() : nullptr;
  const bool harvesting = active != nullptr && active->getCommandType() == COMMAND_Resource;
  // A ship hauling something at least its own dock family docks as what it hauls.
  const Sob* object = ship;
  // Only the first latched object is considered. Once chosen, it replaces the ship both in the
  // path test and as the starting point for the distance score.
  if (const LatchManager* latched = ship->getLatchManager()) {
    const Selection& carried = latched->getLatchedSelection();
    if (carried.size() > 0 && FamilyOf(carried[0]) >= FamilyOf(ship)) object = carried[0];
  }
  Selection candidates;
  const Player* owner = ship->getPlayerOwner();
  const Selection& ships = universe->getAwakeSobsOfType(SobType::Ship);
  for (uint32_t i = 0; i < ships.size(); ++i) {
    Ship* carrier = ships[i]->getShipPtr();
    if (carrier == nullptr || carrier == ship || carrier->isDead() || carrier->getPlayerOwner() == nullptr) continue;
    if (harvesting && !(carrier->getResourceDropOffRate() > 0.0f)) continue;
    if (!Ship::playersAllied(owner, carrier->getPlayerOwner())) continue;
    if (!carrier->isCurrentlyAble(AB_AcceptDocking)) continue;
    if (!canReceiveShip(carrier, object, option)) continue;
    candidates.push_back(carrier);
  }
  CompareDockTargets compare(object, harvesting);
  Sob* best = candidates.minElement(compare);
  return best != nullptr ? best->getShipPtr() : nullptr;
}

// An estimate in two steps, not an exact solution. The first lead is as long as the present
// distance; the flight time to that guess then gives the final lead. For a target 1000 m away
// crossing at 100 m/s and an object flying 200 m/s, the guess lies 1414 m off, the flight takes
// about 7.07 s and the lead becomes about 707 m. Without a speed for the object, the first lead
// stands.
vector3 predictIntersectionPointWithTarget(const Sob* object, const Sob* target) {
  float speed = 0.0f;
  if (object->getSobType() == SobType::Ship) {
    if (const Ship* ship = const_cast<Sob*>(object)->getShipPtr()) speed = ship->getMaxSpeedWithFormation();
  }
  const vector3& from = object->getPosition();
  const vector3& at = target->getPosition();
  const vector3& velocity = target->getVelocity();
  const float d = (at - from).length();
  const float v = velocity.length();
  if (v < kStandingSpeed) return at;
  vector3 lead = velocity * (d / v);
  if (speed > 0.0f) lead = velocity * ((at + lead - from).length() / speed);
  if (lead.length() > kFarthestLead) lead.NormalizeToLength(kFarLeadLength);
  return at + lead;
}

// Lower is better. With 500 m bands, a meeting point 1700 m away is band 3; a pressure of 3 over
// two usable paths adds 1.5, cut to 1, for a score of 4. One whole unit of queue pressure per path
// thus weighs as much as one band of distance.
uint32_t CompareDockTargets::score(const Ship* carrier) const {
  const uint32_t bandSize = BandSize();
  const vector3 meeting = predictIntersectionPointWithTarget(m_object, carrier);
  const uint32_t band = WholeDistance(m_object->getPosition(), meeting) / bandSize;
  const ShipHold* hold = ShipHold::of(carrier);
  const ShipHoldStatic* data = HoldData(carrier);
  if (hold == nullptr || data == nullptr) return band;
  const int32_t family = FamilyOf(m_object);
  uint32_t usable = 0;
  for (const auto& path : data->m_dockPathStatics)
    if (path->isAppropriatePath(PT_Dock, family)) ++usable;
  // Also guards the division by usable below.
  if (usable == 0) return band;
  // Each interested squadron adds one for every path that both it and the docking object could
  // use, so queues for other paths cost nothing.
  uint32_t pressure = 0;
  for (uint32_t id : hold->getSquadsInterestedInDocking()) {
    const Squadron* other = universe->findSquadron(id);
    const Ship* first = other != nullptr ? other->getFirstShip() : nullptr;
    if (first == nullptr || first == m_object) continue;
    const uint32_t otherBand = WholeDistance(other->getPositionDtrm(), meeting) / bandSize;
    // Squadrons more than one band farther from the meeting point are ignored: for band 3, one in
    // band 4 counts and one in band 5 does not. The signed 64-bit casts keep band 0 minus 1 from
    // wrapping to a huge number.
    if (static_cast<int64_t>(otherBand) - 1 > static_cast<int64_t>(band)) continue;
    const int32_t otherFamily = FamilyOf(first);
    for (const auto& path : data->m_dockPathStatics)
      if (path->isAppropriatePath(PT_Dock, family) && path->admitsFamily(otherFamily)) ++pressure;
  }
  return band + static_cast<uint32_t>(static_cast<float>(pressure) * (1.0f / static_cast<float>(usable)));
}

bool CompareDockTargets::guards(const Ship* carrier) const {
  const Squadron* squadron = carrier != nullptr ? carrier->getSquadron() : nullptr;
  // The cast gives null for a missing command as well as for one of another type.
  const auto* guard = squadron != nullptr ? dynamic_cast<const GuardCommand*>(squadron->getActiveCommand()) : nullptr;
  return guard != nullptr && m_object != nullptr && guard->getTarget() == m_object;
}

bool CompareDockTargets::Compare(Sob* a, Sob* b) {
  const Ship* carrierA = a->getShipPtr();
  const Ship* carrierB = b->getShipPtr();
  // A carrier guarding the docking object wins over one that does not.
  const bool guardsA = guards(carrierA);
  const bool guardsB = guards(carrierB);
  if (guardsA != guardsB) return guardsA;
  // Scores are worked out only when guarding has not decided, since each one walks the carrier's
  // queue and paths.
  const uint32_t scoreA = score(carrierA);
  const uint32_t scoreB = score(carrierB);
  if (scoreA != scoreB) return scoreA < scoreB;
  if (m_harvesting) {
    const ShipHoldStatic* holdA = HoldData(carrierA);
    const ShipHoldStatic* holdB = HoldData(carrierB);
    return holdA != nullptr && holdB != nullptr && holdA->m_resourceDropOffRate > holdB->m_resourceDropOffRate;
  }
  return a->getSobID().getNumberPartOfID() < b->getSobID().getNumberPartOfID();
}

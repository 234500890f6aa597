#include "game/squadrons/formationpathfind.h"

#include <cmath>

#include "game/defs/familylistmgr.h"
#include "game/ships/ship.h"
#include "game/squadrons/command.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationcommand.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"

uint32_t FormationPathFinder::s_avoidanceBoxPriority = 0;
std::unique_ptr<AvoidanceBoxes> AvoidanceBoxes::s_instance;

namespace {

// An object whose type names no avoidance family has priority 0.
int32_t avoidancePriority(const Sob* sob) {
  const SobStatic* type = sob->getStatic();
  const Family* family = type ? type->GetAvoidanceFamily() : nullptr;
  return family ? family->numParam : 0;
}

// Whether an obstacle of box and speed can be in the way of a traveller of half diagonal
// radius on the trip from from to to.
bool nearTrip(const Collision::OBB& box, float speed, float radius, const vector3& from, const vector3& to) {
  return (box.center - from).length() - box.extents.length() - radius - speed < (to - from).length();
}

}  // namespace

PathFinder& FormationPathFinder::pathFinder() {
  static PathFinder s_pathFinder(0.1f, true);
  return s_pathFinder;
}

FormationPathTraveller FormationPathFinder::travellerOf(const Formation& formation) {
  FormationPathTraveller traveller;
  traveller.formation = &formation;
  const Selection& ships = formation.getShips();
  traveller.leadShip = ships.empty() ? nullptr : ships[0];
  traveller.formationCommandSobToNotAvoid = formation.getSobToNotAvoid();
  if (const Squadron* squadron = formation.getParentSquadron()) {
    if (const Command* active = squadron->getActiveCommand()) traveller.activeCommandSobToNotAvoid = active->getSobToNotAvoid();
    if (const Command* inactive = squadron->getInactiveCommand())
      traveller.inactiveCommandSobToNotAvoid = inactive->getSobToNotAvoid();
  }
  const FormationCommand* command = formation.getCommand();
  if (command && command->getType() == FC_Dock)
    traveller.carrierSobToNotAvoid = squadronsUpCalls().dockCarrierSobToNotAvoid(*command);
  return traveller;
}

void FormationPathFinder::findPath(float radius, float height, int32_t avoidFamily, const vector3& from,
                                   const vector3& to, PathRoute& route, const Formation* formation) {
  findPath(radius, height, avoidFamily, from, to, route, formation ? travellerOf(*formation) : FormationPathTraveller{});
}

void FormationPathFinder::findPath(float radius, float height, int32_t avoidFamily, const vector3& from,
                                   const vector3& to, PathRoute& route, const FormationPathTraveller& traveller) {
  const ITweak* tweak = ITweak::i();
  if (s_avoidanceBoxPriority == 0 && tweak) {
    const FamilyList& families = FamilyListMgr::instance()->avoidanceFamily();
    const int32_t index = families.FindFamilyIndex(tweak->avoidance.familyAvoidanceBoxPriority);
    if (const Family* family = families.GetFamily(index)) s_avoidanceBoxPriority = static_cast<uint32_t>(family->numParam);
  }
  if (!traveller.leadShip) return;

  PathFinder& finder = pathFinder();
  if (tweak) finder.setMargin(tweak->avoidance.extraAvoidanceDistance);
  finder.clearObjects();

  const Sob* ignore1 = traveller.formationCommandSobToNotAvoid;
  const Sob* ignore2 = traveller.activeCommandSobToNotAvoid;
  if (avoidFamily != -1) {
    const Family* family = FamilyListMgr::instance()->avoidanceFamily().GetFamily(avoidFamily);
    const int32_t priority = family ? family->numParam : 0;
    const vector3 half(radius, height, radius);
    const float diagonal = std::sqrt(2.0f * radius * radius + height * height);
    addShips(priority, ignore1, ignore2, half, diagonal, from, to, &traveller);
    // Compared as the unsigned priority is: a negative family priority never counts as small.
    if (static_cast<uint32_t>(avoidancePriority(traveller.leadShip)) < s_avoidanceBoxPriority) {
      addAsteroids(priority, ignore1, ignore2, half, diagonal, from, to);
    } else {
      for (const Collision::OBB& box : AvoidanceBoxes::instance().getBoxes()) {
        if (nearTrip(box, 0.0f, diagonal, from, to)) finder.addObject(box, half, vector3::zero, 0.0f);
      }
    }
  }
  finder.findPath(from, to, route);
  finder.clearObjects();
}

void FormationPathFinder::addShips(int32_t priority, const Sob* ignore1, const Sob* ignore2, const vector3& half,
                                   float radius, const vector3& from, const vector3& to,
                                   const FormationPathTraveller* traveller) {
  if (!universe) return;
  // A fleet is made of few types: each type's priority is looked up once per query, not once
  // per ship (the families do not change during a query).
  const SobStatic* knownType = nullptr;
  int32_t knownPriority = 0;
  for (Sob* sob : universe->getAwakeSobsOfType(SobType::Ship)) {
    if (sob == ignore1 || sob == ignore2) continue;
    const SobStatic* type = sob->getStatic();
    if (type == nullptr || type != knownType) {
      knownType = type;
      knownPriority = avoidancePriority(sob);
    }
    if (knownPriority < priority) continue;
    if (traveller) {
      const Ship* ship = sob->getShipPtr();
      if (ship && traveller->formation && ship->getFormation() == traveller->formation) continue;
      if (traveller->carrierSobToNotAvoid && sob == traveller->carrierSobToNotAvoid) continue;
      if (traveller->inactiveCommandSobToNotAvoid && sob == traveller->inactiveCommandSobToNotAvoid) continue;
    }
    const vector3& velocity = sob->getVelocity();
    if (nearTrip(sob->getWorldOBB(), velocity.length(), radius, from, to)) {
      pathFinder().addObject(sob->getWorldOBB(), half, velocity, 0.0f);
    }
  }
}

void FormationPathFinder::addAsteroids(int32_t priority, const Sob* ignore1, const Sob* ignore2, const vector3& half,
                                       float radius, const vector3& from, const vector3& to) {
  if (!universe) return;
  for (Sob* sob : universe->getAwakeSobsOfType(SobType::Asteroid)) {
    if (sob == ignore1 || sob == ignore2) continue;
    if (avoidancePriority(sob) < priority) continue;
    const vector3& velocity = sob->getVelocity();
    if (nearTrip(sob->getWorldOBB(), velocity.length(), radius, from, to)) {
      pathFinder().addObject(sob->getWorldOBB(), half, velocity, 0.0f);
    }
  }
}

AvoidanceBoxes& AvoidanceBoxes::instance() {
  if (!s_instance) s_instance = std::make_unique<AvoidanceBoxes>();
  return *s_instance;
}

bool AvoidanceBoxes::startup() {
  instance();
  GenerateAsteroidAvoidance();
  return true;
}

bool AvoidanceBoxes::shutdown() {
  s_instance.reset();
  return true;
}

Collision::Sphere AsteroidGetFunc::operator()(const Sob* asteroid) const { return asteroid->GetBoundingSphere(); }

void GenerateAsteroidAvoidance() {
  if (!universe) return;
  Blobber<Sob, AsteroidGetFunc> blobber;
  for (Sob* sob : universe->getAwakeSobsOfType(SobType::Asteroid)) blobber.add(sob);
  std::vector<std::vector<Sob*>> groups;
  blobber.GenerateGroups(groups);
  for (const std::vector<Sob*>& group : groups) GenerateAsteroidGroupOBB(group);
}

void GenerateAsteroidGroupOBB(const std::vector<Sob*>& group) {
  if (group.empty()) return;
  vector3 low = group.front()->getPosition();
  vector3 high = low;
  float grow = group.front()->GetBoundingSphere().radius;
  for (std::size_t i = 1; i < group.size(); ++i) {
    low.minimum(group[i]->getPosition());
    high.maximum(group[i]->getPosition());
    grow = std::max(grow, group[i]->getWorldOBB().extents.length());
  }
  const vector3 margin(grow, grow, grow);
  Collision::OBB box;
  box.Set(low - margin, high + margin);
  AvoidanceBoxes::instance().AddAvoidanceBox(box);
}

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
#include "game/world/sob/boundschanges.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"

uint32_t FormationPathFinder::s_avoidanceBoxPriority = 0;
std::unique_ptr<AvoidanceBoxes> AvoidanceBoxes::s_instance;

namespace {

// An object whose type names no avoidance family has priority 0.
int32_t avoidancePriority(const SobStatic* type) {
  const Family* family = type ? type->GetAvoidanceFamily() : nullptr;
  return family ? family->numParam : 0;
}

int32_t avoidancePriority(const Sob* sob) { return avoidancePriority(sob->getStatic()); }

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

namespace {

// The awake ships with their types beside them, copied from the list. A query reads the types
// from here in one sweep instead of from each ship, and skips every ship of a type below its
// priority without touching it; in a battle every formation asks for the ships near its trip
// and few types, often none, qualify. The copy is right while the list holds the same ships and
// no ship has taken other type data (SobTypeDataChanges); else it is taken again. Every
// formation's query asks, and the list is fleet-sized: its stamp mostly answers.
struct ShipTypes {
  const Selection* source = nullptr;
  uint64_t takenAt = 0;
  SelectionMembersRecord ships;
  // Per member: its type's index in types.
  std::vector<uint32_t> typeOf;
  std::vector<const SobStatic*> types;
  // Per type, during a query: whether its priority is at least the query's.
  std::vector<uint8_t> qualifies;

  void refresh(const Selection& list) {
    const uint64_t changes = SobTypeDataChanges(SobType::Ship);
    if (source == &list && takenAt == changes && ships.matches(list)) return;
    source = &list;
    takenAt = changes;
    ships.take(list);
    const std::vector<Sob*>& members = ships.members();
    const std::size_t size = members.size();
    typeOf.resize(size);
    types.clear();
    for (std::size_t i = 0; i < size; ++i) {
      const SobStatic* type = members[i]->getStatic();
      // A fleet is made of few types: a search along them is enough.
      std::size_t t = types.size();
      while (t > 0 && types[t - 1] != type) --t;
      if (t == 0) {
        types.push_back(type);
        t = types.size();
      }
      typeOf[i] = static_cast<uint32_t>(t - 1);
    }
  }
};

}  // namespace

void FormationPathFinder::addShips(int32_t priority, const Sob* ignore1, const Sob* ignore2, const vector3& half,
                                   float radius, const vector3& from, const vector3& to,
                                   const FormationPathTraveller* traveller) {
  if (!universe) return;
  static ShipTypes s_ships;
  const Selection& list = universe->getAwakeSobsOfType(SobType::Ship);
  s_ships.refresh(list);
  // Each type's priority is looked up once per query (the families do not change during one).
  bool any = false;
  s_ships.qualifies.resize(s_ships.types.size());
  for (std::size_t t = 0; t < s_ships.types.size(); ++t) {
    s_ships.qualifies[t] = !(avoidancePriority(s_ships.types[t]) < priority);
    any = any || s_ships.qualifies[t] != 0;
  }
  if (!any) return;
  const std::vector<Sob*>& members = s_ships.ships.members();
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (s_ships.qualifies[s_ships.typeOf[i]] == 0) continue;
    Sob* sob = members[i];
    if (sob == ignore1 || sob == ignore2) continue;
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

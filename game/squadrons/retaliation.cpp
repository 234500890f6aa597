#include "game/squadrons/retaliation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/prefetch.h"
#include "game/commands/attackcommand.h"
#include "game/defs/familylistmgr.h"
#include "game/players/player.h"
#include "game/ships/avoidedobstacles.h"
#include "game/ships/ship.h"
#include "game/ships/shipsteering.h"
#include "game/squadrons/command.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationcommand.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/tactics.h"
#include "game/squadrons/upcalls.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

namespace {

bool (*s_attackableForTests)(Command* active, Sob* target) = nullptr;

bool attackable(Command* active, Sob* target) {
  return s_attackableForTests != nullptr ? s_attackableForTests(active, target)
                                         : AttackCommand::isAttackable(target, active);
}

// The world's lists of the range query: awake ships, and the list that holds mines.
constexpr uint32_t kShipList = 0x01;
constexpr uint32_t kMineList = 0x40;

// Within this of its formation's position a ship at rest ignores objects at rest (squared).
constexpr float kNearFormationSqr = 10000.0f;
constexpr float kRestSpeedSqr = 0.1f;
constexpr float kRestSpinSqr = 0.01f;

bool allied(const Player* player, int other) {
  if (player == nullptr || other < 0) return false;
  if (player->getPlayerIndex() == other) return true;
  return other < 16 && (player->getAllies() & (1u << other)) != 0;
}

bool isBad(Sob* s, void* owner) { return badRetaliationTarget(s, owner); }

// Whether ship is being captured by an ally of player.
bool capturedByAlly(const Ship& ship, const Player* player) {
  return ship.getCompanion(ShipCompanionKind::CaptureManager) != nullptr && squadronsUpCalls().capturedByAlly(ship, player);
}

// Whether squadron forms a hyperspace gate with an ally of player.
bool gatesWithAlly(const Squadron& squadron, const Player* player) {
  for (Command* command : {squadron.getActiveCommand(), squadron.getInactiveCommand()}) {
    if (command == nullptr || command->getCommandType() != COMMAND_FormHyperspaceGate) continue;
    const Squadron* gate = squadronsUpCalls().gateSquadron(command);
    if (gate != nullptr && allied(player, gate->getPlayerIndex())) return true;
  }
  return false;
}

// badRetaliationTarget over the members of one set: the gate's answer depends on the squadron
// alone, and a squadron's ships mostly follow one another in the world's lists, so the last
// squadron's answer is kept. Nothing the test reads changes while a set is filtered.
struct BadTargets {
  const Player* player;
  const Squadron* last = nullptr;
  bool lastGates = false;

  static bool test(Sob* s, void* self) {
    auto& bad = *static_cast<BadTargets*>(self);
    if (bad.player == nullptr || s == nullptr) return false;
    const Ship* ship = s->getShipPtr();
    if (ship == nullptr) return false;
    if (capturedByAlly(*ship, bad.player)) return true;
    const Squadron* squadron = ship->getSquadron();
    if (squadron == nullptr) return false;
    if (squadron != bad.last) {
      bad.last = squadron;
      bad.lastGates = gatesWithAlly(*squadron, bad.player);
    }
    return bad.lastGates;
  }
};

bool cloaked(const Ship& ship) {
  const ShipCompanion* cloak = ship.getCompanion(ShipCompanionKind::CloakManager);
  return cloak != nullptr && cloak->isActive();
}

void addAttackers(const Ship& ship, Selection& out) {
  for (Sob* attacker : ship.m_shipsAttacking) out.push_back(attacker);
}

// The avoidance ranks of the families, read from the list at the first look-up: a pass asks for
// the same few many times, and nothing changes the list while it answers. A family index that
// names no family ranks lowest (0).
class AvoidanceRanks {
 public:
  uint32_t rank(int32_t family) {
    if (!m_read) [[unlikely]]
      read();
    // A negative index turns into one past any list.
    const auto at = static_cast<std::size_t>(static_cast<uint32_t>(family));
    return at < m_ranks.size() ? m_ranks[at] : 0u;
  }
  // Read the list afresh at the next look-up (the storage is kept).
  void forget() { m_read = false; }

 private:
  [[gnu::noinline]] void read() {
    m_read = true;
    const FamilyList& families = FamilyListMgr::instance()->avoidanceFamily();
    m_ranks.assign(static_cast<std::size_t>(families.GetCount()), 0u);
    for (std::size_t i = 0; i < m_ranks.size(); ++i) {
      if (const Family* f = families.GetFamily(static_cast<int32_t>(i))) m_ranks[i] = static_cast<uint32_t>(f->numParam);
    }
  }

  bool m_read = false;
  std::vector<uint32_t> m_ranks;
};

bool dockLaunchOrLatch(const Formation* formation) {
  const FormationCommand* c = formation != nullptr ? formation->getCommand() : nullptr;
  if (c == nullptr) return false;
  const FormationCommandType type = c->getType();
  return type == FC_Dock || type == FC_Launch || type == FC_Latch;
}

}  // namespace

void setAttackableForTests(bool (*test)(Command* active, Sob* target)) { s_attackableForTests = test; }

// ---- retaliation ------------------------------------------------------------------------------

namespace {

// The world's lists the range query of a squadron led by first searches.
uint32_t rangeLists(const Ship& first) { return kShipList | (first.isCurrentlyAble(AB_Mine) ? kMineList : 0u); }

// The objects of relations within the squadron's retaliation range, bad targets among them.
void allInRetaliationRange(const Squadron& squadron, Selection& out, uint32_t relations) {
  out.clear();
  const Ship* first = squadron.getFirstShip();
  if (first == nullptr || universe == nullptr) return;
  const Player* owner = squadron.getPlayerOwner();
  universe->requestSobsWithinRadius(out, relations, rangeLists(*first), first->getPosition(),
                                    first->getStatic()->m_retaliationRange,
                                    owner != nullptr ? owner->getPlayerIndex() : -1, true);
}

void dropBadTargets(const Squadron& squadron, Selection& out) {
  BadTargets bad{squadron.getPlayerOwner()};
  out.makeElementsNotParam(&BadTargets::test, &bad);
}

// The members lie scattered, and a scan that reads one after another waits on memory at
// each: the heads of a block of members are read first, then their lists of attackers, so
// that the reads of a block overlap. Only whether one is attacked counts, not which.
constexpr uint32_t kBlock = 32;

bool anyAttacked(const Selection& sobs) {
  const uint32_t size = sobs.size();
  const Ship* ships[kBlock];
  for (uint32_t start = 0; start < size; start += kBlock) {
    const uint32_t count = std::min(kBlock, size - start);
    for (uint32_t i = 0; i < count; ++i) ships[i] = sobs[start + i]->getShipPtr();
    bool attacked = false;
    for (uint32_t i = 0; i < count; ++i) attacked |= ships[i] != nullptr && ships[i]->isBeingAttacked();
    if (attacked) return true;
  }
  return false;
}

// Whether a ship in the lists the squadron's range query searches is being attacked; while no
// ship is, the lists are not walked.
bool anyAttackedInQueryLists(const Squadron& squadron) {
  const Ship* first = squadron.getFirstShip();
  if (first == nullptr || universe == nullptr || !Ship::anyShipBeingAttacked()) return false;
  const uint32_t lists = rangeLists(*first);
  return ((lists & kShipList) != 0 && anyAttacked(universe->getAwakeSobsOfType(SobType::Ship))) ||
         ((lists & kMineList) != 0 && anyAttacked(universe->getAwakeSobsOfType(SobType::Missile)));
}

}  // namespace

void squadronGetShipsInRetaliationRange(const Squadron& squadron, Selection& out, uint32_t relations) {
  allInRetaliationRange(squadron, out, relations);
  dropBadTargets(squadron, out);
}

void squadronGetRetaliationTargets(const Squadron& squadron, Selection& out, SquadronTactics tactics) {
  const Selection& ships = squadron.getShips();
  Command* active = squadron.getActiveCommand();
  if (ships.empty() || active == nullptr) return;
  for (Sob* sob : ships)
    if (const Ship* ship = sob->getShipPtr(); ship != nullptr && cloaked(*ship)) return;

  // Everything a range query adds has passed the bad-target test already; only members out
  // held before the call may still fail it.
  const bool startedEmpty = out.empty();
  const Ship* first = squadron.getFirstShip();
  void* owner = const_cast<Player*>(squadron.getPlayerOwner());
  Selection found(UntrackedMask);
  if (first != nullptr && first->isCurrentlyAble(AB_Mine)) {
    squadronGetShipsInRetaliationRange(squadron, found, RR_Hostile);
    for (Sob* sob : found)
      if (sob->getSobType() == SobType::Missile) out.push_back(sob);
  }
  auto addAllAttackers = [&] {
    for (Sob* sob : ships)
      if (const Ship* ship = sob->getShipPtr()) addAttackers(*ship, out);
  };
  switch (getRetaliationLevelFor(tactics)) {
    case 0:
      squadronGetShipsInRetaliationRange(squadron, found, RR_Hostile);
      out.append(found);
      if (!startedEmpty) out.makeElementsNotParam(isBad, owner);
      addAllAttackers();
      break;
    case 1:
      addAllAttackers();
      // The friends serve only to name their attackers: when none of them is attacked, which
      // of them are bad targets (and the order their removal leaves) changes nothing, and
      // when no ship the query may find is attacked, the query is not needed.
      if (!anyAttackedInQueryLists(squadron)) break;
      allInRetaliationRange(squadron, found, RR_Own | RR_Allied);
      if (!anyAttacked(found)) break;
      dropBadTargets(squadron, found);
      for (Sob* sob : found)
        if (const Ship* friendly = sob->getShipPtr()) addAttackers(*friendly, out);
      break;
    case 2:
      addAllAttackers();
      break;
    default:
      break;
  }
  // Rebuilding out only when something is dropped leaves the same members in the same order;
  // a set that held members before the call is rebuilt as always, which moves their
  // back-references behind those of other sets.
  uint32_t firstDropped = 0;
  while (firstDropped < out.size() && attackable(active, out[firstDropped])) ++firstDropped;
  if (startedEmpty && firstDropped == out.size()) return;
  Selection kept(UntrackedMask);
  for (uint32_t i = 0; i < firstDropped; ++i) kept.push_back_no_find(out[i]);
  for (uint32_t i = firstDropped + 1; i < out.size(); ++i)
    if (attackable(active, out[i])) kept.push_back_no_find(out[i]);
  out = kept;
}

void squadronGetRetaliationTargets(const Squadron& squadron, Selection& out) {
  squadronGetRetaliationTargets(squadron, out, squadron.getTactics());
}

bool badRetaliationTarget(const Sob* s, void* owner) {
  const auto* player = static_cast<const Player*>(owner);
  if (player == nullptr || s == nullptr) return false;
  // Subsystems answer for their ships once hardpoints exist; other objects are never bad.
  const Ship* ship = const_cast<Sob*>(s)->getShipPtr();
  if (ship == nullptr) return false;
  if (capturedByAlly(*ship, player)) return true;
  const Squadron* squadron = ship->getSquadron();
  return squadron != nullptr && gatesWithAlly(*squadron, player);
}

// ---- avoidance --------------------------------------------------------------------------------

namespace {

// What the avoidance test reads of one object of a pair, as the ship that avoids and as the
// other one. None of it changes while a pass answers (the response only registers obstacles),
// and in a crowd an object meets tens of others: the pass reads each object's answers once and
// keeps them for every pair it is in. An answer that only matters after others is read here
// anyway; every one of them is a plain read.
struct AvoidanceFacts {
  Sob* object = nullptr;
  Ship* ship = nullptr;  // null for an object that is no ship
  // As the other object.
  Squadron* squadron = nullptr;
  Sob* squadronActiveAvoids = nullptr;  // what the squadron's active command names not to avoid
  Sob* formationAvoids = nullptr;       // what its formation's command names not to avoid
  uint32_t rank = 0;
  bool frozen = false;
  bool docking = false;  // its formation docks, launches or latches
  // Moving and turning slower than a ship at rest (asked of both objects of a pair).
  bool still = false;
  // As the ship that avoids: ready once it is in a squadron with an active command and in a
  // formation; the rest is read only then.
  bool ready = false;
  bool far = false;
  bool refuses = false;  // its command avoids nothing, or it is latched
  uint32_t ownRank = 0;
  uint32_t minimalRank = 0;  // of the least family it finds a path around
  Squadron* squadNotToAvoid = nullptr;
  Sob* activeAvoids = nullptr;
  Sob* inactiveAvoids = nullptr;
};

AvoidanceFacts factsOf(Sob* object, Ship* ship, AvoidanceRanks& ranks) {
  AvoidanceFacts f;
  f.object = object;
  f.ship = ship;
  f.rank = object->getStatic() != nullptr ? ranks.rank(object->getStatic()->GetAvoidanceFamilyIndex()) : 0u;
  f.still = object->getVelocity().lengthSquared() < kRestSpeedSqr && object->getAngularVelocity().lengthSquared() < kRestSpinSqr;
  if (ship == nullptr) return f;
  f.frozen = ship->m_frozen;
  f.squadron = ship->getSquadron();
  Command* active = f.squadron != nullptr ? f.squadron->getActiveCommand() : nullptr;
  if (active != nullptr) f.squadronActiveAvoids = active->getSobToNotAvoid();
  const Formation* formation = ship->getFormation();
  if (formation != nullptr) {
    f.docking = dockLaunchOrLatch(formation);
    // Without a command the formation names none.
    if (const FormationCommand* command = formation->getCommand()) f.formationAvoids = command->getSobToNotAvoid();
  }
  if (f.frozen || active == nullptr || formation == nullptr) return f;
  f.ready = true;
  f.far = (ship->getPosition() - formation->getPosition()).lengthSquared() > kNearFormationSqr;
  f.refuses = !active->useAvoidance() || ship->isLatched();
  f.squadNotToAvoid = f.squadron->getSquadNotToAvoid();
  f.activeAvoids = f.squadronActiveAvoids;
  if (const Command* inactive = f.squadron->getInactiveCommand()) f.inactiveAvoids = inactive->getSobToNotAvoid();
  f.ownRank = ranks.rank(ship->getStatic()->GetAvoidanceFamilyIndex());
  // A minimal family the list does not name ranks 0, which no rank is below.
  f.minimalRank = ranks.rank(ship->getStatic()->m_minimalFamilyToFindPathAround);
  return f;
}

// Whether own's ship avoids other's object. The answers that say no may be asked in any order
// (each is a plain read); those that say yes keep their places. An object named not to avoid
// is never null, so a null name matches no object.
[[gnu::always_inline]] inline bool needsToAvoid(const AvoidanceFacts& own, const AvoidanceFacts& other) {
  if (own.frozen) return false;
  if (other.frozen) return true;
  if (!own.ready || other.squadron == own.squadron) return false;
  if (!own.far && own.still && other.still) return false;
  const Ship* ship = own.ship;
  if (own.refuses || own.formationAvoids == other.object || own.activeAvoids == other.object ||
      own.inactiveAvoids == other.object || other.squadronActiveAvoids == ship)
    return false;
  if (other.squadron != nullptr && own.squadNotToAvoid == other.squadron) return false;
  if (own.docking && other.docking && own.formationAvoids == other.formationAvoids) return false;
  if (own.ownRank > other.rank) return false;
  if (own.far) return true;
  if (other.rank < own.minimalRank) return true;
  return ship->getFormation()->finishedMovementGoals(false, 0.0f, false);
}

// The pairs' objects lie all over memory, and their facts wait on a chain of reads: the object,
// its ship's squadron, formation and body, the squadron's command and the body's state. In a
// crowd an object meets tens of others, so the pass takes its pairs a few hundred at a time: it
// gives each object met a place, reads the facts of each object met for the first time, walking
// them in the order first met, then answers the pairs. The facts' chain of the object a few
// places ahead is asked for one link at a time, each link once the one before it has come in;
// each link's lines are the ones the facts read, found from members the link shows (a member's
// address, or where a base's members end), not read. Only reads: the objects of the pass's pairs
// all live.
constexpr std::size_t kShipsAhead = 12;
constexpr std::size_t kPartsAhead = 8;
constexpr std::size_t kEndsAhead = 4;
// How many pairs ahead of their places the objects' places are asked for, and of their answers
// the lines the answers read.
constexpr std::size_t kPlacesAhead = 8;
constexpr std::size_t kAnswersAhead = 8;
// The pairs of a run (see AvoidanceCallback).
constexpr std::size_t kPairsARun = 256;
// The most of a ship's own members fetched at once.
constexpr std::size_t kShipBytes = 5 * 64;

// The object's head (its kind), its flags beside its id, the box and pass mark a registration
// copies and marks, and its body's pointer and latch flag, the first members after the
// object's own.
void fetchHead(const Sob* sob) {
  KeepFetches();
  const char* object = reinterpret_cast<const char*>(sob);
  __builtin_prefetch(object);
  __builtin_prefetch(&sob->getSobID());
  __builtin_prefetch(&sob->getWorldOBB());
  __builtin_prefetch(&sob->passMark());
  __builtin_prefetch(object + sizeof(Sob));
}

// The ship's own members from its frozen flag to its factors (its type, controller, formation
// and squadron among them), its body's current state, and the matrix the body keeps of the
// state's orientation, the last of the body's members its step touches.
void fetchShip(const Ship* ship) {
  if (ship == nullptr) return;
  // Bounded, so that another order of the members costs a few lines at most.
  const char* frozen = reinterpret_cast<const char*>(&ship->m_frozen);
  const char* factors = reinterpret_cast<const char*>(&ship->getMultipliers());
  PrefetchBytes(frozen, factors > frozen ? std::min(static_cast<std::size_t>(factors - frozen), kShipBytes) : std::size_t{1});
  if (const RigidBody* body = ship->getRigidBody()) {
    __builtin_prefetch(&body->getCurrentState());
    __builtin_prefetch(reinterpret_cast<const char*>(body) + RigidBody::stepBytes() - 1);
  }
}

void fetchParts(const Ship* ship) {
  KeepFetches();
  if (ship == nullptr) return;
  // The controller's head.
  __builtin_prefetch(ship->getShipController());
  // The squadron's command slots (beside its formations) and the squadron not to avoid
  // (beside its name).
  if (const Squadron* squadron = ship->getSquadron()) {
    __builtin_prefetch(&squadron->getFormations());
    __builtin_prefetch(&squadron->getName());
  }
  // The formation's body pointer and its command, the first members after its bases'.
  if (const Formation* formation = ship->getFormation()) {
    const char* object = reinterpret_cast<const char*>(static_cast<const SobRigidBody*>(formation));
    __builtin_prefetch(object + sizeof(Sob));
    __builtin_prefetch(object + sizeof(SobRigidBody));
  }
}

void fetchEnds(const Ship* ship) {
  KeepFetches();
  if (ship == nullptr) return;
  if (const Squadron* squadron = ship->getSquadron()) __builtin_prefetch(squadron->getActiveCommand());
  if (const Formation* formation = ship->getFormation()) {
    __builtin_prefetch(formation->getCommand());
    if (const RigidBody* body = formation->getRigidBody()) __builtin_prefetch(&body->getCurrentState());
  }
  if (const ShipController* controller = ShipSteering::controller(*ship)) __builtin_prefetch(&controller->m_avoidExtent);
}

// Of each object a pass meets, in the order first met: the object, its facts and, for a ship,
// what its answers read: its controller (null when it has none) and its body. The place is
// noted on the object: a place noted by an earlier pass may hold another object, or none. An
// object met past the places a note holds takes a new place each time it is met.
class PassObjects {
 public:
  struct Answering {
    ShipController* controller = nullptr;
    const RigidBody* body = nullptr;
    bool dead = false;
    // The size the ship's answers register obstacles with, worked out at its first: the body
    // does not turn while the pass answers.
    bool sized = false;
    ShipController::AvoidSize size;
  };

  void begin() {
    m_objects.clear();
    m_facts.clear();
    m_answering.clear();
  }
  uint32_t placeOf(Sob* object) {
    uint16_t& noted = object->innerPlace();
    if (noted < m_objects.size() && m_objects[noted] == object) return noted;
    const auto place = static_cast<uint32_t>(m_objects.size());
    m_objects.push_back(object);
    if (place <= std::numeric_limits<uint16_t>::max()) noted = static_cast<uint16_t>(place);
    return place;
  }
  // Reads the facts of the objects placed from place from on. A dead object's pairs are passed
  // over: its facts are left unread.
  void readFacts(uint32_t from, AvoidanceRanks& ranks) {
    const std::size_t count = m_objects.size() - from;
    Sob* const* objects = m_objects.data() + from;
    // Each object's ship layer is asked once, at the stage that fetches the ship's members, and
    // kept in a ring for the later stages and the facts (the first objects' before the walk).
    // Each object's facts are written once, as it is reached (a dead one's left as made).
    constexpr std::size_t kRing = 16;
    static_assert(kShipsAhead < kRing && kPartsAhead < kShipsAhead && kEndsAhead < kPartsAhead);
    Ship* ships[kRing];
    for (std::size_t k = 0; k < count && k < kShipsAhead; ++k) ships[k] = objects[k]->getShipPtr();
    for (std::size_t k = 0; k < count; ++k) {
      if (k + kShipsAhead < count) {
        Ship* ahead = objects[k + kShipsAhead]->getShipPtr();
        ships[(k + kShipsAhead) % kRing] = ahead;
        fetchShip(ahead);
      }
      if (k + kPartsAhead < count) fetchParts(ships[(k + kPartsAhead) % kRing]);
      if (k + kEndsAhead < count) fetchEnds(ships[(k + kEndsAhead) % kRing]);
      Sob* object = objects[k];
      Ship* ship = ships[k % kRing];
      Answering& answering = m_answering.emplace_back();
      answering.dead = object->isDead();
      if (answering.dead) {
        m_facts.emplace_back();
        continue;
      }
      m_facts.push_back(factsOf(object, ship, ranks));
      if (ship != nullptr) {
        answering.controller = ShipSteering::controller(*ship);
        answering.body = ship->getRigidBody();
      }
    }
  }
  uint32_t count() const { return static_cast<uint32_t>(m_objects.size()); }
  const AvoidanceFacts& facts(uint32_t place) const { return m_facts[place]; }
  const Answering& answering(uint32_t place) const { return m_answering[place]; }
  // Registers other as an obstacle of the ship at place, through its controller.
  void avoid(uint32_t place, const Sob* other) {
    Answering& answering = m_answering[place];
    if (!answering.sized) {
      answering.size = answering.controller->avoidSize();
      answering.sized = true;
    }
    answering.controller->avoid(other, answering.size);
  }

 private:
  std::vector<Sob*> m_objects;
  std::vector<AvoidanceFacts> m_facts;
  std::vector<Answering> m_answering;
};

// The lines an answer of a ship to another object reads: the ship's controller (its head, the
// ship's size, and its path finder's handle beside its list of obstacles), the matrix its body
// keeps (for its first answer), and the other object's pass mark. The other's box and motion
// are read only for its first copy in the pass.
void fetchAnswer(const PassObjects::Answering& own, const Sob* other) {
  KeepFetches();
  if (own.controller == nullptr) return;
  ShipController::prefetchAvoid(own.controller);
  if (own.body != nullptr && !own.sized) __builtin_prefetch(&own.body->getOrientationMatrix());
  __builtin_prefetch(&other->passMark());
}

}  // namespace

bool shipNeedsToAvoid(Ship& ship, Sob* other) {
  AvoidanceRanks ranks;
  return needsToAvoid(factsOf(&ship, &ship, ranks), factsOf(other, other->getShipPtr(), ranks));
}

void AvoidanceCallback(const std::pair<Sob*, Sob*>* pairs, std::size_t count) {
  // Kept from pass to pass for their storage; read afresh by each.
  static AvoidanceRanks s_ranks;
  static PassObjects s_objects;
  static std::vector<std::pair<uint32_t, uint32_t>> s_places;
  s_ranks.forget();
  s_objects.begin();
  s_places.resize(count);
  // The obstacles the pass registers share one copy of each object's box and motion, which the
  // answers leave as they are.
  AvoidedObstacles::beginPass(true);
  // Nothing a pass reads for its facts changes while it answers (the answers only register
  // obstacles), so an object's facts may be read before any answer. The pairs go in runs: the
  // places of a run's objects, the facts of those first met in it, then the run's answers,
  // while the lines its facts read are still near.
  for (std::size_t start = 0; start < count; start += kPairsARun) {
    const std::size_t end = std::min(count, start + kPairsARun);
    const uint32_t known = s_objects.count();
    for (std::size_t k = start; k < end; ++k) {
      if (k + kPlacesAhead < count) {
        __builtin_prefetch(&pairs[k + kPlacesAhead].first->innerPlace());
        __builtin_prefetch(&pairs[k + kPlacesAhead].second->innerPlace());
      }
      // The head of an object met for the first time is asked for, for its facts.
      auto place = [](Sob* object) {
        const uint32_t before = s_objects.count();
        const uint32_t at = s_objects.placeOf(object);
        if (at == before) fetchHead(object);
        return at;
      };
      const uint32_t a = place(pairs[k].first);
      s_places[k] = {a, place(pairs[k].second)};
    }
    s_objects.readFacts(known, s_ranks);
    auto fetch = [&](std::size_t k) {
      const auto [a, b] = s_places[k];
      fetchAnswer(s_objects.answering(a), pairs[k].second);
      fetchAnswer(s_objects.answering(b), pairs[k].first);
    };
    for (std::size_t k = start; k < end && k < start + kAnswersAhead; ++k) fetch(k);
    for (std::size_t k = start; k < end; ++k) {
      if (k + kAnswersAhead < end) fetch(k + kAnswersAhead);
      const auto [a, b] = s_places[k];
      const PassObjects::Answering& atA = s_objects.answering(a);
      const PassObjects::Answering& atB = s_objects.answering(b);
      if (atA.dead || atB.dead) continue;
      const AvoidanceFacts& first = s_objects.facts(a);
      const AvoidanceFacts& second = s_objects.facts(b);
      // A ship answers through its controller, when it has one.
      if (first.ship != nullptr && needsToAvoid(first, second) && atA.controller != nullptr)
        s_objects.avoid(a, pairs[k].second);
      if (second.ship != nullptr && needsToAvoid(second, first) && atB.controller != nullptr)
        s_objects.avoid(b, pairs[k].first);
    }
  }
  AvoidedObstacles::endPass();
}

void avoidanceFillUpCalls(WorldUpCalls& world) { world.avoidanceResponse = &AvoidanceCallback; }

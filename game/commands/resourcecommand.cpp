/*
 * Runs a collector through choosing a resource, approaching it, taking a space on it, harvesting
 * and bringing the load to a drop-off ship. update is the state machine, but full or exhausted
 * harvests are reported from outside through resourcingDone, which fillUpCalls makes reachable
 * from the ships. Docking suspends this command under a dock command; when it resumes, it releases
 * its space and chooses again. Two registrations on the resource have to stay balanced: interest,
 * held from the choice of a target on, and a space, taken on arrival. CompareResources ranks
 * candidates partly by those registrations, so collectors spread out.
 */
#include "game/commands/resourcecommand.h"

#include <cmath>
#include <cstdint>

#include "app/savegame/savegamedata.h"
#include "game/commands/commandanim.h"
#include "game/commands/dockcommand.h"
#include "game/commands/formationdockcommand.h"
#include "game/commands/paradecommand.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/ships/resource.h"
#include "game/ships/ship.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationcommand.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/squadron.h"
#include "game/world/itweak.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/sob/madstate.h"
#include "game/world/universe.h"

namespace {

SaveObject* constructResource(SaveGameData* data) { return new ResourceCommand(data); }

constexpr int32_t kTrailHarvesting = 2;
constexpr int32_t kTrailNormal = 3;
// Waiting collectors re-choose every this many steps, staggered by their id.
constexpr uint32_t kWaitingPeriod = 10;
constexpr float kResourcePi = 3.14159265358979323846f;

// Null until the tweaks exist, so each reader below brings its own fallback value.
const ITweak::ResourceInfo* Tuning() { return ITweak::i() != nullptr ? &ITweak::i()->resource : nullptr; }
float SpeechWaitTime() { return Tuning() != nullptr ? Tuning()->speechWaitTime : 20.0f; }

// The type test is what makes the static cast valid. Other kinds of object, and null, give null,
// so callers can use this as a filter.
Resource* AsResource(Sob* sob) {
  if (sob == nullptr || (sob->getSobType() != SobType::Asteroid && sob->getSobType() != SobType::Salvage)) return nullptr;
  return static_cast<Resource*>(sob);
}

// A missing ship or owner falls back to index 0.
uint32_t PlayerIndexOf(const Ship* ship) {
  const ::Player* owner = ship != nullptr ? ship->getPlayerOwner() : nullptr;
  return owner != nullptr ? static_cast<uint32_t>(owner->getPlayerIndex()) : 0u;
}

// Every non-empty awake asteroid, then every non-empty awake salvage, within range of at
// (range below 0: everywhere).
void FindInterestingResources(Selection& out, const vector3& at, float range) {
  if (universe == nullptr) return;
  for (SobType type : {SobType::Asteroid, SobType::Salvage}) {
    const Selection& list = universe->getAwakeSobsOfType(type);
    for (uint32_t i = 0; i < list.size(); ++i) {
      if (resourceEmpty(list[i])) continue;
      // Distances are compared squared, which saves the root; an object exactly at range still
      // counts.
      if (range >= 0.0f && (list[i]->getPosition() - at).lengthSquared() > range * range) continue;
      // The world's lists hold each object once: no membership search is needed.
      out.push_back_no_find(list[i]);
    }
  }
}

}  // namespace

// Null and objects that are no resource count as empty, so the loops that drop empty entries also
// clear these out of a target list.
bool resourceEmpty(const Sob* sob) {
  const Resource* resource = AsResource(const_cast<Sob*>(sob));
  return resource == nullptr || resource->isEmpty();
}

// ---- comparing candidates ----------------------------------------------------------------------

uint32_t CompareResources::score(const Resource* resource) const {
  const float similar = Tuning() != nullptr && Tuning()->similarDistance != 0 ? static_cast<float>(Tuning()->similarDistance)
                                                                             : 2000.0f;
  const uint32_t distance = static_cast<uint32_t>((resource->getPosition() - m_collector->getPosition()).length());
  // The score is the distance band plus how crowded the resource is. With bands of 2000, a
  // distance of 4500 gives band 2; three interested ships on four spaces give 3 - 4 + 1 = 0, so
  // the score is 2.
  const int64_t band = static_cast<int64_t>(distance / static_cast<uint32_t>(similar));
  const int64_t busy = static_cast<int64_t>(resource->getShipsInterestedInMe().size()) -
                       static_cast<int64_t>(resource->getTotalNumberOfResourcingSpaces()) + 1;
  // The sum is signed because spare spaces make it negative. At distance 1500 with one ship
  // interested and four spaces it is 0 - 2 = -2, which becomes 0, so near resources with room tie
  // here and the later rules decide.
  const int64_t total = band + busy;
  return total > 0 ? static_cast<uint32_t>(total) : 0u;
}

// Measures the turn between the leg from collector to drop-off and the leg from drop-off to
// resource, in steps of 90 degrees. With the collector at x 0 and the drop-off at x 1000, a
// resource at x 3000 gives 0, and one at x 500, y 800 gives about 122 degrees and so 1. Needs a
// drop-off ship.
int32_t CompareResources::quadrant(const Resource* resource) const {
  vector3 toDropOff = m_dropOff->getPosition() - m_collector->getPosition();
  vector3 fromDropOff = resource->getPosition() - m_dropOff->getPosition();
  // A zero vector has no direction to normalise, so a fixed axis stands in when two of the
  // positions coincide.
  toDropOff = toDropOff.lengthSquared() == 0.0f ? vector3(0.0f, 0.0f, 1.0f) : toDropOff.Normalize();
  fromDropOff = fromDropOff.lengthSquared() == 0.0f ? vector3(0.0f, 0.0f, 1.0f) : fromDropOff.Normalize();
  float cosine = toDropOff.x * fromDropOff.x + toDropOff.y * fromDropOff.y + toDropOff.z * fromDropOff.z;
  // Rounding can push the product of two unit vectors slightly past 1, where acos would return NaN
  // and the cast to an integer would be undefined.
  cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
  return static_cast<int32_t>(std::floor(std::acos(cosine) / (kResourcePi * 0.5f)));
}

// True means a is preferred. The rules are tried in order, and each one decides only if the two
// candidates differ in it.
bool CompareResources::Compare(Sob* a, Sob* b) {
  const Resource* ra = AsResource(a);
  const Resource* rb = AsResource(b);
  // If either one is no resource, a wins exactly when it is one itself.
  if (ra == nullptr || rb == nullptr) return ra != nullptr;
  // 1. A collector keeps to the kind it harvests.
  const Squadron* squadron = m_collector->getSquadron();
  const auto* running =
      squadron != nullptr ? dynamic_cast<const ResourceCommand*>(squadron->tryToGetCommand(COMMAND_Resource)) : nullptr;
  if (running != nullptr && !running->isFirstTime()) {
    const bool aMatches = ra->isHaulingResource() == running->isResourcingSalvage();
    const bool bMatches = rb->isHaulingResource() == running->isResourcingSalvage();
    if (aMatches != bMatches) return aMatches;
  }
  // 2. Distance band and busyness; a full hauled resource loses.
  const bool aFull = ra->isHaulingResource() && ra->getNumberOfFreeResourcingSpaces() == 0;
  const bool bFull = rb->isHaulingResource() && rb->getNumberOfFreeResourcingSpaces() == 0;
  // When both are full, a loses as well, because it is tested first.
  if (aFull) return false;
  if (bFull) return true;
  const uint32_t sa = score(ra), sb = score(rb);
  if (sa != sb) return sa < sb;
  // 3. A resource that can fill the collector beats one that cannot.
  const Ship::RU need = Ship::RU::fromInt(m_collector->getResourceCapacity()) - m_collector->getResources();
  const bool aFills = ra->getResourceValue() >= need;
  const bool bFills = rb->getResourceValue() >= need;
  if (aFills != bFills) return aFills;
  // 4. The quadrant seen from the drop-off ship, then the nearer; without one the lower id.
  if (m_dropOff == nullptr) return a->getSobID().getNumberPartOfID() < b->getSobID().getNumberPartOfID();
  const int32_t qa = quadrant(ra), qb = quadrant(rb);
  if (qa != qb) return qa < qb;
  return (ra->getPosition() - m_collector->getPosition()).lengthSquared() <
         (rb->getPosition() - m_collector->getPosition()).lengthSquared();
}

// ---- the command --------------------------------------------------------------------------------

const SaveData ResourceCommand::kSaveRows[5] = {
    VR2_SAVE_ROW(ResourceCommand, m_resourceTarget, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(ResourceCommand, m_resourcingState, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ResourceCommand, m_resourcingSalvage, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ResourceCommand, m_resourceTargetList, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(ResourceCommand, m_firstTime, 1, 1, SK_Records, SDF_Deterministic),
};

bool ResourceCommand::install() { return SaveObjectRegistryInstall("ResourceCommand", &constructResource); }

// The speech timer starts one full wait below zero. With a wait of 20 it has to climb from -20
// past 20, so a new order gets more than 40 of waiting before the first report.
ResourceCommand::ResourceCommand(Squadron* squadron, const Selection& resources, CommandOrigin origin)
    : Command(squadron, origin), m_resourceTargetList(resources), m_speechTimer(-SpeechWaitTime()) {
  setState(ChoosingAction);
}

ResourceCommand::ResourceCommand(SaveGameData* data) : Command(data) {}

ResourceCommand::~ResourceCommand() = default;

bool ResourceCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "ResourceCommand", kSaveRows, 5) && Command::save(data, type);
}

bool ResourceCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "ResourceCommand", kSaveRows, 5)) return false;
  // A bool filled from saved bytes may hold something other than 0 or 1, so both are normalised
  // before they are used.
  SaveNormaliseBool(m_resourcingSalvage);
  SaveNormaliseBool(m_firstTime);
  // The timer is not among the saved rows, so a loaded command counts its waiting from zero.
  m_speechTimer = 0.0f;
  const int32_t state = m_resourcingState;
  if (state < 0 || state >= NumResourcingStates) {
    m_resourcingState = ChoosingAction;
    return data->fail("the chunk ResourceCommand holds the unknown state %d", state);
  }
  return Command::restore(data);
}

// The first ship stands for the squadron: its load, position and latch decide what the command
// does. setState and cleanUpCommand still go over the other ships.
Ship* ResourceCommand::collector() const { return m_pSquadron != nullptr ? m_pSquadron->getFirstShip() : nullptr; }

// The id is resolved anew on each call, so a resource that died meanwhile gives null instead of a
// stale pointer.
Resource* ResourceCommand::getTarget() const { return AsResource(m_resourceTarget.getAliveSobPtr()); }

// Changes of state go through here so that the engine trails of the whole squadron follow: one
// setting while harvesting, the normal one otherwise.
void ResourceCommand::setState(ResourcingState state) {
  m_resourcingState = state;
  if (m_pSquadron == nullptr) return;
  const Selection& ships = m_pSquadron->getShips();
  for (uint32_t i = 0; i < ships.size(); ++i)
    if (Ship* ship = ships[i]->getShipPtr())
      shipsUpCalls().setEngineTrailState(*ship, state == Harvesting ? kTrailHarvesting : kTrailNormal);
}

void ResourceCommand::publishCollection(int32_t reason) {
  Ship* ship = collector();
  if (GameEventSys* bus = GameEventSys::Instance())
    bus->PublishEvent(GameEvent_ResourceCollection(ship != nullptr ? ship->getPlayerOwner() : nullptr, ship, reason));
}

void ResourceCommand::endResourceAnimation() {
  Ship* ship = collector();
  if (ShipStateOn(ship, MADS_ResourceDo) || ShipStateOn(ship, MADS_ResourceStart))
    SetShipState(ship, MADS_ResourceEnd);
}

// An ordered list goes first. On the first choice its front entry is taken as it stands, later the
// best one by comparison. Once the list has run empty the world is searched, without a range limit
// the first time and within the tuned distance afterwards.
Resource* ResourceCommand::getClosestResource(bool firstTime) {
  Ship* ship = collector();
  if (ship == nullptr) return nullptr;
  const Ship* dropOff = DockCommand::getClosestShipToDockWith(ship, DockCommand::AnyPath);
  // Going from the end keeps the indices still to be visited valid while entries are removed.
  for (uint32_t i = m_resourceTargetList.size(); i-- > 0;)
    if (resourceEmpty(m_resourceTargetList[i])) m_resourceTargetList.remove(m_resourceTargetList[i]);
  CompareResources compare(ship, dropOff);
  if (!m_resourceTargetList.empty())
    return AsResource(firstTime ? m_resourceTargetList[0] : m_resourceTargetList.minElement(compare));
  Selection candidates(UntrackedMask);
  const float range = Tuning() != nullptr ? Tuning()->maxDistanceToNewRU : 6000.0f;
  FindInterestingResources(candidates, ship->getPosition(), firstTime ? -1.0f : range);
  return candidates.empty() ? nullptr : AsResource(candidates.minElement(compare));
}

void ResourceCommand::chooseTarget(bool firstTime) {
  Ship* ship = collector();
  // The old interest is withdrawn before ranking, otherwise the collector would count itself as a
  // competitor and score its own resource one worse.
  if (Resource* old = getTarget()) old->unRegisterInterest(ship);
  m_resourceTarget = SobID();
  Resource* target = getClosestResource(firstTime);
  if (target != nullptr) {
    m_resourceTarget = target->getSobID();
    if (ship != nullptr) target->registerInterest(ship);
    // Remembers the kind now harvested, which CompareResources uses to keep later choices to the
    // same kind. It stays as it was when nothing is found.
    m_resourcingSalvage = target->isHaulingResource();
  }
}

void ResourceCommand::moveToResource(Resource* resource) {
  Formation* main = m_pSquadron->getMainFormation();
  Ship* ship = collector();
  if (main == nullptr || ship == nullptr) return;
  const float distance = Tuning() != nullptr ? Tuning()->startGettingInPositionDistanceFromResource : 500.0f;
  vector3 toward = ship->getPosition() - resource->getPosition();
  if (toward.lengthSquared() > 0.0f) toward.Normalize();
  // The goal lies on the collector's side of the resource, at 0.7 of the positioning distance.
  // With 500 that is 350 from the centre, inside the reach that the approaching state tests, so
  // the arrival is noticed before the goal itself is reached.
  FlyToSpaceObject goal(resource, toward * (0.7f * distance));
  goal.setDoPathFinding(true);
  main->flyTo(goal);
  setState(ApproachingResource);
}

void ResourceCommand::moveToResourcePoint(Resource* resource) {
  Formation* main = m_pSquadron->getMainFormation();
  if (main == nullptr) return;
  // Without an offset the goal is the resource itself. Slowing down and moving infinitely close
  // are needed because the arrival test for this state is much tighter than the one for the
  // approach.
  FlyToSpaceObject goal(resource);
  goal.setSlowDownAtGoal(true);
  goal.setMoveInfinitelyClose(true);
  main->flyTo(goal);
  setState(FlyingToResourcePoint);
}

void ResourceCommand::moveUpFromResourcePoint(Resource* resource) {
  Formation* main = m_pSquadron->getMainFormation();
  Ship* ship = collector();
  if (main != nullptr && ship != nullptr) {
    // Backs off along the line from the resource to the ship. With 200 above, a ship radius of 50
    // and a resource radius of 300, the goal lies 550 from the centre. The ship keeps its present
    // orientation while it moves there.
    vector3 away = ship->getPosition() - resource->getPosition();
    if (away.lengthSquared() > 0.0f) away.Normalize();
    const float above = Tuning() != nullptr ? Tuning()->pointAboveResourceDistance : 200.0f;
    DynamicPoint point;
    point.UseVector(resource->getPosition() +
                    away * (above + ship->GetBoundingSphere().radius + resource->GetBoundingSphere().radius));
    point.setOrientation(ship->getCoordSys());
    FormationTargetInfo goal;
    goal.setDynamicPoint(point);
    goal.setMatchGoalHeading(true);
    goal.setMoveInfinitelyClose(true);
    goal.setEnforceMaxAngles(false);
    goal.setSlowDownAtGoal(false);
    goal.setForceBehaviour(FB_Close);
    main->flyTo(goal);
  }
  setState(MovingUpFromResource);
  endResourceAnimation();
}

// Unloads on the way if the collector is loaded enough, the resource is far and the drop-off is
// comparatively near. With the fallbacks, a half full collector 5000 from its target docks if the
// drop-off is nearer than 1000; at 2500 from the target it flies on.
bool ResourceCommand::earlyDock() {
  Ship* ship = collector();
  Resource* target = getTarget();
  if (ship == nullptr || target == nullptr) return false;
  const ITweak::ResourceInfo* tuning = Tuning();
  const float minCapacity = tuning != nullptr ? tuning->earlyDockingMinCapacity : 0.5f;
  if (ship->getResources().toFloat() < minCapacity * static_cast<float>(ship->getResourceCapacity())) return false;
  const Ship* dropOff = DockCommand::getClosestShipToDockWith(ship, DockCommand::AnyPath);
  if (dropOff == nullptr) return false;
  const float toTarget = (target->getPosition() - ship->getPosition()).length();
  const float toDropOff = (dropOff->getPosition() - ship->getPosition()).length();
  const float minDistance = tuning != nullptr ? tuning->earlyDockingMinDistance : 3000.0f;
  const float factor = tuning != nullptr ? tuning->earlyDockingFactor : 0.2f;
  if (toTarget > minDistance && toDropOff < factor * toTarget) return dock();
  return false;
}

// Returns false with the state untouched when there is no drop-off ship. Otherwise this command
// becomes the suspended one and the dock order the active one.
bool ResourceCommand::dock() {
  Ship* ship = collector();
  Ship* dropOff = ship != nullptr ? DockCommand::getClosestShipToDockWith(ship, DockCommand::AnyPath) : nullptr;
  if (dropOff == nullptr) return false;
  // Set before the suspension, so that update enters the Docking case when this command resumes.
  setState(Docking);
  Squadron* squadron = m_pSquadron;
  squadron->makeCurrentCommandInactive();
  squadron->orderDockCommand(dropOff->getSobID(), PlayerIndexOf(ship), CO_Game, false);
  if (auto* docking = dynamic_cast<DockCommand*>(squadron->getActiveCommand())) docking->setDockLatchOverride(2);
  return true;
}

bool ResourceCommand::update(float dt) {
  Ship* ship = collector();
  if (ship == nullptr) return false;
  Resource* target = getTarget();
  // A target that died or ran empty is replaced whatever the state was. After this block target
  // can be null only in ChoosingAction, which is why the other cases use it without a test.
  if (target == nullptr || target->isEmpty()) {
    // m_firstTime is cleared after the choice, because the choice itself still depends on it.
    chooseTarget(m_firstTime);
    target = getTarget();
    m_firstTime = false;
    if (m_resourcingState != ChoosingAction) setState(ChoosingAction);
  }
  Formation* main = m_pSquadron->getMainFormation();
  // A case that breaks hands over to the new state within the same step; one that returns ends the
  // step.
  for (;;) {
    switch (m_resourcingState) {
      case ChoosingAction: {
        endResourceAnimation();
        if (target != nullptr) {
          // A collector with room left goes for the resource unless an early unload pays off. A
          // full one has to dock, and without a drop-off ship the command ends.
          if (ship->getResources().whole() < ship->getResourceCapacity()) {
            if (earlyDock()) return true;
            moveToResource(target);
            break;
          }
          if (!dock()) return false;
          return true;
        }
        // Less than one whole unit aboard is not worth a trip, so an idle collector parades around
        // its drop-off ship instead.
        if (ship->getResources().raw < Ship::RU::ONE) {
          if (Ship* dropOff = DockCommand::getClosestShipToDockWith(ship, DockCommand::AnyPath)) {
            publishCollection(2);
            // The parade order can delete this command, so the squadron is held in a local
            // variable. The address is kept as a number because even reading a pointer to a
            // deleted object is not portable.
            Squadron* squadron = m_pSquadron;
            const uintptr_t self = reinterpret_cast<uintptr_t>(this);
            squadron->orderParadeCommand(dropOff->getSobID(), PlayerIndexOf(ship), CO_Game, ParadeCommand::ParadeFly);
            // A parade that replaced this command deleted it: true keeps the squadron from
            // looking at it again.
            return reinterpret_cast<uintptr_t>(squadron->getActiveCommand()) != self;
          }
        } else {
          // Docked or not, the command ends (suspended under the dock, the squadron drops it).
          dock();
        }
        publishCollection(2);
        return false;
      }
      case ApproachingResource: {
        if (main == nullptr) return true;
        // The reach is measured from the surface: with a radius of 300 and 500 from the tuning it
        // is 800, handed over squared as 640000.
        const float reach = target->GetBoundingSphere().radius +
                            (Tuning() != nullptr ? Tuning()->startGettingInPositionDistanceFromResource : 500.0f);
        if (!main->finishedMovementGoals(false, reach * reach, false)) return true;
        // A space is claimed on arrival, not when the resource is chosen, so others may have
        // filled it meanwhile. The collector then stops and waits.
        if (!target->registerShip(ship)) {
          main->stop();
          setState(WaitingForSpace);
          return true;
        }
        if (target->isLatchingResource()) {
          // The space is looked up after registerShip has succeeded, since the registration is
          // what ties the ship to one.
          const Resource::ResourcingPoint* space = target->getResourcingSpaceFor(ship);
          main->Latch(target->getSobID(), space != nullptr ? space->first : vector3::zero,
                      space != nullptr ? space->second : matrix3::ident, target->isHaulingResource());
          setState(LatchingToResource);
        } else {
          moveToResourcePoint(target);
        }
        SetShipState(ship, MADS_ResourceStart);
        m_speechTimer = 0.0f;
        return true;
      }
      case LatchingToResource: {
        const FormationCommand* command = main != nullptr ? main->getCommand() : nullptr;
        const auto* latch = dynamic_cast<const FormationLatchCommand*>(command);
        const LatchManager* latches = target->getLatchManager();
        const bool placed = latch != nullptr && latches != nullptr && ship->getWhatWeAreLatchedTo() == target &&
                            latches->hasObjectFinishedInterpolation(ship->getSobID());
        // Waits while the latch order still runs and the ship has not settled. If the order is
        // gone, the step goes on without it.
        if (latch != nullptr && !placed) return true;
        // The formation's latch served to bring the ship into place. It is undone here so that
        // latchShip can attach the ship on the resource's own terms.
        if (target->getLatchManager() != nullptr && ship->getWhatWeAreLatchedTo() == target)
          target->getLatchManager()->unLatchObject(ship);
        // Set before latchShip, so that a state set during that call, such as Docking through
        // acceptHauledSalvage, would not be overwritten. A false result ends the command.
        setState(Harvesting);
        return target->latchShip(ship);
      }
      case FlyingToResourcePoint: {
        // This tolerance is already squared: 100 means a distance of 10. The one used when moving
        // up is a plain distance and is squared at the call.
        const float tolerance = ITweak::i() != nullptr ? ITweak::i()->latchInfo.flyingToLatchPointToleranceSqr : 100.0f;
        if (main == nullptr || !main->finishedMovementGoals(false, tolerance, true)) return true;
        setState(Harvesting);
        return target->latchShip(ship);
      }
      case WaitingForSpace: {
        // Time is added before the stagger test, so the steps that do nothing else count as well.
        m_speechTimer += dt;
        // With id 7 a collector acts at step 13, since 20 divides by 10, and then at step 23.
        // Collectors with other ids fall on other steps, which spreads the cost of the search.
        if (universe == nullptr || (universe->getFrameCount() + ship->getSobID().getNumberPartOfID()) % kWaitingPeriod != 0)
          return true;
        for (uint32_t i = m_resourceTargetList.size(); i-- > 0;)
          if (resourceEmpty(m_resourceTargetList[i])) m_resourceTargetList.remove(m_resourceTargetList[i]);
        CompareResources compare(ship, DockCommand::getClosestShipToDockWith(ship, DockCommand::AnyPath));
        Resource* candidate = nullptr;
        if (!m_resourceTargetList.empty()) {
          candidate = AsResource(m_resourceTargetList.minElement(compare));
        } else {
          Selection all(UntrackedMask);
          FindInterestingResources(all, ship->getPosition(), Tuning() != nullptr ? Tuning()->maxDistanceToNewRU : 6000.0f);
          if (!all.empty()) candidate = AsResource(all.minElement(compare));
        }
        if (candidate == nullptr) {
          setState(ChoosingAction);
          m_speechTimer = 0.0f;
          return true;
        }
        // A different winner is taken through chooseTarget, which moves the interest over and
        // ranks once more. If the present target still wins, the collector approaches it again and
        // thereby retries for a space.
        if (candidate != target) {
          chooseTarget(false);
          target = getTarget();
          if (target == nullptr) {
            setState(ChoosingAction);
            return true;
          }
        }
        moveToResource(target);
        // The timer carries over several rounds of approach and waiting, and is cleared once a
        // space is found.
        if (m_speechTimer > SpeechWaitTime()) {
          publishCollection(5);
          m_speechTimer = 0.0f;
        }
        return true;
      }
      // Just keeps the working animation on. The harvest is ended by resourcingDone, by a dock
      // order for hauled salvage, or by the target test at the top of update.
      case Harvesting:
        if (!ShipStateOn(ship, MADS_ResourceDo)) SetShipState(ship, MADS_ResourceDo);
        return true;
      case MovingUpFromResource: {
        const float tolerance = Tuning() != nullptr ? Tuning()->flyingUpFromResourceGoalTolerance : 50.0f;
        if (main == nullptr || !main->finishedMovementGoals(false, tolerance * tolerance, false)) return true;
        setState(ReturningToDock);
        break;
      }
      case ReturningToDock:
        return dock();
      // Reached when the dock command is over and this one resumes. The space on the resource is
      // released here, since hauled salvage keeps it for the trip home.
      case Docking:
        target->unRegisterShip(ship);
        setState(ChoosingAction);
        break;
      default:
        return false;
    }
  }
}

// Called when the collector stops harvesting. If the resource still holds something, just the
// space is given up and the interest stays, so the collector returns to it after unloading.
void ResourceCommand::resourcingDone() {
  Ship* ship = collector();
  Resource* target = getTarget();
  endResourceAnimation();
  if (Formation* main = m_pSquadron->getMainFormation()) main->Idle();
  if (target != nullptr && !target->isEmpty()) {
    target->unRegisterShip(ship);
    if (target->isLatchingResource())
      moveUpFromResourcePoint(target);
    else
      setState(ReturningToDock);
    publishCollection(0);
    return;
  }
  Squadron* squadron = m_pSquadron;
  // The resource is used up, so the collector docks straight away and looks for its next target
  // while already suspended under the dock command.
  if (dock()) {
    if (target != nullptr) target->unRegisterInterest(ship);
    m_resourceTarget = SobID();
    chooseTarget(false);
    if (getTarget() != nullptr) {
      publishCollection(3);
    } else {
      publishCollection(4);
      // This command is the suspended one now; it goes, nothing of it is touched afterwards.
      squadron->removeInactiveCommand();
    }
    return;
  }
  if (target != nullptr && target->isLatchingResource())
    moveUpFromResourcePoint(target);
  else
    setState(ReturningToDock);
}

// Another resource order is absorbed if it names no resources or its list holds the present
// target; the work goes on with the new list. An order that leaves out the present target replaces
// this command.
bool ResourceCommand::canBeInterrupted(CommandType type, Command* command) {
  auto* other = dynamic_cast<ResourceCommand*>(command);
  if (command == nullptr || type != COMMAND_Resource || other == nullptr) return true;
  const Sob* target = m_resourceTarget.getSobPtr();
  if (!other->m_resourceTargetList.empty() && (target == nullptr || !other->m_resourceTargetList.contains(const_cast<Sob*>(target))))
    return true;
  m_resourceTargetList = other->m_resourceTargetList;
  m_firstTime = other->m_firstTime;
  // Puts the waiting report off again, as for a newly given order.
  m_speechTimer = -SpeechWaitTime();
  return false;
}

// Gives up the space but keeps the target and the interest, so a later update starts again with
// the same resource.
void ResourceCommand::resetCommand() {
  endResourceAnimation();
  if (Resource* target = getTarget()) target->unRegisterShip(collector());
  setState(ChoosingAction);
}

void ResourceCommand::cleanUpCommand() {
  // Runs first because it finds the space through m_resourceTarget, which is cleared below.
  resetCommand();
  Ship* ship = collector();
  if (Resource* target = getTarget()) target->unRegisterInterest(ship);
  m_resourceTarget = SobID();
  Command::cleanUpCommand();
  if (universe == nullptr || m_pSquadron == nullptr) return;
  const Selection& ships = m_pSquadron->getShips();
  // The steps above cover the first ship and its present target. This sweep removes interest and
  // spaces that any ship of the squadron still holds on awake resources.
  for (SobType type : {SobType::Asteroid, SobType::Salvage}) {
    const Selection& list = universe->getAwakeSobsOfType(type);
    for (uint32_t i = 0; i < list.size(); ++i) {
      Resource* resource = AsResource(list[i]);
      for (uint32_t k = 0; resource != nullptr && k < ships.size(); ++k) {
        Ship* each = ships[k]->getShipPtr();
        resource->unRegisterInterest(each);
        if (resource->getResourcingSpaceFor(each) != nullptr) resource->unRegisterShip(each);
      }
    }
  }
  // Ships still latched are let go from whatever holds them, provided it has a latch manager.
  for (uint32_t k = 0; k < ships.size(); ++k) {
    Ship* each = ships[k]->getShipPtr();
    Sob* holder = each != nullptr ? each->getWhatWeAreLatchedTo() : nullptr;
    SobWithMesh* mesh = holder != nullptr ? holder->getSobMeshPtr() : nullptr;
    if (mesh != nullptr && mesh->getLatchManager() != nullptr) mesh->getLatchManager()->unLatchObject(each);
  }
}

const vector3& ResourceCommand::getDestinationDtrm() const {
  const Resource* target = getTarget();
  return target != nullptr ? target->getPosition() : Command::getDestinationDtrm();
}

const vector3& ResourceCommand::getDestinationVis() const {
  Resource* target = getTarget();
  return target != nullptr ? target->getInterpolData().getInterpolPosition() : Command::getDestinationVis();
}

// The collector has to stay close to the resource while harvesting and leaving it. During docking
// the exemption holds only for salvage, which travels home with the ship.
Sob* ResourceCommand::getSobToNotCollideWith() const {
  Resource* target = getTarget();
  if (target == nullptr) return nullptr;
  if (m_resourcingState == Harvesting || m_resourcingState == MovingUpFromResource) return target;
  if (m_resourcingState == Docking && target->isHaulingResource()) return target;
  return nullptr;
}

Sob* ResourceCommand::getSobToNotAvoid() const { return getSobToNotCollideWith(); }

// Searches the whole world without a range limit and without looking at an order's list. A
// resource command already running still influences the result through CompareResources.
Resource* ResourceCommand::getBestTarget(const Squadron* squadron) {
  const Ship* ship = squadron != nullptr ? squadron->getFirstShip() : nullptr;
  if (ship == nullptr) return nullptr;
  Selection candidates(UntrackedMask);
  FindInterestingResources(candidates, ship->getPosition(), -1.0f);
  if (candidates.empty()) return nullptr;
  CompareResources compare(ship, DockCommand::getClosestShipToDockWith(const_cast<Ship*>(ship), DockCommand::AnyPath));
  return AsResource(candidates.minElement(compare));
}

// Widens an order to the resources around its centre. Two selected at x 0 and x 600 have their
// centre at x 300, and with a distance of 800 what lies between x -500 and x 1100 on that line is
// added. An empty selection returns early, as it has no centre.
void ResourceCommand::getExtraResources(Selection& selection, const Ship* ship) {
  if (selection.empty() || ship == nullptr) return;
  vector3 centre;
  for (uint32_t i = 0; i < selection.size(); ++i) centre += selection[i]->getPosition();
  centre *= 1.0f / static_cast<float>(selection.size());
  Selection around(UntrackedMask);
  FindInterestingResources(around, centre, Tuning() != nullptr ? Tuning()->initialExtraResourcesDistance : 800.0f);
  // The search also finds the resources already selected, so membership is tested to keep
  // duplicates out.
  for (uint32_t i = 0; i < around.size(); ++i)
    if (!selection.contains(around[i])) selection.push_back(around[i]);
}

// ---- the calls of the resources and the holds -------------------------------------------------

void ResourceCommand::fillUpCalls(ShipsUpCalls& ships) {
  // Reports whether the ship's squadron has a resource command. On false, target is left
  // untouched; on true it may still be set to null when no live resource is chosen.
  ships.resourceCommand = [](Ship& ship, Sob** target) {
    const Squadron* squadron = ship.getSquadron();
    auto* command =
        squadron != nullptr ? dynamic_cast<ResourceCommand*>(squadron->tryToGetCommand(COMMAND_Resource)) : nullptr;
    if (command == nullptr) return false;
    *target = command->getTarget();
    return true;
  };
  // Does nothing when the squadron has no resource command, so a harvest may end after its command
  // has gone.
  ships.resourcingDone = [](Ship& ship) {
    Squadron* squadron = ship.getSquadron();
    auto* command =
        squadron != nullptr ? dynamic_cast<ResourceCommand*>(squadron->tryToGetCommand(COMMAND_Resource)) : nullptr;
    if (command != nullptr) command->resourcingDone();
  };
  // Salvage just latched onto a collector is hauled home at once: the collector docks with
  // its drop-off ship. Without one the salvage is refused, and the command ends rather than
  // harvest a load it can never deliver.
  ships.acceptHauledSalvage = [](Ship& ship) {
    Squadron* squadron = ship.getSquadron();
    auto* command =
        squadron != nullptr ? dynamic_cast<ResourceCommand*>(squadron->tryToGetCommand(COMMAND_Resource)) : nullptr;
    return command != nullptr && command->dock();
  };
  // Gives -1 when there is no dock command, which keeps that case apart from state 0.
  ships.dockState = [](Ship& ship) {
    const Squadron* squadron = ship.getSquadron();
    const auto* dock =
        squadron != nullptr ? dynamic_cast<const DockCommand*>(squadron->tryToGetCommand(COMMAND_Dock)) : nullptr;
    return dock != nullptr ? static_cast<int32_t>(dock->getDockState()) : -1;
  };
  ships.setFormationMaxSpeed = [](Ship& ship, float fraction) {
    const Squadron* squadron = ship.getSquadron();
    if (squadron == nullptr) return;
    for (Formation* formation : squadron->getFormations()) formation->setMaxSpeed(fraction);
  };
}

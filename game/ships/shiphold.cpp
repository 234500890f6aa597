/*
 * Keeps the squadrons that have docked inside a carrier, and decides when they leave again.
 * Squadrons are listed by id and looked up again at each use, so a destroyed one shows up as null
 * and is dropped at the start of the next step. Docking fills the lists through addToHold; each
 * update then moves the ships inside along with the carrier, unloads and repairs them, and orders
 * a launch when nothing keeps them. A launch is only an order: the squadron stays listed until
 * removeLaunchingSquadronFromHold is called. After a load, restore must be followed by
 * postRestore, which gives the dock paths their type data.
 */
#include "game/ships/shiphold.h"

#include <algorithm>

#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/ships/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/universe.h"

namespace {

// The session's order numbers the follow-up asks about.
constexpr int32_t kOrderAttack = 2;
constexpr int32_t kOrderResource = 5;
// Cargo or missing health below this counts as none; health is summed as floats, so a full
// squadron need not come out at exactly zero.
constexpr float kEpsilon = 0.001f;

uint32_t ShipCount(const Squadron* squadron) { return shipsUpCalls().squadronShipCount(squadron); }

Ship* ShipAt(const Squadron* squadron, uint32_t i) { return shipsUpCalls().squadronShip(squadron, i); }

// The first ship stands for its whole squadron: dock family, type, owner and maximum health are
// read from it. An empty squadron gives null.
Ship* FirstShip(const Squadron* squadron) { return ShipCount(squadron) > 0 ? ShipAt(squadron, 0) : nullptr; }

Player* OwnerOf(const Squadron* squadron) {
  Ship* first = FirstShip(squadron);
  return first != nullptr ? first->getPlayerOwner() : nullptr;
}

int32_t IndexOf(const Player* player) { return player != nullptr ? player->getPlayerIndex() : -1; }

bool DockCommandOf(const Squadron* squadron, ShipHold::DockCommandState* out) {
  return shipsUpCalls().dockCommand(squadron, out);
}

bool HasCommand(const Squadron* squadron, CommandType type) {
  return shipsUpCalls().squadronHasCommand(squadron, type);
}

bool CanExecute(const Squadron* squadron, int32_t order) {
  return shipsUpCalls().squadronCanExecuteOrder(squadron, order);
}

Ship::RU CarriedResources(const Squadron* squadron) {
  Ship::RU total;
  for (uint32_t i = 0; i < ShipCount(squadron); ++i) total += ShipAt(squadron, i)->getResources();
  return total;
}

// The squadron's full strength: its type's size times the first ship's maximum, so that a
// missing ship counts as damage and is replaced.
float MissingHealth(const Squadron* squadron) {
  // For example, a type of size 5 with three ships left at 100 of 100 gives 500 - 300 = 200
  // missing. An empty squadron gives 0, since it has no ship to read the type from.
  const Ship* first = FirstShip(squadron);
  if (first == nullptr) return 0.0f;
  float health = 0.0f;
  for (uint32_t i = 0; i < ShipCount(squadron); ++i) health += ShipAt(squadron, i)->getCurrentHealth();
  return static_cast<float>(first->getStatic()->m_nSquadronSize) * first->getMaxHealth() - health;
}

void Erase(std::vector<uint32_t>& list, uint32_t id) { list.erase(std::remove(list.begin(), list.end(), id), list.end()); }

// Refuses 0, the id of a null squadron, and duplicates, so registering twice is harmless. New ids
// go to the end, which is what lets update walk the hold from the last docked to the first.
void Append(std::vector<uint32_t>& list, uint32_t id) {
  if (id != 0 && std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

}  // namespace

Squadron* ShipHold::find(uint32_t id) { return id != 0 ? shipsUpCalls().findSquadron(id) : nullptr; }

uint32_t ShipHold::idOf(const Squadron* squadron) {
  return squadron != nullptr ? shipsUpCalls().squadronId(squadron) : 0;
}

void ShipHold::dropDeadSquadrons() {
  for (auto* list : {&m_squadsInHold, &m_squadsDocking, &m_squadsInterestedInDocking, &m_launchList})
    list->erase(std::remove_if(list->begin(), list->end(), [](uint32_t id) { return find(id) == nullptr; }),
                list->end());
}

// A new hold rallies on its own carrier, which displayRallyPoint takes as nothing to draw. The
// paths are built in the order of the type's list; postRestore pairs them with that list by index.
ShipHold::ShipHold(Ship* carrier) : m_myShip(carrier), m_rallyObject(carrier->getSobID()) {
  // The model's reader refused paths of fewer than two points, so every path can be flown.
  for (const auto& info : getShipHoldStatic()->m_dockPathStatics) m_dockPaths.push_back(new DockPath(carrier, info.get()));
}

ShipHold::ShipHold(SaveGameData* data) : ShipCompanion(data) {}

ShipHold::~ShipHold() {
  for (DockPath* path : m_dockPaths) delete path;
  // A destroyed carrier takes the squadrons inside with it; a world being torn down deletes
  // them itself.
  if (m_myShip == nullptr || !m_myShip->isDead()) return;
  // Walks a copy, so the loop stays valid should a ship's death change the list.
  for (uint32_t id : std::vector<uint32_t>(m_squadsInHold)) {
    const Squadron* squadron = find(id);
    for (uint32_t i = 0; i < ShipCount(squadron); ++i) {
      Ship* ship = ShipAt(squadron, i);
      if (!ship->isDead()) ship->makeDead(Sob::LostInHold, 0);
    }
  }
}

// Gives null when the type has no hold or an inactive one, so a hold made here can rely on its
// static data being present, as the constructor does.
ShipCompanion* ShipHold::makeFor(Ship& ship) {
  const ShipConfig& config = ship.getStatic()->m_config;
  return config.shipHoldStatic != nullptr && config.shipHoldActive ? new ShipHold(&ship) : nullptr;
}

bool ShipHold::install() {
  return SaveObjectRegistryInstall("ShipHold", [](SaveGameData* data) -> SaveObject* { return new ShipHold(data); }) &&
         DockPath::install();
}

ShipHold* ShipHold::of(const Ship* ship) {
  return ship != nullptr ? dynamic_cast<ShipHold*>(ship->getCompanion(ShipCompanionKind::ShipHold)) : nullptr;
}

void ShipHold::uninstall() {
  SaveObjectRegistryInstall("ShipHold", nullptr);
}

const ShipHoldStatic* ShipHold::getShipHoldStatic() const {
  return m_myShip->getStatic()->m_config.shipHoldStatic.get();
}

// Counts the paths in the type's data, not the built ones, so queues and reservations play no
// part.
uint32_t ShipHold::getNumPathsFor(const Sob* object, bool dock) const {
  if (object == nullptr) return 0;
  const int32_t family = object->getStatic()->GetDockFamilyIndex();
  uint32_t count = 0;
  for (const auto& info : getShipHoldStatic()->m_dockPathStatics)
    if (info->isAppropriatePath(dock ? PT_Dock : PT_Launch, family)) ++count;
  return count;
}

// The latch argument is a preference, not a filter. The first admitting path of the wanted kind
// wins; without one, the last admitting path of the other kind is returned. With two inside paths
// A and B and latch true, the answer is B, so callers that care must check m_latch on the result.
DockPath* ShipHold::getPathFor(const Squadron* squadron, PathType type, bool latch) const {
  const Ship* first = FirstShip(squadron);
  if (first == nullptr) return nullptr;
  const int32_t family = first->getStatic()->GetDockFamilyIndex();
  DockPath* admitting = nullptr;
  for (DockPath* path : m_dockPaths) {
    const DockPathStatic* info = path->getStaticInfo();
    if (info == nullptr || !info->isAppropriatePath(type, family)) continue;
    if (info->m_latch == latch) return path;
    admitting = path;
  }
  return admitting;
}

DockPath* ShipHold::getDockLaunchPath(uint32_t index) const {
  return index < m_dockPaths.size() ? m_dockPaths[index] : nullptr;
}

// Squadrons already inside and those merely interested in docking do not count as activity; only
// docking squadrons, queued paths and reserved paths do.
bool ShipHold::shipHoldHasNoCurrentDockLaunchActivity() const {
  if (!m_squadsDocking.empty()) return false;
  for (const DockPath* path : m_dockPaths)
    if (!path->getDockQueue().isQueueEmpty() || path->isReserved()) return false;
  return true;
}

// While this is false, changeOwner does nothing, and update sends out only squadrons that have no
// dock path or hang on a latch; the others stay inside.
bool ShipHold::shipHoldCanAcceptNewDockLaunchRequests() const {
  return m_myShip->isCurrentlyAble(AB_AcceptDocking) && m_myShip->allowPassiveActions();
}

// ---- the lists ------------------------------------------------------------------------------

void ShipHold::addToHold(Squadron* squadron) {
  Player* owner = OwnerOf(squadron);
  for (uint32_t i = 0; i < ShipCount(squadron); ++i) {
    Ship* ship = ShipAt(squadron, i);
    if (GameEventSys* events = GameEventSys::Instance())
      events->PublishEvent(GameEvent_ShipDocked(owner, &ship->getSobID(), &m_myShip->getSobID()));
    ship->setVelocity(vector3(0.0f, 0.0f, 0.0f));
  }
  // The usage is taken before this squadron is appended below. With a limit of 4 and four already
  // parked, the wait passed on is 0 instead of the tuned minimum.
  const float wait = getParkingUsage() >= getShipHoldStatic()->m_parkingLimit ? 0.0f : ITweak::i()->docking.minDockingTime;
  shipsUpCalls().setMinDockingTime(squadron, wait);
  // A retiring squadron is handed over and never enters the lists, so update neither repairs nor
  // launches it.
  if (HasCommand(squadron, COMMAND_Retire)) {
    shipsUpCalls().retire(squadron);
    return;
  }
  Append(m_squadsInHold, idOf(squadron));
  Append(m_launchList, idOf(squadron));
}

void ShipHold::registerDockingSquadron(Squadron* squadron) { Append(m_squadsDocking, idOf(squadron)); }

void ShipHold::registerInterestInDocking(Squadron* squadron) { Append(m_squadsInterestedInDocking, idOf(squadron)); }

// launch takes the squadron off m_launchList only; this call also ends its stay in m_squadsInHold,
// and with it the moving to the carrier's position in every update.
void ShipHold::removeLaunchingSquadronFromHold(Squadron* squadron) {
  Erase(m_squadsInHold, idOf(squadron));
  Erase(m_launchList, idOf(squadron));
}

void ShipHold::NotVisibleAnymore(Squadron* squadron) { Erase(m_launchList, idOf(squadron)); }

void ShipHold::refreshShipsDocking() {
  for (auto* list : {&m_squadsDocking, &m_squadsInterestedInDocking}) {
    // An entry survives only while its dock command aims at this carrier and has not reached the
    // docked state. The order of the tests matters: dock is read only once DockCommandOf has
    // filled it.
    list->erase(std::remove_if(list->begin(), list->end(),
                               [this](uint32_t id) {
                                 const Squadron* squadron = find(id);
                                 DockCommandState dock;
                                 return squadron == nullptr || !DockCommandOf(squadron, &dock) || dock.state == kDockedState ||
                                        dock.target != m_myShip;
                               }),
                list->end());
  }
}

// Counts docked squadrons that have nothing left to do here: cargo empty, health full and no latch
// path for their family. Of three docked squadrons with one damaged, two count.
uint32_t ShipHold::getParkingUsage() const {
  uint32_t parked = 0;
  for (uint32_t id : m_squadsInHold) {
    const Squadron* squadron = find(id);
    DockCommandState dock;
    if (squadron == nullptr || !DockCommandOf(squadron, &dock) || dock.state != kDockedState) continue;
    const DockPath* path = getPathFor(squadron, PT_Dock, true);
    // getPathFor prefers a latch path here, so one latch dock path open to the family is enough to
    // keep the squadron out of the count, whether or not it hangs there now.
    const bool latched = path != nullptr && path->getStaticInfo()->m_latch;
    if (!latched && CarriedResources(squadron).toFloat() < kEpsilon && MissingHealth(squadron) < kEpsilon) ++parked;
  }
  return parked;
}

// ---- the step ---------------------------------------------------------------------------------

float ShipHold::repairRateFor(const Ship* ship) const {
  const ShipHoldStatic* hold = getShipHoldStatic();
  const int32_t family = ship->getStatic()->GetDockFamilyIndex();
  // A negative family must not reach the lookup, where the cast would turn -1 into 4294967295. A
  // rate of 0 listed for a family switches off its repair, because needsRepair asks for more than
  // 0.
  if (family >= 0) {
    const auto it = hold->m_repairRates.find(static_cast<uint32_t>(family));
    if (it != hold->m_repairRates.end()) return it->second;
  }
  return hold->m_defaultRepairRate;
}

// The squadron must have a ship, since repairRateFor reads the first one; update checks that
// beforehand. Missing ships count as missing health, so an undamaged but incomplete squadron needs
// repair too.
bool ShipHold::needsRepair(const Squadron* squadron) const {
  return repairRateFor(FirstShip(squadron)) > 0.0f && MissingHealth(squadron) > kEpsilon;
}

void ShipHold::update(float dt) {
  dropDeadSquadrons();
  refreshShipsDocking();
  // While the rally object exists the point follows it; once it is gone the last position and
  // heading stay as a fixed rally point.
  if (Sob* rally = m_rallyObject.getSobPtr()) {
    m_rallyPoint = rally->getPosition();
    m_rallyPointHeading = rally->getCoordSys().GetRow(2);
  } else {
    // A fixed point too close to the carrier becomes the carrier itself, so from the next step on
    // it moves with the ship. With a minimum distance of 500, a point 300 away is replaced this
    // way.
    const vector3 d = m_rallyPoint - m_myShip->getPosition();
    if (d.length() < ITweak::i()->parade.rallyPointMinDistance) m_rallyObject = m_myShip->getSobID();
  }
  const ShipHoldStatic* hold = getShipHoldStatic();
  bool repairedOne = false;
  // Last docked first; a launch leaves the squadron in the list until its command takes it out.
  for (size_t n = m_squadsInHold.size(); n-- > 0;) {
    // The calls in the body may shorten the list. If it held three and the pass at n = 2 left one,
    // n = 1 is skipped here and n = 0 still gets its turn.
    if (n >= m_squadsInHold.size()) continue;
    Squadron* squadron = find(m_squadsInHold[n]);
    if (squadron == nullptr) continue;
    for (uint32_t i = 0; i < ShipCount(squadron); ++i) ShipAt(squadron, i)->setPosition(m_myShip->getPosition());
    DockCommandState dock;
    if (!DockCommandOf(squadron, &dock)) continue;
    Ship* first = FirstShip(squadron);
    if (first == nullptr) continue;
    // Decided before unloading, so a squadron that empties its cargo in this step still stays
    // until the next one.
    const bool unloading = hold->m_resourceDropOffRate > 0.0f && CarriedResources(squadron).raw > 0;
    if (unloading) unloadResources(squadron, dt);
    const bool repair = needsRepair(squadron);
    // Only one squadron is repaired per step, the last docked that needs it. The others keep
    // repair set, so they wait inside for their turn instead of being launched.
    if (repair && !repairedOne) {
      repairSquadron(squadron, dt);
      repairedOne = true;
    }
    const bool accept = shipHoldCanAcceptNewDockLaunchRequests();
    const DockPath* dockPath = getPathFor(squadron, PT_Dock, true);
    const bool latchPath = dockPath != nullptr && dockPath->getStaticInfo()->m_latch;
    const bool firstLatched = first->getWhatWeAreLatchedTo() != nullptr;
    // This comes before the auto-launch setting is looked at, so even ShipHoldStayDockedAlways
    // does not keep such a squadron.
    if (!accept && (dockPath == nullptr || (latchPath && firstLatched))) {
      launch(squadron);
      continue;
    }
    // Each of these alone keeps the squadron inside, whichever launch setting would otherwise send
    // it out.
    if (m_autoLaunch == ShipHoldStayDockedAlways || unloading || repair || !accept || dock.forceStayDocked ||
        dock.minDockingTime > 0.0f)
      continue;
    if (m_autoLaunch == ShipHoldLaunch) {
      launch(squadron);
      continue;
    }
    const int32_t family = first->getStatic()->GetDockFamilyIndex();
    const bool parkable = family >= 0 && hold->m_parkFamilies.count(static_cast<uint32_t>(family)) != 0;
    // Reached only when squadrons stay up to the limit. The limit itself is still allowed: with 4,
    // four parked squadrons stay and a fifth puts the usage over it. The usage is counted anew for
    // each squadron, so an earlier launch in this loop counts as soon as that squadron is no
    // longer docked.
    if (getParkingUsage() > hold->m_parkingLimit || dockPath == nullptr || firstLatched ||
        HasCommand(squadron, COMMAND_Resource) || first->getPlayerOwner() != m_myShip->getPlayerOwner() || !parkable)
      launch(squadron);
  }
}

// The squadron must have at least one ship, because its type is read from the first.
void ShipHold::launch(Squadron* squadron) {
  const Player* owner = OwnerOf(squadron);
  shipsUpCalls().orderLaunch(squadron, m_myShip->getSobID(), IndexOf(owner));
  const Ship* first = FirstShip(squadron);
  const auto* move = dynamic_cast<const MoveCommandStaticInfo*>(first->getStatic()->m_config.getCommandStaticInfo(COMMAND_Move));
  const bool hasInactive = shipsUpCalls().hasInactiveCommand(squadron);
  // The launch order stands alone when another command is waiting, when the type has no move data
  // or only a plain move, or when the squadron belongs to someone other than the carrier's owner.
  if (!hasInactive && move != nullptr && !move->m_plainMove && owner == m_myShip->getPlayerOwner()) followUp(squadron);
  Erase(m_launchList, idOf(squadron));
}

void ShipHold::followUp(Squadron* squadron) {
  const Player* owner = OwnerOf(squadron);
  const int32_t player = IndexOf(owner);
  Sob* rally = m_rallyObject.getSobPtr();
  if (rally == nullptr) {
    shipsUpCalls().orderRallyParade(squadron, m_myShip, player);
    return;
  }
  switch (rally->getSobType()) {
    case SobType::Ship: {
      Ship* ship = rally->getShipPtr();
      const Player* rallyOwner = ship->getPlayerOwner();
      // Allies are a bit mask by player index. With a mask of 6, index 2 gives (6 >> 2) & 1 = 1,
      // an ally, and index 3 gives 0, an enemy. A ship without an owner is never an enemy; a
      // squadron without one takes every owned ship as an enemy.
      const bool enemy = rallyOwner != nullptr && rallyOwner != owner &&
                         (owner == nullptr || ((owner->getAllies() >> rallyOwner->getPlayerIndex()) & 1u) == 0);
      // Asked first, so a formed gate is travelled through even when it belongs to an enemy.
      if (shipsUpCalls().gateState(ship) == kGateFormedState) {
        shipsUpCalls().orderHyperspaceViaGate(squadron, ship, player);
      } else if (CanExecute(squadron, kOrderAttack) && enemy) {
        shipsUpCalls().orderAttack(squadron, ship, player);
      } else if (ship != m_myShip) {
        // The carrier as its own rally object does not get here, so the squadron receives no order
        // beyond the launch.
        if (ship->getCompanion(ShipCompanionKind::ParadeFormation) != nullptr) {
          shipsUpCalls().orderParade(squadron, ship, player, 0);
        } else {
          shipsUpCalls().orderMoveToSob(squadron, ship, player);
        }
      }
      break;
    }
    case SobType::Asteroid:
    case SobType::Salvage:
      if (CanExecute(squadron, kOrderResource)) {
        shipsUpCalls().orderResource(squadron, rally, player);
      } else {
        shipsUpCalls().orderMoveToSob(squadron, rally, player);
      }
      break;
    default:
      shipsUpCalls().orderRallyParade(squadron, m_myShip, player);
      break;
  }
}

// Heals the ships in order and goes on to the next only when one becomes full. With dt 0.1 and a
// rate of 50, a ship at 97 of 100 takes 3 and the next may still take its own full 5.
void ShipHold::repairSquadron(Squadron* squadron, float dt) {
  bool partly = false;
  for (uint32_t i = 0; i < ShipCount(squadron) && !partly; ++i) {
    Ship* ship = ShipAt(squadron, i);
    const float max = ship->getMaxHealth();
    if (!(max > ship->getCurrentHealth())) continue;
    ship->increaseHealth(std::min(dt * repairRateFor(ship), max - ship->getCurrentHealth()));
    // Setting the maximum outright removes the rounding left by the addition; otherwise a ship
    // could stay a trace below full.
    if (ship->getCurrentHealth() >= max)
      ship->forceCurrentHealthTo(max);
    else
      partly = true;  // one partly repaired ship per step
  }
  Ship* first = FirstShip(squadron);
  // A lost ship is replaced only once all the present ones are full, and at most one per call.
  if (partly || ShipCount(squadron) >= first->getStatic()->m_nSquadronSize) return;
  Player* owner = first->getPlayerOwner();
  Ship* ship = shipsUpCalls().createShip(first->getStatic()->getName().c_str(), owner);
  if (ship == nullptr) return;
  shipsUpCalls().addShip(squadron, ship);
  // The replacement starts almost without health, so it has to be repaired in the following steps
  // like any damaged ship.
  ship->forceCurrentHealthTo(0.1f);
  // Only for the current player's squadrons: the new ship joins each of the groups 1 to 19 that
  // the first ship is in.
  if (owner != nullptr && universe != nullptr && owner == universe->getCurrentPlayer()) {
    for (int32_t group = 1; group <= 19; ++group)
      if (first->isInGroup(group)) shipsUpCalls().addToHotKeyGroup(group, ship);
  }
}

void ShipHold::unloadResources(Squadron* squadron, float dt) {
  // The most each ship may drop this step, not a total for the squadron. With dt 0.1 and a rate of
  // 200 that is 20; a ship carrying 12 gives 12, so cargo never falls below zero.
  const Ship::RU step = Ship::RU::fromFloat(dt * m_myShip->getResourceDropOffRate());
  for (uint32_t i = 0; i < ShipCount(squadron); ++i) {
    Ship* ship = ShipAt(squadron, i);
    const Ship::RU amount = std::min(ship->getResources(), step);
    ship->decreaseResources(amount);
    Player* owner = ship->getPlayerOwner();
    // The ship's owner is credited, not the carrier's. Without an owner the cargo is still taken
    // off the ship.
    if (owner != nullptr) owner->increaseResourceUnits(amount, PRT_Harvest);
    // True only in the step that empties the ship; the test on amount keeps ships that were
    // already empty from publishing an event every step.
    if (ship->getResources().raw == 0 && amount.raw > 0) {
      if (GameEventSys* events = GameEventSys::Instance())
        events->PublishEvent(GameEvent_ResourceCollection(owner, ship, 1));
    }
  }
}

// Orders out everything inside in the name of the new owner, without the follow-up orders that
// launch gives. It walks a copy because the orders may change the list.
void ShipHold::changeOwner(Player*, Player* next) {
  if (!shipHoldCanAcceptNewDockLaunchRequests()) return;
  for (uint32_t id : std::vector<uint32_t>(m_squadsInHold))
    if (Squadron* squadron = find(id)) shipsUpCalls().orderLaunch(squadron, m_myShip->getSobID(), IndexOf(next));
}

void ShipHold::toggleAutoLaunch() {
  // Switches between launching and staying up to the limit. ShipHoldStayDockedAlways also turns
  // into ShipHoldLaunch and is never reached from here.
  m_autoLaunch = m_autoLaunch == ShipHoldLaunch ? ShipHoldStayDockedUpToLimit : ShipHoldLaunch;
}

bool ShipHold::instantlyAndDestructivelyDockSquadron(Squadron* squadron, bool stayDocked) {
  Ship* first = FirstShip(squadron);
  if (first == nullptr) return false;
  // Both lookups prefer paths without a latch, so a latch path is returned only when no other
  // admits the squadron.
  const DockPath* launchPath = getPathFor(squadron, PT_Launch, false);
  const DockPath* dockPath = getPathFor(squadron, PT_Dock, false);
  const char* refusal = nullptr;
  if (dockPath == nullptr)
    refusal = "trying to instantly dock %s with %s, no dock path!";
  else if (launchPath == nullptr)
    refusal = "trying to instantly dock %s with %s, no launch path!";
  else if (launchPath->getStaticInfo()->m_latch && !dockPath->getStaticInfo()->m_latch)
    refusal = "trying to instantly dock %s with %s, the only launch path is a latch path!";
  // Level scripts ask for this: a squadron the carrier cannot take stays where it is.
  if (refusal != nullptr) {
    // The refusal is used as the format, so every text above must take exactly two strings: the
    // squadron's first ship, then the carrier.
    dbTracef(refusal, first->getSobName().c_str(), m_myShip->getSobName().c_str());
    return false;
  }
  const bool latch = dockPath->getStaticInfo()->m_latch;
  const auto at = std::find(m_dockPaths.begin(), m_dockPaths.end(), dockPath);
  // dockPath came from m_dockPaths, so the search always finds it. The order below gets this index
  // only for a latch path, and -1 otherwise.
  const int32_t pathIndex = static_cast<int32_t>(at - m_dockPaths.begin());
  shipsUpCalls().instantDock(squadron, m_myShip->getSobID(), stayDocked, latch ? pathIndex : -1);
  addToHold(squadron);
  // Ships inside are put to sleep and leave the render list; a latched squadron skips both.
  if (!latch) {
    shipsUpCalls().anesthetizeInHold(squadron);
    for (uint32_t i = 0; i < ShipCount(squadron); ++i) shipsUpCalls().removeFromRenderList(*ShipAt(squadron, i));
    return true;
  }
  // Only the first ship hangs on the latch path's last point.
  const auto& points = dockPath->getStaticInfo()->m_points;
  LatchManager* latches = m_myShip->getLatchManager();
  if (latches != nullptr && !points.empty())
    latches->latchObject(first, points.back()->position, points.back()->orientation, true);
  // Stored in eight bits, so it can hold path indices up to 255.
  first->m_latchPathID = static_cast<uint8_t>(pathIndex);
  return true;
}

// Returns null only when the squadron could not be created. Otherwise it returns the squadron
// whether it started inside or beside the carrier, so the caller cannot tell the two apart from
// the result.
Squadron* ShipHold::createSquadron(const char* shipType, uint32_t count) {
  Squadron* squadron = shipsUpCalls().createSquadron(shipType, count, m_myShip->getPlayerOwner(), m_myShip->getPosition());
  if (squadron == nullptr) return nullptr;
  // With a way out it starts inside and the hold launches it; a carrier that cannot take it in
  // (no dock path for it, or only a latch launch path for an inside dock path) leaves it outside.
  if (getPathFor(squadron, PT_Launch, true) != nullptr && instantlyAndDestructivelyDockSquadron(squadron, false))
    return squadron;
  // Otherwise the squadron comes out beside the carrier and parades around it.
  shipsUpCalls().wake(squadron);
  shipsUpCalls().orderParade(squadron, m_myShip, IndexOf(m_myShip->getPlayerOwner()), 1);
  return squadron;
}

// ---- rally ------------------------------------------------------------------------------------

void ShipHold::setRallyPoint(const vector3& point) {
  m_rallyPoint = point;
  // In hyperspace the carrier's position is not used for a heading; the z axis stands in and the
  // move is not reported.
  if ((m_myShip->getDeterministicFlags() & Sob::FlagInHyperspace) != 0) {
    m_rallyPointHeading = vector3(0.0f, 0.0f, 1.0f);
  } else {
    vector3 heading = point - m_myShip->getPosition();
    // The heading stays level: an offset of (3, 10, 4) becomes (3, 0, 4) with length 5, giving
    // (0.6, 0, 0.8). A point straight above or below leaves length 0 and takes the z axis instead
    // of dividing by zero.
    heading.y = 0.0f;
    const float length = heading.length();
    m_rallyPointHeading = length > 0.0f ? heading * (1.0f / length) : vector3(0.0f, 0.0f, 1.0f);
    shipsUpCalls().rallyPointMoved(*m_myShip);
  }
  // Without clearing the old object, the next update would overwrite the new point with that
  // object's position.
  m_rallyObject = SobID();
}

void ShipHold::setRallyObject(const SobID& id) {
  m_rallyObject = id;
  // The heading is left as it was until the next update reads it from the object. An id that finds
  // nothing leaves the point unchanged as well.
  if (Sob* object = id.getSobPtr()) m_rallyPoint = object->getPosition();
}

void ShipHold::displayRallyPoint() const {
  Sob* rally = m_rallyObject.getSobPtr();
  if (rally == m_myShip) return;
  const ShipsUpCalls& up = shipsUpCalls();
  const uint32_t settings = up.overlaySettings();
  const bool selected = (settings & kRallyPointsSelected) != 0 && up.isShipSelected(*m_myShip);
  if ((settings & kRallyPointsAll) == 0 && !selected) return;
  up.drawRallyPoint(rally != nullptr ? rally->getInterpolatedGeometricCenter() : m_rallyPoint);
}

// ---- saving -----------------------------------------------------------------------------------

const SaveData ShipHold::kSaveRows[9] = {
    VR2_SAVE_ROW(ShipHold, m_myShip, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(ShipHold, m_dockPaths, 1, 0, SK_PtrVector, SDF_Deterministic),
    VR2_SAVE_ROW(ShipHold, m_autoLaunch, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipHold, m_squadsInHold, 1, 4, SK_WordVectors, SDF_Deterministic),
    VR2_SAVE_ROW(ShipHold, m_squadsDocking, 1, 4, SK_WordVectors, SDF_Deterministic),
    VR2_SAVE_ROW(ShipHold, m_rallyPoint, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipHold, m_rallyPointHeading, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipHold, m_rallyObject, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(ShipHold, m_squadsInterestedInDocking, 1, 4, SK_WordVectors, SDF_Deterministic),
};

bool ShipHold::save(SaveGameData* data, SaveType type) { return saveDescribed(data, type, "ShipHold", kSaveRows, 9); }

bool ShipHold::restore(SaveGameData* data) {
  // Each failure below runs this, so that the destructor finds no carrier and no paths to delete.
  // Messages that need an object's kind read it first, since the objects may be gone afterwards.
  auto clear = [this] {
    m_myShip = nullptr;
    for (auto* list : {&m_squadsInHold, &m_squadsDocking, &m_squadsInterestedInDocking}) list->clear();
    // References of another kind were never ours to delete.
    for (DockPath*& path : m_dockPaths) delete SaveObjectAs<DockPath>(static_cast<void*>(path));
    m_dockPaths.clear();
  };
  if (!restoreDescribed(data, "ShipHold", kSaveRows, 9)) {
    clear();
    return false;
  }
  if (m_autoLaunch < ShipHoldLaunch || m_autoLaunch > ShipHoldStayDockedAlways) {
    const int32_t value = m_autoLaunch;
    clear();
    return data->failValue("ShipHold", "m_autoLaunch", "the chunk ShipHold has the auto-launch setting %d",
                           static_cast<int>(value));
  }
  if (SaveObjectAs<Ship>(static_cast<void*>(m_myShip)) == nullptr) {
    const char* kind = SaveObjectKind(m_myShip);
    clear();
    return data->fail("the chunk ShipHold names a %s as its carrier", kind);
  }
  for (DockPath* path : m_dockPaths) {
    if (SaveObjectAs<DockPath>(static_cast<void*>(path)) == nullptr) {
      const char* kind = SaveObjectKind(path);
      // Entries of another kind are taken out without being deleted, leaving clear with nothing
      // but real dock paths.
      for (DockPath*& entry : m_dockPaths)
        if (SaveObjectAs<DockPath>(static_cast<void*>(entry)) == nullptr) entry = nullptr;
      std::erase(m_dockPaths, nullptr);
      clear();
      return data->fail("the chunk ShipHold lists a %s among its dock paths", kind);
    }
  }
  // The carrier is listed, and so restored, before its hold; its own type pointer is bound only
  // in its post-restore step.
  const auto* type = dynamic_cast<const ShipStatic*>(static_cast<const Sob*>(m_myShip)->getStatic());
  const ShipHoldStatic* hold = type != nullptr ? type->m_config.shipHoldStatic.get() : nullptr;
  const std::size_t expected = hold != nullptr ? hold->m_dockPathStatics.size() : 0;
  // postRestore pairs paths and type data by index, so the counts must agree. When the carrier's
  // type cannot be read yet, the check is skipped.
  if (type != nullptr && m_dockPaths.size() != expected) {
    const std::size_t listed = m_dockPaths.size();
    clear();
    return data->fail("the chunk ShipHold lists %zu dock paths, its carrier's type has %zu", listed, expected);
  }
  return true;
}

void ShipHold::postRestore() {
  // Path i gets the i-th entry of the type's list. A path beyond the list gets null, and
  // getPathFor passes over it.
  const ShipHoldStatic* hold = getShipHoldStatic();
  for (std::size_t i = 0; i < m_dockPaths.size(); ++i)
    m_dockPaths[i]->setStaticInfo(hold != nullptr && i < hold->m_dockPathStatics.size() ? hold->m_dockPathStatics[i].get()
                                                                                       : nullptr);
  m_displayedAutoLaunch = m_autoLaunch;
  // The launch list is not saved, so it starts again as everything in the hold.
  m_launchList = m_squadsInHold;
}

/*
 * Holds the squadrons that have left and not yet arrived, and decides where jumps are barred. Each
 * squadron sits in a group on one list; update checks the next stretch of its path against the
 * inhibitors, moves it, and ends the trip by arrival or forced drop. Both endings call the
 * squadron's active command to choose a place before the squadron is roused and a status
 * published. Off-map groups wait on the same list until hyperspaceOnMap. The list owns the groups,
 * which observe their squadrons and let go when the last ship is removed.
 */
#include "game/commands/hyperspacemanager.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "app/savegame/savestream.h"
#include "core/debug.h"
#include "core/math/collision.h"
#include "game/commands/formhyperspacegatecommand.h"
#include "game/defs/vr2identify.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/players/publishevent.h"
#include "game/players/race.h"
#include "game/ships/ship.h"
#include "game/squadrons/command.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/upcalls.h"
#include "game/world/sob/volume.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

namespace {

// The squared length of v, summed as ((x² + y²) + z²).
float LengthSquared(const vector3& v) { return (v.x * v.x + v.y * v.y) + v.z * v.z; }

// A cast across to a second base class of the command: it gives null for no active command and for
// commands that are not hyperspace ones, and callers then skip the callback or use a transit time
// of 0.
HyperspaceCommandCalls* hyperspaceCommandOf(const Squadron* squadron) {
  return squadron != nullptr ? dynamic_cast<HyperspaceCommandCalls*>(squadron->getActiveCommand()) : nullptr;
}

void stopFirstFormation(Squadron* squadron) {
  if (Formation* first = squadron->getMainFormation()) {
    first->setVelocity(vector3::zero);
    first->setAngularVelocity(vector3::zero);
  }
}

// Moves every formation of the squadron by offset and puts its ships at their places.
void moveFormations(Squadron* squadron, const vector3& offset) {
  // One offset for all formations keeps their places relative to each other.
  for (Formation* formation : squadron->getFormations()) {
    formation->setPosition(formation->getPosition() + offset);
    formation->setShipsToInitialPositions();
  }
}

// A crossing of the path: its squared distance from start decides when it is the nearest.
void takeCrossing(const vector3& start, int count, const vector3 points[2], float& best) {
  // Only points[0] is valid when count is 1, so the second point is read only for a count above
  // that. Distances stay squared, as best does.
  float d = LengthSquared(points[0] - start);
  if (count > 1) {
    const float d2 = LengthSquared(points[1] - start);
    if (d2 < d) d = d2;
  }
  if (d < best) best = d;
}

}  // namespace

// ---- groups ------------------------------------------------------------------------------------

HyperspaceManager::HyperspaceGroup::HyperspaceGroup(Squadron* squadron_, float timeLeft_, bool offMap_,
                                                    const vector3& velocity_)
    : timeLeft(timeLeft_), offMap(offMap_), squadron(squadron_), velocity(velocity_) {
  // A null squadron skips the registration; restoreGroups relies on this to build groups before
  // their squadrons can be observed.
  if (squadron != nullptr) squadron->addObserver(this);
}

HyperspaceManager::HyperspaceGroup::~HyperspaceGroup() {
  if (squadron != nullptr) squadron->removeObserver(this);
}

// Does nothing while ships remain. When the last one goes, the group unhooks itself and clears its
// pointer, so that neither the destructor nor update touches the squadron again; the next update
// deletes the group.
void HyperspaceManager::HyperspaceGroup::Notify_Removal(Sob*) {
  if (squadron == nullptr || !squadron->getShips().empty()) return;
  squadron->removeObserver(this);
  squadron = nullptr;
}

// ---- the manager ---------------------------------------------------------------------------------

HyperspaceManager::HyperspaceManager() : m_hyperspaceSensorType(Vr2Identify::Hash("HyperspaceSensor")) {}

// Deleting a group also takes it off its squadron's observers, so the squadrons must still exist
// here.
HyperspaceManager::~HyperspaceManager() {
  for (HyperspaceGroup* group : m_shipsInHyperspace) delete group;
  m_shipsInHyperspace.clear();
  m_inhibitors.clear();
}

HyperspaceManager* HyperspaceManager::instance() {
  return universe != nullptr
             ? dynamic_cast<HyperspaceManager*>(universe->getMember(Universe::MemberHyperspaceManager))
             : nullptr;
}

void HyperspaceManager::addInhibitor(const SobID& id) { m_inhibitors.insert(id); }

void HyperspaceManager::removeInhibitor(const SobID& id) { m_inhibitors.erase(id); }

// Tests the stretch from start to start + step and returns true when nothing bars it; stop is
// written only on false, as the crossing nearest to start. Inhibitors whose object is gone are
// erased on the way, so the call can change the set.
bool HyperspaceManager::canHyperspace(const vector3& start, const vector3& step, vector3& stop, const Player* player) {
  float best = FLT_MAX;
  bool blocked = false;
  for (auto it = m_inhibitors.begin(); it != m_inhibitors.end();) {
    Sob* sob = it->getSobPtr();
    if (sob == nullptr) {
      it = m_inhibitors.erase(it);
      continue;
    }
    // Advanced before the tests, so that the continue statements below cannot repeat the same
    // entry.
    ++it;
    int count = 0;
    vector3 points[2];
    // A volume bars the way whoever owns the squadron, while a ship counts only when its inhibitor
    // is able to work and its owner is not allied with the player.
    if (sob->getSobType() == SobType::Volume) {
      const auto* volume = static_cast<const Volume*>(sob);
      if (volume->Intersect(start, start + step, count, points[0]) && count > 0) {
        // Intersect reports the nearer crossing first.
        takeCrossing(start, 1, points, best);
        blocked = true;
      }
    } else if (sob->getSobType() == SobType::Ship) {
      const Ship* ship = sob->getShipPtr();
      if (ship == nullptr) continue;
      if (!ship->isCurrentlyAble(AB_HyperspaceInhibitor) || Ship::playersAllied(ship->getPlayerOwner(), player))
        continue;
      const HyperspaceInhibitorStatic* inhibitor = ship->getStatic()->m_config.hyperspaceInhibitorStatic.get();
      // A ship without inhibitor data gets radius 0; the strict comparison below then cannot place
      // the start inside it.
      const float r = inhibitor != nullptr ? inhibitor->radius : 0.0f;
      // Without a way to go (the squadron form asks only where it stands) the start alone
      // decides: the segment test would take a zero-length segment for a crossing.
      if (LengthSquared(ship->getPosition() - start) < r * r) {
        // Starting inside the field means the squadron is stopped where it stands. As 0 is the
        // smallest distance, no later crossing replaces it.
        blocked = true;
        best = 0.0f;
      } else if (LengthSquared(step) > 0.0f &&
                 Collision::FindIntersection(Collision::Segment(start, step), Collision::Sphere(ship->getPosition(), r),
                                             count, points) &&
                 count > 0) {
        takeCrossing(start, count, points, best);
        blocked = true;
      }
    }
  }
  if (!blocked) return true;
  // Turns the nearest squared distance back into a point on the path. With start at the origin,
  // step (0, 0, 50) and a crossing at z = 30, best is 900 and stop is (0, 0, 30).
  const float length = std::sqrt(LengthSquared(step));
  // A zero step has no direction and would divide by zero, so a fixed axis stands in. Inside a
  // ship's field best is 0 and the axis has no effect.
  const vector3 unit = length > 0.0f ? step * (1.0f / length) : vector3(0.0f, 0.0f, 1.0f);
  stop = start + unit * std::sqrt(best);
  return false;
}

// Asks only about the spot where the squadron stands, hence the zero step, and drops the stop
// point. An owner whose hyperspace is switched off is refused before any inhibitor is looked at.
bool HyperspaceManager::canHyperspace(const Squadron& squadron) {
  const Player* owner = squadron.getPlayerOwner();
  if (owner != nullptr && !owner->getHyperspacing()) return false;
  vector3 stop;
  return canHyperspace(squadron.getPositionDtrm(), vector3::zero, stop, owner);
}

void HyperspaceManager::hyperspaceSquadron(Squadron* squadron, float transitTime, bool offMap) {
  if (squadron == nullptr) return;
  // The squadron is marked and put to sleep first, then its main formation and ships are stopped
  // and taken out of the render list and the selection. The two ways out clear the mark and rouse
  // it again, so keep the calls paired.
  squadron->setInHyperspace(true);
  squadron->anesthetize();
  stopFirstFormation(squadron);
  const SquadronsUpCalls& up = squadronsUpCalls();
  for (Sob* ship : squadron->getShips()) {
    ship->setVelocity(vector3::zero);
    ship->setAngularVelocity(vector3::zero);
    up.removeFromRenderList(ship);
    up.removeFromSelected(ship);
  }
  vector3 velocity = vector3::zero;
  const Command* command = squadron->getActiveCommand();
  const Formation* first = squadron->getMainFormation();
  // An off-map squadron keeps a zero velocity and so stays where it left the map.
  if (!offMap && command != nullptr && first != nullptr) {
    const vector3 d = command->getDestinationDtrm() - first->getPosition();
    const float distance = std::sqrt(LengthSquared(d));
    const HyperspaceCommandCalls* jump = hyperspaceCommandOf(squadron);
    // The velocity is a distance per update, not per second: update adds it whole and does not
    // multiply by dt. For a distance of 1000 and a transit time of 5 it is 1000 / (10 × 5) = 20,
    // so 50 updates cover the way. The lower bound on t avoids a division by zero.
    const float t = jump != nullptr ? jump->getTransitTime() : 0.0f;
    // A destination where the squadron stands gives no direction to scale.
    if (distance > 0.0f) velocity = d * ((distance / (10.0f * std::max(t, 1e-9f))) / distance);
  }
  m_shipsInHyperspace.push_back(new HyperspaceGroup(squadron, transitTime, offMap, velocity));
  ping(*squadron, "hyperspaceOut");
}

// Takes the time from the active command. Without a hyperspace command it is 0, so the next update
// already brings the squadron out unless an inhibitor drops it first.
bool HyperspaceManager::hyperspaceSquadron(Squadron* squadron) {
  const HyperspaceCommandCalls* jump = hyperspaceCommandOf(squadron);
  hyperspaceSquadron(squadron, jump != nullptr ? jump->getTransitTime() : 0.0f, false);
  return true;
}

void HyperspaceManager::hyperspaceOffMap(Squadron* squadron) { hyperspaceSquadron(squadron, 0.0f, true); }

// The groups go first, so that update cannot handle the squadron a second time after it is back.
void HyperspaceManager::hyperspaceOnMap(Squadron* squadron) {
  removeGroupsOf(squadron);
  bringSquadronOutOfHyperspace(squadron);
}

// Walks the whole list and removes all groups of the squadron. Deleting a group unregisters it as
// an observer, so the squadron must still be valid.
void HyperspaceManager::removeGroupsOf(const Squadron* squadron) {
  for (auto it = m_shipsInHyperspace.begin(); it != m_shipsInHyperspace.end();) {
    if ((*it)->squadron == squadron) {
      delete *it;
      it = m_shipsInHyperspace.erase(it);
    } else {
      ++it;
    }
  }
}

// The forced way out: the command picks a place near the squadron's present one, and each ship
// takes the damage of an aborted jump. Safe to call for a squadron without a group, since the
// removal then finds nothing.
void HyperspaceManager::dropOutOfHyperspace(Squadron* squadron) {
  if (squadron == nullptr) return;
  removeGroupsOf(squadron);
  if (HyperspaceCommandCalls* jump = hyperspaceCommandOf(squadron)) jump->dropOutOfHyperspace();
  squadron->setInHyperspace(false);
  for (Sob* sob : squadron->getShips()) {
    if (universe != nullptr) universe->addToNewbornList(sob);
    if (Ship* ship = sob->getShipPtr()) ship->takeDamageFromGateAbort();
  }
  squadron->rouse();
  publishGameEvent(GameEvent_HyperspaceStatus(squadron->getPlayerOwner(), 3, squadron));
  ping(*squadron, "hyperspaceIn");
}

void HyperspaceManager::bringSquadronOutOfHyperspace(Squadron* squadron) {
  if (squadron == nullptr) return;
  // The command is called while the squadron still counts as in hyperspace; it finds the free
  // place and sets its next state. Only then is the mark cleared and the squadron roused.
  if (HyperspaceCommandCalls* jump = hyperspaceCommandOf(squadron)) jump->exitHyperspace();
  squadron->setInHyperspace(false);
  stopFirstFormation(squadron);
  for (Sob* ship : squadron->getShips()) {
    if (universe != nullptr) universe->addToNewbornList(ship);
    ship->setVelocity(vector3::zero);
    ship->setAngularVelocity(vector3::zero);
  }
  squadron->rouse();
  publishGameEvent(GameEvent_HyperspaceStatus(squadron->getPlayerOwner(), 2, squadron));
  ping(*squadron, "hyperspaceIn");
}

void HyperspaceManager::update(float dt) {
  for (auto it = m_shipsInHyperspace.begin(); it != m_shipsInHyperspace.end();) {
    HyperspaceGroup* group = *it;
    Squadron* squadron = group->squadron;
    // The last ship was removed since the previous step, and Notify_Removal cleared the pointer.
    if (squadron == nullptr) {
      delete group;
      it = m_shipsInHyperspace.erase(it);
      continue;
    }
    // Off-map groups skip both the inhibitors and the timer. Their time still runs down below, but
    // nothing reads it.
    if (!group->offMap) {
      vector3 stop;
      const vector3 start = squadron->getPositionDtrm();
      // Checks just the stretch this step would cover, so an inhibitor that appears or moves
      // during the trip still catches the squadron.
      if (!canHyperspace(start, group->velocity, stop, squadron->getPlayerOwner())) {
        const Formation* first = squadron->getMainFormation();
        // The offset is measured from the main formation, so that one lands exactly on the stop
        // point and the others follow. This must precede the drop, because the command looks for
        // free space around the formation's position.
        moveFormations(squadron, stop - (first != nullptr ? first->getPosition() : start));
        // Erased before the drop because dropOutOfHyperspace removes the squadron's groups itself;
        // with the group still on the list it would be deleted twice and the iterator left
        // dangling.
        it = m_shipsInHyperspace.erase(it);
        dropOutOfHyperspace(squadron);
        delete group;
        continue;
      }
      // Tested before the time is reduced, so a group with 0.5 left and a dt of 0.25 moves on two
      // updates and is released on the third.
      if (group->timeLeft <= 0.0f) {
        it = m_shipsInHyperspace.erase(it);
        bringSquadronOutOfHyperspace(squadron);
        delete group;
        continue;
      }
    }
    group->timeLeft -= dt;
    moveFormations(squadron, group->velocity);
    ++it;
  }
}

void HyperspaceManager::interpolateHyperspacingShips() {
  for (const HyperspaceGroup* group : m_shipsInHyperspace) {
    // A group that lost its squadron stays on the list until the next update, so it has to be
    // skipped here.
    if (group->squadron == nullptr) continue;
    for (Sob* ship : group->squadron->getShips()) ship->getInterpolData().update(true, 10.0f);
  }
}

float HyperspaceManager::costOfHyperspacingShips(const Selection& ships, const vector3& from, const vector3& to) {
  // One distance serves all ships, whatever their own positions; objects that are not ships add
  // nothing to the sum.
  const float distance = std::sqrt(LengthSquared(to - from));
  float cost = 0.0f;
  for (Sob* sob : ships)
    if (const Ship* ship = sob->getShipPtr()) cost += ship->getHyperspaceCost(distance);
  return cost;
}

// Signals only when the local player has an active subsystem whose type name hashes to the
// sensor's. The return after the first match keeps several sensors from pinging more than once.
void HyperspaceManager::ping(const Squadron& squadron, const char* kind) const {
  const Player* local = universe != nullptr ? universe->getCurrentPlayer() : nullptr;
  if (local == nullptr) return;
  for (Sob* subsystem : local->getActiveSubSystems()) {
    const SobStatic* type = subsystem->getStatic();
    if (type != nullptr && Vr2Identify::Hash(type->m_name.c_str()) == m_hyperspaceSensorType) {
      squadronsUpCalls().selectionPing(squadron.getShips(), kind);
      return;
    }
  }
}

// ---- effects ---------------------------------------------------------------------------------------

void HyperspaceManager::playHyperspaceEffectsFor(Squadron* squadron, bool entering) {
  if (squadron == nullptr) return;
  // The commands wait for this progress to reach 1, so it must restart at 0 for entry and exit
  // alike.
  squadron->setHyperspaceProgress(0.0f);
  squadron->setHyperspaceEntering(entering);
  const SquadronsUpCalls& up = squadronsUpCalls();
  for (Sob* sob : squadron->getShips()) {
    Ship* ship = sob->getShipPtr();
    if (ship == nullptr) continue;
    // Engine trails are cut off while entering and return to their automatic state on the way out.
    if (SobEngineTrails* trails = ship->getEngineTrails())
      trails->setTrailState(entering ? SobEngineTrails::Stop : SobEngineTrails::Automatic);
    const Player* owner = ship->getPlayerOwner();
    const Race::Info* race = owner != nullptr ? Race::GetRaceAt(owner->getRaceID()) : nullptr;
    std::string effect = race != nullptr ? race->hyperspaceEffect1 : std::string();
    std::string sound = race != nullptr ? race->hyperspaceEffect2 : std::string();
    const ShipStatic* type = ship->getStatic();
    // The race supplies the defaults, and a ship type may replace the effect, the sound or both
    // independently. An empty name keeps the default.
    if (!type->m_alternativeHyperspaceV.empty()) effect = type->m_alternativeHyperspaceV;
    if (!type->m_alternativeHyperspaceA.empty()) sound = type->m_alternativeHyperspaceA;
    // The extents passed to the effect grow with the ship's current enlargement: a value of 0.5
    // gives 1.5 times the box.
    const float k = 1.0f + ship->getCurrentNlips();
    up.startHyperspaceEffect(*ship, effect.c_str(), sound.c_str(), ship->getWorldOBB().extents * k);
  }
}

// Puts back the resting state: progress 0, direction set to entering, trails automatic. A command
// that still waits on the progress would start over, so change its state before calling this.
void HyperspaceManager::stopHyperspaceEffectsFor(Squadron* squadron) {
  if (squadron == nullptr) return;
  squadron->setHyperspaceProgress(0.0f);
  squadron->setHyperspaceEntering(true);
  for (Sob* sob : squadron->getShips()) {
    Ship* ship = sob->getShipPtr();
    if (ship == nullptr) continue;
    if (SobEngineTrails* trails = ship->getEngineTrails()) trails->setTrailState(SobEngineTrails::Automatic);
    squadronsUpCalls().stopHyperspaceEffect(*ship);
  }
}

// ---- saving ------------------------------------------------------------------------------------------

struct HyperspaceManagerRows {
  static const SaveData kRows[2];
};

// Both fields are containers, which cannot be saved as plain bytes, so each goes through its own
// pair of callbacks.
const SaveData HyperspaceManagerRows::kRows[2] = {
    VR2_SAVE_ROW(HyperspaceManager, m_shipsInHyperspace, 1, 0, SK_Callback, SDF_Deterministic,
                 &HyperspaceManager::saveGroups, &HyperspaceManager::restoreGroups),
    VR2_SAVE_ROW(HyperspaceManager, m_inhibitors, 1, 0, SK_Callback, SDF_Deterministic,
                 &HyperspaceManager::saveInhibitors, &HyperspaceManager::restoreInhibitors),
};

bool HyperspaceManager::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "HyperspaceManager", HyperspaceManagerRows::kRows, 2);
}

bool HyperspaceManager::restore(SaveGameData* data) {
  return restoreDescribed(data, "HyperspaceManager", HyperspaceManagerRows::kRows, 2);
}

// Completes what restoreGroups left open. It needs the squadrons restored, and must run once per
// load so that a group is not registered twice.
void HyperspaceManager::postRestore() {
  for (HyperspaceGroup* group : m_shipsInHyperspace)
    if (group->squadron != nullptr) group->squadron->addObserver(group);
}

// Writes the count, then for each group a token, velocity, time left, flag and squadron reference;
// restoreGroups reads the same order. A group without a squadron is written too, and is dropped on
// loading.
bool HyperspaceManager::saveGroups(void* field, SaveGameData* data, SaveType) {
  const auto& groups = *static_cast<const std::list<HyperspaceGroup*>*>(field);
  SaveStream& s = *data->stream();
  s.Write(static_cast<unsigned>(groups.size()));
  s.writeNewLine();
  for (const HyperspaceGroup* group : groups) {
    s.writeToken("HyperspaceListItem");
    s.Write(group->velocity);
    s.Write(group->timeLeft);
    s.Write(static_cast<unsigned char>(group->offMap ? 1 : 0));
    Squadron* squadron = group->squadron;
    if (!data->writeSaveObjPtr("squadron", &squadron)) return false;
  }
  s.writeNewLine();
  return !data->failed();
}

bool HyperspaceManager::restoreGroups(void* field, SaveGameData* data) {
  auto& groups = *static_cast<std::list<HyperspaceGroup*>*>(field);
  // Groups already present are freed first, because the list owns them and clear alone would leak
  // them.
  for (HyperspaceGroup* group : groups) delete group;
  groups.clear();
  SaveStream& s = *data->stream();
  unsigned count = 0;
  if (!s.Read(count)) return false;
  // Each group is at least a token, a velocity, a time, a flag and a reference.
  if (!s.canHold(count, 21)) return data->fail("HyperspaceManager: m_shipsInHyperspace holds %u groups", count);
  for (unsigned i = 0; i < count; ++i) {
    char token[SaveStream::TOKEN_CAPACITY + 1];
    // The buffer has one character more than the capacity passed here. The token check that
    // follows catches a stream that has slipped out of step before its bytes are taken for a
    // group.
    if (!s.getNextToken(token, SaveStream::TOKEN_CAPACITY)) return false;
    if (std::string(token) != "HyperspaceListItem")
      return data->fail("HyperspaceManager: m_shipsInHyperspace entry %u is a %s, not a HyperspaceListItem", i, token);
    vector3 velocity;
    float timeLeft = 0.0f;
    unsigned char offMap = 0;
    void* object = nullptr;
    if (!s.Read(velocity) || !s.Read(timeLeft) || !s.Read(offMap) || !data->readSaveObjPtr("squadron", &object))
      return false;
    // Gives null for a missing object as well as for one of another kind; both cases skip the
    // group and let the load go on.
    auto* squadron = SaveObjectAs<Squadron>(object);
    if (squadron == nullptr) {
      // Nothing to carry: the group would only be dropped at the next step.
      dbTracefAux("HyperspaceManager: group %u names %s, not a squadron; dropped", i,
                  object != nullptr ? SaveObjectKind(object) : "nothing");
      continue;
    }
    // Registered with the squadron once every object is restored (postRestore).
    auto* group = new HyperspaceGroup(nullptr, timeLeft, offMap != 0, velocity);
    group->squadron = squadron;
    groups.push_back(group);
  }
  return true;
}

// Inhibitors are stored as bare id numbers, so loading needs no pointers to be resolved.
bool HyperspaceManager::saveInhibitors(void* field, SaveGameData* data, SaveType) {
  const auto& inhibitors = *static_cast<const InhibitorSet*>(field);
  SaveStream& s = *data->stream();
  s.Write(static_cast<unsigned>(inhibitors.size()));
  for (const SobID& id : inhibitors) s.Write(static_cast<unsigned>(id.getID()));
  s.writeNewLine();
  return !data->failed();
}

bool HyperspaceManager::restoreInhibitors(void* field, SaveGameData* data) {
  auto& inhibitors = *static_cast<InhibitorSet*>(field);
  inhibitors.clear();
  SaveStream& s = *data->stream();
  unsigned count = 0;
  if (!s.Read(count)) return false;
  // A count that the rest of the stream could not hold at 4 bytes per id fails here, before the
  // loop runs on a damaged number.
  if (!s.canHold(count, 4)) return data->fail("HyperspaceManager: m_inhibitors holds %u ids", count);
  for (unsigned i = 0; i < count; ++i) {
    unsigned number = 0;
    if (!s.Read(number)) return false;
    SobID id;
    // Unlike a group without a squadron, a number that is not a valid id fails the whole load.
    if (!id.SetLoadID(number)) return data->fail("HyperspaceManager: m_inhibitors entry %u (%u) is no id", i, number);
    inhibitors.insert(id);
  }
  return true;
}

// ---- installation -------------------------------------------------------------------------------------

void HyperspaceManager::fillUpCalls(WorldUpCalls& world, SquadronsUpCalls& squadrons) {
  // Fills the hooks through which the world and the squadrons reach this manager. Those that look
  // it up do so at call time, so they can be installed before a universe exists, and without a
  // manager they do nothing or answer no.
  world.makeHyperspaceManager = []() -> Saveable* { return new HyperspaceManager(); };
  // Uses the universe it is handed and that one's time step, not the global pointer the other
  // hooks go through.
  world.stageHyperspace = [](Universe& w) {
    if (auto* manager = dynamic_cast<HyperspaceManager*>(w.getMember(Universe::MemberHyperspaceManager)))
      manager->update(w.getTimeDelta());
  };
  world.interpolateHyperspacingShips = [] {
    if (HyperspaceManager* manager = instance()) manager->interpolateHyperspacingShips();
  };
  world.addHyperspaceInhibitor = [](const SobID& id) {
    if (HyperspaceManager* manager = instance()) manager->addInhibitor(id);
  };
  world.removeHyperspaceInhibitor = [](const SobID& id) {
    if (HyperspaceManager* manager = instance()) manager->removeInhibitor(id);
  };
  squadrons.canHyperspace = [](const Squadron& squadron) {
    HyperspaceManager* manager = instance();
    return manager != nullptr && manager->canHyperspace(squadron);
  };
  // A positive time on the ship type wins, then the time of the owner's race; without either it is
  // 0.
  squadrons.hyperspaceEffectTime = [](const Ship& ship) {
    const float own = ship.getStatic()->m_alternativeHyperspaceTime;
    if (own > 0.0f) return own;
    const Player* owner = ship.getPlayerOwner();
    const Race::Info* race = owner != nullptr ? Race::GetRaceAt(owner->getRaceID()) : nullptr;
    return race != nullptr ? race->hyperspaceTime : 0.0f;
  };
  squadrons.playHyperspaceArrival = [](Squadron& squadron) { playHyperspaceEffectsFor(&squadron, false); };
  // Gives the squadron at the other end of the pair, or null when the command is not a gate
  // command.
  squadrons.gateSquadron = [](Command* command) -> Squadron* {
    const auto* gate = dynamic_cast<const FormHyperspaceGateCommand*>(command);
    return gate != nullptr ? gate->getTargetGate() : nullptr;
  };
}

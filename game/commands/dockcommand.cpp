/*
 * Docks a squadron with a carrier through a state machine that update runs on each step: find a
 * carrier, fly to it, choose a path, queue for it, reserve and open it, send the ships in group by
 * group and hand the squadron to the hold. A state that is done breaks out of the switch and the
 * loop runs the next one in the same step; one that must wait returns true, and false ends the
 * command. m_movementState tells a state whether its order is already given, so transitions in
 * update reset it to 0. Queue places and reservations are given back by cleanUpCommand and
 * releaseFromCarrier.
 */
#include "game/commands/dockcommand.h"
#include "game/commands/commandlookups.h"

#include <algorithm>
#include <cfloat>

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "game/commands/formationdockcommand.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/ships/dockpath.h"
#include "game/ships/ship.h"
#include "game/ships/shiphold.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/squadron.h"
#include "game/world/itweak.h"
#include "game/world/physics/coordsys.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/sob/madstate.h"
#include "game/world/universe.h"

using commandlookups::HoldData;
using commandlookups::NameOf;

namespace {

SaveObject* constructDock(SaveGameData* data) { return new DockCommand(data); }

// The lead ship's distance from the path's first point below which the formation rides along
// with the carrier (200 units).
constexpr float kRideAlongDistanceSqr = 40000.0f;
// The square of 100 units, given to FormationsFinishedMovementGoals when the squadron flies up
// behind the queue.
constexpr float kQueueArrivalSqr = 10000.0f;

// Equals no real place in a queue, so the first place read counts as a change and gets a flight
// order.
const vector3 kNoQueuePosition(FLT_MAX, FLT_MAX, FLT_MAX);

}  // namespace

// Indexed by m_dockState, so the entries must keep the order of the states. False, as in entries
// 11 to 13, makes getSobToNotCollideWith name the carrier, which the ships then have to touch or
// enter.
const bool DockCommand::dockCollideStates[NumDockStates] = {true, true, true, true,  true,  true,  true, true,
                                                            true, true, true, false, false, false, true};
// Read like the table above, for avoidance; it turns false one entry earlier, at 10.
const bool DockCommand::dockAvoidStates[NumDockStates] = {true, true, true,  true,  true,  true,  true, true,
                                                          true, true, false, false, false, false, true};

// m_dockTime is kept in full: a single byte of a float lost the timer's fraction across a load.
const SaveData DockCommand::kSaveRows[14] = {
    VR2_SAVE_ROW(DockCommand, m_dockWith, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(DockCommand, m_dockState, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DockCommand, m_dockPathID, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DockCommand, m_dockingMainFormation, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DockCommand, m_dockTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DockCommand, m_movementState, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DockCommand, m_IReservedPath, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DockCommand, m_queuePosition, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DockCommand, m_orderedToDockWithSpecificShip, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DockCommand, m_approachDistance, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DockCommand, m_launchTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DockCommand, m_stayDocked, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DockCommand, m_dockLatchOverride, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DockCommand, m_dockWithLastID, 1, 4, SK_Records, SDF_Deterministic),
};

bool DockCommand::install() { return SaveObjectRegistryInstall("DockCommand", &constructDock); }

DockCommand::DockCommand(Squadron* squadron, const SobID& target, bool stayDocked, CommandOrigin origin)
    : Command(squadron, origin), m_dockWith(target), m_stayDocked(stayDocked) {
  // Works in the constructor body because m_dockWith is already set by then, and hold() finds the
  // carrier through it.
  if (ShipHold* carrierHold = hold()) carrierHold->registerInterestInDocking(squadron);
  // With this flag set, the squadron keeps to its carrier during the approach; otherwise update
  // may swap it for a closer one. A dock ordered by the game itself leaves the flag clear even
  // when it names a target.
  if (target.getID() != 0 && origin != CO_Game) m_orderedToDockWithSpecificShip = true;
}

DockCommand::DockCommand(SaveGameData* data) : Command(data) {}

DockCommand::~DockCommand() = default;

bool DockCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "DockCommand", kSaveRows, 14) && Command::save(data, type);
}

bool DockCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "DockCommand", kSaveRows, 14)) return false;
  for (bool* flag : {&m_dockingMainFormation, &m_IReservedPath, &m_orderedToDockWithSpecificShip, &m_stayDocked})
    SaveNormaliseBool(*flag);
  const int32_t state = m_dockState;
  if (state == Uninitialized || state < 0 || state >= NumDockStates) {
    // m_dockState is used as an index into the two tables above, so a bad value is replaced before
    // the load is reported as failed.
    m_dockState = StartDocking;
    return data->fail(state == Uninitialized ? "the chunk DockCommand holds the state Uninitialized"
                                             : "the chunk DockCommand holds the unknown state %d",
                      state);
  }
  // The approach to each point is issued (0) or under way (1); the path preference is any,
  // inside or latch paths.
  if (!SaveCheckRange(data, "DockCommand", "m_movementState", "a dock's movement state", m_movementState, 0, 1) ||
      !SaveCheckRange(data, "DockCommand", "m_dockLatchOverride", "a dock's path preference", m_dockLatchOverride, 0, 2))
    return false;
  return Command::restore(data);
}

// ---- the carrier --------------------------------------------------------------------------------

Ship* DockCommand::getDockWith() const {
  // Only the id is kept, so the carrier is looked up again on each call and may be gone from one
  // call to the next; callers have to handle null.
  Sob* sob = m_dockWith.getAliveSobPtr();
  return sob != nullptr ? sob->getShipPtr() : nullptr;  // a carrier that is dying counts as lost
}

ShipHold* DockCommand::hold() const { return ShipHold::of(getDockWith()); }

DockPath* DockCommand::getDockPath() const {
  // The path belongs to the carrier's hold, so it is lost together with the carrier; m_dockPathID
  // means something only once a path has been chosen.
  const ShipHold* carrierHold = hold();
  return carrierHold != nullptr ? carrierHold->getDockLaunchPath(m_dockPathID) : nullptr;
}

bool DockCommand::carrierValid(Ship* carrier) const {
  const Ship* first = m_pSquadron->getFirstShip();
  // Losing the alliance counts the same as losing the carrier: both make update break off or bring
  // the ships out.
  return carrier != nullptr && first != nullptr && Ship::playersAllied(first->getPlayerOwner(), carrier->getPlayerOwner());
}

int32_t DockCommand::dockingFamily() const {
  const Ship* first = m_pSquadron->getFirstShip();
  if (first == nullptr) return -1;
  int32_t family = first->getStatic()->GetDockFamilyIndex();
  const Selection& carried = first->getAllLatchedObjects();
  // A ship carrying something docks by the higher family number of the two: family 2 with a load
  // of family 5 needs a path for 5. Only the first ship and its first latched object are looked
  // at.
  if (carried.size() > 0) family = std::max(family, carried[0]->getStatic()->GetDockFamilyIndex());
  return family;
}

bool DockCommand::carrierHasPaths(const char* where) {
  const ShipHoldStatic* data = HoldData(getDockWith());
  if (data != nullptr && !data->m_dockPathStatics.empty()) return true;
  // A carrier type without paths is a data error: this dock ends, the game goes on.
  dbTracef(where, NameOf(m_pSquadron->getFirstShip()), NameOf(getDockWith()));
  // The cleared id lets update tell this case from a carrier whose paths merely do not fit at the
  // moment.
  m_dockWith = SobID();
  return false;
}

bool DockCommand::calculateApproachDistance() {
  if (!carrierHasPaths("\nShip trying to dock with ship that has no docking paths")) return false;
  const Ship* carrier = getDockWith();
  const int32_t family = dockingFamily();
  float longest = 0.0f;
  for (const auto& path : HoldData(carrier)->m_dockPathStatics) {
    // Paths for launching or for other families do not count. If none is left, longest stays 0 and
    // the two bounding radii alone set the distance.
    if (!path->isAppropriatePath(PT_Dock, family) || path->m_points.empty()) continue;
    longest = std::max(longest, (path->m_points.front()->position + path->m_queueOrigin).length());
  }
  const float multiplier = ITweak::i() != nullptr ? ITweak::i()->docking.approachDistanceMultiplier : 1.0f;
  const Ship* first = m_pSquadron->getFirstShip();
  const float radii = first->GetBoundingSphere().radius + carrier->GetBoundingSphere().radius;
  // With a farthest path start of 800, a multiplier of 1.5 and radii adding up to 350, the
  // squadron begins to choose a path 1200 units out; the radii are the least it can be.
  m_approachDistance = std::max(longest * multiplier, radii);
  return true;
}

void DockCommand::takeCarrier(Ship* carrier) {
  m_dockWith = carrier->getSobID();
  if (ShipHold* carrierHold = ShipHold::of(carrier)) carrierHold->registerInterestInDocking(m_pSquadron);
}

// ---- paths and queues ---------------------------------------------------------------------------

bool DockCommand::GetAndReserveBestDockingPath() {
  // Chooses a path and stores it in m_dockPathID; the reservation itself is made later, in the
  // state ReservingPath.
  if (!carrierHasPaths("Ship (%s) trying to dock with ship (%s) that has no docking paths")) return false;
  const Ship* carrier = getDockWith();
  const ShipHold* carrierHold = ShipHold::of(carrier);
  const ShipHoldStatic* data = HoldData(carrier);
  if (carrierHold == nullptr) return false;
  const int32_t family = dockingFamily();
  const Ship* first = m_pSquadron->getFirstShip();
  // Tells whether this carrier has parking room inside for the family, which decides between
  // inside and latch paths when no preference is set.
  const bool entersHold = family >= 0 && data->m_parkFamilies.count(static_cast<uint32_t>(family)) != 0;
  const float queueCost = carrier->getStatic()->m_dockQueueSelectionQueueMultiplier;
  const float occupiedCost = carrier->getStatic()->m_dockQueueSelectionOccupiedMultiplier;
  uint32_t best = kNoPath;
  bool bestPreferred = false;
  float bestCost = 0.0f;
  const std::vector<DockPath*>& paths = carrierHold->getDockPaths();
  for (uint32_t i = 0; i < paths.size(); ++i) {
    const DockPathStatic* info = paths[i]->getStaticInfo();
    if (info == nullptr || !info->isAppropriatePath(PT_Dock, family) || info->m_points.empty()) continue;
    // Path points are in the carrier's own frame; they are turned and moved into the world before
    // distances are measured.
    const vector3 start = carrier->getPosition() + info->m_points.front()->position * carrier->getCoordSys();
    // The multipliers turn waiting into distance. A path 500 away with two squadrons queued at 300
    // each costs 1100 and beats a reserved one 900 away with an occupied cost of 400, at 1300.
    const float cost = (first->getPosition() - start).length() +
                       static_cast<float>(paths[i]->getDockQueue().ids().size()) * queueCost +
                       (paths[i]->isReserved() ? 1.0f : 0.0f) * occupiedCost;
    bool preferred = false;
    switch (m_dockLatchOverride) {
      // With no override, a family that can park inside prefers inside paths and the others prefer
      // latch paths; 1 asks for inside paths and 2 for latch paths.
      case 0: preferred = entersHold ? !info->m_latch : info->m_latch; break;
      case 1: preferred = !info->m_latch; break;
      case 2: preferred = info->m_latch; break;
      default: break;
    }
    // A path of the preferred kind beats one of the other kind at any cost; cost decides only
    // within one kind, and a tie keeps the earlier path. The other kind is still used when nothing
    // better fits.
    if (best == kNoPath || (preferred && !bestPreferred) || (preferred == bestPreferred && cost < bestCost)) {
      best = i;
      bestPreferred = preferred;
      bestCost = cost;
    }
  }
  m_dockPathID = best;
  return best != kNoPath;
}

vector3 DockCommand::queuePoint(const vector3& position) const {
  // Turns a place given in the queue's own axes into the carrier's frame, counted from the path's
  // first point plus the queue origin. Callers make sure beforehand that there is a path.
  const DockPath* path = getDockPath();
  const DockPathStatic* info = path->getStaticInfo();
  matrix3 frame;
  physCreateCoordSysFromHeadingAndUp(frame, info->m_queueDirection, info->m_queueUp);
  return position * frame + info->m_points.front()->position + info->m_queueOrigin;
}

void DockCommand::flyToQueuePoint(bool behind) {
  Formation* main = m_pSquadron->getMainFormation();
  Ship* carrier = getDockWith();
  if (main == nullptr || carrier == nullptr) return;
  const DockPathStatic* info = getDockPath()->getStaticInfo();
  vector3 at = queuePoint(m_queuePosition);
  // The extra distance runs along the carrier's z axis, not the queue's direction: 300 turns a
  // point at z -500 into one at z -800.
  if (behind) at = at + vector3(0.0f, 0.0f, -(ITweak::i() != nullptr ? ITweak::i()->docking.flyBehindQueueDistance : 0.0f));
  FlyToSpaceObject goal(carrier, at, info->m_queueDirection, info->m_queueUp);
  // The long flight to the end of the queue goes around obstacles; the short moves from place to
  // place inside it do without path finding and close right up to the point.
  goal.setDoPathFinding(behind);
  if (!behind) goal.setMoveInfinitelyClose(true);
  main->flyTo(goal);
}

void DockCommand::flyFormationToStartOfPath(Formation* formation) {
  Ship* carrier = getDockWith();
  const DockPath* path = getDockPath();
  if (formation == nullptr || carrier == nullptr || path == nullptr) return;
  // There is a first point to read because the choice of path skips paths without points.
  const DockPathPointStatic& start = *path->getStaticInfo()->m_points.front();
  // A start point without an orientation leaves the heading free; otherwise rows 2 and 1 of its
  // matrix give the heading and up the formation must arrive with.
  if (!start.useOrientation) {
    FlyToSpaceObject goal(carrier, start.position);
    goal.setDoPathFinding(true);
    goal.setDisableFlightManeuvers(true);
    formation->flyTo(goal);
    return;
  }
  FlyToSpaceObject goal(carrier, start.position, start.orientation.GetRow(2), start.orientation.GetRow(1));
  goal.setDoPathFinding(true);
  goal.setEnforceMaxAngles(false);
  goal.setDisableFlightManeuvers(true);
  formation->flyTo(goal);
}

void DockCommand::setShipsDocked() {
  const Selection& ships = m_pSquadron->getShips();
  for (uint32_t i = 0; i < ships.size(); ++i) {
    Ship* ship = ships[i]->getShipPtr();
    if (ship != nullptr && ship->getMadState() != nullptr) ship->getMadState()->setState(MADS_Docked);
  }
}

bool DockCommand::DockFormations() {
  // Called again on each step until it returns true. It sends the squadron in by groups: each is
  // peeled off the main formation and gets its own dock order, and the main formation itself goes
  // last.
  Formation* main = m_pSquadron->getMainFormation();
  Ship* carrier = getDockWith();
  DockPath* path = getDockPath();
  if (path == nullptr || carrier == nullptr) return false;
  const Ship* first = m_pSquadron->getFirstShip();
  const ShipStatic* type = first != nullptr ? first->getStatic() : nullptr;
  if (m_movementState == 0) {
    m_dockingMainFormation = false;
    // Preloads the timer so that the first group waits only the time before the start: with 5
    // seconds between groups and 2 before the start it begins at 3 and passes 5 after 2 more.
    m_dockTime = type != nullptr ? type->m_dockTimeBetweenTwoFormations - type->m_dockTimeBeforeStart : 0.0f;
    m_movementState = 1;
    return false;
  }
  if (!m_dockingMainFormation && main != nullptr) {
    // Ordered anew on each step, so the part still waiting stays at the path's start while the
    // carrier moves.
    flyFormationToStartOfPath(main);
    main->matchAdditionalVelocityWith(carrier);
  }
  m_dockTime += universe != nullptr ? universe->getTimeDelta() : 0.0f;
  const float between = type != nullptr ? type->m_dockTimeBetweenTwoFormations : 1.0f;
  if (m_dockTime > between && !m_dockingMainFormation && main != nullptr) {
    // Subtracting instead of zeroing keeps the overrun, so a timer at 5.1 goes on from 0.1 and the
    // groups do not drift later.
    m_dockTime -= between;
    const uint32_t count = type != nullptr ? type->m_dockNrOfShipsInDockFormation : 1u;
    Formation* sent = m_pSquadron->PeelOffShips(main, count, Squadron::PeelOffFromFront);
    // No separate group came off, so what remains in the main formation is the last group and
    // docks as it is.
    if (sent == nullptr) {
      m_dockingMainFormation = true;
      main->reposition(true);
      sent = main;
    }
    if (type != nullptr) sent->setPattern(type->m_dockFormation, true);
    sent->Dock(carrier, m_dockPathID);
  }
  const DockPathStatic* info = path->getStaticInfo();
  // Frees the path for the next squadron before this one is fully inside. Animated paths are left
  // to the state EnteringHold, and latch paths stay reserved while the ships hang there.
  if (m_dockingMainFormation && !info->m_latch && !info->m_animated && m_IReservedPath) {
    bool behind = false;
    for (Formation* formation : m_pSquadron->getFormations()) {
      const auto* dock = dynamic_cast<const FormationDockCommand*>(formation->getCommand());
      // With the release point at 3, a formation still at point 2 keeps the reservation, while one
      // at point 4 does not. A formation that has no dock command is not counted.
      if (dock != nullptr && dock->getCurrentDockPointID() < info->m_releasePoint) behind = true;
    }
    if (!behind) {
      path->clearReservation();
      m_IReservedPath = false;
    }
  }
  if (!m_dockingMainFormation) return false;
  // A formation that still has a command is still on its way in, so the squadron is docked only
  // when none has one left.
  for (Formation* formation : m_pSquadron->getFormations())
    if (formation->getCommand() != nullptr) return false;
  return true;
}

// ---- the step -----------------------------------------------------------------------------------

bool DockCommand::update(float dt) {
  m_launchTime -= dt;
  Ship* carrier = getDockWith();
  if (carrierValid(carrier)) {
    // A carrier that takes no more requests is given up while that is still possible; the reset
    // makes the loop below start over and look for another in this same step.
    const ShipHold* carrierHold = ShipHold::of(carrier);
    if (carrierHold != nullptr && !carrierHold->shipHoldCanAcceptNewDockLaunchRequests() &&
        canBeInterrupted(COMMAND_Idle, nullptr))
      resetCommand();
  } else if (m_dockWith.getID() != 0 || m_dockState > FindingDockShip) {
    // Reached when the carrier is gone or no longer allied. A command that has had no carrier yet,
    // in its first two states, skips this and goes on to search.
    if (!canBeInterrupted(COMMAND_Idle, nullptr)) {
      // Past the point of no return without a carrier: the squadron comes out where it is and
      // the launch that follows releases it.
      emergencyCleanUp();
      m_pSquadron->orderLaunchCommand(m_dockWith, static_cast<uint32_t>(m_pSquadron->getPlayerIndex()), CO_Game);
      return false;
    }
    resetCommand();
  }
  for (;;) {
    switch (m_dockState) {
      case StartDocking:
        m_movementState = 0;
        m_pSquadron->FormFormations(1);
        m_dockState = FindingDockShip;
        break;
      case FindingDockShip: {
        if (getDockWith() == nullptr) {
          Ship* found = getClosestShipToDockWith(m_pSquadron->getFirstShip(), AnyPath);
          if (found == nullptr) {
            // No carrier can be found, so the command ends and the id of a lost one is not kept.
            m_dockWith = SobID();
            return false;
          }
          takeCarrier(found);
        }
        // Has to follow each change of carrier, since the distance depends on that carrier's paths
        // and size.
        if (!calculateApproachDistance()) return false;
        m_dockState = FlyingToDockShip;
        m_movementState = 0;
        Selection target;
        target.push_back(getDockWith());
        if (GameEventSys* events = GameEventSys::Instance())
          events->PublishEvent(GameEvent_CommandGiven(m_pSquadron->getPlayerOwner(), COMMAND_Dock, m_pSquadron, &target));
        break;
      }
      case FlyingToDockShip: {
        carrier = getDockWith();
        const Ship* first = m_pSquadron->getFirstShip();
        if (carrier == nullptr || first == nullptr) return true;
        // Tested before any order is given, so a squadron that is already close goes straight on
        // to choosing a path.
        if ((carrier->getPosition() - first->getPosition()).length() < m_approachDistance) {
          m_dockState = ChoosingDockPath;
          m_movementState = 0;
          break;
        }
        if (m_movementState == 0) {
          if (Formation* main = m_pSquadron->getMainFormation()) {
            FlyToSpaceObject goal(carrier);
            goal.setDoPathFinding(true);
            main->flyTo(goal);
          }
          m_movementState = 1;
        } else if (!m_orderedToDockWithSpecificShip && universe != nullptr) {
          // At least 1, because the value is used as a divisor below.
          const uint32_t period = ITweak::i() != nullptr ? std::max(1u, ITweak::i()->docking.reChooseDockShipSteps) : 10u;
          // Adding the ship's number spreads the search over the steps: with a period of 10, ship
          // number 3 looks at frames 7, 17 and 27, and number 4 one frame earlier.
          if ((universe->getFrameCount() + first->getSobID().getNumberPartOfID()) % period == 0) {
            const DockQueryOption option =
                m_dockLatchOverride == 1 ? InsidePath : m_dockLatchOverride == 2 ? LatchPath : AnyPath;
            Ship* better = getClosestShipToDockWith(m_pSquadron->getFirstShip(), option);
            if (better != nullptr && better != carrier) {
              takeCarrier(better);
              // Makes the next step give a flight order towards the new carrier.
              m_movementState = 0;
              if (!calculateApproachDistance()) return false;
            }
          }
        }
        return true;
      }
      case ChoosingDockPath:
        if (!GetAndReserveBestDockingPath()) {
          // A carrier type without paths has cleared the id, which ends the dock. If the carrier
          // is still there, no path suits the family, and the squadron stops and asks again on the
          // next step.
          if (getDockWith() == nullptr) return false;
          if (Formation* main = m_pSquadron->getMainFormation()) main->stop();
          return true;
        }
        m_dockState = JoiningQueue;
        m_movementState = 0;
        break;
      case JoiningQueue: {
        DockPath* path = getDockPath();
        if (path == nullptr) return true;
        // Both tests are needed: an empty queue does not mean a free path, as its user has already
        // left the queue, and a free path may have others waiting first.
        if (path->getDockQueue().isQueueEmpty() && !path->isReserved()) {
          m_dockState = ReservingPath;
        } else {
          static_cast<SquadronQueue&>(path->getDockQueue()).addToQueue(m_pSquadron);
          m_queuePosition = kNoQueuePosition;
          m_dockState = FlyingBehindQueue;
        }
        m_movementState = 0;
        break;
      }
      case FlyingBehindQueue: {
        DockPath* path = getDockPath();
        if (path == nullptr) return true;
        vector3 position;
        path->getDockQueue().getQueuePosition(m_pSquadron, position);
        // Squadrons leaving from the front shift the places, so the flight order is repeated when
        // the place changes and not on every step.
        if (!(position == m_queuePosition) || m_movementState == 0) {
          m_queuePosition = position;
          m_movementState = 1;
          flyToQueuePoint(true);
        }
        if (!m_pSquadron->FormationsFinishedMovementGoals(false, kQueueArrivalSqr)) return true;
        const Ship* first = m_pSquadron->getFirstShip();
        if (Formation* main = m_pSquadron->getMainFormation(); main != nullptr && first != nullptr)
          main->setPattern(first->getStatic()->m_queueFormation, true);
        m_dockState = WaitingInQueue;
        m_movementState = 0;
        break;
      }
      case WaitingInQueue: {
        DockPath* path = getDockPath();
        if (path == nullptr) return true;
        if (path->getDockQueue().atFrontOfQueue(m_pSquadron) && !path->isReserved()) {
          // Leaving the queue and reserving happen in the same step, since the break leads
          // straight into ReservingPath; the next squadron in line then finds the path reserved.
          static_cast<SquadronQueue&>(path->getDockQueue()).removeFromQueue(m_pSquadron);
          m_dockState = ReservingPath;
          m_movementState = 0;
          break;
        }
        vector3 position;
        path->getDockQueue().getQueuePosition(m_pSquadron, position);
        // The queue has moved up: close the gap to the new place, this time without path finding.
        if (!(position == m_queuePosition)) {
          m_queuePosition = position;
          flyToQueuePoint(false);
        }
        return true;
      }
      case ReservingPath: {
        DockPath* path = getDockPath();
        ShipHold* carrierHold = hold();
        if (path == nullptr || carrierHold == nullptr) return true;
        path->reserve();
        // Remembers that the reservation is this command's own, so that clean-up does not clear
        // one made by another squadron.
        m_IReservedPath = true;
        carrierHold->registerDockingSquadron(m_pSquadron);
        m_dockState = FlyingToPathStart;
        m_movementState = 0;
        break;
      }
      case FlyingToPathStart: {
        Formation* main = m_pSquadron->getMainFormation();
        DockPath* path = getDockPath();
        carrier = getDockWith();
        if (path == nullptr || carrier == nullptr) return true;
        if (m_movementState == 0) {
          flyFormationToStartOfPath(main);
          const Ship* first = m_pSquadron->getFirstShip();
          if (main != nullptr && first != nullptr) main->setPattern(first->getStatic()->m_queueFormation, true);
          m_movementState = 1;
          // The arrival tests below start on the next step, after the flight order has been given.
          return true;
        }
        const DockPathPointStatic& start = *path->getStaticInfo()->m_points.front();
        const Ship* lead = m_pSquadron->getLeadShip();
        const float distanceSqr =
            lead != nullptr ? (carrier->getPositionOfBSPosition(start.position) - lead->getPosition()).lengthSquared() : FLT_MAX;
        if (distanceSqr < kRideAlongDistanceSqr && main != nullptr) main->matchAdditionalVelocityWith(carrier);
        // Either test is enough: the movement goals are finished, or the lead ship is within the
        // point's tolerance, 50 units for a toleranceSqr of 2500. Without a lead ship the distance
        // is FLT_MAX and only the goals can decide.
        if (!m_pSquadron->FormationsFinishedMovementGoals(false, 0.0f) && !(distanceSqr <= start.toleranceSqr))
          return true;
        m_dockState = OpeningDockPath;
        m_movementState = 0;
        break;
      }
      case OpeningDockPath: {
        DockPath* path = getDockPath();
        carrier = getDockWith();
        if (path == nullptr || carrier == nullptr) return true;
        MadState* door = carrier->getMadState();
        if (m_movementState == 0) {
          // Only an animated path whose door is not open yet has to wait; without animation,
          // without animation states or with the door already open, the squadron goes on at once.
          if (path->getStaticInfo()->m_animated && door != nullptr && !door->getState(MADS_DockPathOpen)) {
            door->setState(MADS_DockPathOpen);
            m_movementState = 1;
            return true;
          }
        } else if (door != nullptr && !door->getState(MADS_DockPathOpen)) {
          return true;
        }
        m_dockState = SettingShipsDocked;
        m_movementState = 0;
        break;
      }
      case SettingShipsDocked:
        setShipsDocked();
        m_dockState = DockingFormations;
        m_movementState = 0;
        break;
      case DockingFormations:
        if (!DockFormations()) return true;
        m_dockState = EnteringHold;
        m_movementState = 0;
        break;
      case EnteringHold: {
        DockPath* path = getDockPath();
        ShipHold* carrierHold = hold();
        // Ships on a latch path stay outside, so they are neither put to sleep nor made to give up
        // their path.
        if (path != nullptr && !path->getStaticInfo()->m_latch) {
          // DockFormations does not free an animated path early, so it is freed here, once the
          // last ship is in.
          if (path->getStaticInfo()->m_animated && m_IReservedPath) {
            path->clearReservation();
            m_IReservedPath = false;
          }
          m_pSquadron->anesthetizeSquadronOnly();
        }
        m_dockState = Docked;
        m_movementState = 0;
        // The state is already Docked when the hold receives the squadron, and that is the one
        // state in which canBeInterrupted lets a launch through.
        if (carrierHold != nullptr) carrierHold->addToHold(m_pSquadron);
        return true;
      }
      // Nothing more happens on its own: the command stays in place until a launch replaces it or
      // the carrier is lost.
      case Docked:
        return true;
      default:
        // Restore refuses other states: meeting one is the program's own fault.
        dbFatalf(m_dockState == Uninitialized ? "\nUninitialized DockState!" : "\nUnknown DockState!");
    }
  }
}

// ---- interruption and clean-up ------------------------------------------------------------------

bool DockCommand::canBeInterrupted(CommandType type, Command* command) {
  // A second order to dock with the same carrier is taken into this command instead of replacing
  // it: its flags are copied and the progress made is kept. The question therefore changes state
  // and is not a plain query.
  if (type == COMMAND_Dock) {
    auto* other = dynamic_cast<DockCommand*>(command);
    if (other != nullptr && other->m_dockWith.getID() != 0 && other->m_dockWith.getID() == m_dockWith.getID()) {
      m_orderedToDockWithSpecificShip = other->m_orderedToDockWithSpecificShip;
      m_stayDocked = other->m_stayDocked;
      return false;
    }
  }
  if (type == COMMAND_Launch) return m_dockState == Docked;
  // Compares by the order of the states: once the ships are set docked, other orders have to wait.
  return m_dockState <= OpeningDockPath;
}

void DockCommand::resetCommand() {
  if (m_dockState > OpeningDockPath) return;
  // Must come before the id is cleared, because the path whose queue place and reservation are
  // given back is found through the carrier.
  cleanUpCommand();
  m_dockWith = SobID();
  m_dockState = StartDocking;
  m_movementState = 0;
}

void DockCommand::cleanUpCommand() {
  DockPath* path = getDockPath();
  if ((m_dockState == FlyingBehindQueue || m_dockState == WaitingInQueue) && path != nullptr &&
      path->getDockQueue().isSquadInQueue(m_pSquadron))
    static_cast<SquadronQueue&>(path->getDockQueue()).removeFromQueue(m_pSquadron);
  // Ships already sent off in separate groups are gathered into one formation around the lead ship
  // again.
  if (m_dockState <= Docked && m_pSquadron->getShipCount() > 0) {
    if (Ship* lead = m_pSquadron->getLeadShip()) m_pSquadron->ReformFormation(lead);
  }
  if (m_IReservedPath) {
    if (path != nullptr) path->clearReservation();
    // Cleared even when the path is gone with its carrier, since there is nothing left to give
    // back.
    m_IReservedPath = false;
  }
  Command::cleanUpCommand();
}

// Undoes all ties between a squadron and its carrier at any stage of docking: queue place,
// reservation, place in the hold, latches and sleep. The reservation flag is passed by reference
// so that the caller's own copy is cleared with it. carrier and path may be null; the ships are
// then woken all the same.
void releaseFromCarrier(Squadron* squadron, Ship* carrier, DockPath* path, bool& reservedPath) {
  if (carrier != nullptr) {
    if (path != nullptr && path->getDockQueue().isSquadInQueue(squadron))
      static_cast<SquadronQueue&>(path->getDockQueue()).removeFromQueue(squadron);
    if (path != nullptr && reservedPath) {
      path->clearReservation();
      reservedPath = false;
    }
    if (ShipHold* carrierHold = ShipHold::of(carrier)) carrierHold->removeLaunchingSquadronFromHold(squadron);
  }
  // Without a carrier too: ships left asleep in a lost carrier's hold would never wake.
  for (Formation* formation : squadron->getFormations()) {
    // Sleep is marked on the formation as well as on its ships, so either one is enough to rouse
    // the formation below.
    bool sleeper = (formation->getDeterministicFlags() & Sob::FlagSleeping) != 0;
    const Selection& ships = formation->getShips();
    for (uint32_t i = 0; i < ships.size(); ++i) {
      Ship* ship = ships[i]->getShipPtr();
      if (ship == nullptr) continue;
      // Ships latched to the hull are let go, while ships asleep inside are put on the universe's
      // newborn list to return to the world.
      if (carrier != nullptr && ship->getWhatWeAreLatchedTo() == carrier && carrier->getLatchManager() != nullptr) {
        carrier->getLatchManager()->unLatchObject(ship);
      } else if ((ship->getDeterministicFlags() & Sob::FlagSleeping) != 0) {
        sleeper = true;
        if (universe != nullptr) universe->addToNewbornList(ship);
      }
    }
    if (sleeper) squadron->rouseFormation(formation);
  }
  // The squadron has a sleep of its own, apart from its formations, set by anesthetizeSquadronOnly
  // on entering the hold.
  if (squadron->isSleeping()) squadron->rouseSquadronOnly();
}

void DockCommand::emergencyCleanUp() {
  releaseFromCarrier(m_pSquadron, getDockWith(), getDockPath(), m_IReservedPath);
  Command::emergencyCleanUp();
}

void DockCommand::setAsDocked() {
  // A shortcut for a squadron that is to begin docked, open only before the first update has moved
  // the state on. It neither adds the squadron to the hold nor reserves a path.
  if (m_dockState != StartDocking) return;
  setShipsDocked();
  m_dockState = Docked;
}

// Gives a squadron that is already docked the reservation of its path, which setAsDocked leaves
// out. Calling it again changes nothing once the path is held, and a path held by someone else is
// left alone.
void DockCommand::holdLatchPath(uint32_t path) {
  if (m_dockState != Docked || m_IReservedPath) return;
  m_dockPathID = path;
  DockPath* dockPath = getDockPath();
  if (dockPath == nullptr || dockPath->holdsReservation()) return;
  dockPath->reserve();
  m_IReservedPath = true;
}

// ---- answers ------------------------------------------------------------------------------------

const vector3& DockCommand::getDestinationDtrm() const {
  const Ship* carrier = getDockWith();
  // The carrier's simulated position, read afresh so that it follows a moving carrier; without one
  // the base class answers.
  return carrier != nullptr ? carrier->getPosition() : Command::getDestinationDtrm();
}

const vector3& DockCommand::getDestinationVis() const {
  Ship* carrier = getDockWith();
  // The interpolated position, for display; the simulation uses getDestinationDtrm instead.
  return carrier != nullptr ? carrier->getInterpolData().getInterpolPosition() : Command::getDestinationVis();
}

Sob* DockCommand::getSobToNotCollideWith() const {
  // Null means that no object is exempt, so ships and carrier collide as usual until the table
  // says otherwise.
  return dockCollideStates[m_dockState] ? nullptr : getDockWith();
}

Sob* DockCommand::getSobToNotAvoid() const { return dockAvoidStates[m_dockState] ? nullptr : getDockWith(); }

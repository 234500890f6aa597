/*
 * Moves formations into a carrier, out of one, or onto a latch point, one world step at a time.
 * Each command is a small state machine: update reads a saved state number, either issues a flight
 * goal or checks the one in progress, and returns true once the command is finished. Dock and
 * launch walk a point index along a carrier's path and share the helpers that look up the path
 * record and build the goal toward a point. Latch instead works out its own place above the
 * target, descends, and attaches each ship. Carriers and targets are held by ID and looked up
 * again on each step, so a lost one shows up as null. The state, the index and the last animation
 * position are saved, so a loaded game resumes in mid-manoeuvre.
 */
#include "game/commands/formationdockcommand.h"

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "game/defs/familylistmgr.h"
#include "game/ships/dockpath.h"
#include "game/ships/ship.h"
#include "game/ships/shiphold.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/command.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/sob/latchplacement.h"
#include "game/world/sob/madstate.h"
#include "game/world/sob/sobwithmeshstatic.h"

namespace {

constexpr unsigned long kLaunchWarning = 0x4C4E4348;  // "LNCH"
constexpr const char* kFallbackAvoidance = "SmallRock";
// How far beyond a launch path's last point a launched formation is sent, along its forward axis.
constexpr float kLaunchSendOff = 4000.0f;
// Used for the send-off when the last launch point has a speed of 0: a lead ship with a main
// engine maximum of 200 is sent off at 60.
constexpr float kLaunchSpeedFraction = 0.3f;

// Gives null both for a carrier that is no longer alive and for an object that is not a ship, so
// callers need one null test for either case.
Ship* CarrierOf(const SobID& id) {
  Sob* sob = id.getAliveSobPtr();
  return sob != nullptr ? sob->getShipPtr() : nullptr;
}

// The path number is signed because it is saved that way. A negative one is refused before the
// cast, which would otherwise turn it into a huge index.
const DockPathStatic* PathRecord(const Ship* carrier, int32_t path) {
  const ShipHold* hold = ShipHold::of(carrier);
  const DockPath* instance = hold != nullptr && path >= 0 ? hold->getDockLaunchPath(static_cast<uint32_t>(path)) : nullptr;
  return instance != nullptr ? instance->getStaticInfo() : nullptr;
}

// The avoidance number at or below which a launching formation finds its path: read once,
// again while it is 0. A missing family falls back to the small rocks, then to path finding on.
int32_t LaunchAvoidanceLimit() {
  static int32_t limit = 0;
  static bool warned = false;
  // Any value but 0 is final, including the -1 stored below when no family is found, so from then
  // on the lists are not searched again.
  if (limit != 0) return limit;
  FamilyListMgr* lists = FamilyListMgr::instance();
  // Returns without storing anything, so a call made before the family lists exist does not fix
  // the answer for later launches.
  if (lists == nullptr) return 0;
  const char* name = ITweak::i() != nullptr ? ITweak::i()->launching.familyDontAvoidOnLaunch : kFallbackAvoidance;
  int32_t index = lists->avoidanceFamily().FindFamilyIndex(name);
  if (index < 0) {
    // The flag limits only the message. The fallback lookup still runs on each call that finds the
    // name missing.
    if (!warned)
      dbWarningf(kLaunchWarning,
                 "Can't find avoidance family %s (in familylist.lua) defined in tuning.lua "
                 "(Launching::familyDontAvoidOnLaunchPriority); using %s",
                 name, kFallbackAvoidance);
    warned = true;
    index = lists->avoidanceFamily().FindFamilyIndex(kFallbackAvoidance);
  }
  const Family* family = lists->avoidanceFamily().GetFamily(index);
  // A limit of -1 makes LaunchPathFinding answer true for every formation.
  limit = family != nullptr ? family->numParam : -1;
  return limit;
}

// The first ship's avoidance family decides for the whole formation. With a limit of 3, a family
// numbered 2 launches with path finding (3 >= 2) and one numbered 5 without it. An empty formation
// or a ship without a family keeps path finding on.
bool LaunchPathFinding(const Formation& formation) {
  const Selection& ships = formation.getShips();
  const Sob* first = ships.size() > 0 ? ships[0] : nullptr;
  const Family* own = first != nullptr ? first->getStatic()->GetAvoidanceFamily() : nullptr;
  const int32_t limit = LaunchAvoidanceLimit();
  if (limit < 0 || own == nullptr) return true;
  return limit >= own->numParam;
}

// The goal toward a path point of carrier: dock and launch set their own turn-angle rules.
FlyToSpaceObject PointGoal(Ship* carrier, const DockPathPointStatic& point) {
  // The goal is tied to the carrier, with row 2 of the orientation as its heading and row 1 as its
  // up axis. A point without useOrientation gives a position only, leaving the ships' attitude
  // open.
  FlyToSpaceObject goal = point.useOrientation
                              ? FlyToSpaceObject(carrier, point.position, point.orientation.GetRow(2), point.orientation.GetRow(1))
                              : FlyToSpaceObject(carrier, point.position);
  // The dynamic point is changed in a local copy, so it has to be set back on the goal to take
  // effect. The goal point's own velocity is forced to zero because update matches the carrier's
  // motion separately.
  DynamicPoint fixed = goal.getDynamicPoint();
  fixed.setForceZeroVelocity(true);
  goal.setDynamicPoint(fixed);
  goal.setDisableFlightManeuvers(true);
  goal.setMaxVelocity(point.speed);
  // Only a point with a speed of exactly 0 is a stopping place. At any other speed the formation
  // carries on through it toward the next point.
  goal.setSlowDownAtGoal(point.speed == 0.0f);
  goal.setMoveInfinitelyClose(true);
  if (point.forceBehaviour) goal.setForceBehaviour(FB_Close);
  return goal;
}

// Every ship gets the same position and orientation on the carrier. Ships without a rigid body are
// skipped, and a carrier without a latch manager latches nothing.
void LatchShipsAt(Formation& formation, Ship* carrier, const DockPathPointStatic& point, bool instant) {
  LatchManager* manager = carrier->getLatchManager();
  if (manager == nullptr) return;
  const Selection& ships = formation.getShips();
  for (uint32_t i = 0; i < ships.size(); ++i) {
    if (SobRigidBody* body = ships[i]->getSobRigidBodyPtr()) manager->latchObject(body, point.position, point.orientation, instant);
  }
}

// Gives the save registry a plain function to call for each command class. The object it builds is
// filled afterwards by restore.
template <class T>
SaveObject* Construct(SaveGameData* data) {
  return new T(data);
}

}  // namespace

void formationDockFillUpCalls(SquadronsUpCalls& squadrons) {
  squadrons.makeFormationDock = [](Formation& formation, Ship* carrier, uint32_t path) -> FormationCommand* {
    return new FormationDockCommand(&formation, carrier, path);
  };
  squadrons.makeFormationLaunch = [](Formation& formation, Ship* carrier, uint32_t path) -> FormationCommand* {
    return new FormationLaunchCommand(&formation, carrier, path);
  };
  squadrons.makeFormationLatch = [](Formation& formation, const SobID& target, const vector3& point,
                                    const matrix3& rotation, bool salvage) -> FormationCommand* {
    return new FormationLatchCommand(&formation, target, point, rotation, salvage);
  };
  // Follows the chain from a docking formation's command to its carrier, the carrier's squadron
  // and that squadron's active command, and asks the last what it must not avoid. A break
  // anywhere, or a command that is not a dock, gives null.
  squadrons.dockCarrierSobToNotAvoid = [](const FormationCommand& command) -> const Sob* {
    const auto* dock = dynamic_cast<const FormationDockCommand*>(&command);
    const Ship* carrier = dock != nullptr ? dock->getCarrier() : nullptr;
    const Squadron* squadron = carrier != nullptr ? carrier->getSquadron() : nullptr;
    const Command* active = squadron != nullptr ? squadron->getActiveCommand() : nullptr;
    return active != nullptr ? active->getSobToNotAvoid() : nullptr;
  };
}

// The outputs are written only on success, so callers must not read them after false.
bool GetPathPoint(const Ship* carrier, uint32_t path, uint32_t point, const DockPathPointStatic** info,
                  DockPathPoint** instance) {
  const ShipHold* hold = ShipHold::of(carrier);
  DockPath* dockPath = hold != nullptr ? hold->getDockLaunchPath(path) : nullptr;
  const DockPathStatic* record = dockPath != nullptr ? dockPath->getStaticInfo() : nullptr;
  // The shared record and the carrier's own path instance keep separate point lists, and the index
  // must lie inside both before either is read.
  if (record == nullptr || point >= record->m_points.size() || point >= dockPath->getPoints().size()) return false;
  *info = record->m_points[point].get();
  *instance = dockPath->getPoints()[point];
  return true;
}

// ---- dock -------------------------------------------------------------------------------------

const SaveData FormationDockCommand::kSaveRows[5] = {
    VR2_SAVE_ROW(FormationDockCommand, m_dockWith, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(FormationDockCommand, m_dockPathID, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationDockCommand, m_currentDockPointID, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationDockCommand, m_movementState, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationDockCommand, m_referencePosition, 1, 12, SK_Records, SDF_Deterministic),
};

// Keeps the carrier's ID, not its pointer, so a carrier destroyed during the approach leaves
// nothing dangling. The point index starts at 1 from its initialiser, so the formation never flies
// to point 0.
FormationDockCommand::FormationDockCommand(Formation* formation, Ship* carrier, uint32_t path)
    : FormationCommand(formation), m_dockWith(carrier != nullptr ? carrier->getSobID() : SobID()),
      m_dockPathID(static_cast<int32_t>(path)) {}

FormationDockCommand::FormationDockCommand(SaveGameData* data) : FormationCommand(data) {}

// The registered name is the same string that saveToken returns and that save and restore pass for
// the rows. Change them together.
bool FormationDockCommand::install() {
  return SaveObjectRegistryInstall("FormationDockCommand", &Construct<FormationDockCommand>);
}

// Writes this class's rows before the base class's. restore reads them back in the same order, so
// the two must stay in step.
bool FormationDockCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "FormationDockCommand", kSaveRows, 5) && FormationCommand::save(data, type);
}

bool FormationDockCommand::restore(SaveGameData* data) {
  // Only the movement state is checked against a range here. A point index outside the path is
  // caught by update, which then finishes the command.
  if (!restoreDescribed(data, "FormationDockCommand", kSaveRows, 5)) return false;
  // Flying to a point, arrived at it, or waiting for the door to close.
  if (!SaveCheckRange(data, "FormationDockCommand", "m_movementState", "a formation dock's movement state",
                      m_movementState, 0, 2))
    return false;
  return FormationCommand::restore(data);
}

Ship* FormationDockCommand::getCarrier() const { return CarrierOf(m_dockWith); }

// Ends the docking in one of two ways. On a latch path the ships stay in the world, attached at
// the path's last point, and remember the path's number. On any other path the formation is
// anesthetized, and each ship is taken off the render list and reported as docked inside the
// carrier.
void FormationDockCommand::putFormationInsideDockShip() {
  Ship* carrier = CarrierOf(m_dockWith);
  const DockPathStatic* path = PathRecord(carrier, m_dockPathID);
  if (carrier == nullptr || path == nullptr || path->m_points.empty()) return;
  if (path->m_latch) {
    LatchShipsAt(*m_pFormation, carrier, *path->m_points.back(), false);
    const Selection& ships = m_pFormation->getShips();
    for (uint32_t i = 0; i < ships.size(); ++i) {
      if (Ship* ship = ships[i]->getShipPtr()) ship->m_latchPathID = static_cast<uint8_t>(m_dockPathID);
    }
    return;
  }
  if (Squadron* squadron = getSquadron()) squadron->anesthetizeFormation(m_pFormation);
  const Selection& ships = m_pFormation->getShips();
  for (uint32_t i = 0; i < ships.size(); ++i) {
    ships[i]->setInRenderList(false);
    squadronsUpCalls().dockedInside(*ships[i], *carrier);
  }
}

// State 0 issues the goal for the current point, state 1 waits for arrival, and state 2 rides the
// carrier's animation until the door has closed. On an animated path the last point leads to state
// 2. Otherwise it puts the ships inside at once.
bool FormationDockCommand::update(float) {
  Ship* carrier = CarrierOf(m_dockWith);
  const DockPathStatic* path = PathRecord(carrier, m_dockPathID);
  // Nothing is docked on this way out: a lost carrier, a missing path or an index past the last
  // point simply finishes the command. With 4 points, indices 1 to 3 are flown and 4 would end
  // here.
  if (carrier == nullptr || path == nullptr || m_currentDockPointID < 0 ||
      static_cast<std::size_t>(m_currentDockPointID) >= path->m_points.size())
    return true;
  const DockPathPointStatic& point = *path->m_points[static_cast<std::size_t>(m_currentDockPointID)];
  const bool last = static_cast<std::size_t>(m_currentDockPointID) + 1 == path->m_points.size();
  // Repeated on each step because the goals carry zero velocity of their own. Without it the
  // formation would not take on a moving carrier's speed.
  m_pFormation->matchAdditionalVelocityWith(carrier);
  MadState* door = carrier->getMadState();
  switch (m_movementState) {
    case 0: {
      FlyToSpaceObject goal = PointGoal(carrier, point);
      // Turn-angle limits hold only at points that ask for no orientation. Where one is asked for,
      // the ships may turn past the limits to reach it.
      goal.setEnforceMaxAngles(!point.useOrientation);
      m_pFormation->flyTo(goal);
      m_movementState = 1;
      return false;
    }
    case 1:
      if (!m_pFormation->finishedMovementGoals(point.matchOrientation, point.toleranceSqr, false)) return false;
      // Back to state 0 before the index moves on, so the next step issues a fresh goal for the
      // next point.
      m_movementState = 0;
      if (!last) {
        ++m_currentDockPointID;
        return false;
      }
      if (!path->m_animated) {
        putFormationInsideDockShip();
        return true;
      }
      // From here the ships are carried, not flown: the door starts closing, they are latched at
      // the last point, and the animation's present position becomes the base for measuring its
      // movement.
      if (door != nullptr) door->setState(MADS_DockPathClosed);
      LatchShipsAt(*m_pFormation, carrier, point, false);
      m_referencePosition = path->getAnimationPosition(carrier);
      m_movementState = 2;
      return false;
    case 2: {
      // A carrier without a mad state has nothing to wait for, so it counts as already closed.
      if (door == nullptr || door->getState(MADS_DockPathClosed)) {
        // Releases the ride's latch first, because putFormationInsideDockShip may latch the ships
        // again when the path is a latch path.
        m_pFormation->latchShipsTo(carrier, false);
        putFormationInsideDockShip();
        return true;
      }
      const vector3 now = path->getAnimationPosition(carrier);
      // Passes on only the movement since the last step. If the animation position goes from 10 to
      // 7 along an axis, the latch point moves by -3, and 7 becomes the new reference. Leaving the
      // reference unchanged would add the same movement again on each step.
      m_pFormation->moveLatchPoint(now - m_referencePosition);
      m_referencePosition = now;
      return false;
    }
    default:
      return true;
  }
}

// ---- launch -----------------------------------------------------------------------------------

const SaveData FormationLaunchCommand::kSaveRows[5] = {
    VR2_SAVE_ROW(FormationLaunchCommand, m_launchFrom, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(FormationLaunchCommand, m_launchPathID, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationLaunchCommand, m_currentLaunchPointID, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationLaunchCommand, m_movementState, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationLaunchCommand, m_referencePosition, 1, 12, SK_Records, SDF_Deterministic),
};

FormationLaunchCommand::FormationLaunchCommand(Formation* formation, Ship* carrier, uint32_t path)
    : FormationCommand(formation), m_launchFrom(carrier != nullptr ? carrier->getSobID() : SobID()),
      m_launchPathID(static_cast<int32_t>(path)) {}

FormationLaunchCommand::FormationLaunchCommand(SaveGameData* data) : FormationCommand(data) {}

bool FormationLaunchCommand::install() {
  return SaveObjectRegistryInstall("FormationLaunchCommand", &Construct<FormationLaunchCommand>);
}

bool FormationLaunchCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "FormationLaunchCommand", kSaveRows, 5) && FormationCommand::save(data, type);
}

bool FormationLaunchCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "FormationLaunchCommand", kSaveRows, 5)) return false;
  // 0 looks at the door, 1 rides the opening animation, 2 issues the goal for the current point
  // and 3 waits for arrival there.
  if (!SaveCheckRange(data, "FormationLaunchCommand", "m_movementState", "a formation launch's movement state",
                      m_movementState, 0, 3))
    return false;
  return FormationCommand::restore(data);
}

// Runs the dock sequence the other way round, with the door first and then the path's points from
// index 1 on. States 1 and 2 can both run in one step, since the release from the latch goes
// straight on to the first goal.
bool FormationLaunchCommand::update(float) {
  Ship* carrier = CarrierOf(m_launchFrom);
  const DockPathPointStatic* point = nullptr;
  DockPathPoint* instance = nullptr;
  // The sign is tested before the cast to unsigned. A missing carrier, path or point finishes the
  // launch.
  if (m_currentLaunchPointID < 0 ||
      !GetPathPoint(carrier, static_cast<uint32_t>(m_launchPathID), static_cast<uint32_t>(m_currentLaunchPointID), &point,
                    &instance))
    return true;
  const DockPathStatic* path = PathRecord(carrier, m_launchPathID);
  const bool last = static_cast<std::size_t>(m_currentLaunchPointID) + 1 == path->m_points.size();
  m_pFormation->matchAdditionalVelocityWith(carrier);
  MadState* door = carrier->getMadState();
  if (m_movementState == 0) {
    // There is nothing to ride when the path is not animated, the carrier has no mad state or the
    // door is already open. Otherwise the ships are latched so that the animation carries them.
    if (!path->m_animated || door == nullptr || door->getState(MADS_DockPathOpen)) {
      m_movementState = 2;
    } else {
      m_pFormation->latchShipsTo(carrier, true);
      m_referencePosition = path->getAnimationPosition(carrier);
      m_movementState = 1;
    }
    return false;
  }
  if (m_movementState == 1) {
    if (!door->getState(MADS_DockPathOpen)) {
      const vector3 now = path->getAnimationPosition(carrier);
      m_pFormation->moveLatchPoint(now - m_referencePosition);
      m_referencePosition = now;
      return false;
    }
    // The ships must be released before the goal below is issued, or the latch would still hold
    // them to the carrier.
    m_pFormation->latchShipsTo(carrier, false);
    m_movementState = 2;
  }
  if (m_movementState == 2) {
    FlyToSpaceObject goal = PointGoal(carrier, *point);
    // At oriented points the turn-angle limits apply only to the last one, unlike docking, which
    // lifts them at every oriented point.
    if (point->useOrientation) goal.setEnforceMaxAngles(last);
    goal.setDoPathFinding(LaunchPathFinding(*m_pFormation));
    m_pFormation->flyTo(goal);
    m_movementState = 3;
    return false;
  }
  if (m_movementState != 3) return true;
  if (!m_pFormation->finishedMovementGoals(point->matchOrientation, point->toleranceSqr, false)) return false;
  if (!last) {
    ++m_currentLaunchPointID;
    // Returns to 2, not 0, because the door matters only at the start of the launch.
    m_movementState = 2;
    return false;
  }
  // One more goal leads clear of the carrier along the last point's heading. A point at 100 along
  // a forward axis of (0, 0, 1) gives a goal at 4100. It is issued without waiting for arrival:
  // the command finishes while the formation is still flying there.
  FlyToSpaceObject away(carrier, point->position + point->orientation.GetRow(2) * kLaunchSendOff);
  away.setDisableFlightManeuvers(true);
  away.setSlowDownAtGoal(false);
  away.setDoPathFinding(LaunchPathFinding(*m_pFormation));
  const Ship* lead = m_pFormation->getLeadShip();
  // The point's own speed wins. A speed of 0 falls back to the fraction of the lead ship's engine
  // maximum, and to 0 when there is no lead.
  away.setMaxVelocity(point->speed != 0.0f ? point->speed
                                           : (lead != nullptr ? kLaunchSpeedFraction * lead->getMainEngineMaxSpeed() : 0.0f));
  m_pFormation->flyTo(away);
  return true;
}

// ---- latch ------------------------------------------------------------------------------------

const SaveData FormationLatchCommand::kSaveRows[5] = {
    VR2_SAVE_ROW(FormationLatchCommand, m_latchWith, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(FormationLatchCommand, m_latchPointInBS, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationLatchCommand, m_latchRotationInBS, 1, 36, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationLatchCommand, m_State, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationLatchCommand, m_salvage, 1, 1, SK_Records, SDF_Deterministic),
};

// The point and rotation are in the target's body space, so they stay valid while the target moves
// and turns.
FormationLatchCommand::FormationLatchCommand(Formation* formation, const SobID& target, const vector3& point,
                                             const matrix3& rotation, bool salvage)
    : FormationCommand(formation), m_latchWith(target), m_latchPointInBS(point), m_latchRotationInBS(rotation),
      m_salvage(salvage) {}

FormationLatchCommand::FormationLatchCommand(SaveGameData* data) : FormationCommand(data) {}

bool FormationLatchCommand::install() {
  return SaveObjectRegistryInstall("FormationLatchCommand", &Construct<FormationLatchCommand>);
}

bool FormationLatchCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "FormationLatchCommand", kSaveRows, 5) && FormationCommand::save(data, type);
}

bool FormationLatchCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "FormationLatchCommand", kSaveRows, 5)) return false;
  // A stored byte other than 0 or 1 is not a valid bool, so it is normalised before latchPlacement
  // passes it on.
  SaveNormaliseBool(m_salvage);
  // Above the point, flying down to it, or latched.
  if (!SaveCheckRange(data, "FormationLatchCommand", "m_State", "a formation latch's state", m_State, 0, 3)) return false;
  return FormationCommand::restore(data);
}

// Until the descent starts the target counts as an obstacle like any other, which keeps the
// approach from cutting through it.
Sob* FormationLatchCommand::getSobToNotAvoid() const { return m_State >= 2 ? m_latchWith.getSobPtr() : nullptr; }

Sob* FormationLatchCommand::getSobToNotCollideWith() const { return getSobToNotAvoid(); }

// Reports the target's own position, not the latch point, and the zero vector once the target is
// gone. getDestinationVis does the same with the interpolated position used for display.
const vector3& FormationLatchCommand::getDestinationDtrm() const {
  const Sob* target = m_latchWith.getSobPtr();
  return target != nullptr ? target->getPosition() : vector3::zero;
}

const vector3& FormationLatchCommand::getDestinationVis() const {
  Sob* target = m_latchWith.getSobPtr();
  return target != nullptr ? target->getInterpolData().getInterpolPosition() : vector3::zero;
}

// Ships whose static data has no mesh type fall back to the bare point, raised along row 1 of the
// rotation. A point at (0, 10, 0) with row 1 as (0, 1, 0) and height 20 gives (0, 30, 0).
void FormationLatchCommand::latchPlacement(const Sob* ship, float height, vector3& position, matrix3& rotation) const {
  if (const auto* type = ship != nullptr ? dynamic_cast<const SobWithMeshStatic*>(ship->getStatic()) : nullptr) {
    LatchPlacement(*type, m_latchPointInBS, m_latchRotationInBS, height, m_salvage, position, rotation);
    return;
  }
  position = m_latchPointInBS + m_latchRotationInBS.GetRow(1) * height;
  rotation = m_latchRotationInBS;
}

// The first ship's type sets the goal for the whole formation, and the state is set here too: 1
// for the approach above the point, 2 for the descent. The descent turns path finding off because
// its goal lies at the target itself.
void FormationLatchCommand::flyToLatchPoint(float height, bool down) {
  Sob* target = m_latchWith.getSobPtr();
  const Selection& ships = m_pFormation->getShips();
  const Sob* first = ships.size() > 0 ? ships[0] : nullptr;
  vector3 position;
  matrix3 rotation;
  latchPlacement(first, height, position, rotation);
  FlyToSpaceObject goal(target, position, rotation.GetRow(2), rotation.GetRow(1));
  goal.setMatchGoalHeading(true);
  goal.setMoveInfinitelyClose(true);
  goal.setEnforceMaxAngles(false);
  goal.setDisableFlightManeuvers(true);
  if (down) {
    goal.setDoPathFinding(false);
    goal.setForceBehaviour(FB_Close);
  } else {
    goal.setSlowDownAtGoal(true);
  }
  m_pFormation->flyTo(goal);
  m_State = down ? 2 : 1;
}

// Compares squared distances, so the fallback of 1000000 means 1000 units. The target must exist,
// which update checks before calling.
bool FormationLatchCommand::tooFar() const {
  const Sob* target = m_latchWith.getSobPtr();
  const float limitSqr = ITweak::i() != nullptr ? ITweak::i()->latchInfo.tooFarFromPointSqr : 1000000.0f;
  return (target->getPositionOfBSPosition(m_latchPointInBS) - m_pFormation->getPosition()).lengthSquared() > limitSqr;
}

// State 0 sends the formation above the point, 1 waits there and starts the descent, 2 descends
// and latches, and 3 holds. Losing the target, its mesh or the last ship finishes the command in
// any state, including 3.
bool FormationLatchCommand::update(float) {
  Sob* target = m_latchWith.getSobPtr();
  const Selection& ships = m_pFormation->getShips();
  const Sob* first = ships.size() > 0 ? ships[0] : nullptr;
  if (target == nullptr || target->getSobMeshPtr() == nullptr || first == nullptr) return true;
  const ITweak* tweak = ITweak::i();
  const float radius = first->GetBoundingSphere().radius;
  switch (m_State) {
    case 0:
      // The ship's radius is added so that the gap is measured from its hull and not its centre: a
      // radius of 30 with the fallback of 70 gives a height of 100.
      flyToLatchPoint(radius + (tweak != nullptr ? tweak->latchInfo.initialOffsetFromLatchPoint : 70.0f), false);
      return false;
    case 1:
      // Both the turn and the position must be good enough before descending. The fallback of 900
      // is a squared distance, 30 units.
      if (m_pFormation->matchedGoalRotation() &&
          m_pFormation->finishedPathAsFarAsItGoes(tweak != nullptr ? tweak->latchInfo.flyingAboveLatchPointDistanceSqr : 900.0f)) {
        // The descent ends one radius above the point, where the first ship's bounding sphere just
        // touches it.
        flyToLatchPoint(radius, true);
      } else if (!tooFar()) {
        m_pFormation->matchAdditionalVelocityWith(target);
      }
      return false;
    case 2:
      if (m_pFormation->finishedMovementGoals(true, tweak != nullptr ? tweak->latchInfo.flyingToLatchPointToleranceSqr : 100.0f,
                                              false)) {
        LatchManager* manager = target->getSobMeshPtr()->getLatchManager();
        // Flight followed the first ship, but each ship is latched by its own type and radius, so
        // ships of different sizes each sit at their own height.
        for (uint32_t i = 0; manager != nullptr && i < ships.size(); ++i) {
          if (SobRigidBody* body = ships[i]->getSobRigidBodyPtr()) {
            vector3 position;
            matrix3 rotation;
            latchPlacement(ships[i], ships[i]->GetBoundingSphere().radius, position, rotation);
            manager->latchObject(body, position, rotation, false);
          }
        }
        m_State = 3;
      } else if (tooFar()) {
        // A target that has moved away during the descent restarts the whole approach. The old
        // goal is dropped, and the next step issues a new one above the point.
        m_State = 0;
        m_pFormation->stop();
      } else {
        m_pFormation->matchAdditionalVelocityWith(target);
      }
      return false;
    case 3:
      return false;
    default:
      return true;
  }
}

void FormationLatchCommand::emergencyCleanUp() {
  Sob* target = m_latchWith.getSobPtr();
  SobWithMesh* mesh = target != nullptr ? target->getSobMeshPtr() : nullptr;
  LatchManager* manager = mesh != nullptr ? mesh->getLatchManager() : nullptr;
  if (manager == nullptr) return;
  const Selection& ships = m_pFormation->getShips();
  for (uint32_t i = 0; i < ships.size(); ++i) {
    SobRigidBody* body = ships[i]->getSobRigidBodyPtr();
    // Only bodies still latched to this target are released, so a ship that has since been latched
    // to something else keeps that latch.
    if (body != nullptr && body->getWhatWeAreLatchedTo() == target) manager->unLatchObject(body);
  }
}

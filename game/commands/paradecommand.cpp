/*
 * Keeps a squadron in a reserved slot of a carrier's parade formation, placed around the ship
 * itself or, for the rally parade, around the rally point of its hold. Both commands go from new
 * through register to fly: reserving a slot yields an offset and a heading, from which the flight
 * goal is built. The ordinary parade refreshes its goal as the carrier moves and can also put the
 * squadron straight into its slot, whereas the rally parade aims at a fixed world point. Either
 * may be replaced by an attack through paradeRetaliate, and cleanUpCommand gives the slot back.
 */
#include "game/commands/paradecommand.h"
#include "game/commands/commandlookups.h"

#include <cfloat>

#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "core/math/collision.h"
#include "game/commands/hyperspacecommand.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/ships/ship.h"
#include "game/ships/shiphold.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/retaliation.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/tactics.h"
#include "game/squadrons/upcalls.h"
#include "game/world/physics/coordsys.h"
#include "game/world/sob/madstate.h"
#include "game/world/universe.h"

using commandlookups::AliveShip;

namespace {

SaveObject* constructParade(SaveGameData* data) { return new ParadeCommand(data); }
SaveObject* constructRallyParade(SaveGameData* data) { return new RallyParadeCommand(data); }

// The goal around a moving carrier is refreshed every this many steps, staggered by the
// squadron's id.
constexpr uint32_t kRefreshPeriod = 8;
// Squared horizontal speed (50 units per second) above which the slot turns with the
// carrier's direction of travel.
constexpr float kTurnWithCarrierSpeedSqr = 2500.0f;

const vector3 kUp(0.0f, 1.0f, 0.0f);

// A plain-moving squadron (or one without move tuning) is sent to its slot once and left.
bool PlainMover(const Squadron* squadron) {
  // The first ship speaks for the whole squadron, so its type alone decides whether the goal is
  // refreshed.
  const Ship* first = squadron->getFirstShip();
  if (first == nullptr) return true;
  const auto* move = dynamic_cast<const MoveCommandStaticInfo*>(first->getStatic()->m_config.getCommandStaticInfo(COMMAND_Move));
  return move == nullptr || move->m_plainMove;
}

// The goal of the first formation: infinitely close, with path finding, matching its heading.
void FlyMainFormation(Squadron* squadron, const DynamicPoint& point) {
  Formation* main = squadron->getMainFormation();
  if (main == nullptr) return;
  FormationTargetInfo goal;
  goal.setDynamicPoint(point);
  goal.setMoveInfinitelyClose(true);
  goal.setDoPathFinding(true);
  goal.setMatchGoalHeading(true);
  main->flyTo(goal);
}

// Restored states and modes outside their tables fail the load.
bool CheckRange(SaveGameData* data, const char* chunk, const char* what, int32_t value, int32_t count) {
  // The count is exclusive: with 3, the values 0, 1 and 2 pass while -1 and 3 are refused.
  if (value >= 0 && value < count) return true;
  return data->fail("the chunk %s holds the unknown %s %d", chunk, what, value);
}

}  // namespace

// Both parades call this as the last act of a flying step, and a new caller must do the same: once
// it returns, the command that called it may have been replaced and its members must not be used.
// The search for targets runs only on the steps that tacticsIsScanStep picks for the first ship's
// id, and nothing is published or ordered when it finds none.
void paradeRetaliate(Squadron* squadron) {
  const Ship* first = squadron->getFirstShip();
  if (first == nullptr || universe == nullptr ||
      !tacticsIsScanStep(TacticsScan::Idle, universe->getFrameCount(), first->getSobID().getNumberPartOfID()))
    return;
  Selection targets;
  squadronGetRetaliationTargets(*squadron, targets);
  if (targets.empty()) return;
  if (GameEventSys* bus = GameEventSys::Instance())
    bus->PublishEvent(GameEvent_Combat(squadron->getPlayerOwner(), squadron, &targets, 0));
  const int32_t player = first->getPlayerOwner() != nullptr ? first->getPlayerOwner()->getPlayerIndex() : 0;
  // The attack replaces the parade: nothing of the command is touched afterwards.
  squadron->orderAttackCommand(targets, static_cast<uint32_t>(player), Command::CO_Game, true, false, vector3::zero);
}

// ---- the parade command ----------------------------------------------------------------------

const SaveData ParadeCommand::kSaveRows[8] = {
    VR2_SAVE_ROW(ParadeCommand, m_paradeAround, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(ParadeCommand, m_paradeState, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ParadeCommand, m_initial, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ParadeCommand, m_slotID, 1, sizeof(SlotID), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(ParadeCommand, m_offset, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ParadeCommand, m_heading, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ParadeCommand, m_paradePoint, 1, sizeof(DynamicPoint), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(ParadeCommand, m_paradeMode, 1, 4, SK_Records, SDF_Deterministic),
};

bool ParadeCommand::install() {
  // One call registers both parades; if the first registration fails, the second is not tried.
  return SaveObjectRegistryInstall("ParadeCommand", &constructParade) &&
         SaveObjectRegistryInstall("RallyParadeCommand", &constructRallyParade);
}

ParadeCommand::ParadeCommand(Squadron* squadron, const SobID& carrier, ParadeMode mode, CommandOrigin origin)
    : Command(squadron, origin), m_paradeAround(carrier), m_paradeMode(mode) {
  // An id of 0 asks for the closest suitable carrier of the same owner. When there is none the id
  // stays 0, which leaves the command nothing to parade around.
  if (m_paradeAround.getID() == 0 && squadron != nullptr) {
    if (Ship* nearest = getClosestShipToParadeWith(squadron->getFirstShip())) m_paradeAround = nearest->getSobID();
  }
  // A successful warp has already reserved the slot and set the fly state, so the state must not
  // be set back here, or the next update would reserve a second slot. Flying in, or a warp that
  // failed, starts from the beginning.
  if (mode == ParadeFly || !warpToParadeSpot(mode)) {
    m_paradeState = ParadeStateNew;
    m_initial = true;
  }
}

ParadeCommand::ParadeCommand(SaveGameData* data) : Command(data) {}

bool ParadeCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "ParadeCommand", kSaveRows, 8) && Command::save(data, type);
}

bool ParadeCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "ParadeCommand", kSaveRows, 8)) return false;
  SaveNormaliseBool(m_initial);
  if (!CheckRange(data, "ParadeCommand", "state", m_paradeState, 3) ||
      !CheckRange(data, "ParadeCommand", "mode", m_paradeMode, 3)) {
    // The failed load still leaves a state and a mode that update knows, since an unknown state
    // would reach its fatal error.
    m_paradeState = ParadeStateNew;
    m_paradeMode = ParadeFly;
    return false;
  }
  return Command::restore(data);
}

Ship* ParadeCommand::getWhatWeAreParadingWith() const { return AliveShip(m_paradeAround); }

// Looks through the awake ships for one of the same owner, other than the ship itself, that is
// alive and has a parade formation. Returns null when there is no such ship, no universe or no
// ship to start from.
Ship* ParadeCommand::getClosestShipToParadeWith(const Ship* ship) {
  if (ship == nullptr || universe == nullptr) return nullptr;
  Ship* best = nullptr;
  float bestDistanceSqr = FLT_MAX;
  const Selection& ships = universe->getAwakeSobsOfType(SobType::Ship);
  for (uint32_t i = 0; i < ships.size(); ++i) {
    Ship* other = ships[i]->getShipPtr();
    if (other == nullptr || other == ship || other->isDead() || other->getPlayerOwner() != ship->getPlayerOwner() ||
        ParadeFormation::of(other, false) == nullptr)
      continue;
    // Measured to the predicted meeting point rather than to where the other ship is now, so a
    // carrier coming closer can win over a nearer one that is flying away. Squares are enough for
    // comparing: 300 against 400 units is 90000 against 160000. On a tie the ship found first
    // stays.
    const float distanceSqr = (ship->predictIntersectionPointWithTarget(other) - ship->getPosition()).lengthSquared();
    if (best == nullptr || distanceSqr < bestDistanceSqr) {
      best = other;
      bestDistanceSqr = distanceSqr;
    }
  }
  return best;
}

bool ParadeCommand::carrierLeaving(const Ship* carrier) const {
  const Squadron* squadron = carrier->getSquadron();
  const Command* active = squadron != nullptr ? squadron->getActiveCommand() : nullptr;
  // A carrier without an active command counts as staying, and the hyperspace test below is not
  // reached for it.
  if (active == nullptr) return false;
  // A carrier entering hyperspace leaves, and so does one already in it: a de-spawned carrier
  // goes off the map without entering, and a skipped entry effect passes it within one call.
  if (squadron->isInHyperspace()) return true;
  // A jump that has been ordered but has not yet reached Entering does not break up the parade;
  // the same holds for a jump through a gate.
  if (const auto* jump = dynamic_cast<const HyperSpaceCommand*>(active))
    return jump->getState() == HyperSpaceCommand::Entering;
  if (const auto* gate = dynamic_cast<const HyperSpaceViaGateCommand*>(active))
    return gate->getState() == HyperSpaceViaGateCommand::Entering;
  // Retiring and docking carriers leave unless their squadron keeps its passive actions while
  // turned off.
  const CommandType type = active->getCommandType();
  return (type == COMMAND_Retire || type == COMMAND_Dock) && !squadron->allowsPassiveActionsEvenIfTurnedOff();
}

bool ParadeCommand::update(float dt) {
  Ship* carrier = getWhatWeAreParadingWith();
  if (carrier == nullptr || carrierLeaving(carrier)) return false;
  // The arrival advances alongside the states below, so the squadron already receives its slot
  // goal while it is still coming in. At full progress the mode turns into ParadeFly, and from
  // then on canBeInterrupted treats the parade like one that was flown to.
  if (m_paradeMode == ParadeHyperspaceIn) {
    m_pSquadron->updateHyperspace(dt);
    if (m_pSquadron->getHyperspaceProgress() >= 1.0f) m_paradeMode = ParadeFly;
  }
  switch (m_paradeState) {
    case ParadeStateNew:
      m_paradeState = ParadeStateRegister;
      m_initial = true;
      // Falls through so that the slot is reserved and the first goal given within the same step.
      [[fallthrough]];
    case ParadeStateRegister:
      // A refused slot clears the carrier's id, which ends the command here. If the id is still
      // set, only a ship was missing, and the next step tries again.
      if (!RegisterForParade()) return m_paradeAround.getID() != 0;
      // The result is inverted because FlyToParadePosition returns true when the parade has
      // nothing left to do, while update returns true to carry on.
      return !FlyToParadePosition();
    case ParadeStateFly:
      return !FlyToParadePosition();
    default:
      // Restore refuses other states: meeting one is the program's own fault.
      dbFatalf("Parade Command is in an unknown state!");
  }
}

// Reserves a slot for the first ship's type and moves the command on to the fly state. reserveSlot
// fills m_offset and m_heading, both in the carrier's frame, so nothing that reads them may run
// before this has succeeded.
bool ParadeCommand::RegisterForParade() {
  Ship* carrier = getWhatWeAreParadingWith();
  const Ship* first = m_pSquadron->getFirstShip();
  if (carrier == nullptr || first == nullptr) return false;
  ParadeFormation* parade = ParadeFormation::of(carrier, false);
  SlotID slot;
  if (parade != nullptr) slot = parade->reserveSlot(first->getStatic()->getName(), m_offset, m_heading);
  if (parade == nullptr || !slot.isValid()) {
    // An order for a ship that cannot be paraded with (from a player or a script): the
    // command ends with the trace instead of retrying.
    if (parade == nullptr)
      dbTracef("Ship %s has no parade formation! Make sure it has one.", carrier->getSobName().c_str());
    // The cleared id is the signal by which update tells a final refusal from a missing ship.
    m_paradeAround = SobID();
    return false;
  }
  m_slotID = slot;
  m_paradeState = ParadeStateFly;
  // Makes the next flying step issue a goal at once instead of waiting for the squadron's turn in
  // the refresh cycle.
  m_initial = true;
  return true;
}

// Puts the squadron into its slot without flying there. It returns false, with no ship moved, when
// there is no carrier, no main formation or no slot. Registration has to come first, because the
// position and the facing are both derived from the reserved slot.
bool ParadeCommand::warpToParadeSpot(ParadeMode mode) {
  m_paradeMode = mode;
  Ship* carrier = getWhatWeAreParadingWith();
  Formation* main = m_pSquadron != nullptr ? m_pSquadron->getMainFormation() : nullptr;
  if (carrier == nullptr || main == nullptr) return false;
  if (!RegisterForParade()) return false;
  matrix3 facing;
  facing.MakeRotationToFace(m_heading, kUp);
  // The slot's facing is relative to the carrier; multiplying by the carrier's axes turns it into
  // a world orientation.
  const matrix3 orientation = facing * carrier->getCoordSys();
  vector3 position = carrier->getPositionOfBSPosition(m_offset);
  if (mode == ParadeHyperspaceIn && universe != nullptr) {
    vector3 free;
    // An arrival from hyperspace needs room for the whole formation, so the sphere's radius is
    // half its width: a formation 600 units wide looks for a clear sphere of radius 300 around the
    // slot.
    universe->FindEmptySpace(Collision::Sphere(position, main->getFormationWidth() * 0.5f), free);
    position = free;
  }
  main->setTransform(position, orientation);
  main->setShipsToInitialPositions();
  m_paradeState = ParadeStateFly;
  // The placed formation has no goal yet; the first update gives it one at the slot, without a new
  // reservation.
  m_initial = true;
  if (mode == ParadeHyperspaceIn) {
    // Without the arrival's effects (no manager in this build) the arrival is complete at once.
    m_pSquadron->setHyperspaceProgress(1.0f);
    squadronsUpCalls().playHyperspaceArrival(*m_pSquadron);
  }
  return true;
}

// Gives the main formation a goal tied to the carrier, with the offset turning along with it. Only
// the first goal after a reservation is kept in m_paradePoint, which the destination getters
// report and a save stores; refreshes pass false.
void ParadeCommand::flyToTrackingPoint(Ship* carrier, const matrix3& orientation, const vector3& velocity, bool keep) {
  DynamicPoint point;
  point.UseSpaceObject(carrier);
  point.setOffset(m_offset, true);
  point.setOrientation(orientation);
  point.setVelocity(velocity);
  FlyMainFormation(m_pSquadron, point);
  if (keep) m_paradePoint = point;
}

// Returns true only for a plain mover, whose parade is over once it has its goal. Otherwise the
// first call after a reservation issues the goal, later ones refresh it in the squadron's turn,
// and each ends with the search for retaliation targets.
bool ParadeCommand::FlyToParadePosition() {
  Ship* carrier = getWhatWeAreParadingWith();
  if (carrier == nullptr) return false;
  if (m_initial) {
    m_initial = false;
    madsSetStateWhereOff(m_pSquadron->getShips(), MADS_Launched);
    if (PlainMover(m_pSquadron)) {
      // Taking the carrier's position away from the transformed heading leaves only its rotation,
      // which is the slot's direction in the world. A zero heading cannot be normalised, so the z
      // axis replaces it.
      vector3 forward = carrier->getPositionOfBSPosition(m_heading) - carrier->getPosition();
      if (forward.lengthSquared() == 0.0f) forward = vector3(0.0f, 0.0f, 1.0f);
      forward.Normalize();
      matrix3 orientation;
      physCreateCoordSysFromHeading(orientation, forward);
      DynamicPoint point;
      // A world point, not one tied to the carrier: a plain mover goes to where the slot is now
      // and is not led on when the carrier moves.
      point.UseVector(carrier->getPositionOfBSPosition(m_offset));
      point.setOrientation(orientation);
      FlyMainFormation(m_pSquadron, point);
      m_paradePoint = point;
      return true;
    }
    matrix3 orientation;
    // The slot's heading is used without conversion, because the orientation of a point tied to
    // the carrier is relative to the carrier.
    physCreateCoordSysFromHeadingAndUp(orientation, m_heading, kUp);
    flyToTrackingPoint(carrier, orientation, carrier->getVelocityOfBSPosition(m_offset), true);
  } else if (universe != nullptr && m_pSquadron->getMainFormation() != nullptr &&
             (m_pSquadron->getID() + universe->getFrameCount()) % kRefreshPeriod == 0) {
    const vector3 velocity = carrier->getVelocityOfBSPosition(m_offset);
    // The identity lines the squadron up with the carrier. Only horizontal travel above the
    // threshold changes that: (30, 200, 40) gives 900 + 1600 = 2500, which is not above it, while
    // (30, 0, 41) gives 2581 and turns the slot.
    matrix3 orientation = matrix3::ident;
    const vector3 horizontal(velocity.x, 0.0f, velocity.z);
    if (horizontal.lengthSquared() > kTurnWithCarrierSpeedSqr) {
      physCreateCoordSysFromHeading(orientation, horizontal);
      matrix3 transposed = carrier->getCoordSys();
      // Turns the world facing into the carrier's frame; without it the carrier's own rotation
      // would be counted twice.
      orientation = orientation * transposed.Transpose();
    }
    flyToTrackingPoint(carrier, orientation, velocity, false);
  }
  paradeRetaliate(m_pSquadron);
  return false;
}

bool ParadeCommand::canBeInterrupted(CommandType type, Command* command) {
  if (command == nullptr) return true;
  if (type != COMMAND_Parade) return true;
  const auto* other = dynamic_cast<const ParadeCommand*>(command);
  // A rally parade has no mode to compare: it is a different parade and is accepted.
  if (other == nullptr) return true;
  // A repeated order for the same carrier and mode is refused, so that it does not make the
  // squadron leave its slot and start over. Another carrier or another mode is accepted.
  return !(other->m_paradeAround.getID() == m_paradeAround.getID() && other->m_paradeMode == m_paradeMode);
}

void ParadeCommand::cleanUpCommand() {
  // The slot is invalid until a registration has succeeded, so a command that ends earlier has
  // nothing to give back.
  if (!m_slotID.isValid()) return;
  if (ParadeFormation* parade = ParadeFormation::of(getWhatWeAreParadingWith(), false)) parade->clearReservation(m_slotID);
}

// Until a slot is reserved the carrier's own position stands in for the destination. The render
// version differs only there, where it takes the interpolated position.
const vector3& ParadeCommand::getDestinationDtrm() const {
  if (m_paradeState == ParadeStateFly) return m_paradePoint.getPosition();
  if (const Ship* carrier = getWhatWeAreParadingWith()) return carrier->getPosition();
  return Command::getDestinationDtrm();
}

const vector3& ParadeCommand::getDestinationVis() const {
  if (m_paradeState == ParadeStateFly) return m_paradePoint.getPosition();
  if (Ship* carrier = getWhatWeAreParadingWith()) return carrier->getInterpolData().getInterpolPosition();
  return Command::getDestinationVis();
}

// ---- the rally parade ---------------------------------------------------------------------------

const SaveData RallyParadeCommand::kSaveRows[7] = {
    VR2_SAVE_ROW(RallyParadeCommand, m_paradeAround, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(RallyParadeCommand, m_paradeState, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(RallyParadeCommand, m_initial, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(RallyParadeCommand, m_slotID, 1, sizeof(SlotID), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(RallyParadeCommand, m_offset, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(RallyParadeCommand, m_heading, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(RallyParadeCommand, m_paradePoint, 1, sizeof(DynamicPoint), SK_Saveables, SDF_Deterministic),
};

RallyParadeCommand::RallyParadeCommand(Squadron* squadron, const SobID& carrier, CommandOrigin origin)
    : Command(squadron, origin), m_paradeAround(carrier) {}

RallyParadeCommand::RallyParadeCommand(SaveGameData* data) : Command(data) {}

bool RallyParadeCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "RallyParadeCommand", kSaveRows, 7) && Command::save(data, type);
}

bool RallyParadeCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "RallyParadeCommand", kSaveRows, 7)) return false;
  SaveNormaliseBool(m_initial);
  // The rally parade uses the ordinary parade's state values but has no mode, so the state is all
  // there is to check.
  if (!CheckRange(data, "RallyParadeCommand", "state", m_paradeState, 3)) {
    m_paradeState = ParadeCommand::ParadeStateNew;
    return false;
  }
  return Command::restore(data);
}

// Does not ask whether the ship is alive. update tests the dead and zombie flags itself, while
// unregisterParadeSpot can still reach the formation of a dying carrier and return the slot.
Ship* RallyParadeCommand::getWhatWeAreParadingWith() const {
  Sob* sob = m_paradeAround.getSobPtr();
  return sob != nullptr ? sob->getShipPtr() : nullptr;
}

// Reaching the slot does not end this command, and neither does a carrier that jumps, retires or
// docks. It runs until the carrier is gone or a slot is refused, unless another order replaces it.
bool RallyParadeCommand::update(float) {
  const Ship* carrier = getWhatWeAreParadingWith();
  if (carrier == nullptr || (carrier->getDeterministicFlags() & (Sob::FlagDead | Sob::FlagZombie)) != 0) return false;
  switch (m_paradeState) {
    case ParadeCommand::ParadeStateNew:
      m_paradeState = ParadeCommand::ParadeStateRegister;
      m_initial = true;
      [[fallthrough]];
    case ParadeCommand::ParadeStateRegister:
      if (!RegisterForParade()) return m_paradeAround.getID() != 0;
      FlyToParadePosition();
      return true;
    case ParadeCommand::ParadeStateFly:
      FlyToParadePosition();
      return true;
    default:
      dbFatalf("Rally Parade Command is in an unknown state!");
  }
}

bool RallyParadeCommand::RegisterForParade() {
  Ship* carrier = getWhatWeAreParadingWith();
  const Ship* first = m_pSquadron->getFirstShip();
  if (carrier == nullptr || first == nullptr) return false;
  // The true selects the carrier's rally point formation; the ordinary parade passes false for the
  // one around the ship.
  ParadeFormation* parade = ParadeFormation::of(carrier, true);
  SlotID slot;
  if (parade != nullptr) slot = parade->reserveSlot(first->getStatic()->getName(), m_offset, m_heading);
  if (parade == nullptr || !slot.isValid()) {
    if (parade == nullptr)
      dbTracef("Ship %s has no rally point parade formation! Make sure it has one.", carrier->getSobName().c_str());
    m_paradeAround = SobID();
    return false;
  }
  m_slotID = slot;
  m_paradeState = ParadeCommand::ParadeStateFly;
  m_initial = true;
  return true;
}

// Computes the goal once per reservation, from the rally point as it stands at that moment. A
// rally point moved later is taken up only after unregisterParadeSpot has sent the command back to
// reserve again.
void RallyParadeCommand::FlyToParadePosition() {
  if (m_initial) {
    m_initial = false;
    const Ship* carrier = getWhatWeAreParadingWith();
    const ShipHold* hold = ShipHold::of(carrier);
    vector3 origin;
    matrix3 frame = matrix3::ident;
    if (hold != nullptr) {
      origin = hold->getRallyPoint();
      physCreateCoordSysFromHeading(frame, hold->getRallyPointHeading());
    }
    madsSetStateWhereOff(m_pSquadron->getShips(), MADS_Launched);
    vector3 forward = m_heading * frame;
    // The squadron stands level whatever the slot's pitch: (0.6, 0.8, 0) becomes (0.6, 0, 0) and
    // then (1, 0, 0). A heading straight up or down leaves nothing to normalise, hence the z axis
    // below.
    forward.y = 0.0f;
    if (forward.lengthSquared() == 0.0f) forward = vector3(0.0f, 0.0f, 1.0f);
    forward.Normalize();
    matrix3 orientation;
    physCreateCoordSysFromHeadingAndUp(orientation, forward, kUp);
    DynamicPoint point;
    // The offset is turned into the rally point's frame before the point is added. With an
    // identity frame, a rally point of (1000, 0, 0) and an offset of (0, 50, -200) give (1000, 50,
    // -200).
    point.UseVector(origin + m_offset * frame);
    point.setOrientation(orientation);
    FlyMainFormation(m_pSquadron, point);
    m_paradePoint = point;
    if (PlainMover(m_pSquadron)) return;
  }
  paradeRetaliate(m_pSquadron);
}

bool RallyParadeCommand::canBeInterrupted(CommandType type, Command* command) {
  // The cast gives null for a null command and for an ordinary parade, so both are accepted even
  // around the same carrier. Only another rally parade around it is refused.
  const auto* other = dynamic_cast<const RallyParadeCommand*>(command);
  return !(type == COMMAND_Parade && other != nullptr && other->m_paradeAround.getID() == m_paradeAround.getID());
}

// Gives the slot back, both when the command ends and when the squadron should line up anew while
// the command goes on. The id is reset once the formation has been told, so a second call returns
// at the first test instead of clearing a slot that may by then belong to another squadron.
void RallyParadeCommand::unregisterParadeSpot() {
  if (!m_slotID.isValid()) return;
  if (ParadeFormation* parade = ParadeFormation::of(getWhatWeAreParadingWith(), true)) {
    parade->clearReservation(m_slotID);
    m_slotID = SlotID();
  }
  // The next step reserves a spot around the rally point as it is then.
  if (m_paradeState == ParadeCommand::ParadeStateFly) m_paradeState = ParadeCommand::ParadeStateNew;
}

void RallyParadeCommand::cleanUpCommand() { unregisterParadeSpot(); }

// After unregisterParadeSpot the state is no longer fly, so the carrier's position is reported
// until the next reservation.
const vector3& RallyParadeCommand::getDestinationDtrm() const {
  if (m_paradeState == ParadeCommand::ParadeStateFly) return m_paradePoint.getPosition();
  if (const Ship* carrier = getWhatWeAreParadingWith()) return carrier->getPosition();
  return Command::getDestinationDtrm();
}

const vector3& RallyParadeCommand::getDestinationVis() const {
  if (m_paradeState == ParadeCommand::ParadeStateFly) return m_paradePoint.getPosition();
  if (Ship* carrier = getWhatWeAreParadingWith()) return carrier->getInterpolData().getInterpolPosition();
  return Command::getDestinationVis();
}

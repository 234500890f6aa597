/*
 * Runs squadron jumps as state machines advanced by update, where true keeps the command going and
 * false ends it. A jump prepares, plays an entry effect until the squadron's progress reaches 1,
 * hands the squadron to the hyperspace manager and waits. The manager later calls exitHyperspace
 * or dropOutOfHyperspace, which set the next state; later updates then play the exit effect and
 * count down the first ship's recovery time. The gate variant first flies to its gate, checks on
 * each update that the gate pair still holds, and retargets to the far gate on entry. State, timer
 * and place are saved, so a load resumes mid-jump.
 */
#include "game/commands/hyperspacecommand.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "core/math/collision.h"
#include "game/commands/formhyperspacegatecommand.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/ships/ship.h"
#include "game/ships/shiphold.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/squadron.h"
#include "game/world/dynamicpoint.h"
#include "game/world/itweak.h"
#include "game/world/physics/coordsys.h"
#include "game/world/universe.h"

namespace {

SaveObject* constructHyperspace(SaveGameData* data) { return new HyperSpaceCommand(data); }
SaveObject* constructViaGate(SaveGameData* data) { return new HyperSpaceViaGateCommand(data); }

// Squadrons run the entry and exit effects until their progress reaches this.
constexpr float kProgressDone = 1.0f;
// Progress that ends any effect at once.
constexpr float kSkipEffect = 10000.0f;

// Gives null both for a null ship and for a record of another type, since dynamic_cast fails
// quietly; callers test the result and fall back to defaults.
template <class T>
const T* recordOf(const Ship* ship, CommandType type) {
  return ship != nullptr ? dynamic_cast<const T*>(ship->getStatic()->m_config.getCommandStaticInfo(type)) : nullptr;
}

HyperspaceManager* manager() { return HyperspaceManager::instance(); }

// Without a manager the answer is no, so a jump is refused before anything is paid or any effect
// starts.
bool managerAllows(const Squadron& squadron) {
  HyperspaceManager* m = manager();
  return m != nullptr && m->canHyperspace(squadron);
}

// The formation flies at (or onto) the object, following it.
FormationTargetInfo followGoal(Sob* object) {
  FormationTargetInfo goal;
  DynamicPoint point;
  point.UseSpaceObject(object);
  goal.setDynamicPoint(point);
  return goal;
}

}  // namespace

// ---- the base -----------------------------------------------------------------------------------

bool HyperSpaceBaseCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "HyperSpaceBaseCommand", nullptr, 0) && Command::save(data, type);
}

// Reads the chunks in the order save writes them, this class's own before Command's; the two must
// be changed together.
bool HyperSpaceBaseCommand::restore(SaveGameData* data) {
  return restoreDescribed(data, "HyperSpaceBaseCommand", nullptr, 0) && Command::restore(data);
}

void HyperSpaceBaseCommand::cleanUpCommand() {
  HyperspaceManager::stopHyperspaceEffectsFor(m_pSquadron);
  Command::cleanUpCommand();
}

// The drop has to come before the base clean-up: the manager removes its group and calls
// dropOutOfHyperspace on the squadron's active command, which still needs its squadron to pick a
// place.
void HyperSpaceBaseCommand::emergencyCleanUp() {
  if (m_pSquadron != nullptr && m_pSquadron->isInHyperspace())
    if (HyperspaceManager* m = manager()) m->dropOutOfHyperspace(m_pSquadron);
  Command::emergencyCleanUp();
}

void HyperSpaceBaseCommand::jumpEffectToEnd() { HyperspaceManager::stopHyperspaceEffectsFor(m_pSquadron); }

// One busy hold keeps the whole squadron waiting. Ships without a hold do not count, and a command
// without a squadron is not held back.
bool HyperSpaceBaseCommand::ableToEnterHyperspace() const {
  if (m_pSquadron == nullptr) return true;
  for (Sob* sob : m_pSquadron->getShips()) {
    const ShipHold* hold = ShipHold::of(sob->getShipPtr());
    if (hold != nullptr && !hold->shipHoldHasNoCurrentDockLaunchActivity()) return false;
  }
  return true;
}

// The sphere covers the formation's width, so a formation 200 wide asks for a free sphere of
// radius 100. Without a formation the radius is 0, and without a universe the centre itself is
// returned.
vector3 HyperSpaceBaseCommand::freePlaceNear(const vector3& centre) const {
  const Formation* formation = m_pSquadron != nullptr ? m_pSquadron->getMainFormation() : nullptr;
  const float radius = formation != nullptr ? formation->getFormationWidth() * 0.5f : 0.0f;
  vector3 out = centre;
  if (universe != nullptr) universe->FindEmptySpace(Collision::Sphere(centre, radius), out);
  return out;
}

// Reads the owner from m_pSquadron without a null test, so call it only while the command has a
// squadron.
void HyperSpaceBaseCommand::publishStatus(int32_t status) const {
  if (GameEventSys* bus = GameEventSys::Instance())
    bus->PublishEvent(GameEvent_HyperspaceStatus(m_pSquadron->getPlayerOwner(), status, m_pSquadron));
}

// ---- the jump ---------------------------------------------------------------------------------------

const SaveData HyperSpaceCommand::kSaveRows[8] = {
    VR2_SAVE_ROW(HyperSpaceCommand, m_destination, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(HyperSpaceCommand, m_forward, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(HyperSpaceCommand, m_up, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(HyperSpaceCommand, m_useForwardUp, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(HyperSpaceCommand, m_State, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(HyperSpaceCommand, m_Time, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(HyperSpaceCommand, m_bUseEffects, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(HyperSpaceCommand, m_offMap, 1, 1, SK_Records, SDF_Deterministic),
};

bool HyperSpaceCommand::install() { return SaveObjectRegistryInstall("HyperSpaceCommand", &constructHyperspace); }

HyperSpaceCommand::HyperSpaceCommand(Squadron* squadron, const vector3& destination, const vector3& forward,
                                     const vector3& up, CommandOrigin origin)
    : HyperSpaceBaseCommand(squadron, origin), m_destination(destination), m_forward(forward), m_up(up) {}

// The off-map form starts in PrepareOffMap and takes no destination; bringOnMap supplies one
// later. The heading and up of the main formation are kept, so the squadron comes back facing as
// it left unless setOrientation changes that.
HyperSpaceCommand::HyperSpaceCommand(Squadron* squadron, CommandOrigin origin, bool useEffects)
    : HyperSpaceBaseCommand(squadron, origin), m_offMap(true), m_State(PrepareOffMap), m_bUseEffects(useEffects) {
  if (const Formation* formation = squadron != nullptr ? squadron->getMainFormation() : nullptr) {
    m_forward = formation->getHeading();
    m_up = formation->getUp();
  }
}

HyperSpaceCommand::HyperSpaceCommand(SaveGameData* data) : HyperSpaceBaseCommand(data) {}

bool HyperSpaceCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "HyperSpaceCommand", kSaveRows, 8) && HyperSpaceBaseCommand::save(data, type);
}

// The bools were read as raw bytes and are normalised before use. The state is checked here
// because update stops the program on a value outside PrepareInMap to Recovering.
bool HyperSpaceCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "HyperSpaceCommand", kSaveRows, 8)) return false;
  SaveNormaliseBool(m_useForwardUp);
  SaveNormaliseBool(m_bUseEffects);
  SaveNormaliseBool(m_offMap);
  // Only a damaged file holds another state; play would stop on it.
  if (m_State < PrepareInMap || m_State > Recovering)
    return data->fail("unknown state (%d) in the hyperspace command", m_State);
  return HyperSpaceBaseCommand::restore(data);
}

// The manager reads this when it takes the squadron over, both as the time left and to work out
// how far the squadron moves per step.
float HyperSpaceCommand::getTransitTime() const {
  const Ship* ship = m_pSquadron != nullptr ? m_pSquadron->getFirstShip() : nullptr;
  return ship != nullptr ? ship->getHyperspaceTransitTime() : 0.0f;
}

// From here the command only waits. An in-map jump is ended by the manager's timer, while an
// off-map one stays out until bringOnMap or a forced drop.
void HyperSpaceCommand::enterTransit() {
  m_State = InTransit;
  HyperspaceManager* m = manager();
  if (m == nullptr) return;
  if (m_offMap)
    m->hyperspaceOffMap(m_pSquadron);
  else
    m->hyperspaceSquadron(m_pSquadron);
}

void HyperSpaceCommand::startExitEffects() {
  if (m_bUseEffects) HyperspaceManager::playHyperspaceEffectsFor(m_pSquadron, false);
}

bool HyperSpaceCommand::update(float dt) {
  Squadron* squadron = m_pSquadron;
  // Runs down in all states but is read only in Recovering; the step that enters Recovering sets
  // it afresh, so its earlier value does not matter.
  m_Time -= dt;
  switch (m_State) {
    case PrepareInMap: {
      // Ships docking or launching hold the jump back.
      if (!ableToEnterHyperspace()) return true;
      // The tests run from free to costly: docking activity only delays the jump, an inhibitor or
      // a player without hyperspace ends it, and the price is taken last so that a refused
      // squadron pays nothing.
      if (!managerAllows(*squadron)) return false;
      const Ship* first = squadron->getFirstShip();
      const vector3 from = first != nullptr ? first->getPosition() : squadron->getPositionDtrm();
      // The price follows the straight line from the first ship to the ordered destination. The
      // free place found on arrival may differ from it and does not change the price.
      const float cost = HyperspaceManager::costOfHyperspacingShips(squadron->getShips(), from, m_destination);
      const Player::RU price = Player::RU::fromFloat(cost);
      Player* player = universe != nullptr ? universe->getPlayer(getPlayerIndex()) : nullptr;
      // A squadron whose player cannot be found jumps without paying.
      if (player != nullptr) {
        // The balance is compared in fixed point, the same form in which it is deducted, so a
        // player holding exactly the price can jump.
        if (player->getNumResourceUnitsFixedPoint() < price) {
          publishStatus(6);
          return false;
        }
        player->decreaseResourceUnits(price);
      }
      squadron->FormFormations(1);
      m_State = Entering;
      // The formations are halted before the entry effect, because the squadron stays in Entering
      // over many steps and would otherwise go on flying its old orders.
      squadron->stopFormations();
      if (m_bUseEffects) HyperspaceManager::playHyperspaceEffectsFor(squadron, true);
      publishStatus(0);
      return true;
    }
    case PrepareOffMap: {
      const Ship* first = squadron->getFirstShip();
      const float speed = first != nullptr ? first->getVelocity().length() : 0.0f;
      // Waits while the first ship is faster than the tweak's limit; a speed equal to the limit is
      // slow enough. Without ships the speed counts as 0.
      if (speed > ITweak::i()->hyperSpace.minSpeedForHyperspace) return true;
      squadron->FormFormations(1);
      m_State = Entering;
      if (m_bUseEffects) HyperspaceManager::playHyperspaceEffectsFor(squadron, true);
      return true;
    }
    case Entering:
      squadron->updateHyperspace(dt);
      // Progress was set to 0 when the effects started and grows through updateHyperspace; at 1
      // the squadron goes to the manager.
      if (squadron->getHyperspaceProgress() >= kProgressDone) enterTransit();
      return true;
    // Nothing here ends the wait. The manager's callbacks, exitHyperspace and dropOutOfHyperspace,
    // set Arriving from outside.
    case InTransit:
      return true;
    case Arriving: {
      // Both ways out end here: exitHyperspace and dropOutOfHyperspace have already put a free
      // place into m_destination, so one placement serves a normal arrival and a forced drop. The
      // orientation is set before the ships are put at their places, since those places follow
      // from the formation.
      if (Formation* formation = squadron->getMainFormation()) {
        formation->setPosition(m_destination);
        if (m_useForwardUp) {
          matrix3 orientation;
          physCreateCoordSysFromHeadingAndUp(orientation, m_forward, m_up);
          formation->setCoordSys(orientation);
        }
        formation->setShipsToInitialPositions();
      }
      // Starting the effects also sets the progress back to 0. Without that, Exiting would see the
      // 1 left over from the entry and finish at once.
      startExitEffects();
      m_State = Exiting;
      return true;
    }
    case Exiting: {
      // Without effects no progress is awaited and no recovery time is given. m_Time becomes 0,
      // the next update takes dt from it, and Recovering then ends the command.
      if (!m_bUseEffects) {
        m_Time = 0.0f;
        m_State = Recovering;
        return true;
      }
      squadron->updateHyperspace(dt);
      if (squadron->getHyperspaceProgress() >= kProgressDone) {
        const Ship* first = squadron->getFirstShip();
        m_Time = first != nullptr ? first->getHyperspaceRecoveryTime() : 0.0f;
        m_State = Recovering;
      }
      return true;
    }
    // With a recovery time of 1.0 and a dt of 0.25, the next three updates leave 0.75, 0.5 and
    // 0.25 and keep the command; the fourth reaches 0 and ends it.
    case Recovering:
      return m_Time > 0.0f;
    default:
      dbFatalf("unknown state (%d) in the hyperspace command", m_State);
  }
}

// Pushes the progress far past its end and makes the same change of state that update would make.
// The base call comes last because stopping the effects resets the progress to 0; a state still
// waiting on it would start over. In other states only the effects are stopped.
void HyperSpaceCommand::jumpEffectToEnd() {
  if (m_State == Entering) {
    m_pSquadron->updateHyperspace(kSkipEffect);
    enterTransit();
  } else if (m_State == Exiting) {
    m_pSquadron->updateHyperspace(kSkipEffect);
    const Ship* first = m_pSquadron->getFirstShip();
    m_Time = first != nullptr ? first->getHyperspaceRecoveryTime() : 0.0f;
    m_State = Recovering;
  }
  HyperSpaceBaseCommand::jumpEffectToEnd();
}

// Called by the manager while the squadron is still marked as in hyperspace. It only chooses the
// place; the formation is moved there by the Arriving step of the next update.
void HyperSpaceCommand::exitHyperspace() {
  m_State = Arriving;
  m_destination = freePlaceNear(m_destination);
}

// Replaces the ordered destination with a place near the squadron's present one. When an inhibitor
// caused the drop, the manager has already moved the formation to the point where the path was
// blocked, so the search starts there.
void HyperSpaceCommand::dropOutOfHyperspace() {
  m_State = Arriving;
  const Formation* formation = m_pSquadron->getMainFormation();
  m_destination = freePlaceNear(formation != nullptr ? formation->getPosition() : m_pSquadron->getPositionDtrm());
}

void HyperSpaceCommand::bringOnMap(const vector3& point, bool useEffects) {
  // A zero destination marks an off-map jump that has not been called back yet, so a second call
  // is ignored and cannot redirect a returning squadron.
  if (!(m_destination == vector3::zero)) return;
  if (m_pSquadron == nullptr || m_pSquadron->getShipCount() == 0 || !m_pSquadron->isInHyperspace()) return;
  // The point must be set before hyperspaceOnMap, which calls exitHyperspace at once, and that
  // searches for a free place around m_destination. The effects flag may follow, as it is read
  // only when a later update reaches Arriving.
  m_destination = point;
  if (HyperspaceManager* m = manager()) m->hyperspaceOnMap(m_pSquadron);
  m_bUseEffects = useEffects;
}

void HyperSpaceCommand::setOrientation(const vector3& forward, const vector3& up) {
  m_useForwardUp = true;
  m_forward = forward;
  m_up = up;
}

// ---- the jump through a gate -----------------------------------------------------------------------

const SaveData HyperSpaceViaGateCommand::kSaveRows[4] = {
    VR2_SAVE_ROW(HyperSpaceViaGateCommand, m_gateTarget, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(HyperSpaceViaGateCommand, m_State, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(HyperSpaceViaGateCommand, m_Time, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(HyperSpaceViaGateCommand, m_offestFromEndGate, 1, 12, SK_Records, SDF_Deterministic),
};

bool HyperSpaceViaGateCommand::install() {
  return SaveObjectRegistryInstall("HyperSpaceViaGateCommand", &constructViaGate);
}

HyperSpaceViaGateCommand::HyperSpaceViaGateCommand(Squadron* squadron, const SobID& gate, CommandOrigin origin)
    : HyperSpaceBaseCommand(squadron, origin), m_gateTarget(gate) {}

HyperSpaceViaGateCommand::HyperSpaceViaGateCommand(SaveGameData* data) : HyperSpaceBaseCommand(data) {}

bool HyperSpaceViaGateCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "HyperSpaceViaGateCommand", kSaveRows, 4) &&
         HyperSpaceBaseCommand::save(data, type);
}

// A state outside Start to Recovering fails the load. Keep the numbers of the enum stable, because
// they are what the save holds.
bool HyperSpaceViaGateCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "HyperSpaceViaGateCommand", kSaveRows, 4)) return false;
  if (m_State < Start || m_State > Recovering)
    return data->fail("the chunk HyperSpaceViaGateCommand holds the unknown state %d", m_State);
  return HyperSpaceBaseCommand::restore(data);
}

// Plays the same part as in the plain jump but reads the ship's separate gate transit time.
float HyperSpaceViaGateCommand::getTransitTime() const {
  const Ship* ship = m_pSquadron != nullptr ? m_pSquadron->getFirstShip() : nullptr;
  return ship != nullptr ? ship->getGateTransitTime() : 0.0f;
}

// Returns a reference into the gate object, or to the shared zero vector when the id finds
// nothing. Once the squadron has entered, m_gateTarget names the exit gate, so the manager, which
// asks for this to get its direction, steers towards the far end.
const vector3& HyperSpaceViaGateCommand::getDestinationDtrm() const {
  const Sob* gate = m_gateTarget.getSobPtr();
  return gate != nullptr ? gate->getPosition() : vector3::zero;
}

const vector3& HyperSpaceViaGateCommand::getDestinationVis() const {
  Sob* gate = m_gateTarget.getSobPtr();
  return gate != nullptr ? gate->getInterpolData().getInterpolPosition() : vector3::zero;
}

bool HyperSpaceViaGateCommand::canBeInterrupted(CommandType, Command* command) {
  if (m_State > DockingIntoGate || m_State < Start) return false;
  const auto* other = dynamic_cast<const HyperSpaceViaGateCommand*>(command);
  return other == nullptr || other->m_gateTarget.getID() != m_gateTarget.getID();
}

// Passing a null command makes the same-gate test succeed, so the state alone decides. Up to
// DockingIntoGate the approach is ordered afresh from Start; later the jump goes on undisturbed.
void HyperSpaceViaGateCommand::resetCommand() {
  if (canBeInterrupted(COMMAND_Idle, nullptr)) m_State = Start;
}

void HyperSpaceViaGateCommand::placeAt(const vector3& centre) {
  Formation* formation = m_pSquadron->getMainFormation();
  if (formation == nullptr) return;
  formation->setPosition(freePlaceNear(centre));
  formation->setShipsToInitialPositions();
}

// By now m_gateTarget is the exit gate, and the offset saved on entry is added to its position.
// With the exit gate at (1000, 0, 0) and an offset of (0, 0, 100), the free place is sought around
// (1000, 0, 100).
void HyperSpaceViaGateCommand::exitHyperspace() {
  if (const Sob* exitGate = m_gateTarget.getSobPtr()) {
    placeAt(exitGate->getPosition() + m_offestFromEndGate);
    HyperspaceManager::playHyperspaceEffectsFor(m_pSquadron, false);
  }
  m_State = OutOfGate;
}

// Ignores the exit gate and leaves the squadron near where its formation stands, then joins the
// normal way out through OutOfGate.
void HyperSpaceViaGateCommand::dropOutOfHyperspace() {
  m_State = OutOfGate;
  const Formation* formation = m_pSquadron->getMainFormation();
  placeAt(formation != nullptr ? formation->getPosition() : m_pSquadron->getPositionDtrm());
}

void HyperSpaceViaGateCommand::jumpEffectToEnd() {
  if (m_State == Entering) {
    m_pSquadron->updateHyperspace(kSkipEffect);
    if (HyperspaceManager* m = manager()) m->hyperspaceSquadron(m_pSquadron);
    m_State = InTransit;
  } else if (m_State == Exiting) {
    m_pSquadron->updateHyperspace(kSkipEffect);
    const Ship* first = m_pSquadron->getFirstShip();
    m_Time = first != nullptr ? first->getHyperspaceRecoveryTime() : 0.0f;
    m_State = Recovering;
  }
}

// Both inputs carry 10 fraction bits, so the product carries 20 and the shift removes the surplus.
// With a use cost of 300 and a factor of 0.5: 307200 × 512 = 157286400, shifted by 10 gives
// 153600, which is 150 in 22.10.
HyperSpaceViaGateCommand::RU HyperSpaceViaGateCommand::getCostOfUsingGate(const Squadron* user, const Squadron* gate) {
  if (user == nullptr || gate == nullptr) return RU{};
  const auto* userRecord = recordOf<HyperSpaceViaGateCommandStaticInfo>(user->getFirstShip(), COMMAND_HyperspaceViaGate);
  const auto* gateRecord = recordOf<FormHyperspaceGateCommandStaticInfo>(gate->getFirstShip(), COMMAND_FormHyperspaceGate);
  if (userRecord == nullptr || gateRecord == nullptr) return RU{};
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  const int64_t perUse = static_cast<int64_t>(gateRecord->m_value1) * 1024;
  // The factor in 22.10, its float clamped to the 32-bit range before the conversion.
  const float scaledFactor = std::clamp(userRecord->m_value * 1024.0f, -2147483648.0f, 2147483520.0f);
  // The upper clamp bound is the largest float below 2^31, so the cast to 32 bits stays defined.
  // NaN passes through the clamp and is turned into 0 here.
  const int64_t factor = std::isnan(scaledFactor) ? 0 : static_cast<int64_t>(static_cast<int32_t>(scaledFactor));
  int64_t product;
  // On overflow the builtin leaves a wrapped product, so it is replaced by the 64-bit extreme,
  // which the clamp below brings to the 32-bit limit.
  if (__builtin_mul_overflow(perUse, factor, &product)) product = (factor < 0) ? INT64_MIN : INT64_MAX;
  const int64_t cost = std::clamp<int64_t>(product >> 10, kMin, kMax);
  return RU::fromRaw(static_cast<int32_t>(cost));
}

bool HyperSpaceViaGateCommand::update(float dt) {
  m_Time -= dt;
  Squadron* squadron = m_pSquadron;
  // The chain from id to living object, ship, squadron, gate command and partner is followed anew
  // on each update, because any link can vanish between steps. After entry the id is the exit
  // gate's, so it is that end which must hold.
  Sob* gate = m_gateTarget.getAliveSobPtr();
  Ship* gateShip = gate != nullptr ? gate->getShipPtr() : nullptr;
  Squadron* gateSquadron = gateShip != nullptr ? gateShip->getSquadron() : nullptr;
  auto* gateCommand = gateSquadron != nullptr ? dynamic_cast<FormHyperspaceGateCommand*>(
                                                    gateSquadron->tryToGetCommand(COMMAND_FormHyperspaceGate))
                                              : nullptr;
  if (gateCommand == nullptr || gateCommand->getTargetGate() == nullptr) {
    // In transit the manager must do the drop, since it owns the group; it calls back
    // dropOutOfHyperspace and publishes status 3 itself. In the other states the status is
    // published here.
    if (m_State == InTransit) {
      if (HyperspaceManager* m = manager()) m->dropOutOfHyperspace(squadron);
    } else {
      publishStatus(3);
    }
    return false;
  }
  // An alliance that breaks during the approach ends the order. Once the squadron is entering, the
  // owner of the gate no longer matters.
  if (m_State <= DockingIntoGate && !Ship::playersAllied(gateShip->getPlayerOwner(), squadron->getPlayerOwner()))
    return false;
  return step(dt, gate, gateCommand);
}

bool HyperSpaceViaGateCommand::step(float dt, Sob* gate, FormHyperspaceGateCommand* gateCommand) {
  Squadron* squadron = m_pSquadron;
  Formation* formation = squadron->getMainFormation();
  const auto* gateRecord =
      recordOf<FormHyperspaceGateCommandStaticInfo>(gate->getShipPtr(), COMMAND_FormHyperspaceGate);
  // Without a gate record the radius is 1 and the squadron comes out centred on the exit gate,
  // subject to free space.
  const float radius = gateRecord != nullptr ? gateRecord->m_gateRadius : 1.0f;
  const float exitOffset = gateRecord != nullptr ? gateRecord->m_exitOffset : 0.0f;
  switch (m_State) {
    case Start: {
      squadron->FormFormations(1);
      // Fetched again because FormFormations may have changed which formation is the main one.
      formation = squadron->getMainFormation();
      if (formation != nullptr) formation->Move(followGoal(gate));
      m_State = Approaching;
      const auto* move = recordOf<MoveCommandStaticInfo>(squadron->getFirstShip(), COMMAND_Move);
      if (move != nullptr && move->m_plainMove) squadron->disableCommands();
      return true;
    }
    case Approaching: {
      const Ship* first = squadron->getFirstShip();
      if (first == nullptr || formation == nullptr) return true;
      // Squared lengths are compared, which saves a root. With a gate radius of 50 the final
      // flight begins once the first ship is closer than 100, that is below 10000 squared.
      if ((first->getPosition() - gate->getPosition()).lengthSquared() < (2.0f * radius) * (2.0f * radius)) {
        formation->flyTo(followGoal(gate));
        m_State = DockingIntoGate;
      }
      return true;
    }
    case DockingIntoGate: {
      if (formation == nullptr || !formation->finishedMovementGoals(false, radius * radius, false)) return true;
      // Registration waits until the formation has reached the gate; a refusal ends the command.
      if (!gateCommand->registerWithGate(squadron)) return false;
      // The offset points from the squadron to the entry gate, so the squadron comes out beyond
      // the far gate as if it had flown on. From (0, 0, -50) towards a gate at the origin, with an
      // exit offset of 100, it is (0, 0, 100).
      vector3 offset = gate->getPosition() - squadron->getPositionDtrm();
      offset.NormalizeToLength(exitOffset);
      m_offestFromEndGate = offset;
      const Squadron* partner = gateCommand->getTargetGate();
      const Ship* exitShip = partner != nullptr ? partner->getFirstShip() : nullptr;
      // From here on the target is the far end. The checks in update, the destination given to the
      // manager and the place of arrival all depend on this swap happening before transit.
      if (exitShip != nullptr) m_gateTarget = exitShip->getSobID();
      if (!managerAllows(*squadron)) return false;
      publishStatus(1);
      HyperspaceManager::playHyperspaceEffectsFor(squadron, true);
      m_State = Entering;
      formation->stop();
      return true;
    }
    case Entering:
      // A ship that starts to dock or launch now freezes the progress rather than cancelling the
      // jump.
      if (!ableToEnterHyperspace()) return true;
      squadron->updateHyperspace(dt);
      if (squadron->getHyperspaceProgress() >= kProgressDone) {
        if (HyperspaceManager* m = manager()) m->hyperspaceSquadron(squadron);
        m_State = InTransit;
      }
      return true;
    case InTransit:
      return true;
    case Exiting:
      squadron->updateHyperspace(dt);
      if (squadron->getHyperspaceProgress() >= kProgressDone) {
        const Ship* first = squadron->getFirstShip();
        m_Time = first != nullptr ? first->getHyperspaceRecoveryTime() : 0.0f;
        m_State = Recovering;
      }
      return true;
    // Runs before Exiting although its number is higher: the order in play is InTransit,
    // OutOfGate, Exiting, Recovering. The effects set the progress to 0, which Exiting then waits
    // on.
    case OutOfGate:
      HyperspaceManager::playHyperspaceEffectsFor(squadron, false);
      m_State = Exiting;
      return true;
    case Recovering:
      return m_Time > 0.0f;
    default:
      return false;
  }
}

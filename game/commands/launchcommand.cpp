/*
 * Flies a docked squadron out of its carrier as a state machine. update() runs through as many
 * states as it can in one call and returns when it has to wait for a path, the queue or the flight
 * itself. LaunchFormations peels formations off the main one at timed intervals and hands each to
 * launchFormation, which places it at the path's start. Carrier and path are kept as IDs and
 * looked up again at each use, since either may vanish between updates. m_IReservedPath records
 * whether this command holds the path's reservation.
 */
#include "game/commands/launchcommand.h"

#include <cfloat>
#include <cstdint>

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "game/commands/dockcommand.h"
#include "game/commands/commandlookups.h"
#include "game/commands/formationdockcommand.h"
#include "game/commands/paradecommand.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/ships/dockpath.h"
#include "game/ships/ship.h"
#include "game/ships/shiphold.h"
#include "game/ships/shipstatic.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadron.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/sob/madstate.h"
#include "game/world/universe.h"

using commandlookups::NameOf;

namespace {

SaveObject* constructLaunch(SaveGameData* data) { return new LaunchCommand(data); }

// The engine trails while the ships are placed and flown out, and afterwards.
constexpr int32_t kTrailLaunching = 2;
constexpr int32_t kLaunchTrailNormal = 3;

}  // namespace

// Indexed by LaunchState. Only FinishingLaunch (6) and Launched (7) are true, so through
// LaunchingFormations (5) the ships ignore the carrier. A new state needs its entry at the same
// place in both tables.
const bool LaunchCommand::launchCollideStates[NumLaunchStates] = {false, false, false, false, false,
                                                                  false, true,  true,  false};
const bool LaunchCommand::launchAvoidStates[NumLaunchStates] = {false, false, false, false, false,
                                                                false, true,  true,  false};

const SaveData LaunchCommand::kSaveRows[9] = {
    VR2_SAVE_ROW(LaunchCommand, m_launchFrom, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(LaunchCommand, m_launchState, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(LaunchCommand, m_launchPathID, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(LaunchCommand, m_currentLaunchPointID, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(LaunchCommand, m_movementState, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(LaunchCommand, m_launchTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(LaunchCommand, m_launchingMainFormation, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(LaunchCommand, m_mainFormationLaunchTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(LaunchCommand, m_IReservedPath, 1, 1, SK_Records, SDF_Deterministic),
};

bool LaunchCommand::install() { return SaveObjectRegistryInstall("LaunchCommand", &constructLaunch); }

LaunchCommand::LaunchCommand(Squadron* squadron, const SobID& launchFrom, CommandOrigin origin)
    : Command(squadron, origin), m_launchFrom(launchFrom) {}

LaunchCommand::LaunchCommand(SaveGameData* data) : Command(data) {}

bool LaunchCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "LaunchCommand", kSaveRows, 9) && Command::save(data, type);
}

bool LaunchCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "LaunchCommand", kSaveRows, 9)) return false;
  SaveNormaliseBool(m_launchingMainFormation);
  SaveNormaliseBool(m_IReservedPath);
  const int32_t state = m_launchState;
  // getSobToNotCollideWith and getSobToNotAvoid index their tables with this value unchecked, so
  // it must be in range. 7 passes, 8 gets the Uninitialized message, 9 or -1 the unknown one.
  if (state < 0 || state >= Uninitialized) {
    m_launchState = StartLaunching;
    return data->fail(state == Uninitialized ? "the chunk LaunchCommand holds the state Uninitialized"
                                             : "the chunk LaunchCommand holds the unknown state %d",
                      state);
  }
  if (!SaveCheckRange(data, "LaunchCommand", "m_movementState", "a launch's movement state", m_movementState, 0, 1))
    return false;
  return Command::restore(data);
}

Ship* LaunchCommand::getLaunchFrom() const {
  Sob* sob = m_launchFrom.getAliveSobPtr();
  return sob != nullptr ? sob->getShipPtr() : nullptr;
}

ShipHold* LaunchCommand::hold() const { return ShipHold::of(getLaunchFrom()); }

DockPath* LaunchCommand::getDockPath() const {
  const ShipHold* carrierHold = hold();
  return carrierHold != nullptr ? carrierHold->getDockLaunchPath(m_launchPathID) : nullptr;
}

// ---- helpers ------------------------------------------------------------------------------------

void LaunchCommand::reform() {
  const std::vector<Formation*>& formations = m_pSquadron->getFormations();
  if (formations.empty()) return;
  Formation* around = formations.size() >= 2 ? formations[1] : formations[0];
  if (Ship* lead = around->getLeadShip()) m_pSquadron->ReformFormation(lead);
}

void LaunchCommand::setTrails(int32_t state) {
  const Selection& ships = m_pSquadron->getShips();
  for (uint32_t i = 0; i < ships.size(); ++i)
    if (Ship* ship = ships[i]->getShipPtr()) shipsUpCalls().setEngineTrailState(*ship, state);
}

// It can run twice in one launch, in FinishingLaunch and again in cleanUpCommand, so what it does
// must bear repeating.
void LaunchCommand::markLaunched() {
  const Selection& ships = m_pSquadron->getShips();
  for (uint32_t i = 0; i < ships.size(); ++i) {
    Ship* ship = ships[i]->getShipPtr();
    if (ship != nullptr && ship->getMadState() != nullptr) ship->getMadState()->setState(MADS_Launched);
  }
  setTrails(kLaunchTrailNormal);
}

void LaunchCommand::release(const char* format) {
  // A carrier type without hold or launch paths is a data error: the squadron comes out where
  // it is, as for a lost carrier, and the game goes on.
  dbTracef(format, NameOf(getLaunchFrom()));
  emergencyCleanUp();
  reform();
  markLaunched();
  m_launchState = Launched;
}

// Formations without a FormationLaunchCommand count as past the point. orSleeping also moves the
// limit by one: with point 3, a formation at launch point 3 is clear when it is false (3 < 3
// fails) but still below when it is true (3 < 4).
bool LaunchCommand::anyLaunchBelow(int32_t point, bool orSleeping) const {
  for (Formation* formation : m_pSquadron->getFormations()) {
    if (orSleeping && (formation->getDeterministicFlags() & Sob::FlagSleeping) != 0) return true;
    const auto* launch = dynamic_cast<const FormationLaunchCommand*>(formation->getCommand());
    if (launch != nullptr && launch->getCurrentLaunchPointID() < point + (orSleeping ? 1 : 0)) return true;
  }
  return false;
}

// ---- the step -----------------------------------------------------------------------------------

bool LaunchCommand::update(float) {
  // This test comes before the switch on every update; SettingUpLaunch relies on it when it uses
  // the carrier without a null check of its own.
  if (getLaunchFrom() == nullptr) {
    emergencyCleanUp();
    reform();
    markLaunched();
    m_launchState = Launched;
    return false;
  }
  // A break leaves only the switch, so the next state runs in the same update, while a return
  // waits for the next one. With a free path and no queue, one call goes from StartLaunching to
  // LaunchingFormations.
  for (;;) {
    switch (m_launchState) {
      case StartLaunching:
        m_pSquadron->FormFormations(1);
        m_launchState = FindingLaunchPath;
        setTrails(kTrailLaunching);
        break;
      case FindingLaunchPath: {
        const ShipHold* carrierHold = hold();
        if (carrierHold == nullptr) {
          release("Cannot launch from ship %s, as it has no shiphold!!");
          return false;
        }
        if (carrierHold->getDockPaths().empty()) {
          release("\nShip told to launch from a ship that has no launching paths");
          return false;
        }
        // Unlike the two cases above, this does not give up: the state stays FindingLaunchPath, so
        // the search is repeated at each update.
        if (!getBestLaunchPath()) {
          if (!m_tracedNoPath)
            dbTracef("Can't find a launch path!\r\n%s trying to launch from %s\r\n(Are the ship types correct in Maya?)",
                     NameOf(m_pSquadron->getFirstShip()), NameOf(getLaunchFrom()));
          m_tracedNoPath = true;
          return true;
        }
        m_launchState = JoiningLaunchQueue;
        break;
      }
      case JoiningLaunchQueue: {
        DockPath* path = getDockPath();
        if (path == nullptr) return true;
        // The state changes in the same step, so the squadron is added once. The cast is
        // unchecked: the path's queue must really be a SquadronQueue.
        static_cast<SquadronQueue&>(path->getDockQueue()).addToQueue(m_pSquadron);
        m_launchState = WaitingInLaunchQueue;
        break;
      }
      case WaitingInLaunchQueue: {
        DockPath* path = getDockPath();
        // Being first is not enough, as the squadron ahead leaves the queue before it flies and
        // keeps the path reserved. Once both hold, the loop goes on to reserve the path in this
        // same call, before another squadron can take it.
        if (path == nullptr || !path->getDockQueue().atFrontOfQueue(m_pSquadron) || path->isReserved()) return true;
        static_cast<SquadronQueue&>(path->getDockQueue()).removeFromQueue(m_pSquadron);
        m_launchState = SettingUpLaunch;
        break;
      }
      case SettingUpLaunch: {
        DockPath* path = getDockPath();
        Ship* carrier = getLaunchFrom();
        if (path == nullptr) return true;
        path->reserve();
        MadState* door = carrier->getMadState();
        if (path->getStaticInfo()->m_animated && door != nullptr && !door->getState(MADS_DockPathOpen))
          door->setState(MADS_DockPathOpen);
        // From here the reservation is this command's to clear. Without the flag, a clean-up in an
        // earlier state could lift the reservation of another squadron.
        m_IReservedPath = true;
        // The ships appear at the path's start: they must not glide there from their old place.
        const Selection& ships = m_pSquadron->getShips();
        for (uint32_t i = 0; i < ships.size(); ++i)
          ships[i]->getInterpolData().resetTransform(ships[i]->getPosition(), ships[i]->getCoordSys());
        if (!path->getStaticInfo()->m_latch) m_pSquadron->rouseSquadronOnly();
        m_launchState = LaunchingFormations;
        m_movementState = 0;
        break;
      }
      case LaunchingFormations:
        if (!LaunchFormations()) return true;
        m_launchState = FinishingLaunch;
        break;
      case FinishingLaunch:
        reform();
        markLaunched();
        m_launchState = Launched;
        break;
      case Launched: {
        Squadron* squadron = m_pSquadron;
        if (squadron->getInactiveCommand() != nullptr || squadron->getFrustratedCommand() != nullptr) return false;
        const Ship* first = squadron->getFirstShip();
        const Player* owner = first != nullptr ? first->getPlayerOwner() : nullptr;
        const uint32_t player = owner != nullptr ? static_cast<uint32_t>(owner->getPlayerIndex()) : 0u;
        // orderParadeCommand may delete this object, so its address is taken beforehand as a plain
        // number. After the order only the locals squadron and self may be used, no members.
        const uintptr_t self = reinterpret_cast<uintptr_t>(this);
        squadron->orderParadeCommand(m_launchFrom, player, CO_Game, ParadeCommand::ParadeFly);
        // A parade that replaced this command deleted it: the squadron runs on (true tells it
        // not to look at this command again); otherwise the launch has finished.
        return reinterpret_cast<uintptr_t>(squadron->getActiveCommand()) != self;
      }
      default:
        // Restore refuses other states: meeting one is the program's own fault.
        dbFatalf(m_launchState == Uninitialized ? "\nUninitialized Launch State!" : "\nUnknown Launch State!");
    }
  }
}

bool LaunchCommand::getBestLaunchPath() {
  const ShipHold* carrierHold = hold();
  const Ship* carrier = getLaunchFrom();
  const Ship* first = m_pSquadron->getFirstShip();
  if (carrierHold == nullptr || first == nullptr) return false;
  // The first ship speaks for the whole squadron: its dock family and whether it is latched decide
  // which paths qualify.
  const int32_t family = first->getStatic()->GetDockFamilyIndex();
  const bool latched = first->getWhatWeAreLatchedTo() != nullptr;
  uint32_t best = kNoPath;
  float bestDistanceSqr = FLT_MAX;
  const std::vector<DockPath*>& paths = carrierHold->getDockPaths();
  for (uint32_t i = 0; i < paths.size(); ++i) {
    const DockPathStatic* info = paths[i]->getStaticInfo();
    // A path without points is passed over because the distance below and launchFormation both
    // need its first point.
    if (info == nullptr || !info->isAppropriatePath(PT_Launch, family) || info->m_points.empty()) continue;
    if (!latched) {
      if (info->m_latch) continue;
      best = i;
      break;
    }
    if (!info->m_latch) continue;
    const float distanceSqr =
        (carrier->getPositionOfBSPosition(info->m_points.front()->position) - first->getPosition()).lengthSquared();
    // The first candidate is taken whatever its distance, then only a strictly smaller one wins:
    // for squared distances 400, 225 and 225 the second path is kept.
    if (best == kNoPath || distanceSqr < bestDistanceSqr) {
      best = i;
      bestDistanceSqr = distanceSqr;
    }
  }
  if (best == kNoPath) return false;
  m_launchPathID = best;
  m_currentLaunchPointID = 0;
  return true;
}

bool LaunchCommand::LaunchFormations() {
  const Ship* first = m_pSquadron->getFirstShip();
  const ShipStatic* type = first != nullptr ? first->getStatic() : nullptr;
  const float between = type != nullptr ? type->m_launchTimeBetweenTwoFormations : 1.0f;
  if (m_movementState == 0) {
    // A formation goes when the timer passes between, so this start makes the first one wait just
    // the starting delay. With the fallback values 1 and 2 the timer begins at -1 and passes 1
    // after a little more than 2; later formations follow 1 apart.
    m_launchTime = between - (type != nullptr ? type->m_launchTimeBeforeStart : 2.0f);
    m_launchingMainFormation = false;
    m_mainFormationLaunchTime = 0.0f;
    m_movementState = 1;
    return false;
  }
  Formation* main = m_pSquadron->getMainFormation();
  DockPath* path = getDockPath();
  if (main == nullptr || path == nullptr) return false;
  m_launchTime += universe != nullptr ? universe->getTimeDelta() : 0.0f;
  if (m_launchTime > between && !m_launchingMainFormation) {
    // Subtracting rather than zeroing keeps the excess, so the intervals do not drift. At most one
    // formation goes per update: at 3.5 with an interval of 1, one is sent and 2.5 is left.
    m_launchTime -= between;
    const uint32_t count = type != nullptr ? type->m_launchNrOfShipsInDockFormation : 1u;
    Formation* sent = m_pSquadron->PeelOffShips(main, count, Squadron::PeelOffFromBack);
    // A null result is taken to mean that nothing more can be split off, so the rest of the main
    // formation goes last and the flag stops further sending.
    if (sent == nullptr) {
      m_launchingMainFormation = true;
      sent = main;
    }
    if (type != nullptr && !type->m_launchFormation.empty()) sent->setPattern(type->m_launchFormation, true);
    launchFormation(sent);
  }
  const DockPathStatic* info = path->getStaticInfo();
  // The next squadron may have the path once the main formation is sent and no formation is still
  // before m_releasePoint: with 2, one at point 1 keeps the reservation and one at point 2 does
  // not. An animated path stays reserved until clean-up.
  if (m_launchingMainFormation && !info->m_animated && m_IReservedPath && !anyLaunchBelow(info->m_releasePoint, false)) {
    path->clearReservation();
    m_IReservedPath = false;
  }
  const MadState* door = getLaunchFrom()->getMadState();
  if (info->m_animated && door != nullptr && !door->getState(MADS_DockPathOpen)) return false;
  if (!m_launchingMainFormation) return false;
  // The main formation is the last one sent, so the launch is over once it no longer has a
  // FormationLaunchCommand.
  const auto* launch = dynamic_cast<const FormationLaunchCommand*>(main->getCommand());
  return launch == nullptr;
}

void LaunchCommand::launchFormation(Formation* formation) {
  Ship* carrier = getLaunchFrom();
  DockPath* path = getDockPath();
  if (carrier == nullptr || path == nullptr || formation == nullptr) return;
  const DockPathStatic* info = path->getStaticInfo();
  if (m_currentLaunchPointID >= info->m_points.size()) return;
  const DockPathPointStatic& point = *info->m_points[m_currentLaunchPointID];
  const vector3 position = carrier->getPositionOfBSPosition(point.position);
  // The point is given in the carrier's own space, so its matrix is multiplied by the carrier's.
  // Without useOrientation the ships face as the carrier does. Row 2 of the result is the
  // direction of flight below.
  const matrix3 orientation = (point.useOrientation ? point.orientation : matrix3::ident) * carrier->getCoordSys();
  formation->setTransform(position, orientation);
  if (info->m_latch) {
    formation->setVelocity(vector3::zero);
    formation->setAngularVelocity(vector3::zero);
  } else {
    formation->setVelocity(orientation.GetRow(2) * point.speed);
  }
  formation->setShipsToInitialPositions();
  const Selection& ships = formation->getShips();
  for (uint32_t i = 0; i < ships.size(); ++i) {
    Ship* ship = ships[i]->getShipPtr();
    if (ship == nullptr) continue;
    if (GameEventSys* bus = GameEventSys::Instance()) {
      const SobID shipID = ship->getSobID();
      bus->PublishEvent(GameEvent_ShipLaunched(ship->getPlayerOwner(), &shipID, &m_launchFrom));
    }
    if (info->m_latch) {
      if (ship->getWhatWeAreLatchedTo() == carrier && carrier->getLatchManager() != nullptr)
        carrier->getLatchManager()->unLatchObject(ship);
    } else if (universe != nullptr) {
      universe->addToNewbornList(ship);
    }
  }
  if (!info->m_latch) m_pSquadron->rouseFormation(formation);
  // This runs for each formation sent: a squadron leaving in three parts makes the call three
  // times, so it must bear repeating.
  if (ShipHold* carrierHold = hold()) carrierHold->removeLaunchingSquadronFromHold(m_pSquadron);
  formation->Launch(carrier, m_launchPathID);
}

bool LaunchCommand::isPlayerInControl() const {
  // Control needs the main formation sent and no ship asleep. With the carrier or path lost there
  // is nothing left to be clear of. Otherwise each formation still launching must be beyond
  // m_controlPoint: with 2, one at point 2 still blocks and one at point 3 does not.
  if (!m_launchingMainFormation) return false;
  if (m_pSquadron->isSleeping()) return false;
  const Selection& ships = m_pSquadron->getShips();
  for (uint32_t i = 0; i < ships.size(); ++i)
    if ((ships[i]->getDeterministicFlags() & Sob::FlagSleeping) != 0) return false;
  const DockPath* path = getDockPath();
  if (getLaunchFrom() == nullptr || path == nullptr) return true;
  return !anyLaunchBelow(path->getStaticInfo()->m_controlPoint, true);
}

// ---- interruption and clean-up ------------------------------------------------------------------

bool LaunchCommand::canBeInterrupted(CommandType type, Command* command) {
  // A null command passes this test. The refusal comes before the state tests, so it holds even in
  // Launched. FinishingLaunch refuses every command, as do the states before LaunchingFormations.
  const auto* other = dynamic_cast<const LaunchCommand*>(command);
  if (type == COMMAND_Launch && other != nullptr && other->m_launchFrom.getID() == m_launchFrom.getID()) return false;
  if (m_launchState == LaunchingFormations) return isPlayerInControl();
  return m_launchState >= Launched;
}

void LaunchCommand::cleanUpCommand() {
  DockPath* path = getDockPath();
  // Only in this state can the command have the squadron queued: JoiningLaunchQueue adds it, and
  // it is removed before SettingUpLaunch.
  if (m_launchState == WaitingInLaunchQueue && path != nullptr && path->getDockQueue().isSquadInQueue(m_pSquadron))
    static_cast<SquadronQueue&>(path->getDockQueue()).removeFromQueue(m_pSquadron);
  if (m_launchState <= Launched && m_pSquadron->getShipCount() > 0) reform();
  markLaunched();
  // Needed for animated paths and for a launch cut short before the release point. A reservation
  // left behind would hold later squadrons in WaitingInLaunchQueue.
  if (m_IReservedPath && path != nullptr) {
    path->clearReservation();
    m_IReservedPath = false;
  }
  Command::cleanUpCommand();
}

void LaunchCommand::emergencyCleanUp() {
  // Carrier and path may both be null here, since update calls this when the carrier is lost.
  releaseFromCarrier(m_pSquadron, getLaunchFrom(), getDockPath(), m_IReservedPath);
  Command::emergencyCleanUp();
}

Sob* LaunchCommand::getSobToNotCollideWith() const {
  return launchCollideStates[m_launchState] ? nullptr : getLaunchFrom();
}

Sob* LaunchCommand::getSobToNotAvoid() const { return launchAvoidStates[m_launchState] ? nullptr : getLaunchFrom(); }

/*
 * Flies a squadron from point to point along a stored path and can pass control to another command
 * at the end. Update works in two states: 0 issues the move to the current point, and 1 waits for
 * the main formation to arrive, steps the index and issues the next move. A reset returns to 0
 * with the index kept, so the interrupted leg is flown again. A command offered through
 * canBeInterrupted before the first update is stored and owned here, and it becomes the squadron's
 * current command once an unlooped path runs out.
 */
#include "game/commands/waypointmovecommand.h"

#include <utility>

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "game/commands/movecommand.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/ships/ship.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/retaliation.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/tactics.h"
#include "game/squadrons/upcalls.h"
#include "game/world/sob/selection.h"
#include "game/world/universe.h"

namespace {

constexpr int32_t kWaypointOrderAttack = 2;
// A formation within 100 units of its goal, and off its path, has arrived at a point.
constexpr float kArrivedDistanceSqr = 10000.0f;

SaveObject* constructWaypointMove(SaveGameData* data) { return new WaypointMoveCommand(data); }

}  // namespace

const SaveData WaypointMoveCommand::kSaveRows[8] = {
    VR2_SAVE_ROW(WaypointMoveCommand, m_path, 1, 0, SK_Vector3Vectors, SDF_Deterministic),
    VR2_SAVE_ROW(WaypointMoveCommand, m_current, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(WaypointMoveCommand, m_forward, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(WaypointMoveCommand, m_moveState, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(WaypointMoveCommand, m_looped, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(WaypointMoveCommand, m_finalCommand, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(WaypointMoveCommand, m_finalTargetID, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(WaypointMoveCommand, m_attackMove, 1, 1, SK_Records, SDF_Deterministic),
};

bool WaypointMoveCommand::install() { return SaveObjectRegistryInstall("WaypointMoveCommand", &constructWaypointMove); }

void WaypointMoveCommand::fillUpCalls(SquadronsUpCalls& squadrons) {
  // Compares by address. canBeInterrupted answers false only when it stores what it was offered,
  // so a yes here tells the asker that the move now owns that very command.
  squadrons.takeOverAsFinalCommand = [](Command* active, Command* command) {
    const auto* move = dynamic_cast<const WaypointMoveCommand*>(active);
    return move != nullptr && command != nullptr && move->getFinalCommand() == command;
  };
}

WaypointMoveCommand::WaypointMoveCommand(Squadron* squadron, std::vector<vector3> path, bool forward,
                                         uint32_t startIndex, bool looped, bool attackMove, const SobID& finalTarget,
                                         CommandOrigin origin)
    : Command(squadron, origin),
      m_firstOffer(true),
      m_path(std::move(path)),
      m_forward(forward),
      m_looped(looped),
      m_finalTargetID(finalTarget),
      m_attackMove(attackMove && squadron != nullptr && squadron->canExecuteOrder(kWaypointOrderAttack)) {
  // Reads m_path because path has already been moved from. A start index of 7 on five points
  // becomes 4.
  const auto size = static_cast<uint32_t>(m_path.size());
  m_current = size == 0 ? 0 : static_cast<int32_t>(startIndex < size ? startIndex : size - 1);
}

WaypointMoveCommand::WaypointMoveCommand(SaveGameData* data) : Command(data) {}

WaypointMoveCommand::~WaypointMoveCommand() { delete m_finalCommand; }

bool WaypointMoveCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "WaypointMoveCommand", kSaveRows, 8) && Command::save(data, type);
}

bool WaypointMoveCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "WaypointMoveCommand", kSaveRows, 8)) return false;
  // A bool holding any byte but 0 or 1 is undefined to test, so the loaded flags are normalised
  // before anything reads them.
  SaveNormaliseBool(m_forward);
  SaveNormaliseBool(m_looped);
  SaveNormaliseBool(m_attackMove);
  // The command owns its final command and deletes it: the reference must name a command.
  if (m_finalCommand != nullptr && SaveObjectAs<Command>(m_finalCommand) == nullptr) {
    // The kind is read while the pointer is still set; the pointer is then dropped so that the
    // destructor does not delete an object that is no command.
    const char* kind = SaveObjectKind(m_finalCommand);
    m_finalCommand = nullptr;
    return data->failValue("WaypointMoveCommand", "m_finalCommand", "the final command is a %s", kind);
  }
  if (!SaveCheckRange(data, "WaypointMoveCommand", "m_moveState", "a move's state", m_moveState, 0, 1)) return false;
  // A forged index would read past the path; an empty path keeps the squadron where it is.
  const auto size = static_cast<int32_t>(m_path.size());
  if (m_current < 0 || (size > 0 && m_current >= size)) m_current = size > 0 ? size - 1 : 0;
  if (m_current < 0) m_current = 0;
  return Command::restore(data);
}

// The chance to store a command ends with the first offer or the first update, whichever comes
// first, and a loaded move starts with it already closed. A null offer stores nothing but uses the
// chance up too.
bool WaypointMoveCommand::canBeInterrupted(CommandType, Command* command) {
  if (m_firstOffer && m_finalCommand == nullptr) {
    m_finalCommand = command;
    m_firstOffer = false;
    return false;
  }
  return true;
}

void WaypointMoveCommand::resetCommand() {
  m_pSquadron->stopFormations();
  m_moveState = 0;
}

const vector3& WaypointMoveCommand::getDestinationDtrm() const {
  return m_path.empty() ? Command::getDestinationDtrm() : m_path[static_cast<size_t>(m_current)];
}

const vector3& WaypointMoveCommand::getDestinationVis() const {
  return m_path.empty() ? Command::getDestinationVis() : m_path[static_cast<size_t>(m_current)];
}

void WaypointMoveCommand::moveToPoint(const vector3& point, bool slowDown) {
  FlyToPoint goal(point);
  goal.setMatchGoalHeading(false);
  goal.setDoPathFinding(true);
  goal.setMoveInfinitelyClose(true);
  // The setter is called only to switch slowing off; otherwise the goal's own default stands.
  if (!slowDown) goal.setSlowDownAtGoal(false);
  for (Formation* formation : m_pSquadron->getFormations()) formation->Move(goal);
}

bool WaypointMoveCommand::scanForEnemies() {
  Squadron* squadron = m_pSquadron;
  Ship* first = squadron->getFirstShip();
  if (first == nullptr || universe == nullptr ||
      !tacticsIsScanStep(TacticsScan::Move, universe->getFrameCount(), first->getSobID().getNumberPartOfID()))
    return false;
  Selection targets(UntrackedMask);
  squadronGetRetaliationTargets(*squadron, targets, Aggressive);
  if (targets.empty()) return false;
  // Resumed after the attack, the move to the same point is issued again.
  suspendMoveForAttack(*squadron, targets, m_moveState);
  return true;
}

bool WaypointMoveCommand::update(float) {
  Squadron* squadron = m_pSquadron;
  if (squadron == nullptr || m_path.empty()) return false;
  switch (m_moveState) {
    case 0:
      m_firstOffer = false;
      if (m_finalCommand == nullptr) m_finalTargetID = SobID();
      squadron->FormFormations(1);
      // A leg started from state 0 is issued without slowing down, even when its point is the last
      // one.
      moveToPoint(m_path[static_cast<size_t>(m_current)], false);
      m_moveState = 1;
      return true;
    case 1: {
      // Scanned before the arrival test: when an attack starts, the step ends here with m_current
      // untouched, so the resumed move heads for the same point.
      if (m_attackMove && scanForEnemies()) return true;
      const Formation* formation = squadron->getMainFormation();
      if (formation == nullptr) return true;
      // Only the main formation is asked, though every formation was given the move.
      if (!formation->finishedMovementGoals(false, kArrivedDistanceSqr, false)) return true;
      const auto last = static_cast<int32_t>(m_path.size()) - 1;
      bool slowDown = false;
      if (m_forward) {
        ++m_current;
        if (m_current <= last) {
          // Slows only for the final stop: on five points, stepping from 3 to 4 slows down when
          // unlooped, while a loop keeps its speed and later goes from 4 to 0.
          slowDown = m_current == last && !m_looped;
        } else if (m_looped) {
          m_current = 0;
        } else {
          // Leaves the whole switch and so reaches the hand-over below it; the backward branch
          // ends the same way.
          break;
        }
      } else {
        --m_current;
        if (m_current >= 0) {
          slowDown = m_current == 0 && !m_looped;
        } else if (m_looped) {
          m_current = last;
        } else {
          break;
        }
      }
      moveToPoint(m_path[static_cast<size_t>(m_current)], slowDown);
      return true;
    }
    default:
      return false;
  }
  // The path is exhausted: the final command takes over and this command is deleted.
  if (m_finalCommand == nullptr) return false;
  // The order matters: the member is cleared first, or the destructor would delete the command
  // being handed over. removeInactiveCommand then deletes this object, so these lines work on the
  // locals squadron and final, and nothing after that call may touch a member.
  Command* final = m_finalCommand;
  m_finalCommand = nullptr;
  squadron->makeCurrentCommandInactive(final);
  squadron->removeInactiveCommand();
  return false;
}

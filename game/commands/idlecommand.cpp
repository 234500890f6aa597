/*
 * Steps a squadron that has no orders through three states: start, wait, scan. The first update
 * gives the formations their standing orders once, later ones only count the delay down, and after
 * that each update offers a scan that may hand the squadron over to an attack. State and remaining
 * delay are the only data saved beyond the base command's, so a loaded command resumes in the
 * state it was saved in.
 */
#include "game/commands/idlecommand.h"

#include <cstddef>
#include <cstring>

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "app/savegame/savestream.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/publishevent.h"
#include "game/ships/ship.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/retaliation.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/tactics.h"
#include "game/squadrons/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/sob/madstate.h"
#include "game/world/universe.h"

namespace {

SaveObject* constructIdle(SaveGameData* data) { return new IdleCommand(data); }

// One selection for every idle command's scan, emptied after each.
Selection& scanTargets() {
  static Selection targets(UntrackedMask);
  return targets;
}

}  // namespace

const SaveData IdleCommand::kSaveRows[2] = {
    VR2_SAVE_ROW(IdleCommand, m_State, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(IdleCommand, m_Time, 1, 4, SK_Records, SDF_Deterministic),
};

bool IdleCommand::install() {
  return SaveObjectRegistryInstall("IdleCommand", &constructIdle);
}

IdleCommand::IdleCommand(Squadron* squadron, CommandOrigin origin) : Command(squadron, origin) {
  // Other origins keep the initial delay of 0. With the 10 second fallback and steps of 0.5, the
  // twentieth update reaches 0 and switches to scanning, and the twenty-first makes the first scan
  // attempt.
  if (origin == CO_Player) m_Time = ITweak::i() != nullptr ? ITweak::i()->timingInfo.inactiveIdleTime : 10.0f;
}

IdleCommand::IdleCommand(SaveGameData* data) : Command(data) {}

bool IdleCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "IdleCommand", kSaveRows, 2) && Command::save(data, type);
}

bool IdleCommand::restore(SaveGameData* data) {
  // Idle commands of older saves wrote the base chunk only; they start over with no delay.
  SaveStream& stream = *data->stream();
  // The token is only peeked at: the cursor goes back to this position so that whichever restore
  // follows can read its chunk from the start.
  const unsigned start = stream.getCursorPos();
  char token[SaveStream::TOKEN_CAPACITY + 1];
  const bool own = stream.getNextToken(token, SaveStream::TOKEN_CAPACITY) && std::strcmp(token, "IdleCommand") == 0;
  stream.setCursorPos(start);
  if (own && !restoreDescribed(data, "IdleCommand", kSaveRows, 2)) return false;
  // Starting, waiting out the delay, or scanning.
  if (!SaveCheckRange(data, "IdleCommand", "m_State", "an idle command's state", m_State, 0, 2)) return false;
  return Command::restore(data);
}

bool IdleCommand::update(float dt) {
  // Runs in every state, so the starting step already counts against the delay. resetCommand does
  // not refill the time: a restarted command waits only for what is left.
  m_Time -= dt;
  Squadron* squadron = m_pSquadron;
  if (squadron == nullptr) return false;
  switch (m_State) {
    case 0: {
      const StrikeGroup* group = squadron->getStrikeGroup();
      if (group != nullptr && !squadronsUpCalls().isStrikeGroupCentre(group, squadron)) {
        const Ship* lead = squadron->getLeadShip();
        if (lead == nullptr) return false;
        // The position is taken once, at the start; later updates do not renew this goal.
        FlyToPoint goal(lead->getPosition());
        goal.setMatchGoalHeading(false);
        goal.setDoPathFinding(true);
        goal.setMoveInfinitelyClose(true);
        for (Formation* formation : squadron->getFormations()) formation->Move(goal);
      } else {
        for (Formation* formation : squadron->getFormations()) formation->Idle();
      }
      madsSetStateWhereOff(squadron->getShips(), MADS_Launched);
      m_State = 1;
      return true;
    }
    case 1:
      if (m_Time <= 0.0f) m_State = 2;
      return true;
    case 2:
      // An attack ordered by the scan replaces this command, so no member may be read after this
      // call.
      scan();
      return true;
    default:
      return true;
  }
}

// Relies on update having ruled out a null squadron. The first ship's id and the frame count
// decide whether this step scans.
void IdleCommand::scan() {
  Squadron* squadron = m_pSquadron;
  Ship* first = squadron->getFirstShip();
  if (first == nullptr || universe == nullptr ||
      !tacticsIsScanStep(TacticsScan::Idle, universe->getFrameCount(), first->getSobID().getNumberPartOfID()))
    return;
  constexpr int32_t kOrderAttack = 2;
  if (squadron->canExecuteOrder(kOrderAttack)) {
    Selection& targets = scanTargets();
    targets.clear();
    squadronGetRetaliationTargets(*squadron, targets);
    if (!targets.empty()) {
      publishGameEvent(GameEvent_Combat(squadron->getPlayerOwner(), squadron, &targets, 0));
      // The attack replaces this command: nothing of it is touched afterwards.
      squadron->orderAttackCommand(targets, static_cast<uint32_t>(squadron->getPlayerIndex()), CO_Game, true, false,
                                   vector3::zero);
    }
    // Still valid after the attack order, because the selection is static and not part of the
    // command.
    targets.clear();
  } else if (first->isBeingAttacked()) {
    // Reached only when the squadron cannot execute the attack order: the combat is reported, but
    // the command stays idle. A squadron that could attack but found no targets reports nothing.
    publishGameEvent(GameEvent_Combat(squadron->getPlayerOwner(), squadron, &first->m_shipsAttacking, 1));
  }
}

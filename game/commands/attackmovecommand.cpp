/*
 * Turns a running move into an attack when a scan finds targets, through the checkAttack hook of
 * the move command. A squadron without a strike group suspends only its own move; inside a group,
 * the squadron whose scan succeeded passes its one target list to the members that are
 * attack-moving too. Saving adds no rows, since the class keeps no state beyond the move's.
 */
#include "game/commands/attackmovecommand.h"

#include "app/savegame/savegamedata.h"
#include "game/ships/ship.h"
#include "game/squadrons/retaliation.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/squadrons/strikegroups/strikegroup.h"
#include "game/squadrons/tactics.h"
#include "game/world/universe.h"

namespace {

SaveObject* constructAttackMove(SaveGameData* data) { return new AttackMoveCommand(data); }

}  // namespace

bool AttackMoveCommand::install() { return SaveObjectRegistryInstall("AttackMoveCommand", &constructAttackMove); }

bool AttackMoveCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "AttackMoveCommand", nullptr, 0) && MoveCommand::save(data, type);
}

bool AttackMoveCommand::restore(SaveGameData* data) {
  return restoreDescribed(data, "AttackMoveCommand", nullptr, 0) && MoveCommand::restore(data);
}

void AttackMoveCommand::checkAttack() {
  Squadron* squadron = m_pSquadron;
  Ship* first = squadron != nullptr ? squadron->getFirstShip() : nullptr;
  if (first == nullptr || universe == nullptr ||
      !tacticsIsScanStep(TacticsScan::Move, universe->getFrameCount(), first->getSobID().getNumberPartOfID()))
    return;
  Selection targets(UntrackedMask);
  squadronGetRetaliationTargets(*squadron, targets, Aggressive);
  if (targets.empty()) return;
  StrikeGroup* group = squadron->getStrikeGroup();
  if (group == nullptr) {
    suspendMoveForAttack(*squadron, targets, m_moveState);
    return;
  }
  // The walk works on a copy: each attack order changes the members' commands.
  const std::vector<Squadron*> members(group->getSquadrons().begin(), group->getSquadrons().end());
  for (Squadron* member : members) {
    auto* move = dynamic_cast<AttackMoveCommand*>(member->getActiveCommand());
    // Each member is suspended with its own move state, not that of the scanning squadron. A
    // member busy with another command gives a null cast and is left alone.
    if (move != nullptr) suspendMoveForAttack(*member, targets, move->m_moveState);
  }
}

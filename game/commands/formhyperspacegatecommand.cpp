/*
 * Drives one end of a two-ended gate as a small state machine. Each update first checks that the
 * partner still names this squadron, then acts on the state: forming settles the cost, turns the
 * formation towards the partner and opens; open prunes the list of ships in transit. The two ends
 * find each other by squadron id through the universe, yet write straight into each other's
 * fields: the paid flag when one pays, the transit list when a user registers. That list in turn
 * decides whether another gate order may replace an open gate.
 */
#include "game/commands/formhyperspacegatecommand.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/savegame/savegamedata.h"
#include "game/commands/hyperspacecommand.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/squadron.h"
#include "game/world/dynamicpoint.h"
#include "game/world/sob/madstate.h"
#include "game/world/universe.h"

namespace {

SaveObject* constructGate(SaveGameData* data) { return new FormHyperspaceGateCommand(data); }

constexpr float kGatePi = 3.14159265358979323846f;

void publishStatus(const Player* player, int32_t status, Squadron* squadron) {
  if (GameEventSys* bus = GameEventSys::Instance())
    bus->PublishEvent(GameEvent_HyperspaceStatus(player, status, squadron));
}

}  // namespace

const SaveData FormHyperspaceGateCommand::kSaveRows[4] = {
    VR2_SAVE_ROW(FormHyperspaceGateCommand, m_State, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormHyperspaceGateCommand, m_targetSquadID, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormHyperspaceGateCommand, m_shipsInHyperSpace, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(FormHyperspaceGateCommand, m_payedTheSetUpCost, 1, 1, SK_Records, SDF_Deterministic),
};

bool FormHyperspaceGateCommand::install() {
  return SaveObjectRegistryInstall("FormHyperspaceGateCommand", &constructGate);
}

// Answers -1 for a null ship, a ship without a squadron or a squadron without a gate command, so
// that "no gate" stays distinct from Forming, which is 0.
void FormHyperspaceGateCommand::fillUpCalls(ShipsUpCalls& ships) {
  ships.gateState = [](Ship* ship) -> int32_t {
    const Squadron* squadron = ship != nullptr ? ship->getSquadron() : nullptr;
    const auto* gate = squadron != nullptr ? dynamic_cast<const FormHyperspaceGateCommand*>(
                                                 squadron->tryToGetCommand(COMMAND_FormHyperspaceGate))
                                           : nullptr;
    return gate != nullptr ? gate->getState() : -1;
  };
}

// A null partner is stored as id 0, which getTargetGate reads as no partner, so the first update
// closes such a gate.
FormHyperspaceGateCommand::FormHyperspaceGateCommand(Squadron* partner, Squadron* squadron, CommandOrigin origin)
    : Command(squadron, origin), m_targetSquadID(partner != nullptr ? partner->getID() : 0) {}

FormHyperspaceGateCommand::FormHyperspaceGateCommand(SaveGameData* data) : Command(data) {}

bool FormHyperspaceGateCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "FormHyperspaceGateCommand", kSaveRows, 4) && Command::save(data, type);
}

bool FormHyperspaceGateCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "FormHyperspaceGateCommand", kSaveRows, 4)) return false;
  SaveNormaliseBool(m_payedTheSetUpCost);
  // Relies on Forming being the lowest and Open the highest state; a state added outside that span
  // needs this test changed too.
  if (m_State < Forming || m_State > Open)
    return data->fail("the chunk FormHyperspaceGateCommand holds the unknown state %d", m_State);
  return Command::restore(data);
}

Squadron* FormHyperspaceGateCommand::getTargetGate() const {
  return m_targetSquadID != 0 && universe != nullptr ? universe->findSquadron(m_targetSquadID) : nullptr;
}

// The pairing must hold both ways: if squadron 7 names 12, the gate command of 12 must name 7. A
// failed check has a lasting effect, as it zeroes the partner id; the other end then fails its own
// next check because 0 is not its id. Both commands must therefore be in place before either is
// updated.
FormHyperspaceGateCommand* FormHyperspaceGateCommand::checkPairing() {
  Squadron* partner = getTargetGate();
  auto* other = partner != nullptr
                    ? dynamic_cast<FormHyperspaceGateCommand*>(partner->tryToGetCommand(COMMAND_FormHyperspaceGate))
                    : nullptr;
  if (other == nullptr || m_pSquadron == nullptr || other->m_targetSquadID != m_pSquadron->getID()) {
    m_targetSquadID = 0;
    return nullptr;
  }
  return other;
}

FormHyperspaceGateCommand::RU FormHyperspaceGateCommand::costOfSettingUpGate(const Squadron* squadron) {
  const Ship* first = squadron != nullptr ? squadron->getFirstShip() : nullptr;
  const auto* record = first != nullptr ? dynamic_cast<const FormHyperspaceGateCommandStaticInfo*>(
                                              first->getStatic()->m_config.getCommandStaticInfo(COMMAND_FormHyperspaceGate))
                                        : nullptr;
  if (record == nullptr) return RU{};
  // Multiplies in 64 bits and caps before narrowing. With 10 fraction bits a cost of 500 becomes
  // 512000 raw, while 3000000 would give 3072000000, beyond the 32-bit range, and is held at the
  // maximum.
  const int64_t raw = std::min<int64_t>(static_cast<int64_t>(record->m_value0) * RU::ONE,
                                        std::numeric_limits<int32_t>::max());
  return RU::fromRaw(static_cast<int32_t>(raw));
}

void FormHyperspaceGateCommand::animateShips(int32_t state) {
  for (Sob* sob : m_pSquadron->getShips()) {
    Ship* ship = sob->getShipPtr();
    if (ship == nullptr) continue;
    if (MadState* mad = ship->getMadState()) mad->setState(state);
  }
}

// Leaves the partner id and the transit list as they are; callers that need them cleared do it
// themselves.
void FormHyperspaceGateCommand::close() {
  animateShips(MADS_HyperspaceGateDeActivate);
  m_State = Closed;
}

// Returning true keeps the command active, which is why Closed returns it as well.
bool FormHyperspaceGateCommand::update(float) {
  Squadron* squadron = m_pSquadron;
  FormHyperspaceGateCommand* other = checkPairing();
  switch (m_State) {
    case Forming: {
      if (other == nullptr) {
        close();
        return true;
      }
      if (!m_payedTheSetUpCost) {
        // The first of the pair to get here pays for both.
        m_payedTheSetUpCost = true;
        // Both flags are set before the funds are checked. If the owner cannot pay, the id cleared
        // below makes the partner's next check fail, so it closes too instead of opening unpaid.
        other->m_payedTheSetUpCost = true;
        if (Player* owner = squadron->getPlayerOwner()) {
          const RU cost = m_commandOrigin == CO_Script ? RU{} : costOfSettingUpGate(squadron);
          if (owner->getNumResourceUnitsFixedPoint() < cost) {
            m_targetSquadID = 0;
            close();
            return true;
          }
          owner->decreaseResourceUnits(cost);
          const Ship* first = squadron->getFirstShip();
          const auto* move = first != nullptr ? dynamic_cast<const MoveCommandStaticInfo*>(
                                                    first->getStatic()->m_config.getCommandStaticInfo(COMMAND_Move))
                                              : nullptr;
          if (move == nullptr || move->m_plainMove) squadron->disableCommands();
        }
      }
      // The gate ship stays where it is and turns to face its partner.
      Squadron* partner = getTargetGate();
      Formation* formation = squadron->getMainFormation();
      Ship* lead = partner != nullptr ? partner->getLeadShip() : nullptr;
      // Only the turn depends on these two; without a formation or a partner's lead ship the gate
      // still opens.
      if (formation != nullptr && lead != nullptr) {
        // The goal is the squadron's own position, so the move only changes the heading.
        FlyToPoint goal(squadron->getPositionDtrm());
        goal.setPointToTargetState(FormationTargetInfo::PTT_Formation);
        DynamicPoint facing;
        facing.UseSpaceObject(lead);
        goal.setPointToTarget(facing);
        goal.setAngleToTarget(kGatePi);
        goal.setEnforceMaxAngles(false);
        formation->Move(goal);
      }
      animateShips(MADS_HyperspaceGateActivate);
      m_State = Open;
      publishStatus(squadron->getPlayerOwner(), 4, squadron);
      return true;
    }
    case Closed:
      return true;
    case Open:
      if (other == nullptr) {
        close();
        m_shipsInHyperSpace.clear();
        return true;
      }
      // Erasing yields the next element, so the iterator advances inside the body and not in the
      // loop header.
      for (auto it = m_shipsInHyperSpace.begin(); it != m_shipsInHyperSpace.end();) {
        const Ship* ship = (*it)->getShipPtr();
        const Squadron* user = ship != nullptr ? ship->getSquadron() : nullptr;
        // A user's ships count from the gate taking them until they leave hyperspace: while
        // their entry effect runs they are not in hyperspace yet.
        const auto* jump = user != nullptr ? dynamic_cast<const HyperSpaceBaseCommand*>(user->getActiveCommand()) : nullptr;
        const auto* via = dynamic_cast<const HyperSpaceViaGateCommand*>(jump);
        const bool entering = via != nullptr && via->getState() == HyperSpaceViaGateCommand::Entering;
        // A non-null jump implies a non-null user, so the test of jump must come first. Any
        // hyperspace command counts while its squadron is in hyperspace, but only one using a gate
        // counts while entering.
        const bool travelling = jump != nullptr && (user->isInHyperspace() || entering);
        it = travelling ? it + 1 : m_shipsInHyperSpace.erase(it);
      }
      return true;
    default:
      return false;
  }
}

// Checks the pairing itself, so a call can also drop it; that refusal publishes no status, unlike
// the one for lack of funds.
bool FormHyperspaceGateCommand::registerWithGate(const Squadron* user) {
  FormHyperspaceGateCommand* other = checkPairing();
  if (other == nullptr || user == nullptr) return false;
  const Command* active = user->getActiveCommand();
  const RU cost = active != nullptr && active->getCommandOrigin() == CO_Script
                      ? RU{}
                      : HyperSpaceViaGateCommand::getCostOfUsingGate(user, m_pSquadron);
  Player* owner = user->getPlayerOwner();
  // Funds equal to the cost are enough: 300 units pay a cost of 300 and leave 0. A user without an
  // owner is refused whatever the cost.
  if (owner != nullptr && !(owner->getNumResourceUnitsFixedPoint() < cost)) {
    owner->decreaseResourceUnits(cost);
    for (Sob* ship : user->getShips()) {
      // Both ends list the ships, so neither can be replaced while they travel; each end prunes
      // its own list in its own update.
      m_shipsInHyperSpace.push_back(ship);
      other->m_shipsInHyperSpace.push_back(ship);
    }
    return true;
  }
  publishStatus(owner, 6, const_cast<Squadron*>(user));
  return false;
}

// Repeating the order for the current partner is refused, so it does not restart a working gate.
// After a lost pairing the stored id is 0, so an order naming the former partner counts as a new
// one and may replace the closed gate.
bool FormHyperspaceGateCommand::canBeInterrupted(CommandType type, Command* command) {
  if (type != COMMAND_FormHyperspaceGate) return false;
  const auto* other = dynamic_cast<const FormHyperspaceGateCommand*>(command);
  if (other != nullptr && other->m_targetSquadID == m_targetSquadID) return false;
  return m_State == Closed || m_shipsInHyperSpace.empty();
}

// The paid flag and the partner id survive, so forming again does not charge a second time.
void FormHyperspaceGateCommand::resetCommand() {
  cleanUpCommand();
  m_State = Forming;
}

// Falls back to the base's destination once the partner squadron can no longer be found.
const vector3& FormHyperspaceGateCommand::getDestinationDtrm() const {
  const Squadron* partner = getTargetGate();
  return partner != nullptr ? partner->getPositionDtrm() : Command::getDestinationDtrm();
}

const vector3& FormHyperspaceGateCommand::getDestinationVis() const {
  const Squadron* partner = getTargetGate();
  return partner != nullptr ? partner->getPositionVis() : Command::getDestinationVis();
}

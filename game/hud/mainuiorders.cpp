// The command interface's orders: each takes the ships of a selection that are able to carry
// the order out, gathers their squadrons and hands one order to the match; ships that cannot
// carry it out are often sent beside the target first so a mixed selection stays together.

#include <algorithm>
#include <cmath>

#include "game/hud/mainuiimpl.h"
#include "game/hud/upcalls.h"
#include "game/players/player.h"
#include "game/sensors/overlay/orderfeedback.h"
#include "game/sensors/selpredicates.h"
#include "game/sensors/upcalls.h"
#include "game/session/senders.h"
#include "game/ships/ship.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/sob/abilitytype.h"
#include "game/world/sob/sobid.h"

namespace {

// How far beyond the two radii a relative move places the ships.
constexpr float kRelativeMoveGap = 50.0f;

// The able ships of selection for ability, in its order.
Selection able(const Selection& selection, AbilityType ability) {
  Selection out(UntrackedMask);
  selection.getElementsParam(selShipIsCurrentlyAble, &ability, out);
  return out;
}

// The complement of able() by the same predicate, so for one selection and one ability the two
// lists split the ships between them. The orders with targets use it to find the ships that need
// something else to do.
Selection unable(const Selection& selection, AbilityType ability) {
  Selection out(UntrackedMask);
  selection.getElementsNotParam(selShipIsCurrentlyAble, &ability, out);
  return out;
}

// Keeps the objects that pass a plain predicate. It serves the tests that take no ability, such as
// whether an object is attackable, guardable or capturable.
Selection filteredBy(const Selection& selection, bool (*pred)(Sob*)) {
  Selection out(UntrackedMask);
  selection.getElements(pred, out);
  return out;
}

// Wraps one object so that it fits the calls that take a selection. A null object gives an empty
// selection, which those calls then handle as no target.
Selection singleSelection(Sob* sob) {
  Selection out(UntrackedMask);
  if (sob != nullptr) out.push_back(sob);
  return out;
}

// Gives -1 while there is no local player, so callers get an index in every case and need no null
// check of their own.
int32_t localIndex() {
  Player* player = selLocalPlayer();
  return player != nullptr ? player->getPlayerIndex() : -1;
}

// The distinct squadrons of the living ships of selection that the local player owns: an order
// never names another player's squadron, nor one of a ship that died since the click.
SquadronList squadronsOf(const Selection& selection) {
  SquadronList squadrons;
  const int32_t local = localIndex();
  for (Sob* sob : selection) {
    if (sob == nullptr || sob->isDead()) continue;
    Ship* ship = sob->getShipPtr();
    Squadron* squadron = ship != nullptr ? ship->getSquadron() : nullptr;
    // Orders address squadrons, not ships: one able ship is enough to bring its squadron into the
    // list. Objects that are not ships, and ships without a squadron, drop out here, so the result
    // can be empty although the selection was not. That is why the orders test the squadron list
    // again before sending.
    if (squadron != nullptr && squadron->getPlayerIndex() == local) squadrons.push_back(squadron);
  }
  return squadrons;
}

// The player the interface's orders are given for.
unsigned long player() { return static_cast<unsigned long>(localIndex()); }

// Accepts null, so it can guard a pointer that is used right after it. The senders are given a
// target's id only once this has passed.
bool alive(const Sob* sob) { return sob != nullptr && !sob->isDead(); }

// Dereferences without a check, so the object must not be null.
float radiusOf(const Sob* sob) { return sob->GetBoundingSphere().radius; }

}  // namespace

// ---- the ends every order shares --------------------------------------------------------------

bool MainUIImpl::allOneStrikeGroup(const Selection& selection) const {
  // The answer is usually passed on negated, as the last argument of the send calls: true there
  // means the ships are not all of one strike group.
  return hudUpCalls().isSelectionAllOfAStrikeGroup(selection);
}

// Marks ships as just ordered for the overlay. An installed upcall takes precedence over the
// feedback manager, and with neither present the call does nothing, so orders can be given without
// an overlay.
void MainUIImpl::feedback(const Selection& ships) const {
  if (hudUpCalls().registerRecentlyOrderedShips.filled()) hudUpCalls().registerRecentlyOrderedShips(ships);
  else if (OrderFeedbackManager* manager = OrderFeedbackManager::i()) manager->registerRecentlyOrderedShips(ships);
}

// Both hyperspace orders ask this after finding able ships, and send nothing when the answer is
// no.
bool MainUIImpl::localPlayerMayHyperspace() const {
  return hudUpCalls().mayHyperspace();
}

// ---- the simple orders -------------------------------------------------------------------------

void MainUIImpl::issueMoveCommand(const Selection& selection, const vector3& destination, const vector3& origin,
                                  const vector3*) {
  // Filtering by ability comes first because everything after it, the strike group test and the
  // feedback included, should concern the ships that can really move. A selection with no such
  // ship ends here without an order or feedback.
  const Selection ships = able(selection, AB_Move);
  if (ships.empty()) return;
  const SquadronList squadrons = squadronsOf(ships);
  if (!squadrons.empty()) sendMoveOrder(squadrons, destination, origin, player(), false, !allOneStrikeGroup(ships));
  feedback(ships);
}

// The same path as the plain move, down to the AB_Move test; the one difference is the true passed
// after the player, where the plain move passes false. Ships are not tested for an attack ability
// here.
void MainUIImpl::issueMoveAttackCommand(const Selection& selection, const vector3& destination, const vector3& origin,
                                        const vector3*) {
  const Selection ships = able(selection, AB_Move);
  if (ships.empty()) return;
  const SquadronList squadrons = squadronsOf(ships);
  if (!squadrons.empty()) sendMoveOrder(squadrons, destination, origin, player(), true, !allOneStrikeGroup(ships));
  feedback(ships);
}

// This form passes a target id along with the points, while issueWaypointMoveCommand passes a
// start index, a direction and a loop flag. An empty path is rejected before any ship is looked
// at.
void MainUIImpl::issueMoveWaypointCommand(const Selection& selection, const std::vector<vector3>& points, SobID target) {
  if (points.empty()) return;
  const Selection ships = able(selection, AB_Move);
  if (ships.empty()) return;
  const SquadronList squadrons = squadronsOf(ships);
  if (!squadrons.empty()) sendMoveWaypointOrder(squadrons, points, target, player(), !allOneStrikeGroup(ships));
  feedback(ships);
}

void MainUIImpl::issueWaypointMoveCommand(const Selection& selection, const std::vector<vector3>* points,
                                          uint32_t start, bool mode, bool loop, bool leftClick) {
  // The check for an empty path must stay ahead of the send, which calls front() on the points,
  // and front() on an empty vector is undefined.
  if (points == nullptr || points->empty()) return;
  const Selection ships = able(selection, AB_Move);
  if (ships.empty()) return;
  const SquadronList squadrons = squadronsOf(ships);
  // The start point is the path's first; start, mode and loop travel as the order's index,
  // direction and loop flag. A left click's order is marked by its direction bit.
  (void)leftClick;
  if (!squadrons.empty())
    sendMoveWaypointOrder(squadrons, points->front(), *points, static_cast<int>(start), mode, player(), loop,
                          !allOneStrikeGroup(selection));
  feedback(selection);
}

// One ship able to stop is enough: the order then goes to the squadrons of the whole selection,
// not just to those of the able ships. No feedback is registered for a halt.
void MainUIImpl::issueHaltCommand(const Selection& selection) {
  if (able(selection, AB_Stop).empty()) return;
  const SquadronList squadrons = squadronsOf(selection);
  if (!squadrons.empty()) sendHaltOrder(squadrons, player(), !allOneStrikeGroup(selection));
}

void MainUIImpl::issueCloakCommand(const Selection& selection) {
  const Selection ships = able(selection, AB_Cloak);
  if (ships.empty()) return;
  // The order is a toggle for the group as a whole. It switches off only when every able ship is
  // already cloaked; a mixed group is first brought to the same state. With three able ships of
  // which two are cloaked, allOn ends false and the order carries true; with all three cloaked it
  // carries false.
  bool allOn = true;
  for (Sob* sob : ships) allOn = allOn && cloakOn(sob->getShipPtr());
  const SquadronList squadrons = squadronsOf(selection);
  if (!squadrons.empty()) sendCloakOrder(squadrons, !allOn, player());
}

void MainUIImpl::issueDefenseFieldCommand(const Selection& selection) {
  const Selection ships = able(selection, AB_DefenseField);
  if (ships.empty()) return;
  // Works like the cloak toggle: one able ship with its field down makes the order switch the
  // fields on, and only a group with all fields up is switched off. Starting from true is sound
  // because the list is known not to be empty.
  bool allOn = true;
  for (Sob* sob : ships)
    allOn = allOn && defenseFieldOn(sob->getShipPtr());
  const SquadronList squadrons = squadronsOf(selection);
  if (!squadrons.empty()) sendDefenseFieldOrder(squadrons, !allOn, player());
}

void MainUIImpl::issueParadeCommand(const Selection& selection) {
  const Selection ships = able(selection, AB_Parade);
  if (ships.empty()) return;
  const SquadronList squadrons = squadronsOf(ships);
  // The default SobID stands in the target's place, as this form of the order has no object to
  // parade around.
  if (!squadrons.empty()) sendParadeOrder(squadrons, SobID(), player(), !allOneStrikeGroup(selection));
  feedback(selection);
}

// The form without targets: it sends an empty resource selection and leaves the rest of the
// selection where it is. The overload with targets also gives the other ships something to do.
void MainUIImpl::issueHarvestCommand(const Selection& selection) {
  const Selection ships = able(selection, AB_Harvest);
  if (ships.empty()) return;
  const SquadronList squadrons = squadronsOf(ships);
  if (!squadrons.empty())
    sendResourceOrder(squadrons, Selection(UntrackedMask), player(), !allOneStrikeGroup(selection));
  feedback(selection);
}

void MainUIImpl::issueDropMinesCommand(const Selection& selection, const vector3& origin, const vector3& destination,
                                       const vector3& corner) {
  const Selection ships = able(selection, AB_Mine);
  if (ships.empty()) return;
  const SquadronList squadrons = squadronsOf(ships);
  if (!squadrons.empty()) sendLayMinesOrder(squadrons, origin, destination, corner, player());
  feedback(ships);
}

void MainUIImpl::issueDockCommand(const Selection& selection) {
  // Docking uses its own predicate instead of able(). With no host chosen, the order carries a
  // default SobID, and its last argument is fixed to true whether or not the ships form one strike
  // group.
  const Selection ships = filteredBy(selection, selShipCanDock);
  if (ships.empty()) return;
  const SquadronList squadrons = squadronsOf(ships);
  if (!squadrons.empty()) sendDockOrder(squadrons, SobID(), player(), true);
  feedback(selection);
}

void MainUIImpl::issueHyperspaceCommand(const Selection& selection, const vector3& destination, const vector3& origin) {
  const Selection ships = able(selection, AB_Hyperspace);
  // Able ships alone are not enough: the player as a whole must also be allowed to jump. When
  // either condition fails, nothing is sent and no feedback appears.
  if (ships.empty() || !localPlayerMayHyperspace()) return;
  const SquadronList squadrons = squadronsOf(ships);
  if (!squadrons.empty())
    sendHyperspaceOrder(squadrons, destination, origin, false, player(), !allOneStrikeGroup(ships));
  feedback(ships);
}

// Needs its own ability, AB_HyperspaceViaGate, so a ship may qualify here without qualifying for a
// free jump, and the other way round. The gate is passed on by id and is not checked here.
void MainUIImpl::issueHyperspaceViaGateCommand(const Selection& selection, SobID gate) {
  const Selection ships = able(selection, AB_HyperspaceViaGate);
  if (ships.empty() || !localPlayerMayHyperspace()) return;
  const SquadronList squadrons = squadronsOf(ships);
  if (!squadrons.empty()) sendHyperspaceViaGateOrder(squadrons, gate, player());
  feedback(ships);
}

// The ships concerned are those that accept docking. This overload ties the rally point to an
// object, the next one to a position in space; neither registers feedback.
void MainUIImpl::setRallyPoint(const Selection& selection, SobID object) {
  const Selection ships = able(selection, AB_AcceptDocking);
  if (ships.empty()) return;
  const SquadronList squadrons = squadronsOf(ships);
  if (!squadrons.empty()) sendSetRallyPointOrder(squadrons, player(), object);
}

void MainUIImpl::setRallyPoint(const Selection& selection, const vector3& destination, const vector3&) {
  const Selection ships = able(selection, AB_AcceptDocking);
  if (ships.empty()) return;
  const SquadronList squadrons = squadronsOf(ships);
  if (!squadrons.empty()) sendSetRallyPointOrder(squadrons, player(), destination);
}

// ---- moves beside an object and attacks ------------------------------------------------------

void MainUIImpl::doRelativeMove(const Selection& ships, const Selection& targets, bool allOneStrikeGroupFlag) {
  // Both lists may arrive empty, since callers pass filtered selections without always testing
  // them. Only the first target counts: the ships are placed relative to that one object.
  if (ships.empty() || targets.empty()) return;
  Sob* target = targets[0];
  if (!alive(target)) return;
  vector3 centre;
  ships.getInterpolatedExtents(nullptr, nullptr, &centre);
  // The largest ship sets the distance for the whole group, so that even its bounding sphere stays
  // clear of the target's.
  float largest = 0.0f;
  for (Sob* sob : ships) largest = std::max(largest, radiusOf(sob));
  // The offset points from the target to the group's centre, so the ships stop on the side they
  // come from and need not pass through the object. Clearing y keeps the place level with the
  // target.
  vector3 offset = centre - target->getPosition();
  offset.y = 0.0f;
  const float length = offset.length();
  // Ships straight above or below the object have no horizontal direction: they go along z.
  const vector3 direction = length > 0.0f ? offset * (1.0f / length) : vector3(0.0f, 0.0f, 1.0f);
  // An example: the centre lies 300 in x, 40 in y and 400 in z from the target. Without y the
  // length is 500 and the direction (0.6, 0, 0.8). With a largest ship radius of 30 and a target
  // radius of 120 the distance is 30 + 120 + 50 = 200, which gives the offset (120, 0, 160).
  offset = direction * (std::fabs(largest) + std::fabs(radiusOf(target)) + kRelativeMoveGap);
  const SquadronList squadrons = squadronsOf(ships);
  if (!squadrons.empty())
    sendMoveToSobOrder(squadrons, target->getSobID(), offset, centre, player(), !allOneStrikeGroupFlag);
  feedback(ships);
}

void MainUIImpl::issueRelativeMoveCommand(const Selection& selection, SobID target) {
  // The id is resolved at the moment of the order, so an object that has died in the meantime ends
  // the command here.
  Sob* object = target.getAliveSobPtr();
  if (object == nullptr) return;
  const Selection ships = able(selection, AB_Move);
  doRelativeMove(ships, singleSelection(object), allOneStrikeGroup(ships));
  feedback(ships);
}

// The shared end of the attack orders. It filters the attackers itself, by AB_SpecialAttack or
// AB_Attack, so callers can hand over an unfiltered selection. The strike group flag comes from
// the caller and describes the selection the caller judged, not the filtered ships.
void MainUIImpl::doAttackCommand(const Selection& attackers, const Selection& targets, bool special,
                                 bool allOneStrikeGroupFlag) {
  const Selection ships = able(attackers, special ? AB_SpecialAttack : AB_Attack);
  if (ships.empty()) return;
  const SquadronList squadrons = squadronsOf(ships);
  if (!squadrons.empty() && !targets.empty())
    sendAttackOrder(squadrons, targets, special, player(), !allOneStrikeGroupFlag);
  feedback(ships);
}

void MainUIImpl::issueAttackCommand(const Selection& selection, const Selection& targets, bool special) {
  doAttackCommand(selection, targets, special, allOneStrikeGroup(selection));
  feedback(selection);
}

// ---- the click forms: the clicked objects are the targets, the selection the actors ---------

void MainUIImpl::IssueAttackCommand(const Selection& clicked) {
  const Selection targets = filteredBy(clicked, selIsSobAttackable);
  if (targets.empty()) return;
  const Selection& selected = selector->getSelected();
  doAttackCommand(selected, targets, false, allOneStrikeGroup(selected));
  feedback(selected);
}

void MainUIImpl::IssueForceAttackCommand(const Selection& clicked) {
  Selection targets = filteredBy(clicked, selIsSobForceAttackable);
  const Selection& selected = selector->getSelected();
  // Never the ships of the squadrons that attack.
  for (Sob* sob : selected) {
    Ship* ship = sob->getShipPtr();
    // Whole squadrons are taken out of the targets, not just the selected ships: with one ship of
    // a squadron of five selected, a click that covers all five leaves none of them as a target.
    if (ship != nullptr && ship->getSquadron() != nullptr) targets.truncate(ship->getSquadron()->getShips());
  }
  if (targets.empty()) return;
  doAttackCommand(selected, targets, false, allOneStrikeGroup(selected));
  feedback(selected);
}

void MainUIImpl::IssueSpecialAttackCommand(const Selection& clicked) {
  const Selection targets = filteredBy(clicked, selIsSobAttackable);
  if (targets.empty()) return;
  const Selection& selected = selector->getSelected();
  // Index 0 means no particular special attack is chosen, so every ship with the ability takes
  // part.
  if (specialAttackIndex == 0) {
    doAttackCommand(selected, targets, true, allOneStrikeGroup(selected));
    feedback(selected);
    return;
  }
  Selection attackers(UntrackedMask);
  for (Sob* sob : able(selected, AB_SpecialAttack)) {
    Ship* ship = sob->getShipPtr();
    // The stored index counts from one because zero is taken, while the ship's own index is used
    // from zero. A specialAttackIndex of 2 therefore picks the ships for which the upcall returns
    // 1.
    if (ship != nullptr && hudUpCalls().specialAttackIndex(ship) + 1 == specialAttackIndex) attackers.push_back(sob);
  }
  if (attackers.empty()) return;
  doAttackCommand(attackers, targets, true, allOneStrikeGroup(attackers));
  feedback(attackers);
}

void MainUIImpl::IssueGuardCommand(const Selection& clicked) {
  const Selection targets = filteredBy(clicked, selIsSobGuardable);
  if (!targets.empty()) issueGuardCommand(selector->getSelected(), targets);
}

void MainUIImpl::IssueRepairCommand(const Selection& clicked) {
  const Selection targets = filteredBy(clicked, selIsLatchRepairable);
  if (!targets.empty()) issueRepairCommand(selector->getSelected(), targets);
}

void MainUIImpl::IssueDockCommand(const Selection& clicked) {
  Selection hosts(UntrackedMask);
  // The predicate takes the ability by pointer, so it needs a variable whose address can be
  // passed.
  AbilityType accept = AB_AcceptDocking;
  for (Sob* sob : clicked) {
    // A host must be a ship, able to accept docking at this moment and not an enemy. The type is
    // tested first, so the ability test is not reached for other objects.
    if (sob->getShipPtr() != nullptr && selShipIsCurrentlyAble(sob, &accept) && !selIsSobEnemy(sob)) hosts.push_back(sob);
  }
  if (!hosts.empty()) issueDockCommand(selector->getSelected(), hosts);
}

void MainUIImpl::IssueCaptureCommand(const Selection& clicked) {
  const Selection targets = filteredBy(clicked, selIsSobCapturable);
  if (targets.empty()) return;
  Sob* first = targets[0];
  Ship* ship = nullptr;
  // A click may land on a subsystem instead of the hull. The capture order needs a ship, so a
  // subsystem is resolved to the ship it belongs to; an object of any other type leaves ship null
  // and no order is given.
  if (first->getSobType() == SobType::Ship) ship = first->getShipPtr();
  else if (first->getSobType() == SobType::SubSystem) ship = sensorsUpCalls().subsystemShip(first);
  if (ship != nullptr) issueCaptureCommand(selector->getSelected(), ship);
}

void MainUIImpl::IssueHyperspaceCommand(const Selection& clicked) {
  const Selection gates = filteredBy(clicked, selIsSobReadyHyperspaceGate);
  // Of several ready gates the first is used, since the order names a single one.
  if (!gates.empty()) issueHyperspaceViaGateCommand(selector->getSelected(), gates[0]->getSobID());
}

// ---- orders with targets ------------------------------------------------------------------------

void MainUIImpl::issueGuardCommand(const Selection& selection, const Selection& targets) {
  // The flag is taken from the full selection before it is split, so that the side move and the
  // guard order carry the same answer.
  const bool whole = allOneStrikeGroup(selection);
  if (!targets.empty()) {
    const Selection others = unable(selection, AB_Guard);
    // The side move comes before the test for guards, so a selection without a single guard still
    // moves to the target.
    if (!others.empty()) doRelativeMove(others, targets, whole);
  }
  const Selection guards = able(selection, AB_Guard);
  if (guards.empty()) return;
  const SquadronList squadrons = squadronsOf(guards);
  if (!squadrons.empty()) sendGuardOrder(squadrons, targets, player(), !whole);
  feedback(selection);
}

void MainUIImpl::issueRepairCommand(const Selection& selection, const Selection& targets) {
  if (!targets.empty()) {
    const Selection others = unable(selection, AB_Repair);
    // False becomes true when doRelativeMove negates it, the same value the repair order below
    // passes as its last argument. Both halves of the selection are thus treated alike, whatever
    // strike group they belong to.
    if (!others.empty()) doRelativeMove(others, targets, false);
  }
  const Selection repairers = able(selection, AB_Repair);
  // The targets are filtered again because this method can be called directly, without the click
  // form that has already filtered them.
  const Selection repairable = filteredBy(targets, selIsLatchRepairable);
  if (repairers.empty() || repairable.empty()) return;
  const SquadronList squadrons = squadronsOf(repairers);
  if (!squadrons.empty()) sendRepairOrder(squadrons, repairable, player(), true);
  feedback(repairers);
}

void MainUIImpl::issueCaptureCommand(const Selection& selection, Ship* target) {
  if (target == nullptr || !alive(target)) return;
  const bool whole = allOneStrikeGroup(selection);
  const Selection targets = singleSelection(target);
  const Selection others = unable(selection, AB_Capture);
  // Ships that cannot capture attack the target instead of moving beside it. They do so even when
  // no ship of the selection can capture.
  if (!others.empty()) doAttackCommand(others, targets, false, whole);
  const Selection capturers = able(selection, AB_Capture);
  if (capturers.empty()) return;
  const SquadronList squadrons = squadronsOf(capturers);
  if (!squadrons.empty()) sendCaptureOrder(squadrons, target->getSobID(), player(), !whole);
  feedback(capturers);
}

void MainUIImpl::issueSalvageCommand(const Selection& selection, Ship* target) {
  if (target == nullptr || !alive(target)) return;
  const bool whole = allOneStrikeGroup(selection);
  const Selection targets = singleSelection(target);
  const Selection others = unable(selection, AB_Salvage);
  // Unlike for a capture, the remaining ships do not fire on the target but take a place beside
  // it.
  if (!others.empty()) doRelativeMove(others, targets, whole);
  const Selection salvagers = able(selection, AB_Salvage);
  if (salvagers.empty()) return;
  const SquadronList squadrons = squadronsOf(salvagers);
  if (!squadrons.empty()) sendSalvageOrder(squadrons, target->getSobID(), player(), !whole);
  feedback(salvagers);
}

void MainUIImpl::issueDockCommand(const Selection& selection, const Selection& targets) {
  const bool whole = allOneStrikeGroup(selection);
  const Selection hosts = able(targets, AB_AcceptDocking);
  // Without a host able to accept docking nothing happens at all, so this test must come before
  // the side move.
  if (hosts.empty()) return;
  const Selection others = unable(selection, AB_Dock);
  if (!others.empty()) doRelativeMove(others, targets, whole);
  Selection dockers = filteredBy(selection, selShipCanDock);
  // A selected host must not be told to dock with itself or with another of the hosts, so the
  // hosts leave the list of dockers.
  dockers.truncate(hosts);
  if (dockers.empty()) return;
  Ship* host = hosts[0]->getShipPtr();
  Selection turnedAway(UntrackedMask);
  // Each docker is checked against the first host, the one the order will name. Rejected ships are
  // collected apart because the list being walked must not change during the loop.
  for (Sob* sob : dockers) {
    Ship* ship = sob->getShipPtr();
    const bool received =
        ship != nullptr && hudUpCalls().canReceiveShip(host, ship);
    if (!received) turnedAway.push_back(sob);
  }
  dockers.truncate(turnedAway);
  // The ships turned away go beside the object under the mouse, not beside the targets passed in.
  // With nothing under the mouse doRelativeMove returns at once and they stay where they are.
  if (!turnedAway.empty()) doRelativeMove(turnedAway, selector->getMouseOver(), whole);
  const SquadronList squadrons = squadronsOf(dockers);
  if (!squadrons.empty() && alive(host)) sendDockOrder(squadrons, host->getSobID(), player(), !whole);
  feedback(selection);
}

// Splits the selection three ways: harvesters gather, ships that pass the escort test guard the
// harvesters, and the rest move beside the target.
void MainUIImpl::issueHarvestCommand(const Selection& selection, const Selection& targets) {
  const bool split = !allOneStrikeGroup(selection);
  Selection others = unable(selection, AB_Harvest);
  AbilityType escortAbilities[2] = {AB_AcceptDocking, AB_Guard};
  Selection escorts(UntrackedMask);
  others.getElementsParam(selShipIsCurrentlyAbleExt, escortAbilities, escorts);
  // Escorts leave the rest here, as they would otherwise get a move order right after their guard
  // order.
  others.truncate(escorts);
  const Selection harvesters = able(selection, AB_Harvest);
  // Without a harvester there is nothing to escort, so the method ends before any ship is moved.
  if (harvesters.empty()) return;
  const SquadronList escortSquadrons = squadronsOf(escorts);
  if (!escortSquadrons.empty()) {
    sendGuardOrder(escortSquadrons, harvesters, player(), split);
    feedback(escorts);
  }
  // The helper expects the flag the other way round and negates it itself, hence the second
  // negation here.
  doRelativeMove(others, targets, !split);
  const Selection resources = filteredBy(targets, selIsSobHarvestable);
  if (resources.empty()) return;
  const SquadronList squadrons = squadronsOf(harvesters);
  // The order goes even when none of the resources is alive any more: the harvesters then look
  // for their own.
  if (!squadrons.empty()) sendResourceOrder(squadrons, resources, player(), split);
  feedback(harvesters);
}

void MainUIImpl::issueFormHyperspaceGateCommand(const Selection& selection, const Selection& partners) {
  const Selection mine = able(selection, AB_FormHyperspaceGate);
  const Selection theirs = able(partners, AB_FormHyperspaceGate);
  if (mine.empty() || theirs.empty()) return;
  // One squadron forms the gate with one partner: the first able ship on each side decides which.
  // All ships of the first ship's squadron are passed on, whether or not they were selected.
  Ship* first = mine[0]->getShipPtr();
  Squadron* squadron = first != nullptr ? first->getSquadron() : nullptr;
  if (squadron == nullptr) return;
  const SquadronList squadrons = squadronsOf(squadron->getShips());
  if (!squadrons.empty() && alive(theirs[0])) sendFormHyperspaceGateOrder(squadrons, theirs[0]->getSobID(), player());
  feedback(squadron->getShips());
}

// Ships and subsystems retire through separate orders, so neither part ends the method early: a
// selection holding just subsystems still gets its order, and a mixed one sends both.
void MainUIImpl::issueRetireCommand(const Selection& selection) {
  const Selection ships = able(selection, AB_Retire);
  const SquadronList squadrons = squadronsOf(ships);
  if (!squadrons.empty()) sendRetireOrder(squadrons, player());
  const Selection subsystems = filteredBy(selection, selIsRetireableSubSystem);
  if (!subsystems.empty()) sendRetireSubSystemsOrder(subsystems, player());
  feedback(selection);
}

void MainUIImpl::issueHotkeyGroupCommand(Selection* selection, int32_t group) {
  // Group assignment is handled by the selector and sends no order from here. A null selection is
  // ignored.
  if (selection != nullptr) selector->groupHandleHotkeyAssignment(*selection, group);
}

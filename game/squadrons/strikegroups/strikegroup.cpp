/*
 * Runs strike groups: squadrons that hold slots in a formation tree copied from a named one.
 * form() orders the candidates, creates the group, hands it to the universe and passes each
 * squadron to addSquadronToStrikeGroup(), which decides whether it joins, repairs or is left out.
 * The member list, the slots in m_formation and each squadron's pointer to its group must agree,
 * so join() and removeSquadron() touch all three. Losses only raise m_squadronsRemoved; update()
 * later rebuilds the slots in one go. While m_groupInCombat is set, no stations are given out.
 */
#include "game/squadrons/strikegroups/strikegroup.h"

#include <algorithm>
#include <utility>

#include "app/savegame/savegamedata.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationcommand.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/strikegroups/strikegroupformation.h"
#include "game/squadrons/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/sob/selection.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

namespace {

SaveObject* constructGroup(SaveGameData* data) { return new StrikeGroup(data); }

// The order types a joining squadron is asked about.
constexpr int32_t kJoinOrderMove = 1;
constexpr int32_t kJoinOrderRepair = 30;
// A group re-slots after a loss on every such step, phased by its first member's lead ship.
constexpr uint32_t kReslotSteps = 32;

bool movesAsAGroup(const Squadron& squadron) {
  const Ship* first = squadron.getFirstShip();
  if (first == nullptr) return false;
  // The cast gives null when the ship has no move configuration or one of another kind; both mean
  // that the squadron cannot join, as does a plain move.
  const auto* info =
      dynamic_cast<const MoveCommandStaticInfo*>(first->getStatic()->m_config.getCommandStaticInfo(COMMAND_Move));
  return info != nullptr && !info->m_plainMove;
}

bool centreAttacking(const Squadron& squadron) {
  const Formation* formation = squadron.getMainFormation();
  return formation != nullptr && formation->getCommand() != nullptr && formation->getCommand()->getType() == FC_Attack &&
         squadron.isAttacking();
}

vector3 unitOrForward(const vector3& v) {
  // Written as a negated comparison so that a NaN length also takes the fallback, and a zero
  // vector is never normalised.
  if (!(v.length() > 0.0f)) return vector3(0.0f, 0.0f, 1.0f);
  vector3 unit = v;
  unit.Normalize();
  return unit;
}

template <class List>
StrikeGroup* form(const List& given, const std::string& name) {
  std::vector<Squadron*> squadrons(given.begin(), given.end());
  if (squadrons.empty()) return nullptr;
  // The others' ships: what a repairing squadron is sent to repair.
  Selection others(UntrackedMask);
  vector3 centroid;
  for (std::size_t i = 0; i < squadrons.size(); ++i) {
    if (i > 0)
      for (Sob* ship : squadrons[i]->getShips()) others.push_back(ship);
    centroid += squadrons[i]->getPositionDtrm();
  }
  centroid *= 1.0f / static_cast<float>(squadrons.size());
  // Squadrons nearest the centroid are added first. With positions 0, 10 and 50 on one axis the
  // centroid is 20, the squared distances are 400, 100 and 900, and the order becomes 10, 0, 50.
  // The stable sort keeps the given order for equal distances, so the result is the same on every
  // machine.
  std::stable_sort(squadrons.begin(), squadrons.end(), [&](const Squadron* a, const Squadron* b) {
    return (a->getPositionDtrm() - centroid).lengthSquared() < (b->getPositionDtrm() - centroid).lengthSquared();
  });
  StrikeGroupFormation* formation = StrikeGroupFormationManager::getInstance()->getFormation(name);
  // A formation without a tree has nothing to copy: no group forms.
  if (formation == nullptr || formation->getRootNode() == nullptr) return nullptr;
  auto* group = new StrikeGroup(formation->getRootNode(), name);
  if (universe != nullptr) universe->addStrikeGroup(group);
  // A squadron may be turned away here, so the group can come back empty; update() then returns
  // false for it.
  for (Squadron* squadron : squadrons) addSquadronToStrikeGroup(squadron, group, others);
  return group;
}

}  // namespace

// ---- life ---------------------------------------------------------------------------------------

StrikeGroup::StrikeGroup(const StrikeGroupFormationNode* root, std::string name)
    : SaveObject(true),
      m_formation(root != nullptr ? new StrikeGroupFormationNode(*root, nullptr) : nullptr),
      m_strikeGroupName(std::move(name)) {
  // Registered before the first member joins, so that no removal is missed.
  m_allSquadrons.Register_Observer(this);
}

// Observers are not part of the list's saved chunk, so a loaded group has to register itself
// again.
StrikeGroup::StrikeGroup(SaveGameData*) : SaveObject(true) { m_allSquadrons.Register_Observer(this); }

StrikeGroup::~StrikeGroup() {
  // Unregistering comes first so that the clear() below does not call back into a group that is
  // being destroyed. The members' pointers are reset while the list still names them.
  m_allSquadrons.Remove_Observer(this);
  for (Squadron* squadron : m_allSquadrons) squadron->unsetStrikeGroupPointer(this);
  m_allSquadrons.clear();
  delete m_formation;
}

bool StrikeGroup::install() {
  return SaveObjectRegistryInstall("StrikeGroup", &constructGroup) && StrikeGroupFormationNode::install();
}

void StrikeGroup::fillUpCalls(WorldUpCalls& world, SquadronsUpCalls& squadrons) {
  world.setStrikeGroupID = [](StrikeGroup* group, uint32_t id) { group->setID(id); };
  // update() ignores the step length, so the value passed here has no effect.
  world.updateStrikeGroup = [](StrikeGroup* group) { return group->update(0.1f); };
  world.deleteStrikeGroup = [](StrikeGroup* group) { delete group; };
  squadrons.leaveStrikeGroup = [](StrikeGroup* group, Squadron* squadron) { group->removeSquadron(squadron); };
  squadrons.isStrikeGroupCentre = [](const StrikeGroup* group, const Squadron* squadron) {
    return group->getCentreSquadron() == squadron;
  };
  // A repairer joins no strike group: it repairs the members instead.
  squadrons.orderRepair = [](Squadron& squadron, const Selection& targets, uint32_t player) {
    squadron.orderRepairCommand(targets, player, Command::CO_Game, vector3::zero);
  };
}

// The row count 7 is repeated in save() and restore(); adding or removing a row means changing all
// three.
const SaveData StrikeGroup::kSaveRows[7] = {
    VR2_SAVE_ROW(StrikeGroup, m_allSquadrons, 1, sizeof(SquadronList), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(StrikeGroup, m_formation, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(StrikeGroup, m_squadronsRemoved, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(StrikeGroup, m_groupInCombat, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(StrikeGroup, m_destination, 3, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(StrikeGroup, m_strikeGroupName, 1, sizeof(std::string), SK_Strings, SDF_Deterministic),
    VR2_SAVE_ROW(StrikeGroup, m_id, 1, 4, SK_Records, SDF_Deterministic),
};

bool StrikeGroup::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "StrikeGroup", kSaveRows, 7);
}

bool StrikeGroup::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "StrikeGroup", kSaveRows, 7)) return false;
  // Both flags are read as raw bytes, so they are brought to a proper bool before anything tests
  // them.
  SaveNormaliseBool(m_squadronsRemoved);
  SaveNormaliseBool(m_groupInCombat);
  // A saved reference can name an object of another class. The pointer is cleared before failing
  // so that the destructor does not delete that object as a formation node; its kind is read first
  // for the message.
  if (m_formation != nullptr && SaveObjectAs<StrikeGroupFormationNode>(m_formation) == nullptr) {
    const char* kind = SaveObjectKind(m_formation);
    m_formation = nullptr;
    return data->fail("the chunk StrikeGroup refers to a %s in m_formation", kind);
  }
  return true;
}

void StrikeGroup::Notify_Removal(Squadron* squadron) {
  // Only a squadron without ships counts as a loss here. One that leaves with ships is flagged by
  // removeSquadron() instead.
  if (squadron != nullptr && squadron->getShipCount() == 0) m_squadronsRemoved = true;
}

// ---- forming and splitting ----------------------------------------------------------------

StrikeGroup* StrikeGroup::formStrikeGroupFrom(const SquadronList& squadrons, const std::string& name) {
  return form(squadrons, name);
}

StrikeGroup* StrikeGroup::formStrikeGroupFrom(const std::vector<Squadron*>& squadrons, const std::string& name) {
  return form(squadrons, name);
}

void addSquadronToStrikeGroup(Squadron* squadron, StrikeGroup* group, const Selection& others) {
  if (squadron == nullptr || group == nullptr) return;
  // Repair ability is tested before movement, so a squadron capable of both gets a repair order
  // and does not join.
  if (squadron->canExecuteOrder(kJoinOrderRepair)) {
    squadronsUpCalls().orderRepair(*squadron, others, static_cast<uint32_t>(squadron->getPlayerIndex()));
    return;
  }
  if (!squadron->canExecuteOrder(kJoinOrderMove) || squadron->getShipCount() == 0 || !movesAsAGroup(*squadron)) return;
  // A parade order is replaced by idling before the squadron joins.
  if (squadron->getPlayerOwner() != nullptr && squadron->getActiveCommand() != nullptr &&
      squadron->getActiveCommand()->getCommandType() == COMMAND_Parade)
    squadron->orderIdleCommand(static_cast<uint32_t>(squadron->getPlayerIndex()), Command::CO_Game);
  group->addSquadron(squadron);
  squadron->resetCommand();
}

// Appends each group once, in the order of its first squadron in the list. For A, C, B, D with A
// and B in one group, C in none and D in another, A yields the first group and drops B as well, C
// is discarded, and D yields the second.
void StrikeGroup::convertSquadronListIntoStrikeGroups(const SquadronList& squadrons, std::vector<StrikeGroup*>& out) {
  std::vector<Squadron*> rest(squadrons.begin(), squadrons.end());
  while (!rest.empty()) {
    StrikeGroup* group = rest.front()->getStrikeGroup();
    if (group == nullptr) {
      rest.erase(rest.begin());
      continue;
    }
    out.push_back(group);
    const Squadron* first = rest.front();
    // Dropping the first squadron by name makes the loop advance even if the group's list does not
    // hold it.
    std::erase_if(rest, [&](const Squadron* s) { return s == first || group->m_allSquadrons.contains(s); });
  }
}

void StrikeGroup::splitFromParentStrikeGroups(const SquadronList& squadrons) {
  std::vector<StrikeGroup*> groups;
  convertSquadronListIntoStrikeGroups(squadrons, groups);
  for (StrikeGroup* group : groups) {
    // A group in combat is left whole, even when only some of its members are listed.
    if (group->m_formation != nullptr && group->m_groupInCombat) continue;
    SquadronList leaving(SquadronList::SL_NoObserve);
    std::vector<Squadron*> staying;
    // Members are sorted into separate lists first, because removing them changes the list being
    // walked.
    for (Squadron* member : group->m_allSquadrons) {
      if (squadrons.contains(member))
        leaving.push_back(member);
      else
        staying.push_back(member);
    }
    // When the whole group is listed there is nothing to split off, and it stays as it is.
    if (staying.empty()) continue;
    Squadron::removeAllFromTheirStrikeGroup(leaving);
    // The rest move to a new group in the same formation; the old one, now empty, goes at its
    // next step.
    const std::string name = group->m_strikeGroupName;
    // form() works out a new centroid from those who stay, so a different squadron may now be the
    // most central.
    formStrikeGroupFrom(staying, name);
  }
}

bool StrikeGroup::isSelectionAllOfAStrikeGroup(const Selection& selection) {
  SquadronList squadrons(SquadronList::SL_NoObserve);
  squadrons.convert(selection);
  std::vector<StrikeGroup*> groups;
  convertSquadronListIntoStrikeGroups(squadrons, groups);
  // Squadrons without a group are ignored, and a selection that touches no group gives true. When
  // several groups are touched, each must be selected completely.
  for (const StrikeGroup* group : groups)
    for (const Squadron* member : group->m_allSquadrons)
      if (!squadrons.contains(member)) return false;
  return true;
}

// ---- members ------------------------------------------------------------------------------------

void StrikeGroup::join(Squadron* squadron) {
  // The list refuses duplicates by itself, but the formation has no such check here, which is why
  // addSquadron() turns members away beforehand.
  m_allSquadrons.push_back(squadron);
  if (m_formation != nullptr) {
    // Each join also resets the destination to a point just ahead of the centre squadron's lead
    // ship, so newDestination() first compares against the way that ship is facing.
    m_formation->addSquadron(squadron);
    if (const Squadron* centre = getCentreSquadron())
      if (const Ship* lead = centre->getLeadShip()) m_destination = lead->getPosition() + lead->getHeading();
  }
  squadron->addToStrikeGroup(this);
}

void StrikeGroup::addSquadron(Squadron* squadron) {
  // A member joining again would hold two slots and then leave through addToStrikeGroup.
  if (squadron == nullptr || squadron->getStrikeGroup() == this) return;
  join(squadron);
}

void StrikeGroup::removeSquadron(Squadron* squadron) {
  // The vacated slot is not closed up at once; the flag makes update() do that on a later step.
  m_squadronsRemoved = true;
  squadron->unsetStrikeGroupPointer(this);
  m_allSquadrons.remove(squadron);
  if (m_formation != nullptr) m_formation->removeSquadron(squadron);
}

bool StrikeGroup::update(float) {
  // Combat begins when the centre squadron attacks, but ends only once no node of the tree is
  // fighting, so the group does not re-form as soon as its centre stops.
  if (m_formation != nullptr) {
    const Squadron* centre = getCentreSquadron();
    if (centre != nullptr && centreAttacking(*centre))
      m_groupInCombat = true;
    else if (m_groupInCombat)
      m_groupInCombat = m_formation->isNodeInCombatOrAreChildrenInCombat();
  }
  if (m_allSquadrons.empty()) return false;
  const Ship* lead = m_allSquadrons[0]->getLeadShip();
  // Without a lead ship the flag stays raised, and the re-slotting waits for a later step.
  if (!m_squadronsRemoved || lead == nullptr) return true;
  const uint32_t frame = universe != nullptr ? universe->getFrameCount() : 0u;
  // Adding the ship's number spreads the groups' work over different frames. With number 5 the
  // slots are rebuilt on frames 27, 59, 91 and so on, so a loss on frame 30 waits until 59.
  if ((frame + lead->getSobID().getNumberPartOfID()) % kReslotSteps != 0) return true;
  m_squadronsRemoved = false;
  // The tree is emptied and refilled in list order so that survivors move into the gaps.
  if (m_formation != nullptr) m_formation->removeAllSquadrons();
  // Resetting a command may change nothing of the list, but walk a copy all the same.
  const std::vector<Squadron*> members(m_allSquadrons.begin(), m_allSquadrons.end());
  for (Squadron* member : members) {
    if (m_formation != nullptr) m_formation->addSquadron(member);
    member->resetCommand();
  }
  return true;
}

Squadron* StrikeGroup::getCentreSquadron() const { return m_formation != nullptr ? m_formation->getSquadron() : nullptr; }

bool StrikeGroup::getSquadronStation(const Squadron* squadron, Squadron*& leader, vector3& offset) const {
  // Returning false leaves both outputs untouched, so callers must test the result before using
  // them.
  if (m_groupInCombat || m_formation == nullptr) return false;
  return m_formation->getSquadronStation(squadron, leader, offset);
}

float StrikeGroup::getMaxSpeedFraction(const Squadron* squadron) const {
  // No formation gives 0, while a squadron without a node in an existing formation gets the full
  // fraction of 1.
  if (m_formation == nullptr) return 0.0f;
  const StrikeGroupFormationNode* node = m_formation->getNodeFor(squadron);
  return node != nullptr ? node->getMaxSpeedFraction() : 1.0f;
}

void StrikeGroup::newDestination(const vector3& destination) {
  const Squadron* centre = getCentreSquadron();
  const Ship* lead = centre != nullptr ? centre->getLeadShip() : nullptr;
  if (lead != nullptr && m_formation != nullptr) {
    const vector3 from = lead->getPosition();
    const vector3 before = unitOrForward(m_destination - from);
    const vector3 after = unitOrForward(destination - from);
    const float mirrorCos = ITweak::i() != nullptr ? ITweak::i()->strikeGroupInfo.mirrorAngleCos : 0.93969262f;
    // The slots are mirrored when the new course nearly reverses the old one; with the fallback
    // cosine that means a turn of more than 160 degrees. A reversal from (0, 0, 1) to (0, 0, -1)
    // gives -1 and mirrors, while a right-angled turn gives 0 and does not.
    if (dot(before, after) < -mirrorCos) m_formation->mirrorSlots();
  }
  // Stored last, since the comparison above needs the previous destination, and stored even when
  // there is no lead ship.
  m_destination = destination;
}

float StrikeGroup::getCurrentFormationSlotRadius() const {
  float radius = 0.0f;
  // Members without a station add nothing, so the radius is 0 in combat or without a formation.
  for (const Squadron* member : m_allSquadrons) {
    Squadron* leader = nullptr;
    vector3 offset;
    if (getSquadronStation(member, leader, offset)) radius = std::max(radius, offset.length());
  }
  return radius;
}

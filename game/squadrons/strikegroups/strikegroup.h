#pragma once
// StrikeGroup: squadrons of one player that move as one body. Each member sits in a slot of the
// group's copy of a strike-group formation's tree (strikegroupformation.h); the squadron at the
// root (the centre) leads and flies slowed so that the others, flying to their stations
// relative to it, keep up. Groups form by the strike-group order and by fleet files, grow by the
// add-to order, and lose the squadrons that receive another order on their own (the rest form
// a new group with a new id). The world owns the groups by id and steps them before the
// squadrons; a group whose last member left is deleted by that step.
//
// Main thread only, inside the world step. Forming sorts stably on deterministic positions and
// re-slotting after a loss is phased by the frame count and the first member's lead ship, so
// every copy of a game forms and re-slots alike. A formation that does not load (a missing or
// faulty script, an id beyond the list) forms no group; the callers go on.

#include <cstdint>
#include <string>
#include <vector>

#include "app/savegame/saveobject.h"
#include "core/math/vector.h"
#include "game/squadrons/squadronlist.h"

class Selection;
class Squadron;
class StrikeGroupFormationNode;
struct SaveData;
struct SquadronsUpCalls;
struct WorldUpCalls;

class StrikeGroup : public SaveObject, public SquadronList::Observer {
 public:
  /// An empty group of the formation name with a copy of root (null: no tree); not yet in the
  /// world.
  StrikeGroup(const StrikeGroupFormationNode* root, std::string name);
  /// For a load: empty, no tree, id 0.
  explicit StrikeGroup(SaveGameData* data);
  /// Clears every member's pointer to the group and deletes the tree.
  ~StrikeGroup() override;

  /// The load's factories of "StrikeGroup" and "StrikeGroupFormationNode".
  static bool install();
  /// The world's strike-group hooks (ids, the step, deletion) and the squadrons' (leaving a
  /// group, which member is the centre).
  static void fillUpCalls(WorldUpCalls& world, SquadronsUpCalls& squadrons);

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "StrikeGroup"; }
  bool isDeterministic() override { return true; }

  void Notify_Insertion(Squadron*) override {}
  /// A member without ships (it died) marks the group for re-slotting.
  void Notify_Removal(Squadron* squadron) override;

  // ---- forming and splitting ---------------------------------------------------------------
  /// Forms a group of the squadrons (nearest the centroid first) in the formation name,
  /// registered with the world; null for no squadrons or a formation that does not load or
  /// has no tree.
  static StrikeGroup* formStrikeGroupFrom(const SquadronList& squadrons, const std::string& name);
  static StrikeGroup* formStrikeGroupFrom(const std::vector<Squadron*>& squadrons, const std::string& name);
  /// Takes the squadrons out of their groups; the rest of each group forms a new group in the
  /// same formation. A group in combat, or one whose members are all listed, stays whole.
  static void splitFromParentStrikeGroups(const SquadronList& squadrons);
  /// Appends each distinct group of the squadrons once, in the order first met.
  static void convertSquadronListIntoStrikeGroups(const SquadronList& squadrons, std::vector<StrikeGroup*>& out);
  /// Whether every group of the selected ships' squadrons is wholly selected (true when none
  /// belongs to a group).
  static bool isSelectionAllOfAStrikeGroup(const Selection& selection);

  // ---- members -------------------------------------------------------------------------------
  /// Joins squadron without resetting its command (the add-to order); nothing when it is a
  /// member already.
  void addSquadron(Squadron* squadron);
  /// The squadron leaves: its slot empties and the group re-slots on a later step.
  void removeSquadron(Squadron* squadron);
  /// One step: false when the group has no members left (the world deletes it).
  bool update(float dt);

  Squadron* getCentreSquadron() const;
  /// The squadron's leader and offset in the leader's body space; false in combat, without a
  /// tree or when the squadron holds no slot.
  bool getSquadronStation(const Squadron* squadron, Squadron*& leader, vector3& offset) const;
  /// The speed fraction the squadron (the centre) may fly at; 0 without a tree.
  float getMaxSpeedFraction(const Squadron* squadron) const;
  /// Records the group's new destination; a turn back beyond the tuning's mirror angle mirrors
  /// the slots left to right.
  void newDestination(const vector3& destination);
  /// The longest station offset of any member (0 for members without a station).
  float getCurrentFormationSlotRadius() const;

  const SquadronList& getSquadrons() const { return m_allSquadrons; }
  StrikeGroupFormationNode* getFormation() const { return m_formation; }
  const std::string& getName() const { return m_strikeGroupName; }
  uint32_t getID() const { return m_id; }
  void setID(uint32_t id) { m_id = id; }
  bool isInCombat() const { return m_groupInCombat; }
  bool hasSquadronsRemoved() const { return m_squadronsRemoved; }
  const vector3& getDestination() const { return m_destination; }

 private:
  // Appends squadron, gives it a slot and points it at the group.
  void join(Squadron* squadron);

  SquadronList m_allSquadrons;
  StrikeGroupFormationNode* m_formation = nullptr;
  bool m_squadronsRemoved = false;
  bool m_groupInCombat = false;
  vector3 m_destination;
  std::string m_strikeGroupName;
  uint32_t m_id = 0;

  static const SaveData kSaveRows[7];
};

/// The joining step of forming: a squadron that can repair is sent to repair the ships of
/// others instead, one that cannot move does not join, a parading one is idled first; a joining
/// squadron's command is reset.
void addSquadronToStrikeGroup(Squadron* squadron, StrikeGroup* group, const Selection& others);

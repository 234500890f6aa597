#pragma once
// Strike-group formations: "StrikeGroups.lua" lists the formation names (an order names a
// formation by its index there) and one script per formation describes a tree of slots
// (StrikeGroupFormationNode): a name, an offset from the parent slot, the attack families the
// slot wants and its child slots. A strike group works on its own copy of a formation's tree:
// addSquadron puts a squadron into the best slot, displacing a strictly faster squadron or
// growing the tree beyond a wanted leaf; the tree answers where a member's station is, how
// fast the centre squadron may fly so that the others keep up, whether any member fights, and
// mirrors the whole arrangement left to right when the group turns back.
//
// Main thread only, inside the world step: slot searches walk breadth first in script order
// with stable sorts on deterministic positions. Bad data (a missing list or script, a script
// that does not run, an unknown family name) fails that formation's load with a trace; the
// strike group that asked for it does not form.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/savegame/saveobject.h"
#include "core/math/vector.h"

class LuaConfig;
class Squadron;
struct SaveData;

class StrikeGroupFormationNode : public SaveObject {
 public:
  /// A template node and its subtree from the current table of config, under parent. An
  /// unknown family name is recorded in error (the first one) and leaves its bit clear.
  StrikeGroupFormationNode(LuaConfig& config, StrikeGroupFormationNode* parent, std::string& error);
  /// A strike group's copy of source under parent: name, both vectors and the wanted families
  /// are copied, the slot is empty and its spacing 0; every child is copied in order.
  StrikeGroupFormationNode(const StrikeGroupFormationNode& source, StrikeGroupFormationNode* parent);
  /// For a load: an empty node.
  explicit StrikeGroupFormationNode(SaveGameData* data);
  /// Deletes the children.
  ~StrikeGroupFormationNode() override;

  /// The load's factory of "StrikeGroupFormationNode".
  static bool install();
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "StrikeGroupFormationNode"; }
  bool isDeterministic() override { return true; }

  /// Places squadron in the tree below this node (in practice the root); false when no slot
  /// takes it. Only slot ids and spacings change.
  bool addSquadron(Squadron* squadron);
  /// Empties the first slot (this node, then each child's subtree in order) holding squadron.
  bool removeSquadron(const Squadron* squadron);
  /// Empties every slot of the subtree; grown slots stay.
  void removeAllSquadrons();

  StrikeGroupFormationNode* getCore();
  /// The slot's squadron, or null (empty, or its squadron no longer exists).
  Squadron* getSquadron() const;
  /// The node holding squadron (this one, else depth first over the children), or null.
  StrikeGroupFormationNode* getNodeFor(const Squadron* squadron);
  /// The offset of squadron's slot from the root's squadron (leader) in the leader's body
  /// space; leader is not written when the root holds squadron. False when no slot holds it.
  bool getSquadronStation(const Squadron* squadron, Squadron*& leader, vector3& offset);
  /// How fast this slot's squadron may fly (a fraction of its speed) so that its followers keep
  /// up: between the tuning's minimum and maximum fractions.
  float getMaxSpeedFraction() const;
  /// Whether the slot's squadron or any below it attacks.
  bool isNodeInCombatOrAreChildrenInCombat() const;
  /// Mirrors the subtree left to right; formations following their station fly to the mirrored
  /// offsets at once.
  void mirrorSlots();

  StrikeGroupFormationNode* getParent() const { return m_parent; }
  const std::vector<StrikeGroupFormationNode*>& getChildren() const { return m_children; }
  uint32_t getFamilyFlags() const { return m_familyFlags; }
  uint32_t getSquadID() const { return m_squadID; }
  const vector3& getVectorFromParent() const { return m_vectorFromParent; }
  const vector3& getVectorFromRoot() const { return m_vectorFromRoot; }
  const std::string& getName() const { return m_name; }
  float getSpacing() const { return m_spacing; }

 private:
  // Sets the slot's squadron and applies the spacing rule to it and to its children.
  void setSquadron(const Squadron* squadron);
  void applySpacing();
  // Appends a slot repeating this one's offset beyond it, holding squadron.
  void growWith(Squadron* squadron);
  // One breadth-first pass over the nodes that want (or do not want) squadron's family.
  enum class PassResult { Placed, Displaced, None };
  PassResult pass(Squadron* squadron, bool wanted, StrikeGroupFormationNode*& grow, Squadron*& displaced);
  bool wants(int32_t family) const;

  StrikeGroupFormationNode* m_parent = nullptr;
  std::vector<StrikeGroupFormationNode*> m_children;
  uint32_t m_familyFlags = 0;
  uint32_t m_squadID = 0;
  vector3 m_vectorFromParent;
  vector3 m_vectorFromRoot;
  std::string m_name;
  float m_spacing = 0.0f;

  static const SaveData kSaveRows[8];
};

/// One formation: its name and root template (null for a script without "strikegroup").
class StrikeGroupFormation {
 public:
  explicit StrikeGroupFormation(std::string name) : m_name(std::move(name)) {}
  const std::string& getName() const { return m_name; }
  StrikeGroupFormationNode* getRootNode() const { return m_root.get(); }
  void setRootNode(StrikeGroupFormationNode* root) { m_root.reset(root); }

 private:
  std::string m_name;
  std::unique_ptr<StrikeGroupFormationNode> m_root;
};

class StrikeGroupFormationManager {
 public:
  /// The single manager, made (and "StrikeGroups.lua" read) on first use.
  static StrikeGroupFormationManager* getInstance();
  /// The application module "strikeGroupFormationManager": startup makes the manager, shutdown
  /// deletes it with every loaded formation.
  static bool startup();
  static bool shutdown();

  /// The name of the formation id; null (with a trace) for an id beyond the list.
  const char* getFormationNameFromID(uint32_t id) const;
  /// The loaded formation of name (exact), else loadFormation's.
  StrikeGroupFormation* getFormation(const std::string& name);
  /// Reads "data:Scripts\Strike Groups\<name>.lua"; null (with a trace) when it does not load.
  StrikeGroupFormation* loadFormation(const std::string& name);
  const std::vector<std::string>& getFormationNames() const { return m_names; }

 private:
  StrikeGroupFormationManager();

  std::vector<std::unique_ptr<StrikeGroupFormation>> m_formations;
  std::vector<std::string> m_names;
};

#pragma once
// Prerequisite expressions of build and research items: short logical expressions over names,
// such as "A & (B | !C)", parsed once into trees of Terms and evaluated against a player and,
// for subsystems on the building ship, a ship.
//
// Evaluation is strictly left to right: "&" and "|" have equal precedence, so "A | B & C"
// means "(A | B) & C"; only parentheses group. A leaf whose name is empty (id 0) is met.
// Names lose their white space, and research and type names are looked up through the
// layer's up-calls (upcalls.h).
//
// An expression with more ")" than "(" is refused (a data error of the item that carries it);
// a group left open at the end is dropped with its contents. Terms and items are saved objects
// ("Term", and the item's chunk followed by "DependencyData"); a damaged image (a tree naming
// a node twice or naming another kind of object) fails the load naming the chunk. Main thread
// only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/players/buildsave.h"

class Player;
class Ship;

class Term : public OwnedSaveObject {
 public:
  enum TestType : int32_t { Group = 0, Research = 1, SubSystemType = 2 };
  enum JoinType : int32_t { And = 0, Or = 1 };

  Term() : OwnedSaveObject(true) {}
  /// For a load: restore fills it.
  explicit Term(SaveGameData*) : OwnedSaveObject(true) {}

  /// The chunk "Term": the children, join, id, type and negation.
  bool save(SaveGameData* data, SaveType type) override;
  /// Takes the children it lists; fails the load when one is no term or is taken already.
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "Term"; }

  /// Whether the tree under this term is met for the player and, when given, the ship.
  bool Test(const Player* player, const Ship* ship) const;

  std::vector<std::unique_ptr<Term>> m_SubTerms;
  /// How the next sibling joins the result so far; the last child's join is not used.
  int32_t m_JoinType = And;
  int32_t m_Type = Group;
  /// The research id or type id of a leaf's name; 0 for a group.
  uint32_t m_ValueID = 0;
  bool m_bNegated = false;
};

/// Copies text from pos up to, not including, the next "&", "(", ")" or "|" (or the end) into
/// name and leaves pos on that character.
void ReadString(std::string& name, const std::string& text, std::size_t& pos);

/// The tree of an expression whose leaves are of type (Research or SubSystemType); "" gives a
/// group without children. Null, with error naming the expression, when it closes more groups
/// than it opens.
std::unique_ptr<Term> LoadTerm(const std::string& text, Term::TestType type, std::string* error);

/// The common part of build and research items: a name, a player and the three expressions.
class DependencyData : public OwnedSaveObject {
 public:
  DependencyData() : OwnedSaveObject(true) {}

  /// The chunk "DependencyData", written after the item's own chunk.
  bool save(SaveGameData* data, SaveType type) override;
  /// Takes the three trees; fails the load when a root is no term or is taken already, or the
  /// player reference names no player.
  bool restore(SaveGameData* data) override;
  /// Items save under their own kinds; a bare prerequisite set is not a kind of the save.
  const char* saveToken() override { return "DependencyData"; }

  /// Parses the research, ship-subsystem and fleet-subsystem expressions; false, with error
  /// naming the bad expression, when one is refused (the trees are then unchanged).
  bool SetDependencies(const std::string& research, const std::string& shipSubSystems,
                       const std::string& fleetSubSystems, std::string* error);
  /// Research and fleet expressions always; the ship expression only when a ship is given.
  /// False for an item without a player. True whatever the trees say while
  /// s_dependenciesAlwaysTrue is set.
  virtual bool allDependenciesMet(const Ship* ship) const;

  std::string m_Name;
  Player* m_pPlayer = nullptr;  ///< not owned
  std::unique_ptr<Term> m_pResearchDependency;
  std::unique_ptr<Term> m_pShipSubSystemDependency;
  std::unique_ptr<Term> m_pFleetSubSystemDependency;

  /// The debug switch that unlocks every item.
  static bool s_dependenciesAlwaysTrue;
};

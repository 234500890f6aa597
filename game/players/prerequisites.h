#pragma once
// Prerequisite expressions of build and research items: short logical expressions over names,
// such as "A & (B | !C)", parsed once into trees of Terms and evaluated against a player and,
// for subsystems on the building ship, a ship.
//
// Evaluation is strictly left to right: "&" and "|" have equal precedence, so "A | B & C"
// means "(A | B) & C"; only parentheses group. A leaf whose name is empty (id 0) is met.
// Names lose their white space, and research and type names are looked up through the build
// hooks (buildhooks.h).
//
// An expression with more ")" than "(" is refused (a data error of the item that carries it);
// a group left open at the end is dropped with its contents. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Player;
class Ship;

class Term {
 public:
  enum TestType : int32_t { Group = 0, Research = 1, SubSystemType = 2 };
  enum JoinType : int32_t { And = 0, Or = 1 };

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
class DependencyData {
 public:
  DependencyData() = default;
  virtual ~DependencyData() = default;
  DependencyData(const DependencyData&) = delete;
  DependencyData& operator=(const DependencyData&) = delete;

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

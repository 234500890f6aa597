#pragma once
// Family lists: the ten named lists of categories (attack, avoidance, collision, build, dock,
// display, auto-formation, armour, unit-cap families and unit-cap ship types) that definition
// scripts name types' families by. A family's index is its position in its list, which is the
// order in which the interpreter's table walk met its entry in "data:scripts\FamilyList.lua"
// (the same on every machine). Names are stored and compared upper-cased (ASCII letters only).
//
// Main thread only. The lists are read once, when the manager is created, and never change. A
// family name the program itself asks for that is not defined is a broken invariant (fatal);
// definition loading looks names up with FindFamilyIndex and fails that definition's load with
// MissingMessage instead.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Family {
 public:
  std::string name;  ///< upper-cased
  int32_t numParam = 0;
  std::wstring stringParam;  ///< localised text
};

class FamilyList {
 public:
  /// Appends a family named name (upper-cased) without parameters; the new record.
  Family& AddFamily(const char* name);
  /// True when some family is named name (any case).
  bool DoesExist(const char* name) const;
  /// The index of the first family named name (any case); fatal (MissingMessage) when none is.
  int32_t GetFamilyIndex(const char* name) const;
  /// The index of the first family named name (any case), or -1.
  int32_t FindFamilyIndex(const char* name) const;
  /// The family at index, or null when index is outside the list.
  const Family* GetFamily(int32_t index) const;
  /// The first family named name (any case); fatal (MissingMessage) when none is.
  const Family* GetFamily(const char* name) const;
  int32_t GetCount() const { return static_cast<int32_t>(m_families.size()); }

  /// The report for a family name that no list defines (name as the caller gave it).
  static std::string MissingMessage(const char* name);

 private:
  std::vector<std::unique_ptr<Family>> m_families;
};

class FamilyListMgr {
 public:
  /// The lists, in file order.
  enum ListIndex : int32_t {
    Attack = 0,
    Avoidance,
    Collision,
    Build,
    Dock,
    Display,
    AutoFormation,
    Armour,
    UnitCapsFamily,
    UnitCapsShipType,
    ListCount,
  };
  /// The global table each list is read from, by ListIndex.
  static const char* const kTableNames[ListCount];

  /// The manager, created (and its file read) on the first call.
  static FamilyListMgr* instance();
  /// Start-up row "FamilyListMrg": creates the manager unless there is one. False, with the
  /// message as the row's failure reason, when the family file exists but fails to run; a
  /// missing file leaves every list empty (with a trace).
  static bool startup();
  /// Destroys the manager and its lists; true.
  static bool shutdown();

  /// Reads the lists from the Lua file at path (aliased); false, error set, when it exists but
  /// fails to run, or when it defines collision families without "Unmoveable" or "Small" (the
  /// families' own message). Lists already read are kept.
  bool LoadFrom(const char* path, std::string* error);

  FamilyList& List(ListIndex index) { return m_lists[index]; }
  const FamilyList& List(ListIndex index) const { return m_lists[index]; }

  FamilyList& attackFamily() { return m_lists[Attack]; }
  FamilyList& avoidanceFamily() { return m_lists[Avoidance]; }
  FamilyList& collisionFamily() { return m_lists[Collision]; }
  FamilyList& buildFamily() { return m_lists[Build]; }
  FamilyList& dockFamily() { return m_lists[Dock]; }
  FamilyList& displayFamily() { return m_lists[Display]; }
  FamilyList& autoFormationFamily() { return m_lists[AutoFormation]; }
  FamilyList& armourFamily() { return m_lists[Armour]; }
  FamilyList& unitcapsFamily() { return m_lists[UnitCapsFamily]; }
  FamilyList& unitcapsShipType() { return m_lists[UnitCapsShipType]; }

 private:
  FamilyList m_lists[ListCount];
};

#pragma once
// SpecialAttackManager: the special attacks named in "data:scripts\SpecialAttacks.lua", each a
// name that the ship scripts refer to and the localised name the interface shows, in the file's
// order. Made and loaded by its start-up row, deleted by its shut-down row.
//
// Main thread only. A missing or faulty file is data: the start-up reports it and the game goes
// on without special attacks.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class SpecialAttackManager {
 public:
  /// Makes the manager when there is none and loads the file; a missing or faulty file is
  /// reported and leaves the manager without attacks. Always true.
  static bool startup();
  /// Deletes the manager; true.
  static bool shutdown();
  /// The index of the attack named name (exactly); 0 with a trace when there is none.
  static int32_t lookUpAttack(const char* name);
  /// The display name of index; empty for an index out of range or without a manager.
  static std::wstring getSpecialAttackName(int32_t index);
  /// The number of attacks; 0 without a manager.
  static int32_t count();
  /// Installs the start-up and shut-down rows.
  static bool install();

 private:
  std::vector<std::pair<std::string, std::wstring>> m_attacks;
};

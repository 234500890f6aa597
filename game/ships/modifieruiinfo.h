#pragma once
// What a ship or subsystem type's modifier effects show in the command interface: one coloured
// sphere of the effect's radius per effect. The colours come from "data:ui/modifiers.lua",
// read the first time a type adds an effect; a missing file or entry leaves a colour at 0.
// Main thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "core/math/vector.h"
#include "game/ships/multipliers.h"
#include "game/world/sob/abilitytype.h"

class ModifierEffect;

class ModifierUIInfo {
 public:
  struct Entry {
    vector4 colour;
    float radius = 0.0f;
    bool isMultiplier = false;
    AbilityType ability = AB_None;           ///< for ability entries
    MultiplierType multiplierType = MT_None;  ///< for multiplier entries
  };

  /// Adds the entry of a multiplier or ability effect (loading the colours first when this
  /// info has not yet); another kind of effect adds nothing.
  void addEffect(const ModifierEffect& effect);
  bool hasEffectsToDraw() const { return !m_entries.empty(); }
  const std::vector<Entry>& entries() const { return m_entries; }
  /// Drops every entry (a definition that runs again).
  void clear() { m_entries.clear(); }

  /// The shared colour tables, all 0 until loaded.
  static const std::array<vector4, NUMBER_AbilityTypes>& abilityColours();
  static const std::array<vector4, NUMBER_MultiplierTypes>& multiplierColours();
  /// Reads "data:ui/modifiers.lua" into the shared tables: for each table entry of the globals
  /// "Abilities" and "Multipliers", the "colour" (four numbers) of the named ability or
  /// statistic (an unknown name: slot 0). False when the file does not run.
  static bool loadColours();

 private:
  std::vector<Entry> m_entries;
  bool m_coloursLoaded = false;
};

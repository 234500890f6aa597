/*
 * Turns modifier effects into coloured sphere entries for display. Colours are read from a Lua
 * file into two tables shared by all infos, indexed by ability or multiplier type. Adding an
 * effect looks up its colour there and copies it into the entry, so a later reload leaves existing
 * entries as they were.
 */
#include "game/ships/modifieruiinfo.h"

#include "game/ships/modifiers.h"
#include "lua/luaconfig.h"

namespace {

std::array<vector4, NUMBER_AbilityTypes> s_abilityColours{};
std::array<vector4, NUMBER_MultiplierTypes> s_multiplierColours{};

// Reads the "colour" of each table entry of the global table into the slot its key names.
template <size_t N>
void ReadColours(LuaConfig& config, const char* table, std::array<vector4, N>& colours, int32_t (*slotOf)(const char*)) {
  if (config.GetType(table) != LuaConfig::LT_TABLE) return;
  config.PushTable(table);
  LuaConfig::Iterator it;
  while (config.NextEntry(it)) {
    // Skipping before the push keeps each inner PushTable matched by its PopTable.
    if (it.type != LuaConfig::LT_TABLE) continue;
    config.PushTable(it.key.c_str());
    float rgba[4] = {};
    // With fewer than four numbers the slot keeps its previous colour.
    if (config.GetFloatArray("colour", rgba, 4) == 4) {
      const int32_t slot = slotOf(it.key.c_str());
      colours[static_cast<size_t>(slot)] = vector4(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    config.PopTable();
  }
  config.PopTable();
}

}  // namespace

const std::array<vector4, NUMBER_AbilityTypes>& ModifierUIInfo::abilityColours() { return s_abilityColours; }
const std::array<vector4, NUMBER_MultiplierTypes>& ModifierUIInfo::multiplierColours() { return s_multiplierColours; }

bool ModifierUIInfo::loadColours() {
  LuaConfig config("");
  if (!config.LoadFile("data:ui/modifiers.lua")) return false;
  ReadColours(config, "Abilities", s_abilityColours,
              [](const char* name) { return static_cast<int32_t>(getAbilityTypeFromString(name)); });
  ReadColours(config, "Multipliers", s_multiplierColours,
              [](const char* name) { return static_cast<int32_t>(getMultiplierTypeFromString(name)); });
  return true;
}

void ModifierUIInfo::addEffect(const ModifierEffect& effect) {
  if (!m_coloursLoaded) {
    loadColours();
    // Set whatever loadColours returns, so a missing file is tried once per info rather than for
    // each effect; clear() does not reset it.
    m_coloursLoaded = true;
  }
  Entry entry;
  entry.radius = effect.getSphereRadius();
  if (const auto* multiplier = dynamic_cast<const ModifierMultiplier*>(&effect)) {
    entry.isMultiplier = true;
    entry.multiplierType = multiplier->getMultiplierType();
    // The name lookup doubles as a range check: a type outside 1 to NUMBER_MultiplierTypes - 1 has
    // no name and takes the MT_None slot instead of indexing past the array.
    entry.colour = s_multiplierColours[static_cast<size_t>(multiplierTypeName(entry.multiplierType) ? entry.multiplierType : MT_None)];
  } else if (const auto* ability = dynamic_cast<const ModifierAbility*>(&effect)) {
    entry.ability = ability->getAbility();
    entry.colour = s_abilityColours[static_cast<size_t>(abilityTypeEnumeratorName(entry.ability) ? entry.ability : AB_None)];
  } else {
    return;
  }
  m_entries.push_back(entry);
}

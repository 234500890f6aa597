/*
 * Turns Lua formation scripts into slot lists and keeps them by name. A lookup scans the loaded
 * patterns first and runs the script on a miss. While the script runs, a file-level pointer names
 * the pattern being filled, which is how the plain function bound into Lua reaches it. A pattern
 * joins the list after its script ran and declared at least one slot, so a failed name is tried
 * again at the next lookup.
 */
#include "game/squadrons/formationpattern.h"

#include <cstdio>
#include <utility>

#include "core/debug.h"
#include "core/filepath.h"
#include "lua/luabinding.h"
#include "lua/luaconfig.h"

namespace {

std::unique_ptr<FormationPatternManager> s_patternManager;

// The pattern whose script is running; formationSlot adds to it.
FormationPattern* currentFormationPattern = nullptr;

void formationSlot(vector3 position, vector3 heading, vector3 up) {
  if (currentFormationPattern != nullptr) currentFormationPattern->addSlot(position, heading, up);
}

constexpr const char* kSlotUsage = "formationSlot({x, y, z} position, {x, y, z} heading, {x, y, z} up)";

}  // namespace

void FormationPattern::addSlot(const vector3& position, const vector3& heading, const vector3& up) {
  // Works on a copy, so the caller's vectors keep their length. Position is a distance and stays
  // unscaled, while a heading of (0, 0, 5) is stored as (0, 0, 1).
  FormationSlot slot{position, heading, up};
  slot.heading.Normalize();
  slot.up.Normalize();
  m_slots.push_back(slot);
}

FormationPatternManager* FormationPatternManager::getInstance() {
  if (!s_patternManager) s_patternManager = std::make_unique<FormationPatternManager>();
  return s_patternManager.get();
}

FormationPattern* FormationPatternManager::getPattern(const std::string& name) {
  for (const auto& pattern : m_patterns) {
    if (pattern->getName() == name) return pattern.get();
  }
  return loadPattern(name);
}

FormationPattern* FormationPatternManager::loadPattern(const std::string& name) {
  char path[512];
  std::snprintf(path, sizeof path, "data:scripts\\formations\\%s.lua", name.c_str());
  if (!FilePath::FileExists(path)) return nullptr;

  auto pattern = std::make_unique<FormationPattern>(name);
  bool ran = false;
  {
    // The block ends the binding and the Lua state before the pattern is moved or freed.
    LuaConfig config("");
    currentFormationPattern = pattern.get();
    LuaBinding::Obj slot = LuaBinding::Bind(&config, "formationSlot", &formationSlot, kSlotUsage);
    ran = config.LoadFile(path);
    currentFormationPattern = nullptr;
  }
  if (!ran) {
    dbTracef("FormationPatternManager::loadPattern :  Cannot load formation script %s.lua!", name.c_str());
    return nullptr;
  }
  if (pattern->getSlots().empty()) {
    dbTracef("FormationPatternManager::loadPattern :  No formations in script file %s.lua!", name.c_str());
    return nullptr;
  }
  // The list holds pointers to patterns, so the address returned here survives later growth of the
  // vector, until resetPatterns.
  m_patterns.push_back(std::move(pattern));
  return m_patterns.back().get();
}

void FormationPatternManager::resetPatterns() { m_patterns.clear(); }

bool formationPatternManagerStartup() { return FormationPatternManager::getInstance() != nullptr; }

bool formationPatternManagerShutdown() {
  if (s_patternManager) s_patternManager->resetPatterns();
  s_patternManager.reset();
  return true;
}

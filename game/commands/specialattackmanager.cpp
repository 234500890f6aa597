/*
 * Loads a table of special attacks from a Lua file into one shared list and answers queries by
 * position in that list. Start-up makes the owner of the list and fills it; a name is then turned
 * into an index, and the index into the display text. Queries made before start-up or after
 * shut-down find no manager and give 0 or an empty string.
 */
#include "game/commands/specialattackmanager.h"

#include <memory>

#include "app/appsystems.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/localizer.h"
#include "lua/luaconfig.h"

namespace {

constexpr const char* kFile = "data:scripts\\SpecialAttacks.lua";
// The longest display name kept, in wide characters.
constexpr unsigned long kNameSize = 1024;

std::unique_ptr<SpecialAttackManager>& instance() {
  static std::unique_ptr<SpecialAttackManager> s_manager;
  return s_manager;
}

}  // namespace

bool SpecialAttackManager::startup() {
  if (instance() == nullptr) instance() = std::make_unique<SpecialAttackManager>();
  SpecialAttackManager& manager = *instance();
  // Cleared before the file is looked for, so a second start-up reloads instead of appending, and
  // a file gone missing leaves no attacks.
  manager.m_attacks.clear();
  // The file is data: without it, or with a broken one, the game runs without special attacks.
  if (!FilePath::FileExists(kFile)) {
    dbWarningf(0, "Unable to load SpecialAttacks.lua, the file does not exist");
    return true;
  }
  LuaConfig config("SpecialAttacks");
  if (!config.LoadFile(kFile)) {
    dbTracef("Unable to load SpecialAttacks.lua, there were errors in the file, see the vr2.log for details");
    return true;
  }
  config.PushGlobalTable();
  if (config.GetType("Attacks") != LuaConfig::LT_TABLE) {
    dbTracef("Could not find the \"Attacks\" table in SpecialAttacks.lua, no attacks loaded");
    config.PopTable();
    return true;
  }
  config.PushTable("Attacks");
  LuaConfig::Iterator it;
  while (config.NextEntry(it)) {
    if (it.type != LuaConfig::LT_TABLE) continue;
    config.PushTable(it.key.c_str());
    std::string name;
    std::string text;
    // Only accepted entries take a place, so a faulty one shifts those after it: of three entries
    // with a bad second, the third gets index 1.
    if (config.GetString("1", name) && config.GetString("2", text)) {
      wchar_t shown[kNameSize] = {};
      Localizer::ConvertLocIDToLocalized(text.c_str(), shown, kNameSize);
      manager.m_attacks.emplace_back(name, shown);
    } else {
      dbTracef("SpecialAttacks.lua: the entry %s of \"Attacks\" needs a name and a text id", it.key.c_str());
    }
    config.PopTable();
  }
  // Closes "Attacks", then the global table; the early exit above had pushed only the global table
  // and so pops once.
  config.PopTable();
  config.PopTable();
  return true;
}

bool SpecialAttackManager::shutdown() {
  instance().reset();
  return true;
}

// The first match wins when a name occurs twice. A miss returns 0, which is also the first
// attack's index, so only the trace tells the two apart.
int32_t SpecialAttackManager::lookUpAttack(const char* name) {
  const SpecialAttackManager* manager = instance().get();
  if (manager != nullptr && name != nullptr) {
    for (size_t i = 0; i < manager->m_attacks.size(); ++i)
      if (manager->m_attacks[i].first == name) return static_cast<int32_t>(i);
  }
  dbTracef("Couldn't find special attack %s, check ship tuning and SpecialAttacks.lua", name != nullptr ? name : "");
  return 0;
}

std::wstring SpecialAttackManager::getSpecialAttackName(int32_t index) {
  const SpecialAttackManager* manager = instance().get();
  if (manager == nullptr || index < 0 || static_cast<size_t>(index) >= manager->m_attacks.size()) return {};
  return manager->m_attacks[static_cast<size_t>(index)].second;
}

int32_t SpecialAttackManager::count() {
  return instance() != nullptr ? static_cast<int32_t>(instance()->m_attacks.size()) : 0;
}

bool SpecialAttackManager::install() {
  return AppSystemInstall<bool()>(CallName::SpecialAttackManager_startup, &startup) &&
         AppSystemInstall<bool()>(CallName::SpecialAttackManager_shutdown, &shutdown);
}

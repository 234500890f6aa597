/*
 * Loads the setup choices and folder names of one rule set from its Lua rules file and keeps them
 * in a single instance. Reload drops the old instance, and the constructor of the new one mounts
 * the archive, maps its locale, appends its dictionary and only then reads the rules file, since
 * texts are localized while they are parsed. The level manager is restarted last, with folders
 * taken from the finished instance.
 */
#include "app/gameoptions.h"

#include <cstring>

#include "app/appcalls.h"
#include "core/archive/archivemanager.h"
#include "core/debug.h"
#include "core/localizer.h"
#include "lua/luaconfig.h"
#include "lua/localedir/localizerdirectory.h"

namespace {

constexpr unsigned long kOptionTextSize = 512;
constexpr unsigned long kKeySize = 256;

std::unique_ptr<GameOptions>& optionsInstance() {
  static std::unique_ptr<GameOptions> s_instance;
  return s_instance;
}

}  // namespace

// Static because it must outlive the instance: it tells the next constructor whether the previous
// rule set had mapped a locale, even after a Shutdown in between.
bool GameOptions::m_archiveContainsLocale = false;

bool GetStringAndLocalize(std::wstring& out, LuaConfig& config, const char* key) {
  char text[kOptionTextSize + 1];
  if (!config.GetString(key, text, sizeof(text))) return false;
  wchar_t translated[kOptionTextSize + 1];
  if (Localizer::ConvertLocIDToLocalized(text, translated, kOptionTextSize)) {
    out = translated;
  } else {
    out = Localizer::String2LocString(text);
  }
  return true;
}

void GameOptions::Choice::ParseOptionSet(const char* key, LuaConfig& config) {
  config.PushTable(key);
  // The table key stands in as the name unless the entry has a "name" field of its own.
  m_name = key;
  std::string name;
  if (config.GetString("name", name)) m_name = name;
  GetStringAndLocalize(m_locName, config, "locName");
  GetStringAndLocalize(m_tooltip, config, "tooltip");
  int def = 0;
  if (config.GetInt("default", def)) m_default = def;
  bool visible = true;
  if (config.GetBool("visible", visible)) m_visible = visible;
  config.PushTable("choices");
  // The list alternates text and value from index 1. With {"Low", "10", "High", "20"}, i = 1 reads
  // Low/10, i = 3 reads High/20, and i = 5 finds no text and ends the loop with two options.
  for (int i = 1;; i += 2) {
    Option option;
    const std::string shown = std::to_string(i);
    if (!GetStringAndLocalize(option.display, config, shown.c_str())) break;
    // A last text without its value keeps an empty value.
    config.GetString(std::to_string(i + 1).c_str(), option.value);
    m_options.push_back(std::move(option));
  }
  // Both tables pushed here are popped, so the caller's NextEntry loop goes on in the table it was
  // walking.
  config.PopTable();
  config.PopTable();
}

const char* GameOptions::Choice::GetOptionValue(unsigned i) const { return i < m_options.size() ? m_options[i].value.c_str() : ""; }

const wchar_t* GameOptions::Choice::GetOptionName(unsigned i) const {
  return i < m_options.size() ? m_options[i].display.c_str() : L"";
}

GameOptions* GameOptions::i() { return optionsInstance().get(); }

bool GameOptions::Reload(const MD5Hash& rules) {
  // Destroying the old instance first unmounts its archive before the new one is mounted; i()
  // returns null until the new one is built.
  optionsInstance().reset();
  optionsInstance() = std::make_unique<GameOptions>(rules);
  AppCall::LevelManagerRestart(optionsInstance()->GetDirectory("Levels"), optionsInstance()->GetDirectory("ProfileLevels"));
  return true;
}

bool GameOptions::Shutdown() {
  optionsInstance().reset();
  return true;
}

GameOptions::GameOptions(const MD5Hash& rules) : m_rules(rules) {
  std::string name, luaPath, archivePath;
  AppCall::GameRulesGetDescription(rules, &name, &luaPath, &archivePath);
  bool hasLocale = false;
  if (!archivePath.empty() && ArchiveManager::Instance() != nullptr) {
    m_archive = ArchiveManager::Instance()->LoadArchive(archivePath.c_str(), "");
    if (m_archive != 0) hasLocale = LocalizerDirectory::MapArchiveWithLocale(m_archive, 550);
  }
  // Must read the flag before it is overwritten below. Going from a rule set with a locale to one
  // without still restarts once; a further one without does not.
  if (m_archiveContainsLocale || hasLocale) LocalizerDirectory::Restart();
  m_archiveContainsLocale = hasLocale;
  if (hasLocale) {
    const std::string dictionary = "locale:" + name + ".dat";
    LocalizerDirectory::Append(dictionary.c_str(), 8000, 8999);
  }
  LoadGameRulesFile(rules);
}

GameOptions::~GameOptions() {
  if (m_archive != 0 && ArchiveManager::Instance() != nullptr) ArchiveManager::Instance()->UnLoadArchive(m_archive);
}

bool GameOptions::LoadGameRulesFile(const MD5Hash& rules) {
  m_choices.clear();
  // Set before any early return, and overridden entry by entry: a file naming only "AI" keeps the
  // other two defaults.
  m_directories = {{"Levels", "data:LevelData\\Multiplayer\\Deathmatch\\"},
                   {"ProfileLevels", "profiles:Levels\\Deathmatch\\"},
                   {"AI", "data:AI\\"}};
  std::string name, path, archive;
  AppCall::GameRulesGetDescription(rules, &name, &path, &archive);
  LuaConfig config("");
  if (!config.LoadFile(path.c_str())) {
    dbTracef("GameOptions: Warning: error loading options file (%s)", path.c_str());
    return false;
  }
  if (!config.DoesExist("GameSetupOptions")) {
    dbTracef("GameOptions: Cannot find 'GameSetupOptions' in '%s' - incorrect format.", path.c_str());
    return false;
  }
  config.PushTable("GameSetupOptions");
  char key[kKeySize + 1] = "";
  while (config.NextEntry(key, sizeof(key))) {
    // Tested before adding, so 32 choices are kept and the 33rd key is the one traced.
    if (m_choices.size() == MAX_CHOICES) {
      dbTracef("GameOptions: '%s' declares more than %u choices; '%s' and later ones are ignored", path.c_str(),
               MAX_CHOICES, key);
      break;
    }
    m_choices.emplace_back();
    m_choices.back().ParseOptionSet(key, config);
  }
  config.PopTable();
  if (config.DoesExist("Directories")) {
    config.PushTable("Directories");
    char entry[kKeySize + 1] = "";
    while (config.NextEntry(entry, sizeof(entry))) {
      std::string folder;
      if (config.GetString(entry, folder)) m_directories[entry] = folder;
    }
    config.PopTable();
  }
  return true;
}

// The returned pointer belongs to the map, so it must not be kept across a Reload or Shutdown.
const char* GameOptions::GetDirectory(const char* name) const {
  const auto it = m_directories.find(name);
  return it != m_directories.end() ? it->second.c_str() : "";
}

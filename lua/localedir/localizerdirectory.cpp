/*
 * Loads the localized text dictionaries named by a Lua script and chooses which language's table
 * of an archive is mapped. The names loaded are kept in one list, which exists from Restart to
 * Shutdown and tells what to unload. Mapping works apart from that list: FindLocaleTOC picks one
 * table by language, and a predicate then accepts or refuses each table the archive manager
 * offers. The language set by SetLanguage affects only mappings made after it.
 */
#include "lua/localedir/localizerdirectory.h"

#include <cstring>
#include <memory>

#include "core/archive/archivemanager.h"
#include "core/localizer.h"
#include "lua/luaconfig.h"
#include "base/tkstring.h"
#include "base/cmdline.h"

namespace {

constexpr const char* LOCALE_ALIAS = "Locale";
constexpr const char* DEFAULT_LANGUAGE = "English";
constexpr const char* LOCALE_OPTION = "locale";
constexpr const char* LOCALE_SCRIPT = "DATA:Locale\\LocaleDat.lua";
constexpr const char* LOCALE_PREFIX = "LOCALE:";
constexpr const char* DICTIONARIES_GLOBAL = "Dictionaries";
/// Buffers of the language, of the script's keys and of the dictionary names (1023 characters).
constexpr unsigned long NAME_BUFFER_SIZE = 1024;

// Null until Restart and again after Shutdown; Append refuses to load anything while it is null.
std::unique_ptr<std::vector<std::string>> s_loaded;
std::string s_language;

/// The choice made for one archive while it is mapped.
struct LocaleMapping {
  Archive::TOCIterator chosen;
  Archive::TOCIterator none;
  bool found = false;
};

bool IsLocaleTable(const Archive::TOCIterator& table) { return lstrcmpi(table->GetTOCAlias(), LOCALE_ALIAS) == 0; }

bool MatchingLocaleOrData(LocaleMapping& mapping, const Archive::TOCIterator& table) {
  // With no locale table chosen, every table is let in and found stays false. Otherwise data
  // tables pass and, of the locale tables, only the chosen one.
  if (mapping.chosen == mapping.none || !IsLocaleTable(table)) return true;
  if (table != mapping.chosen) return false;
  mapping.found = true;
  return true;
}

bool MatchingLocaleOnly(LocaleMapping& mapping, const Archive::TOCIterator& table) {
  if (mapping.chosen == mapping.none || table != mapping.chosen) return false;
  mapping.found = true;
  return true;
}

template <class Predicate>
bool MapWithPredicate(uint32_t archiveId, int32_t priority, Predicate predicate) {
  ArchiveManager* manager = ArchiveManager::Instance();
  // The shared pointer keeps the archive alive while iterators into it are held in mapping.
  const std::shared_ptr<Archive> archive = manager ? manager->GetArchive(archiveId) : nullptr;
  if (!archive) return false;
  LocaleMapping mapping;
  mapping.chosen = LocalizerDirectory::FindLocaleTOC(*archive);
  mapping.none = archive->TOC_end();
  const bool mapped = manager->MapArchiveFilePath(
      archiveId, priority, [&mapping, predicate](Archive::TOCIterator table) { return predicate(mapping, table); });
  // A mapping that failed was undone, so the chosen table was accepted but is not mapped.
  return mapping.found && mapped;
}

void UnloadAll() {
  if (!s_loaded) return;
  for (const std::string& name : *s_loaded) Localizer::ResUnload(name.c_str());
  s_loaded.reset();
}

// A ".dat" name that does not load falls back to the ".ucs" file of the same name.
void LoadDictionary(const char* name) {
  // Requires s_loaded to exist. A name without ".dat" is ignored. For "a.dat" the tries are
  // "LOCALE:a.dat" and then "LOCALE:a.ucs", and the list receives the path that loaded.
  std::string path = std::string(LOCALE_PREFIX) + name;
  const std::size_t dat = path.find(".dat");
  if (dat == std::string::npos) return;
  if (Localizer::TxtLoad(path.c_str())) {
    s_loaded->push_back(path);
    return;
  }
  path.replace(dat, std::string::npos, ".ucs");
  if (Localizer::UCSLoad(path.c_str())) s_loaded->push_back(path);
}

}  // namespace

bool LocalizerDirectory::Restart() {
  // The old dictionaries go before the script is read, so if it fails to load the list is empty
  // but present.
  UnloadAll();
  s_loaded = std::make_unique<std::vector<std::string>>();

  LuaConfig config("");
  if (!config.LoadFile(LOCALE_SCRIPT)) return false;
  // Entries of the wrong type are skipped: entering one would be a fatal misuse of the state.
  if (config.GetType(DICTIONARIES_GLOBAL) != LuaConfig::LT_TABLE) return true;
  config.PushTable(DICTIONARIES_GLOBAL);
  char key[NAME_BUFFER_SIZE] = "";
  LuaConfig::LuaType type = LuaConfig::LT_NIL;
  // Each entry's table must be popped again before the next step, since NextEntry continues in the
  // table on top.
  while (config.NextEntry(key, sizeof key, &type)) {
    if (type != LuaConfig::LT_TABLE) continue;
    config.PushTable(key);
    char name[NAME_BUFFER_SIZE];
    if (config.GetString("name", name, sizeof name)) LoadDictionary(name);
    config.PopTable();
  }
  config.PopTable();
  return true;
}

bool LocalizerDirectory::Shutdown() {
  UnloadAll();
  return true;
}

// The list stays owned here, and Restart or Shutdown destroys it, so the pointer must not be kept
// across them.
const std::vector<std::string>* LocalizerDirectory::Instance() { return s_loaded.get(); }

bool LocalizerDirectory::Append(const char* name, int, int) {
  if (!s_loaded || !Localizer::TxtLoad(name)) return false;
  s_loaded->emplace_back(name);
  return true;
}

void LocalizerDirectory::UnloadLocale(const char* name) { Localizer::ResUnload(name); }

Archive::TOCIterator LocalizerDirectory::FindLocaleTOC(const Archive& archive) {
  char language[NAME_BUFFER_SIZE];
  // A language set by SetLanguage comes first, then the command line option, then the default. The
  // copy fits because SetLanguage accepts at most 1023 characters.
  if (!s_language.empty()) {
    std::strcpy(language, s_language.c_str());
  } else if (!CmdLine::Get(LOCALE_OPTION, language, sizeof language)) {
    std::strcpy(language, DEFAULT_LANGUAGE);
  }

  Archive::TOCIterator fallback = archive.TOC_end();
  for (Archive::TOCIterator table = archive.TOC_begin(); table != archive.TOC_end(); ++table) {
    if (!IsLocaleTable(table)) continue;
    // The first table whose name contains the language wins at once. A default language table is
    // only remembered, the last one if there are several, and the end iterator means that neither
    // was found.
    if (_stristr(table->GetTOCName(), language)) return table;
    if (_stristr(table->GetTOCName(), DEFAULT_LANGUAGE)) fallback = table;
  }
  return fallback;
}

bool LocalizerDirectory::MapArchiveWithLocale(uint32_t archiveId, int32_t priority) {
  return MapWithPredicate(archiveId, priority, MatchingLocaleOrData);
}

bool LocalizerDirectory::MapArchiveOnlyLocale(uint32_t archiveId, int32_t priority) {
  return MapWithPredicate(archiveId, priority, MatchingLocaleOnly);
}

void LocalizerDirectory::SetLanguage(const char* language) {
  // Null or a name too long for the buffer clears the choice, so the option or the default applies
  // again.
  s_language = language != nullptr && std::strlen(language) < NAME_BUFFER_SIZE ? language : "";
}

// Finds pattern in text without regard to case and returns where it starts, or null. An empty text
// gives null for any pattern.
const char* LocalizerDirectory::_stristr(const char* text, const char* pattern) {
  const int length = static_cast<int>(std::strlen(pattern));
  for (const char* at = text; *at != '\0'; ++at) {
    if (strnicmp(at, pattern, length) == 0) return at;
  }
  return nullptr;
}

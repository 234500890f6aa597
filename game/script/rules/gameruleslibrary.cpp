/*
 * Reads rule files into one map keyed by the MD5 digest of their bytes, then answers lookups by
 * name, by digest and for the default choice. Startup creates the instance and runs
 * ReadAllGameRules, which takes loose files first and archives second through the same steps: run
 * the Lua, parse the texts, hash the bytes, add. The lookups hand out pointers into the map's
 * nodes, so these hold until the map is cleared or the instance goes. GetAllGameRuleSets builds on
 * GetDefaultRules, which itself uses GetGuid and GetDescription.
 */
#include "game/script/rules/gameruleslibrary.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/playerprofile.h"
#include "app/playerprofileman.h"
#include "base/cmdline.h"
#include "base/tkstring.h"
#include "core/archive/archivemanager.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/localizer.h"
#include "core/strings.h"
#include "lua/localedir/localizerdirectory.h"
#include "lua/luaconfig.h"

namespace {

std::unique_ptr<GameRulesLibrary> s_rulesLibrary;

constexpr const char* kCampaignRules = "data:LevelData\\Campaign\\SinglePlayerOptions.lua";
constexpr const char* kMultiplayerFolder = "data:LevelData\\Multiplayer\\";
constexpr const char* kArchiveFolder = "LevelData\\Multiplayer";
constexpr int32_t kLocalePriority = 550;

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The part of a file name before its last dot.
std::string baseName(const std::string& file) {
  // Cuts at the last dot, so "a.b.lua" gives "a.b"; a name without a dot comes back whole.
  const std::size_t dot = file.rfind('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}

bool endsWithIgnoringCase(const std::string& text, const char* tail) {
  const std::size_t n = std::strlen(tail);
  // The length test comes first because the pointer arithmetic would otherwise start before the
  // text.
  return text.size() >= n && strimatch(text.c_str() + text.size() - n, tail);
}

// A localisation id or plain text into at most capacity wide characters; false when text is
// no id that resolves.
std::wstring localised(const char* text, unsigned long capacity) {
  // The extra zeroed element keeps the result terminated even if the conversion fills all of
  // capacity.
  std::vector<wchar_t> out(capacity + 1, L'\0');
  if (Localizer::ConvertLocIDToLocalized(text, out.data(), capacity)) return out.data();
  return Localizer::String2LocString(text);
}

}  // namespace

bool GameRulesLibrary::Startup() {
  // A second Startup would replace the instance, and pointers taken from the first would dangle.
  s_rulesLibrary = std::make_unique<GameRulesLibrary>();
  s_rulesLibrary->ReadAllGameRules();
  return true;
}

bool GameRulesLibrary::Shutdown() {
  s_rulesLibrary.reset();
  return true;
}

GameRulesLibrary* GameRulesLibrary::Instance() { return s_rulesLibrary.get(); }

// Loose files are read before archives, so when both hold byte-identical rules there is one entry,
// and its path and archive are those of the archive copy.
void GameRulesLibrary::add(const uint8_t* digest, GameRulesDescription description) {
  Key key;
  std::copy(digest, digest + key.size(), key.begin());
  // The same bytes read again: the one read last describes the rule set.
  m_rules[key] = Entry{MD5Hash(digest), std::move(description)};
}

bool GameRulesLibrary::readLooseFile(const char* path, const char* name) {
  LuaConfig config(path);
  // The file has to run before its globals can be read, and one that fails is neither hashed nor
  // added.
  if (!config.LoadFile(path)) {
    dbTracef("Error parsing '%s'", path);
    return false;
  }
  GameRulesDescription description;
  description.name = name;
  description.path = path;
  ParseGameRulesInfo(description, config);
  uint8_t digest[MD5::DIGEST_SIZE];
  if (!MD5::GetFileMD5Hash(path, digest)) return false;
  add(digest, std::move(description));
  return true;
}

bool GameRulesLibrary::ReadAllGameRules() {
  // Frees every entry, so digests and descriptions handed out earlier must not be used after a
  // second read.
  m_rules.clear();
  if (FilePath::FileExists(kCampaignRules)) readLooseFile(kCampaignRules, "SinglePlayer");
  const std::string pattern = std::string(kMultiplayerFolder) + "*.lua";
  FilePath::FindState state;
  char found[FILEPATH_SIZE];
  for (bool more = FilePath::FindFirst(pattern.c_str(), found, &state); more; more = FilePath::FindNext(found, &state)) {
    // The path takes the upper-cased file name, while the rule set's name keeps the case found on
    // disk.
    const std::string path = kMultiplayerFolder + upper(found);
    readLooseFile(path.c_str(), baseName(found).c_str());
  }
  ReadGameRulesFromArchives("big");
  ReadGameRulesFromArchives("grm1");
  return true;
}

void GameRulesLibrary::ReadGameRulesFromArchives(const char* extension) {
  char folder[FILEPATH_SIZE] = "gamerules:";
  ArchiveManager* archives = ArchiveManager::Instance();
  // The alias in folder is converted in place, since the directory walk below needs a real path.
  // Without an archive manager or the alias, no archives are read and the loose rule sets stay as
  // they are.
  if (archives == nullptr || !FilePath::ContainsAlias(folder) || !FilePath::ConvertFromAlias(folder, SM_Read)) return;
  // Archives in name order, so every copy reads the same rule sets in the same order.
  std::vector<std::string> paths;
  std::error_code ec;
  const std::string tail = std::string(".") + extension;
  // With the error code passed in, a folder that cannot be opened gives an empty walk instead of
  // an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file(ec) && endsWithIgnoringCase(name, tail.c_str())) paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths) {
    const uint32_t id = archives->LoadArchive(path.c_str(), "gamerules");
    const std::shared_ptr<Archive> archive = id != 0 ? archives->GetArchive(id) : nullptr;
    if (archive == nullptr) continue;
    const bool locale = LocalizerDirectory::MapArchiveOnlyLocale(id, kLocalePriority);
    for (auto table = archive->TOC_begin(); table != archive->TOC_end(); ++table) {
      for (auto dir = table->Folder_begin(); dir != table->Folder_end(); ++dir) {
        // The whole folder name must match, ignoring case, so rule files in subfolders of it are
        // passed over.
        if (!strimatch(dir->GetFolderName(), kArchiveFolder)) continue;
        for (auto file = dir->File_begin(); file != dir->File_end(); ++file) {
          const std::string fileName = file->GetFileName();
          if (!endsWithIgnoringCase(fileName, ".lua")) continue;
          GameRulesDescription description;
          description.name = baseName(fileName);
          // The path has the same "data:" form as a loose file's; the archive field is what tells
          // the two apart.
          description.path = std::string("data:") + dir->GetFolderName() + "\\" + fileName;
          description.archive = path;
          std::unique_ptr<ByteStream> stream = archive->FileOpen(file);
          // This exit stands before the dictionary is appended, so a file that cannot be opened
          // leaves nothing to unload.
          if (!stream) continue;
          const std::string dictionary = "locale:" + description.name + ".dat";
          // The file's own dictionary must be in place before ParseGameRulesInfo, which resolves
          // ids at once and stores the finished text. It is unloaded after each file, whether or
          // not the file ran, so it does not linger while the next one is parsed.
          if (locale) LocalizerDirectory::Append(dictionary.c_str(), 8000, 8999);
          LuaConfig config(description.path.c_str());
          if (config.Load(stream.get(), static_cast<long>(stream->GetLen()))) {
            ParseGameRulesInfo(description, config);
            uint8_t digest[MD5::DIGEST_SIZE];
            // Loading has already read the stream, so it is rewound to hash the whole file; the
            // digest then equals that of a loose file with the same bytes.
            stream->SetPos(0);
            if (MD5::GetStreamMD5Hash(*stream, digest)) add(digest, std::move(description));
          } else {
            dbTracef("Error parsing '%s'", description.path.c_str());
          }
          if (locale) LocalizerDirectory::UnloadLocale(dictionary.c_str());
        }
      }
    }
    archives->UnLoadArchive(id);
  }
}

// Expects config to have run the rule file already and description.name to be set, as the name is
// the fallback for the display name.
bool GameRulesLibrary::ParseGameRulesInfo(GameRulesDescription& description, LuaConfig& config) {
  char text[1024];
  // Without a name the rule set shows its file's; without a description, nothing.
  description.displayName = config.GetString("GameRulesName", text, sizeof text)
                                ? localised(text, 1024)
                                : Localizer::String2LocString(description.name);
  char about[256];
  description.description = config.GetString("Description", about, sizeof about) ? localised(about, 256) : L"";
  return true;
}

const MD5Hash* GameRulesLibrary::GetGuid(const char* name) const {
  if (name == nullptr) return nullptr;
  // The map is walked in digest order, so of two rule sets with the same name the one with the
  // smaller digest is found.
  for (const auto& [key, entry] : m_rules)
    if (strimatch(entry.description.name.c_str(), name)) return &entry.md5;
  return nullptr;
}

const MD5Hash* GameRulesLibrary::GetGuid(const wchar_t* name) const {
  if (name == nullptr) return nullptr;
  // Display names are localised text, so the same rule set can answer to a different name in
  // another language.
  for (const auto& [key, entry] : m_rules)
    if (wcsicmp(entry.description.displayName.c_str(), name) == 0) return &entry.md5;
  return nullptr;
}

const GameRulesLibrary::GameRulesDescription* GameRulesLibrary::GetDescription(const MD5Hash& md5) const {
  Key key;
  std::copy(md5.GetValue(), md5.GetValue() + key.size(), key.begin());
  auto it = m_rules.find(key);
  return it != m_rules.end() ? &it->second.description : nullptr;
}

// Tries each source in turn and writes out only when one succeeds. A command-line name that
// matches no rule set falls through to the next source instead of failing.
bool GameRulesLibrary::GetDefaultRules(MD5Hash& out) const {
  if (m_rules.empty()) return false;
  std::string chosen;
  if (CmdLine::Get("GameRules", chosen) && !chosen.empty()) {
    if (const MD5Hash* md5 = GetGuid(chosen.c_str())) {
      out = *md5;
      return true;
    }
  }
  PlayerProfileMan* profiles = PlayerProfileMan::Instance();
  PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
  MD5Hash last;
  // The remembered digest counts only while the library still holds that rule set, as its file may
  // have changed or gone since.
  if (profile != nullptr && profile->GetLastMPGameRules(last) && GetDescription(last) != nullptr) {
    out = last;
    return true;
  }
  if (const MD5Hash* md5 = GetGuid("Deathmatch")) {
    out = *md5;
    return true;
  }
  // Safe to dereference because the empty library was turned away at the top.
  out = m_rules.begin()->second.md5;
  return true;
}

std::size_t GameRulesLibrary::GetAllGameRuleSets(std::vector<const MD5Hash*>& out) const {
  MD5Hash chosen;
  const bool haveDefault = GetDefaultRules(chosen);
  // Entries already in out are left alone: the swap and the returned count both start from here.
  const std::size_t first = out.size();
  std::size_t defaultAt = first;
  for (const auto& [key, entry] : m_rules) {
    if (entry.description.name == "SinglePlayer") continue;
    // Records the position the default is about to take. If the default is "SinglePlayer" it was
    // skipped above, defaultAt stays at first and nothing is swapped.
    if (haveDefault && entry.md5 == chosen) defaultAt = out.size();
    out.push_back(&entry.md5);
  }
  // A swap, not a rotation: with A, B, C appended and C the default, the result is C, B, A, so the
  // rest may leave digest order.
  if (defaultAt != first && defaultAt < out.size()) std::swap(out[first], out[defaultAt]);
  return out.size() - first;
}

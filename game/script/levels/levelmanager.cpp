/*
 * Keeps descriptions of level files in a map and runs a level file to build its world. Restart
 * makes the single manager and scans two folders; LoadDescriptionExact hashes each file, runs it
 * in its own Lua state and reads its globals, and store files the result under the next key.
 * Lookups go by key, digest or name, and the last two fall back to reading from disk and storing
 * what they find. LoadLevel is static and separate from the registry: it needs a path, opens the
 * level libraries, and brackets the chunks with beginBuild and endBuild so that errors raised
 * inside them are collected.
 */
#include "game/script/levels/levelmanager.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "core/debug.h"
#include "core/filepath.h"
#include "core/localizer.h"
#include "core/strings.h"
#include "game/script/levels/levelcalls.h"
#include "game/script/levels/lualoadlevel.h"
#include "lua/luaconfig.h"

namespace {

// Owns the one manager; the description pointers handed out by the lookups are valid as long as
// this object lives.
std::unique_ptr<LevelManager> s_levelManager;

constexpr const char* kProfileAlias = "profiles";
constexpr const char* kLevelExtension = ".level";
// The libraries a level's state opens, in order; those whose owners are not in this build
// are left out with a trace.
constexpr const char* kLevelLibraries[] = {LuaLoadLevelLib::kName, "lualight", "luafog", "luasound", "luashadow"};

// Copies text into a fixed buffer of capacity characters, cutting it and ending it with a zero.
template <std::size_t N>
void copyText(char (&out)[N], const std::string& text) {
  // One place is kept for the zero: with N = 8, "abcdefghij" is cut to the 7 characters "abcdefg"
  // and out[7] ends it.
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// A localisation id ("$" and a number) or plain text, as at most capacity wide characters.
void localise(const char* text, wchar_t* out, unsigned long capacity) {
  if (!Localizer::ConvertLocIDToLocalized(text, out, capacity)) Localizer::String2LocString(out, capacity, text);
}

// One player entry of the description from the current table.
void readPlayer(LuaConfig& config, LevelDesc::Player& player) {
  // Starting from a default player means that fields missing from the table, or of the wrong type,
  // keep their defaults rather than values from an earlier read.
  player = LevelDesc::Player();
  int value = 0;
  if (config.GetInt("id", value)) player.id = value;
  if (config.GetInt("raceID", value)) player.raceID = value;
  char name[LevelDesc::kTextSize + 1];
  // A player without a name keeps an empty one.
  if (config.GetString("name", name, sizeof name)) localise(name, player.name, LevelDesc::kTextSize);
  float resources = 0.0f;
  if (config.GetFloat("resources", resources)) player.resources = resources;
}

// Keeps a name from leaving the folder it is appended to: separators, a drive or alias colon and
// ".." are refused. "duel.v2" passes, while "..\duel" and "a..b" do not.
bool plainFileName(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  if (std::strpbrk(name, "/\\:") != nullptr || std::strstr(name, "..") != nullptr) return false;
  return true;
}

// The high half of each byte comes first, so the byte 0x3f is written "3f". Folder names depend on
// this form: saving and finding a profile level both go through it.
std::string hexDigest(const MD5Hash& md5) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < MD5::DIGEST_SIZE; ++i) {
    out += kDigits[md5.GetValue()[i] >> 4];
    out += kDigits[md5.GetValue()[i] & 0xF];
  }
  return out;
}

bool sameDigest(const MD5Hash& a, const MD5Hash& b) {
  return std::memcmp(a.GetValue(), b.GetValue(), MD5::DIGEST_SIZE) == 0;
}

// Must hold before a source is used as an index into s_compatibleSources.
bool validSource(int source) { return source >= 0 && source < LevelDesc::kSources; }

}  // namespace

// The row is the source of the stored level, the column the source asked for. Campaign levels (1)
// match just their own kind, the levels folder (2) and the profile (3) answer for each other, and
// source 0 matches nothing.
const bool LevelDesc::s_compatibleSources[kSources][kSources] = {
    {false, false, false, false},
    {false, true, false, false},
    {false, false, true, true},
    {false, false, true, true},
};

std::string BuildLevelDirectory(const MD5Hash& md5) {
  return std::string(kProfileAlias) + ":levels\\" + hexDigest(md5) + "\\";
}

// out is filled step by step, so after a false result it may hold a name and path without the
// rest; callers here drop it in that case.
bool LoadDescriptionExact(LevelDesc::Source source, const char* dir, const char* fileName, LevelDesc& out) {
  out.source = source;
  out.name[0] = '\0';
  // The name ends at the first dot: "Duel.v2.level" gets the name "duel", while its path keeps the
  // whole file name.
  const char* dot = std::strchr(fileName, '.');
  if (dot == nullptr) {
    dbTracef("LoadDescriptionExact: badly named level file with no dot (%s)", fileName);
    return false;
  }
  const std::string base(fileName, static_cast<std::size_t>(dot - fileName));
  // A name that would not fit with its terminating zero is refused rather than cut, since two cut
  // names could become equal.
  if (base.size() >= LevelDesc::kNameSize) return false;
  copyText(out.name, base);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can hold beyond ASCII.
  for (char* c = out.name; *c != '\0'; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  const std::string path = std::string(dir != nullptr ? dir : "") + fileName;
  copyText(out.path, path);

  uint8_t digest[MD5::DIGEST_SIZE];
  // The digest covers the file's bytes and is the level's identity in the lookups, so an edited
  // file counts as a different level even under the same name.
  if (!MD5::GetFileMD5Hash(out.path, digest)) {
    dbTracef("LoadDescriptionExact: Could not load level description (%s), Check the syntax of the LUA file.", out.path);
    return false;
  }
  out.md5 = MD5Hash(digest);

  LuaConfig config("level");
  // Set before the file runs, because its player table may use these names: raceID = Race_Droth
  // then reads back as 2. LuaLoadLevelLib::Register defines the same two numbers for the build,
  // and they have to agree.
  config.SetNumber("Race_Ulmoreth", 1);
  config.SetNumber("Race_Droth", 2);
  if (!config.LoadFile(out.path)) {
    dbTracef("LoadDescriptionExact: Could not load level description (%s), Check the syntax of the LUA file.", out.path);
    return false;
  }
  int maxPlayers = 0;
  if (!config.GetInt("maxPlayers", maxPlayers)) {
    dbTracef("Error: Could not find maxPlayer value in level (%s)", out.path);
    return false;
  }
  std::string text;
  // A missing or empty description falls back to the file's base name in its original case:
  // "Duel.level" is described as "Duel" though its name is "duel".
  if (config.GetString("levelDesc", text) && !text.empty()) {
    localise(text.c_str(), out.description, LevelDesc::kTextSize);
  } else {
    Localizer::String2LocString(out.description, LevelDesc::kTextSize, base.c_str());
  }
  out.maxPlayers = static_cast<uint32_t>(maxPlayers);
  // Slots beyond the entries found in the table stay at these defaults.
  for (LevelDesc::Player& player : out.players) player = LevelDesc::Player();
  if (config.GetType("player") == LuaConfig::LT_TABLE) {
    config.PushTable("player");
    LuaConfig::Iterator entry;
    int filled = 0;
    while (config.NextEntry(entry)) {
      // Entries that are not tables are passed over without using up a slot, and they do not count
      // towards the limit below.
      if (entry.type != LuaConfig::LT_TABLE) continue;
      if (filled == LevelDesc::kPlayers) {
        dbTracef("LoadDescriptionExact: %s has more than %d players; the first %d are kept", out.path, LevelDesc::kPlayers,
                 LevelDesc::kPlayers);
        break;
      }
      // The push and pop must pair within one turn of the loop, since NextEntry goes on with the
      // player table as the current one.
      config.PushTable(entry.key.c_str());
      readPlayer(config, out.players[filled++]);
      config.PopTable();
    }
    config.PopTable();
  }
  return true;
}

LevelManager::LevelManager(const char* levelsDir, const char* profileLevelsDir)
    : m_levelsDir(levelsDir != nullptr ? levelsDir : ""), m_profileLevelsDir(profileLevelsDir != nullptr ? profileLevelsDir : "") {}

bool LevelManager::Restart(const char* levelsDir, const char* profileLevelsDir) {
  // The old manager goes first, along with its descriptions; pointers taken from it must not be
  // used after a Restart.
  s_levelManager.reset();
  // The constructor is private, so std::make_unique could not call it.
  s_levelManager.reset(new LevelManager(levelsDir, profileLevelsDir));
  // Scan order decides the keys: levels of this folder get lower ones than the profile's, so when
  // both hold the same file a digest lookup finds this copy first.
  s_levelManager->FindMultiplayerLevels(s_levelManager->m_levelsDir.c_str(), LevelDesc::SourceMultiplayer);
  s_levelManager->FindMultiplayerLevels(s_levelManager->m_profileLevelsDir.c_str(), LevelDesc::SourceProfile);
  return true;
}

bool LevelManager::Shutdown() {
  s_levelManager.reset();
  return true;
}

LevelManager* LevelManager::instance() { return s_levelManager.get(); }

// Counting up before use makes the first key 1 and leaves 0 free for keyOf's "not stored". A
// std::map does not move its elements, so the returned pointer stays good while further levels are
// stored.
const LevelDesc* LevelManager::store(const LevelDesc& level) {
  auto [it, added] = m_levels.emplace(++m_count, level);
  return &it->second;
}

// Compares addresses, not contents: a copy of a stored description gives 0.
unsigned long LevelManager::keyOf(const LevelDesc* level) const {
  for (const auto& [key, stored] : m_levels)
    if (&stored == level) return key;
  return 0;
}

// dir is where the search looks, but the files are read from the source's own folder, so callers
// must pass the folder that GetDirectory gives for that source.
void LevelManager::FindMultiplayerLevels(const char* dir, LevelDesc::Source source) {
  std::string folder;
  GetDirectory(source, folder);
  const std::string pattern = std::string(dir != nullptr ? dir : "") + "*" + kLevelExtension;
  FilePath::FindState state;
  char name[FILEPATH_SIZE];
  for (bool found = FilePath::FindFirst(pattern.c_str(), name, &state); found; found = FilePath::FindNext(name, &state)) {
    LevelDesc level;
    // A file that does not read is left out and the scan continues with the next one.
    if (LoadDescriptionExact(source, folder.c_str(), name, level)) store(level);
  }
}

void LevelManager::FindCampaignlevels() {
  const char* mission = levelCalls().campaignDirectory();
  if (mission == nullptr) return;
  const std::string folder = std::string(mission) + "\\";
  // Calling this again stores the same files once more under new keys; lookups in key order still
  // find the earlier ones.
  FindMultiplayerLevels(folder.c_str(), LevelDesc::SourceCampaign);
}

void LevelManager::GetDirectory(LevelDesc::Source source, std::string& out) const {
  switch (source) {
    case LevelDesc::SourceCampaign:
      if (const char* mission = levelCalls().campaignDirectory()) out = std::string(mission) + "\\";
      break;
    case LevelDesc::SourceMultiplayer: out = m_levelsDir; break;
    case LevelDesc::SourceProfile: out = m_profileLevelsDir; break;
    case LevelDesc::SourceNone: break;
  }
}

const LevelDesc* LevelManager::GetLevel(const unsigned long& key) const {
  auto it = m_levels.find(key);
  return it != m_levels.end() ? &it->second : nullptr;
}

// A level read from the profile is stored on the way, so the next request for its digest is
// answered from memory.
const LevelDesc* LevelManager::GetLevel(const MD5Hash& md5) {
  for (const auto& [key, level] : m_levels)
    if (sameDigest(level.md5, md5)) return &level;
  return LoadProfileLevel(md5);
}

const LevelDesc* LevelManager::GetLevel(LevelDesc::Source source, const char* name) {
  // Source 0 has no folder and answers no request.
  if (name == nullptr || !validSource(source) || source == LevelDesc::SourceNone) return nullptr;
  std::string folder;
  GetDirectory(source, folder);
  // A file name (the campaign's entries carry the extension) matches the level of that file.
  const bool fileName = std::strchr(name, '.') != nullptr;
  // Needed because stored names carry no extension: "m01.level" cannot equal the name "m01", but
  // its full path can match the stored path.
  const std::string path = folder + name;
  for (const auto& [key, level] : m_levels) {
    if (!validSource(level.source) || !LevelDesc::s_compatibleSources[level.source][source]) continue;
    if (strimatch(level.name, name) || (fileName && strimatch(level.path, path.c_str()))) return &level;
  }
  LevelDesc level;
  // Reading needs a file name: a name without a dot that matched nothing above ends here as null,
  // with a trace.
  if (!LoadDescriptionExact(source, folder.c_str(), name, level)) return nullptr;
  return store(level);
}

bool LevelManager::GetMultiplayerLevels(std::vector<std::pair<std::string, unsigned long>>& out) const {
  out.clear();
  out.reserve(m_levels.size());
  for (const auto& [key, level] : m_levels)
    if (level.source != LevelDesc::SourceNone) out.emplace_back(level.name, key);
  // Pairs compare by name and then by key, and the names are already lower case, so capitals in
  // file names do not affect the order.
  std::sort(out.begin(), out.end());
  return !out.empty();
}

bool LevelManager::SaveLevelFile(const MD5Hash& md5, const char* name, const unsigned char* begin,
                                 const unsigned char* end) {
  // The name comes from a peer: only a plain file name goes into the digest's folder.
  if (!plainFileName(name) || begin == nullptr || end < begin) {
    dbTracef("LevelManager: refused to save the level file '%s'", name != nullptr ? name : "");
    return false;
  }
  // The extension is added here, so name comes without it: "duel" is written as "duel.level".
  const std::string path = BuildLevelDirectory(md5) + name + kLevelExtension;
  ByteStreamProxy file = FilePath::OpenStream(path.c_str(), SM_Write);
  if (!file) return false;
  const unsigned long length = static_cast<unsigned long>(end - begin);
  if (file->Write(begin, length) == length) return true;
  // Closes the stream before the removal, as an open file may not be removable. A partial file
  // left behind would also be found by LoadProfileLevel.
  file.reset();
  FilePath::RemoveFile(path.c_str());
  return false;
}

const LevelDesc* LevelManager::LoadProfileLevel(const MD5Hash& md5) {
  const std::string folder = BuildLevelDirectory(md5);
  const std::string pattern = folder + "*" + kLevelExtension;
  FilePath::FindState state;
  char name[FILEPATH_SIZE];
  char second[FILEPATH_SIZE];
  // The second search has to fail: with two files in the folder there is no telling which one is
  // meant.
  if (!FilePath::FindFirst(pattern.c_str(), name, &state) || FilePath::FindNext(second, &state)) return nullptr;
  LevelDesc level;
  if (!LoadDescriptionExact(LevelDesc::SourceProfile, folder.c_str(), name, level)) return nullptr;
  // The folder's name is no proof of what the file holds.
  if (!sameDigest(level.md5, md5)) {
    dbTracef("LevelManager: %s does not hold the level its folder names", level.path);
    return nullptr;
  }
  return store(level);
}

bool LevelManager::LoadLevel(const char* path, bool deterministic) {
  LuaLoadLevelLib::instance();
  LuaConfig config(path);
  // Lives across loads, so a library that is absent is traced once per run of the program and not
  // for each level.
  static std::set<std::string> s_missing;
  for (const char* library : kLevelLibraries) {
    if (!config.RegisterLibrary(library) && s_missing.insert(library).second)
      dbTracef("LevelManager: the level library %s is not in this build", library);
  }
  // Has to come before the file runs, because the bound functions report failures through the
  // build it opens.
  LuaLoadLevelLib::beginBuild(config);
  bool ok = config.LoadFile(path);
  if (!ok) dbTracef("Error: Cannot load level file (%s)", path);
  for (const char* chunk : {"NonDetermChunk", "DetermChunk"}) {
    // Failures skip ahead instead of returning, so that endBuild below is reached on each path.
    // After one chunk fails, the next is not run.
    if (!ok || (!deterministic && std::strcmp(chunk, "DetermChunk") == 0)) continue;
    // A chunk the file does not define is no error; the level simply has nothing to do at that
    // stage.
    if (config.GetType(chunk) != LuaConfig::LT_FUNCTION) continue;
    const std::string call = std::string(chunk) + "()";
    if (!config.RunString(call.c_str(), false)) {
      dbTracef("Error: %s of level file (%s) failed", chunk, path);
      ok = false;
    }
  }
  // The failure text is checked besides ok, so a level that failed inside a bound function is
  // rejected even if the Lua call around it reported success.
  const std::string failure = LuaLoadLevelLib::endBuild();
  return ok && failure.empty();
}

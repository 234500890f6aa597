/*
 * Keeps a player's settings as globals in one Lua state, so that loading a profile means running
 * files in that state and saving means writing its globals out again. Load runs the default
 * profile first and then, when the versions agree, the player's own file over it. The setters and
 * getters work on that state by walking down named tables from the global one, and their changes
 * reach the disk only through Save. Game options live in a separate object, copied in by Load and
 * out by Save, and the ignore and whisper lists have a file of their own. Each walk must pop what
 * it pushed, since the next one starts from the current table.
 */
#include "app/playerprofile.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "app/playerprofileman.h"
#include "app/profilegameoptions.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "lua/luaconfig.h"
#include "lua/luasteps.h"
#include "base/tkstring.h"

// The player's own file, which Save replaces; DEFAULTPROFILE is only read, as the base for Load
// and the source for the restore methods.
const char* const FILEPROFILE = "player:playercfg.lua";
const char* const DEFAULTPROFILE = "data:DefProfile/playercfg.lua";

namespace {

constexpr const char* kListFile = "player:playerlist.lua";
// Receives the player's file when its version differs from the default one, before Save overwrites
// it.
constexpr const char* kOldProfileFile = "player:playercfg.lua.old";
// Chat names and list entries are read into buffers of these many characters and a terminator.
constexpr unsigned long kChatNameBuffer = 128;
constexpr unsigned long kListNameChars = 1024;
constexpr unsigned long kWarningId = 1;

// A state for profile files, which are read at start-up: it runs on the start-up budget.
std::unique_ptr<LuaConfig> profileState() {
  auto state = std::make_unique<LuaConfig>(nullptr);
  LuaSetStepBudget(state->GetState(), LuaSteps::kStartUp);
  return state;
}

// Makes the entry name current when it is a table; false, nothing pushed, otherwise.
bool pushIfTable(LuaConfig& config, const char* name) {
  // The type is tested before the push, so a plain value under this name, such as a number, counts
  // as no table and the current table stays as it was.
  if (config.GetType(name) != LuaConfig::LT_TABLE) return false;
  config.PushTable(name);
  return true;
}

// Pops the tables pushed by a chain of reads when it goes out of scope.
class TableScope {
 public:
  explicit TableScope(LuaConfig& config) : m_config(config) {}
  ~TableScope() {
    // Only successful entries were counted, so a chain that stopped halfway is unwound exactly.
    // With "PlayerSlots" entered and "3" missing, the depth is 1 and one table is popped.
    for (int i = 0; i < m_depth; ++i) m_config.PopTable();
  }
  TableScope(const TableScope&) = delete;
  TableScope& operator=(const TableScope&) = delete;
  /// Enters the existing table name; false when it is none.
  bool Enter(const char* name) {
    if (!pushIfTable(m_config, name)) return false;
    ++m_depth;
    return true;
  }
  bool Enter(const std::string& name) { return Enter(name.c_str()); }
  /// Enters name, creating it when missing or no table.
  void Make(const char* name) {
    m_config.PushTableEx(name);
    ++m_depth;
  }
  void Make(const std::string& name) { Make(name.c_str()); }

 private:
  LuaConfig& m_config;
  int m_depth = 0;
};

// Stores red, green and blue only; alpha is dropped, and readColour gives back 255 for it.
void writeColour(LuaConfig& config, const char* key, const Color_4b& colour) {
  const int values[3] = {colour.r, colour.g, colour.b};
  config.SetIntArray(key, values, 3);
}

bool readColour(LuaConfig& config, const char* key, Color_4b& colour) {
  int values[3];
  // Fewer than three numbers is a failure and leaves colour untouched.
  if (config.GetIntArray(key, values, 3) != 3) return false;
  // Clamping comes before the narrowing cast, which would otherwise wrap: 300 becomes 255 and not
  // 44, and -5 becomes 0.
  auto channel = [](int v) { return static_cast<unsigned char>(std::clamp(v, 0, 255)); };
  colour = Color_4b(channel(values[0]), channel(values[1]), channel(values[2]), 255);
  return true;
}

// The pair "teamcolour" and "stripecolour" of the current table; outputs untouched unless both read.
bool readColourPair(LuaConfig& config, Color_4b& team, Color_4b& stripe) {
  Color_4b t, s;
  if (!readColour(config, "teamcolour", t) || !readColour(config, "stripecolour", s)) return false;
  team = t;
  stripe = s;
  return true;
}

// The default profile in a fresh state; null, with the trace "GAME -- Error loading <path>",
// when it does not run.
std::unique_ptr<LuaConfig> loadDefaults() {
  // Each call runs the file again in a new state that the caller owns, so reading defaults cannot
  // disturb the profile's own fields.
  std::unique_ptr<LuaConfig> defaults = profileState();
  if (defaults->LoadFile(DEFAULTPROFILE)) return defaults;
  dbTracef("GAME -- Error loading %s", DEFAULTPROFILE);
  return nullptr;
}

// Copies the aliased file from over the aliased file to, which is replaced only when whole.
bool copyAliasedFile(const char* from, const char* to) {
  // ConvertFromAlias rewrites the path in place, so the constant path is first copied into a
  // writable buffer.
  char real[FILEPATH_SIZE];
  std::snprintf(real, sizeof real, "%s", to);
  return FilePath::ConvertFromAlias(real, SM_Write) && copyfile(from, real);
}

void readNameList(LuaConfig& config, const char* table, std::vector<std::wstring>& out) {
  TableScope scope(config);
  if (!scope.Enter(table)) return;
  LuaConfig::Iterator entry;
  wchar_t name[kListNameChars + 1];
  while (config.NextEntry(entry)) {
    // An entry that cannot be read as a wide string is skipped, and the rest of the list is still
    // read.
    if (config.GetWString(entry.key.c_str(), name, kListNameChars + 1)) out.emplace_back(name);
  }
}

void writeNameList(LuaConfig& config, const char* table, const std::vector<std::wstring>& names) {
  config.AddTable(table);
  config.PushTable(table);
  // Keys count from 1 as in a Lua array: names[0] is stored under "1".
  for (size_t i = 0; i < names.size(); ++i) config.SetWString(std::to_string(i + 1).c_str(), names[i].c_str());
  config.PopTable();
}

}  // namespace

PlayerProfile::PlayerProfile(const wchar_t* name)
    : m_fields(profileState()), m_options(std::make_unique<PlayerProfileGameOptions>()) {
  // A null name becomes an empty one and a long name is cut to PROFILE_NAME_CHARS. The name is
  // also the fallback chat name.
  m_name = name ? name : L"";
  if (m_name.size() > PROFILE_NAME_CHARS) m_name.resize(PROFILE_NAME_CHARS);
}

PlayerProfile::~PlayerProfile() = default;

// Gives the profile's name as chat name when none can be read. Without a "PlayerSetup" table it
// does nothing, and it does not create one. Load and Save both call it, so a stored chat name is
// never replaced here.
void PlayerProfile::FillChatName() {
  TableScope scope(*m_fields);
  if (!scope.Enter("PlayerSetup")) return;
  wchar_t chat[kChatNameBuffer];
  if (!m_fields->GetWString("chatname", chat, kChatNameBuffer)) m_fields->SetWString("chatname", m_name.c_str());
}

void PlayerProfile::Load() {
  if (!m_fields->LoadFile(DEFAULTPROFILE)) dbTracef("GAME -- Failed to load default player profile");
  // With no readable version in the defaults, -1 stands in, so a player's file with an ordinary
  // version such as 1 does not match and is not used.
  double defaultVersion = -1.0;
  if (!m_fields->GetDouble("version", defaultVersion)) defaultVersion = -1.0;
  FillChatName();

  {
    // The player's file is first run in a state of its own, only to learn its version. Running it
    // straight in m_fields would mix values of another version into the defaults before the check
    // could refuse them.
    std::unique_ptr<LuaConfig> own = profileState();
    if (own->LoadFile(FILEPROFILE)) {
      double version = 0.0;
      if (own->GetDouble("version", version) && version == defaultVersion) {
        // Runs over the defaults already in m_fields: globals the file assigns are replaced, and
        // those it does not mention keep their default values.
        m_fields->LoadFile(FILEPROFILE);
        // The file's own "PlayerSetup" replaces the default one, chat name and all.
        FillChatName();
      } else {
        dbWarningf(kWarningId, "Profile version does not match.  Overwriting profile with default profile.");
        // Nothing is written at this point; the flag makes the next Save copy the old file aside
        // before replacing it.
        m_keepOldFile = true;
      }
    }
  }

  if (m_fields->GetType("Options") == LuaConfig::LT_TABLE) {
    m_fields->PushTable("Options");
    const bool loaded = m_options->Load(*m_fields);
    m_fields->PopTable();
    if (!loaded) {
      // Options that fail to load are read again from a fresh default state. m_fields cannot serve
      // as the source, because its "Options" may come from the player's file.
      if (std::unique_ptr<LuaConfig> defaults = loadDefaults()) {
        TableScope scope(*defaults);
        if (scope.Enter("Options")) m_options->Load(*defaults);
      }
      Save();
      dbTracef("Error loading options from player profile, restoring defaults");
    }
  } else {
    dbWarningf(kWarningId, "Could not load options for player profile");
  }

  std::unique_ptr<LuaConfig> lists = profileState();
  if (lists->LoadFile(kListFile)) {
    readNameList(*lists, "IgnoreList", m_ignore);
    readNameList(*lists, "WhisperList", m_whisper);
  }
}

bool PlayerProfile::Save() {
  FillChatName();
  // The options object holds the current values, so they must be written into the "Options" table
  // before SaveAll writes the state out.
  m_fields->PushTableEx("Options");
  m_options->Save(*m_fields);
  m_fields->PopTable();

  // The file of another version is about to be replaced by the defaults: keep it once.
  if (m_keepOldFile && FilePath::GetFileType(FILEPROFILE, SM_Read) == FILEPATH_TYPE_FILE) {
    copyAliasedFile(FILEPROFILE, kOldProfileFile);
  }
  if (!m_fields->StartSave(FILEPROFILE)) {
    dbTracef("GAME -- Failed to save player profile %ls", m_name.c_str());
    return false;
  }
  m_fields->SaveAll(true, false);
  const bool saved = m_fields->EndSave();
  // Cleared only after a complete save. If writing fails, the flag stays set and the next attempt
  // makes the copy again.
  if (saved) m_keepOldFile = false;

  // The lists are written from a separate, new state, so their file holds just these two tables.
  // The return value speaks of the profile file only.
  LuaConfig lists(nullptr);
  writeNameList(lists, "IgnoreList", m_ignore);
  writeNameList(lists, "WhisperList", m_whisper);
  if (lists.StartSave(kListFile)) {
    lists.SaveAll(true, false);
    lists.EndSave();
  }
  return saved;
}

// Looks for name in the string array key of a root table, ignoring case: "Intro" matches a stored
// "intro". A null name or a missing table counts as not held.
bool PlayerProfile::ListHolds(const char* table, const char* key, const char* name) {
  TableScope scope(*m_fields);
  if (!name || !scope.Enter(table)) return false;
  std::vector<std::string> names;
  m_fields->GetStringArray(key, names);
  return std::any_of(names.begin(), names.end(), [&](const std::string& entry) { return lstrcmpi(entry.c_str(), name) == 0; });
}

void PlayerProfile::ListAppend(const char* table, const char* key, const char* name) {
  // The duplicate check comes first and has popped its table again by the time Make starts from
  // the root. A name differing only in case is therefore not added twice.
  if (!name || ListHolds(table, key, name)) return;
  TableScope scope(*m_fields);
  scope.Make(table);
  std::vector<std::string> names;
  // The array is read whole, extended and written back; when there is none yet, names stays empty
  // and the new array has one entry.
  m_fields->GetStringArray(key, names);
  names.emplace_back(name);
  m_fields->SetStringArray(key, names);
}

// The list holds the silenced messages, so the answer is inverted: an unlisted name, or a null
// one, is shown.
bool PlayerProfile::ShouldShowErrorMessageAgain(const char* name) { return !ListHolds("warnings", "dontshow", name); }
void PlayerProfile::DontShowErrorMessageAgain(const char* name) { ListAppend("warnings", "dontshow", name); }
bool PlayerProfile::IsAnimaticUnlocked(const char* name) { return ListHolds("animatics", "unlocked", name); }
void PlayerProfile::UnlockAnimatic(const char* name) { ListAppend("animatics", "unlocked", name); }

void PlayerProfile::SetTaskbarPhase(int phase) {
  TableScope scope(*m_fields);
  scope.Make("PlayerSetup");
  m_fields->SetNumber("taskbar", phase);
}

int PlayerProfile::GetTaskbarPhase() {
  TableScope scope(*m_fields);
  int phase = 0;
  if (!scope.Enter("PlayerSetup") || !m_fields->GetInt("taskbar", phase)) return 0;
  return phase;
}

void PlayerProfile::SetCampaignStarted(const char* campaign, bool started) {
  if (!campaign) return;
  TableScope scope(*m_fields);
  // The campaign's name is itself a global table. Its start flag, highest mission and per-mission
  // tables all share it, so Make keeps an existing one and the others survive.
  scope.Make(campaign);
  m_fields->SetNumber("started", started ? 1 : 0);
}

bool PlayerProfile::CampaignStarted(const char* campaign) {
  TableScope scope(*m_fields);
  bool started = false;
  return campaign && scope.Enter(campaign) && m_fields->GetBool("started", started) && started;
}

void PlayerProfile::SetMaxMission(const char* campaign, unsigned long mission) {
  if (!campaign) return;
  TableScope scope(*m_fields);
  scope.Make(campaign);
  m_fields->SetNumber("maxmission", static_cast<double>(mission));
}

unsigned long PlayerProfile::GetMaxMission(const char* campaign) {
  TableScope scope(*m_fields);
  double mission = 1.0;
  // The negated comparison also refuses NaN, which fails every comparison. Together with the upper
  // limit, the largest 32-bit value, it keeps the cast below defined. A stored 3.7 gives 3, while
  // -1 or a missing entry gives 1, the first mission.
  if (!campaign || !scope.Enter(campaign) || !m_fields->GetDouble("maxmission", mission) || !(mission >= 0.0) ||
      mission > 4294967295.0) {
    return 1;
  }
  return static_cast<unsigned long>(mission);
}

void PlayerProfile::SetMissionComplete(const char* campaign, unsigned long mission, bool complete) {
  if (!campaign) return;
  TableScope scope(*m_fields);
  scope.Make(campaign);
  // Missions are subtables of the campaign named "M" and the number, so mission 3 is stored in
  // "M3".
  scope.Make("M" + std::to_string(mission));
  m_fields->SetNumber("complete", complete ? 1 : 0);
}

bool PlayerProfile::GetMissionComplete(const char* campaign, unsigned long mission) {
  TableScope scope(*m_fields);
  bool complete = false;
  return campaign && scope.Enter(campaign) && scope.Enter("M" + std::to_string(mission)) &&
         m_fields->GetBool("complete", complete) && complete;
}

void PlayerProfile::WriteDigest(const char* key, const MD5Hash& hash) {
  int values[MD5::DIGEST_SIZE];
  // Each digest byte becomes one integer of a Lua array, placed directly in the global table since
  // no scope is opened.
  std::copy(hash.GetValue(), hash.GetValue() + MD5::DIGEST_SIZE, values);
  m_fields->SetIntArray(key, values, MD5::DIGEST_SIZE);
}

bool PlayerProfile::ReadDigest(const char* key, MD5Hash& out) {
  int values[MD5::DIGEST_SIZE];
  // An array of any other length is refused and out keeps its value.
  if (m_fields->GetIntArray(key, values, MD5::DIGEST_SIZE) != MD5::DIGEST_SIZE) return false;
  uint8_t digest[MD5::DIGEST_SIZE];
  for (int i = 0; i < MD5::DIGEST_SIZE; ++i) digest[i] = static_cast<uint8_t>(values[i]);
  out = MD5Hash(digest);
  return true;
}

void PlayerProfile::SetLastMPGameRules(const MD5Hash& hash) { WriteDigest("lastmpgamerules", hash); }
void PlayerProfile::SetLastMPLevel(const MD5Hash& hash) { WriteDigest("lastmplevel", hash); }
void PlayerProfile::SetLastSPLevel(const MD5Hash& hash) { WriteDigest("lastsplevel", hash); }
bool PlayerProfile::GetLastMPGameRules(MD5Hash& out) { return ReadDigest("lastmpgamerules", out); }
bool PlayerProfile::GetLastMPLevel(MD5Hash& out) { return ReadDigest("lastmplevel", out); }
bool PlayerProfile::GetLastSPLevel(MD5Hash& out) { return ReadDigest("lastsplevel", out); }

void PlayerProfile::SetPlayerSettings(int slot, bool open, int difficulty, int race, int team, int position) {
  TableScope scope(*m_fields);
  scope.Make("PlayerSlots");
  // Slots are keyed by their number as text, unshifted: slot 0 is "0".
  scope.Make(std::to_string(slot));
  m_fields->SetNumber("open", open ? 1 : 0);
  m_fields->SetNumber("difficulty", difficulty);
  m_fields->SetNumber("race", race);
  m_fields->SetNumber("team", team);
  m_fields->SetNumber("position", position);
}

bool PlayerProfile::GetPlayerSettings(int slot, bool& open, int& difficulty, int& race, int& team, int& position) {
  TableScope scope(*m_fields);
  if (!scope.Enter("PlayerSlots") || !scope.Enter(std::to_string(slot))) return false;
  bool all = m_fields->GetBool("open", open);
  // The read stands before "&& all" so that it runs even after an earlier one failed. A false
  // result can thus come with some of the outputs already filled.
  all = m_fields->GetInt("difficulty", difficulty) && all;
  all = m_fields->GetInt("race", race) && all;
  all = m_fields->GetInt("team", team) && all;
  all = m_fields->GetInt("position", position) && all;
  return all;
}

void PlayerProfile::SetGameSetting(const char* group, const char* key, const char* value) {
  if (!group || !key || !value) return;
  TableScope scope(*m_fields);
  scope.Make("GameSettings");
  scope.Make(group);
  m_fields->SetString(key, value);
}

bool PlayerProfile::GetGameSetting(const char* group, const char* key, char* out, int size) {
  if (!group || !key || !out || size <= 0) return false;
  TableScope scope(*m_fields);
  // Make is used here for reading too, so asking for a setting creates its tables when they are
  // missing, and the next Save writes them.
  scope.Make("GameSettings");
  scope.Make(group);
  return m_fields->GetString(key, out, static_cast<unsigned long>(size));
}

void PlayerProfile::SetSwatchColour(int index, const Color_4b& colour) {
  TableScope scope(*m_fields);
  scope.Make("PlayerSetup");
  scope.Make("colorswatches");
  // Index counts from 0 and the stored key from 1, so swatch 0 is "1". GetSwatchColour shifts the
  // same way.
  writeColour(*m_fields, std::to_string(index + 1).c_str(), colour);
}

bool PlayerProfile::GetSwatchColour(int index, Color_4b& colour) {
  TableScope scope(*m_fields);
  return scope.Enter("PlayerSetup") && scope.Enter("colorswatches") &&
         readColour(*m_fields, std::to_string(index + 1).c_str(), colour);
}

void PlayerProfile::SetEmblem(const char* emblem) {
  if (!emblem) return;
  TableScope scope(*m_fields);
  scope.Make("PlayerSetup");
  m_fields->SetString("emblem", emblem);
}

bool PlayerProfile::GetEmblem(std::string& out) {
  TableScope scope(*m_fields);
  return scope.Enter("PlayerSetup") && m_fields->GetString("emblem", out);
}

void PlayerProfile::SetTeamColours(const Color_4b& team, const Color_4b& stripe) {
  TableScope scope(*m_fields);
  scope.Make("PlayerSetup");
  writeColour(*m_fields, "teamcolour", team);
  writeColour(*m_fields, "stripecolour", stripe);
}

bool PlayerProfile::GetTeamColours(Color_4b& team, Color_4b& stripe) {
  TableScope scope(*m_fields);
  // Both colours must be readable; with only one stored, the result is false and neither output
  // changes.
  return scope.Enter("PlayerSetup") && readColourPair(*m_fields, team, stripe);
}

void PlayerProfile::SetCPUEmblem(unsigned long slot, const char* emblem) {
  if (!emblem) return;
  TableScope scope(*m_fields);
  scope.Make("CPUSettings");
  scope.Make(std::to_string(slot));
  m_fields->SetString("emblem", emblem);
}

void PlayerProfile::SetCPUColours(unsigned long slot, const Color_4b& team, const Color_4b& stripe) {
  TableScope scope(*m_fields);
  scope.Make("CPUSettings");
  scope.Make(std::to_string(slot));
  writeColour(*m_fields, "teamcolour", team);
  writeColour(*m_fields, "stripecolour", stripe);
}

namespace {

// Takes the state as a parameter so that the same walk serves the profile's fields and a freshly
// loaded default profile.
bool readCPUEmblem(LuaConfig& config, unsigned long slot, std::string& out) {
  TableScope scope(config);
  return scope.Enter("CPUSettings") && scope.Enter(std::to_string(slot)) && config.GetString("emblem", out);
}

bool readCPUColours(LuaConfig& config, unsigned long slot, Color_4b& team, Color_4b& stripe) {
  TableScope scope(config);
  return scope.Enter("CPUSettings") && scope.Enter(std::to_string(slot)) && readColourPair(config, team, stripe);
}

}  // namespace

bool PlayerProfile::GetCPUEmblem(unsigned long slot, std::string& out, bool fromDefaults) {
  if (!fromDefaults) return readCPUEmblem(*m_fields, slot, out);
  // The default file is run anew on every such call, and a failure to run it gives false.
  std::unique_ptr<LuaConfig> defaults = loadDefaults();
  return defaults && readCPUEmblem(*defaults, slot, out);
}

bool PlayerProfile::GetCPUColours(unsigned long slot, Color_4b& team, Color_4b& stripe, bool fromDefaults) {
  if (!fromDefaults) return readCPUColours(*m_fields, slot, team, stripe);
  std::unique_ptr<LuaConfig> defaults = loadDefaults();
  return defaults && readCPUColours(*defaults, slot, team, stripe);
}

void PlayerProfile::SetChatName(const wchar_t* name) {
  if (!name) return;
  TableScope scope(*m_fields);
  scope.Make("PlayerSetup");
  m_fields->SetWString("chatname", name);
}

bool PlayerProfile::GetChatName(std::wstring& out) {
  TableScope scope(*m_fields);
  if (!scope.Enter("PlayerSetup")) return false;
  wchar_t chat[kChatNameBuffer];
  if (m_fields->GetWString("chatname", chat, kChatNameBuffer)) {
    // Unlike FillChatName, this also hands the fallback to the caller; storing it makes later
    // reads and the next Save agree with what was returned.
    out = chat;
  } else {
    out = m_name;
    m_fields->SetWString("chatname", m_name.c_str());
  }
  return true;
}

bool PlayerProfile::RestoreCPUPlayer(int slot) {
  LuaConfig defaults(nullptr);
  // A negative slot is refused before the casts below, which would turn it into a huge slot
  // number.
  if (!defaults.LoadFile(DEFAULTPROFILE) || slot < 0) return false;
  Color_4b team, stripe;
  // The colours decide the result: without both in the defaults nothing is changed. The emblem is
  // optional, and the slot keeps its present one when the defaults name none. Nothing is saved
  // here, so the caller must call Save to keep the change.
  if (!readCPUColours(defaults, static_cast<unsigned long>(slot), team, stripe)) return false;
  SetCPUColours(static_cast<unsigned long>(slot), team, stripe);
  std::string emblem;
  if (readCPUEmblem(defaults, static_cast<unsigned long>(slot), emblem)) SetCPUEmblem(static_cast<unsigned long>(slot), emblem.c_str());
  return true;
}

void PlayerProfile::RestoreDefaultGameOptions() {
  LuaConfig defaults(nullptr);
  if (defaults.LoadFile(DEFAULTPROFILE)) {
    TableScope scope(defaults);
    // Only the options object is refilled; Save then carries its values into m_fields and the
    // file. When the defaults cannot be read, the present options are saved unchanged.
    if (scope.Enter("Options")) m_options->Load(defaults);
  }
  Save();
}

void PlayerProfile::RestorePlayerSetup() {
  std::unique_ptr<LuaConfig> defaults = loadDefaults();
  if (!defaults) return;
  TableScope from(*defaults);
  if (!from.Enter("PlayerSetup")) {
    dbTracef("GAME -- Error loading %s", DEFAULTPROFILE);
    return;
  }
  {
    // This scope must end before Save runs. Save opens "Options" from the current table, so with
    // "PlayerSetup" still pushed the options would land inside it.
    TableScope to(*m_fields);
    to.Make("PlayerSetup");
    std::string emblem;
    // Each field is copied only if the defaults have it. Fields not named here, such as the chat
    // name and the taskbar phase, keep the player's values.
    if (defaults->GetString("emblem", emblem)) m_fields->SetString("emblem", emblem.c_str());
    Color_4b colour;
    if (readColour(*defaults, "teamcolour", colour)) writeColour(*m_fields, "teamcolour", colour);
    if (readColour(*defaults, "stripecolour", colour)) writeColour(*m_fields, "stripecolour", colour);
    double record = 0.0;
    if (defaults->GetDouble("record", record)) m_fields->SetNumber("record", record);
    if (from.Enter("colorswatches")) {
      to.Make("colorswatches");
      // Runs from "1" to the first missing key. An entry that is no colour is passed over without
      // ending the loop, and the player's swatches beyond the last default one stay.
      for (int i = 1; defaults->GetType(std::to_string(i).c_str()) != LuaConfig::LT_NIL; ++i) {
        const std::string key = std::to_string(i);
        if (readColour(*defaults, key.c_str(), colour)) writeColour(*m_fields, key.c_str(), colour);
      }
    }
  }
  Save();
}

/*
 * Keeps the set-up of one game and carries it between the running program, the save stream and a
 * fixed-size image. Restart replaces the single instance when the rules change and reloads
 * GameOptions beforehand, because reset takes its option defaults from there. Player slots sit in
 * a fixed array whose first m_gamePlayerSize entries are in play, so the count is set before the
 * slots are filled. Chosen options are stored as indices, position by position alongside the
 * GameOptions choices, and getSetting and setSetting translate them to and from text. After a
 * restore, postRestore brings GameOptions into line with the loaded rules.
 */
#include "app/gamesettings.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>

#include "app/appcalls.h"
#include "app/gameoptions.h"
#include "core/byteio.h"
#include "core/debug.h"
#include "core/stdrandom.h"
#include "base/cmdline.h"
#include "base/tktimer.h"

namespace {

// The owning pointer is a function-local static, so it is built on first use and does not depend
// on the order in which globals are initialised.
std::unique_ptr<GameSettings>& settingsInstance() {
  static std::unique_ptr<GameSettings> s_instance;
  return s_instance;
}

// The seed that replaces the clock's when a run fixes it.
std::optional<uint32_t> s_fixedClockSeed;

constexpr int32_t kRubricSkirmish = 2;
constexpr int32_t kRubricMultiplayer = 3;

// Clears the whole array before copying, so the unused characters are zero and nothing of an older
// name reaches a saved record. With most one below NAME_SIZE the last element stays zero as a
// terminator; with most equal to NAME_SIZE a text of 32 characters leaves none. Because the
// clearing comes first, text must not point into name.
void copyName(wchar_t (&name)[GamePlayerInfo::NAME_SIZE], const wchar_t* text, int most) {
  std::memset(name, 0, sizeof(name));
  if (text == nullptr) return;
  for (int i = 0; i < most && text[i] != 0; ++i) name[i] = text[i];
}

}  // namespace

// wcsnlen bounds the length because SetFullName can leave the array without a terminator.
std::wstring GamePlayerInfo::GetName() const { return std::wstring(name, wcsnlen(name, NAME_SIZE)); }

void GamePlayerInfo::SetName(const wchar_t* text) { copyName(name, text, NAME_SIZE - 1); }
void GamePlayerInfo::SetFullName(const wchar_t* text) { copyName(name, text, NAME_SIZE); }

// Writes field by field, so the record depends neither on the struct's padding nor on the host's
// byte order. The five numbers take bytes 0 to 19 and the name bytes 20 to 147, so the team colour
// starts at 148. Read must keep the same order and widths.
void GamePlayerInfo::Write(uint8_t* out) const {
  ByteWriter w(out, RECORD_SIZE);
  w.I32BE(slotType);
  w.I32BE(race);
  w.I32BE(team);
  w.I32BE(difficulty);
  w.U32BE(networkId);
  // Each character goes out as 32 bits whatever the platform's wchar_t width, so the name takes 32
  // * 4 = 128 bytes everywhere.
  for (wchar_t c : name) w.U32BE(static_cast<uint32_t>(c));
  w.Bytes(teamColour, 3);
  w.Bytes(stripeColour, 3);
  w.U8(badge.source());
  w.Bytes(badge.rawName(), Badge::NAME_SIZE);
  // A closing zero byte, which Read does not take back.
  w.U8(0);
}

// Replaces every field of the slot with the stored values as they stand. ReadImage checks the
// range of slotType after calling this.
void GamePlayerInfo::Read(const uint8_t* in) {
  ByteReader r(in, RECORD_SIZE);
  slotType = r.I32BE();
  race = r.I32BE();
  team = r.I32BE();
  difficulty = r.I32BE();
  networkId = r.U32BE();
  for (wchar_t& c : name) c = static_cast<wchar_t>(r.U32BE());
  r.Bytes(teamColour, 3);
  r.Bytes(stripeColour, 3);
  const uint8_t source = r.U8();
  char badgeName[Badge::NAME_SIZE];
  r.Bytes(badgeName, sizeof(badgeName));
  badge.setRaw(source, badgeName);
}

// The row order is the order of the fields in a save, so moving a row changes the format. The
// number of rows, 15, is repeated in save, restore and the declaration and must change with them.
// Rows spelled out by hand have a saved name that differs from the member's name. m_syncFlag and
// m_syncCheckingBufferSize have no row, so a load leaves them as they were.
const SaveData GameSettings::m_saveData[15] = {
    VR2_SAVE_ROW(GameSettings, m_level, 1, 16, SK_Callback, SDF_Deterministic, saveMD5, loadMD5),
    VR2_SAVE_ROW(GameSettings, m_scriptFile, 1, SCRIPT_FILE_SIZE, SK_CharArrays, SDF_Deterministic),
    VR2_SAVE_ROW(GameSettings, m_optionList, MAX_OPTIONS, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(GameSettings, m_gameRubric, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(GameSettings, m_multiplayerType, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(GameSettings, m_gamePlayerSize, 1, 4, SK_Records, SDF_Deterministic),
    // Six raw records of 188 bytes, the byte form of a kind-0 row, written field by field.
    VR2_SAVE_ROW(GameSettings, m_gamePlayerInfoVec, MAX_PLAYERS, GamePlayerInfo::RECORD_SIZE, SK_Callback,
                 SDF_Deterministic, savePlayers, loadPlayers),
    VR2_SAVE_ROW(GameSettings, m_syncCheckingLevel, 1, 4, SK_Records, SDF_Deterministic),
    {"m_bAllowSyncErrorRecovery", 1, 1, VR2_SAVE_OFFSET(GameSettings, m_allowSyncErrorRecovery), SK_Records,
     SDF_Deterministic},
    VR2_SAVE_ROW(GameSettings, m_recoveryFramePeriod, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(GameSettings, m_recoveryNbAllowedPerPeriod, 1, 4, SK_Records, SDF_Deterministic),
    {"m_bAlliedVictory", 1, 1, VR2_SAVE_OFFSET(GameSettings, m_alliedVictory), SK_Records, SDF_Deterministic},
    {"m_bOverrideColors", 1, 1, VR2_SAVE_OFFSET(GameSettings, m_overrideColors), SK_Records, SDF_Deterministic},
    VR2_SAVE_ROW(GameSettings, m_gameRules, 1, 16, SK_Callback, SDF_Deterministic, saveMD5, loadMD5),
    VR2_SAVE_ROW(GameSettings, m_randomSeed, 1, 4, SK_Records, SDF_Deterministic),
};

// The pointer goes stale when Restart switches to other rules or Shutdown runs, so callers fetch
// it again rather than keep it.
GameSettings* GameSettings::Instance() { return settingsInstance().get(); }
bool GameSettings::Started() { return settingsInstance() != nullptr; }

// Compares the wanted rules with those of the instance and rebuilds only on a difference.
// Rebuilding loses the level, the players and the chosen options; asking for the current rules, or
// for empty ones, keeps them.
bool GameSettings::Restart(const MD5Hash& rules) {
  // Both hashes are copies, because the reset below destroys the instance that holds the current
  // one and rules may refer to that very member.
  const MD5Hash current = settingsInstance() ? settingsInstance()->m_gameRules : MD5Hash();
  const MD5Hash chosen = rules.IsEmpty() ? current : rules;
  if (settingsInstance() && chosen == current) return true;
  settingsInstance().reset();
  // Reached with an empty hash only when there was no instance and no rules were named; the call
  // then succeeds without making one.
  if (chosen.IsEmpty()) return true;
  // The options must be reloaded before the constructor runs, since its reset copies the default
  // of each choice out of GameOptions.
  GameOptions::Reload(chosen);
  settingsInstance() = std::make_unique<GameSettings>(chosen);
  return true;
}

void GameSettings::FixClockSeed(std::optional<uint32_t> seed) { s_fixedClockSeed = seed; }

bool GameSettings::Shutdown() {
  settingsInstance().reset();
  return true;
}

// The rules are set before reset runs, and reset leaves them alone. GameOptions should already
// hold the options of these rules, as Restart arranges.
GameSettings::GameSettings(const MD5Hash& rules) : m_gameRules(rules) { reset(); }

GameSettings::~GameSettings() = default;

// Puts back the defaults and then lets the command line override some of them. The level is not
// touched, and neither are the rules.
void GameSettings::reset() {
  m_syncCheckingBufferSize = 50;
  m_syncFlag = 0;
  m_allowSyncErrorRecovery = 0;
  m_recoveryFramePeriod = 6000;
  m_recoveryNbAllowedPerPeriod = 3;
  m_alliedVictory = 0;
  m_overrideColors = 0;
  m_gameRubric = 0;
  m_multiplayerType = 0;
  std::memset(m_scriptFile, 0, sizeof(m_scriptFile));
  // Seeds the standard generator and keeps its first draw as the game's seed, so a fixed clock
  // seed gives the same m_randomSeed on each reset. Without one, the tick count is added to the
  // time so that two starts within the same second can still differ.
  StdSrand(s_fixedClockSeed.value_or(static_cast<uint32_t>(std::time(nullptr)) + GetTickCount()));
  m_randomSeed = static_cast<uint32_t>(StdRand());
  CmdLine::Get("scriptFile", m_scriptFile, SCRIPT_FILE_SIZE);
  m_syncCheckingLevel = 1;
  int level = 0;
  // A level outside 0 to 4 is ignored and the default of 1 stays.
  if (CmdLine::Get("syncCheckingLevel", level) && level >= 0 && level <= 4) m_syncCheckingLevel = level;
  for (GamePlayerInfo& slot : m_gamePlayerInfoVec) slot = GamePlayerInfo();
  m_gamePlayerSize = 0;
  std::memset(m_optionList, 0, sizeof(m_optionList));
  if (GameOptions* options = GameOptions::i()) {
    const auto& choices = options->GetChoices();
    // Entry i belongs to choice i of the rules; choices past the 32nd have no entry and are left
    // out.
    for (std::size_t i = 0; i < choices.size() && i < MAX_OPTIONS; ++i) m_optionList[i] = static_cast<uint32_t>(choices[i].GetDefault());
  }
  std::string caps;
  // Comes after the defaults are filled in, which would otherwise overwrite it. A value the rules
  // do not know is traced and leaves the default.
  if (CmdLine::Get("unitCapsMode", caps)) setSetting("unitcaps", caps.c_str());
}

// Without a script of its own, the set-up asks for the description of the rules and keeps the file
// name in m_rulesFile, so that the returned pointer outlives the call. The next call that takes
// this path rewrites that string.
const char* GameSettings::getScriptFile() const {
  if (m_scriptFile[0] != '\0') return m_scriptFile;
  std::string name, archive;
  m_rulesFile.clear();
  AppCall::GameRulesGetDescription(m_gameRules, &name, &m_rulesFile, &archive);
  return m_rulesFile.c_str();
}

// Copying one character less than the size into a zeroed buffer keeps the terminator that
// ReadImage insists on. A null file leaves the name empty, which makes getScriptFile fall back to
// the rules.
void GameSettings::setScriptFile(const char* file) {
  std::memset(m_scriptFile, 0, sizeof(m_scriptFile));
  if (file != nullptr) std::strncpy(m_scriptFile, file, SCRIPT_FILE_SIZE - 1);
}

void GameSettings::setLevel(const MD5Hash& level, unsigned long count) {
  m_level = level;
  setMaxPlayers(count);
}

const void* GameSettings::getLevelDesc() const { return m_level.IsEmpty() ? nullptr : AppCall::LevelManagerGetLevel(m_level); }

// Resets just the slots that enter or leave play. Going from 2 to 4 players resets slots 2 and 3,
// and so does going from 4 back to 2; slots 0 and 1 keep their players. An unchanged count touches
// nothing.
void GameSettings::setMaxPlayers(unsigned long count) {
  if (count > MAX_PLAYERS) {
    dbTracef("gameSettings: %lu players asked for; at most %d", count, MAX_PLAYERS);
    count = MAX_PLAYERS;
  }
  if (count == m_gamePlayerSize) return;
  const unsigned long low = count < m_gamePlayerSize ? count : m_gamePlayerSize;
  const unsigned long high = count < m_gamePlayerSize ? m_gamePlayerSize : count;
  for (unsigned long slot = low; slot < high; ++slot) m_gamePlayerInfoVec[slot] = GamePlayerInfo();
  m_gamePlayerSize = static_cast<uint32_t>(count);
}

// Checks against the array's six slots, not the current player count. A slot filled above the
// count is therefore accepted, but is reset when setMaxPlayers later grows over it.
bool GameSettings::validSlot(long slot, const char* caller) const {
  if (slot >= 0 && slot < MAX_PLAYERS) return true;
  dbTracef("gameSettings: %s: slot %ld refused (0 to %d)", caller, slot, MAX_PLAYERS - 1);
  return false;
}

bool GameSettings::addPlayer(unsigned long slot, unsigned long networkId, PlayerSlotType type, const wchar_t* name) {
  // An index of 6 or more becomes -1 before the conversion to long, so a huge unsigned value
  // cannot turn into a valid slot. The trace then shows -1.
  if (!validSlot(slot >= MAX_PLAYERS ? -1 : static_cast<long>(slot), "addPlayer")) return false;
  GamePlayerInfo& info = m_gamePlayerInfoVec[slot];
  info.networkId = static_cast<uint32_t>(networkId);
  info.slotType = type;
  // The slot's previous team is still in place during the search, so it counts as taken if the
  // slot is below the player count.
  info.team = findUnusedTeam();
  info.SetName(name);
  return true;
}

// Takes the team as given, without looking for a free one. Difficulty, colours and badge keep what
// the slot held before; resetPlayer clears them.
bool GameSettings::SetHumanPlayer(int slot, int race, int team, const wchar_t* name, unsigned long networkId) {
  if (!validSlot(slot, "SetHumanPlayer")) return false;
  GamePlayerInfo& info = m_gamePlayerInfoVec[slot];
  info.slotType = PST_Human;
  info.race = race;
  info.team = team;
  info.networkId = static_cast<uint32_t>(networkId);
  info.SetName(name);
  return true;
}

bool GameSettings::SetCPUPlayer(int slot, int race, int team, const wchar_t* name, unsigned long networkId, int difficulty) {
  if (!validSlot(slot, "SetCPUPlayer")) return false;
  GamePlayerInfo& info = m_gamePlayerInfoVec[slot];
  info.slotType = PST_Computer;
  info.race = race;
  info.team = team;
  info.networkId = static_cast<uint32_t>(networkId);
  info.difficulty = difficulty;
  info.SetName(name);
  return true;
}

void GameSettings::resetPlayer(unsigned long slot) {
  if (slot < m_gamePlayerSize) m_gamePlayerInfoVec[slot] = GamePlayerInfo();
}

// Tries 0, 1, 2 and so on until no slot in play has that team: with teams 0, 1 and 3 taken the
// result is 2. At most six slots are in play, so the search ends at 6 at the latest.
int32_t GameSettings::findUnusedTeam() const {
  for (int32_t team = 0;; ++team) {
    bool used = false;
    for (uint32_t slot = 0; slot < m_gamePlayerSize && !used; ++slot) used = m_gamePlayerInfoVec[slot].team == team;
    if (!used) return team;
  }
}

PlayerSlotType GameSettings::getPlayerType(unsigned long slot) const {
  if (!validSlot(slot >= MAX_PLAYERS ? -1 : static_cast<long>(slot), "getPlayerType")) return PST_Closed;
  return static_cast<PlayerSlotType>(m_gamePlayerInfoVec[slot].slotType);
}

// The pointer leads into the instance's own array, so it lives only as long as the instance does.
const GamePlayerInfo* GameSettings::GetGPInfoFromPlayerID(unsigned long slot) const {
  return slot < m_gamePlayerSize ? &m_gamePlayerInfoVec[slot] : nullptr;
}

GamePlayerInfo* GameSettings::GetGPInfoFromPlayerID(unsigned long slot) {
  return slot < m_gamePlayerSize ? &m_gamePlayerInfoVec[slot] : nullptr;
}

// Looks at the id alone, whatever the slot type. An id of 0 matches the first slot in play that
// was never given one, since 0 is the default.
int GameSettings::GetIndexFromNetworkID(unsigned long id) const {
  for (uint32_t slot = 0; slot < m_gamePlayerSize; ++slot) {
    if (m_gamePlayerInfoVec[slot].networkId == id) return static_cast<int>(slot);
  }
  return -1;
}

// During playback the recorder says which slot is local. Otherwise the slot must be human as well
// as carry the session's id, because computer slots are given a network id too.
int GameSettings::GetLocalPlayerIndex() const {
  if (AppCall::RecorderPlayingBack()) return AppCall::RecorderLocalPlayerID();
  const unsigned id = AppCall::SessionLocalID();
  for (uint32_t slot = 0; slot < m_gamePlayerSize; ++slot) {
    const GamePlayerInfo& info = m_gamePlayerInfoVec[slot];
    if (info.slotType == PST_Human && info.networkId == id) return static_cast<int>(slot);
  }
  return -1;
}

int GameSettings::getNumHumanPlayers() const {
  int count = 0;
  for (uint32_t slot = 0; slot < m_gamePlayerSize; ++slot) count += m_gamePlayerInfoVec[slot].slotType == PST_Human ? 1 : 0;
  return count;
}

// The position of the named choice in GameOptions is also its position in m_optionList, and the
// index stored there selects the value text. Without loaded options, or for a name not among the
// first 32 choices, the caller gets its own fallback pointer back.
const char* GameSettings::getSetting(const char* choice, const char* fallback) const {
  const GameOptions* options = GameOptions::i();
  if (options == nullptr) return fallback;
  const auto& choices = options->GetChoices();
  for (std::size_t i = 0; i < choices.size() && i < MAX_OPTIONS; ++i) {
    if (choices[i].GetName() == choice) return choices[i].GetOptionValue(m_optionList[i]);
  }
  return fallback;
}

// Turns the value text into its option index and stores that. The search stops at the first choice
// with the name, so an unknown value ends in a refusal there and the old index stays.
bool GameSettings::setSetting(const char* choice, const char* value) {
  const GameOptions* options = GameOptions::i();
  if (options != nullptr) {
    const auto& choices = options->GetChoices();
    for (std::size_t i = 0; i < choices.size() && i < MAX_OPTIONS; ++i) {
      if (choices[i].GetName() != choice) continue;
      for (unsigned o = 0; o < choices[i].GetNumOptions(); ++o) {
        if (std::strcmp(choices[i].GetOptionValue(o), value) == 0) {
          m_optionList[i] = o;
          return true;
        }
      }
      dbTracef("gameSettings: Unknown option '%s' for choice '%s'", value, choice);
      return false;
    }
  }
  dbTracef("gameSettings: Unknown choice '%s'", choice);
  return false;
}

bool GameSettings::setSetting(unsigned index, unsigned option) {
  if (index >= MAX_OPTIONS) {
    dbTracef("gameSettings: setSetting: option index %u refused (0 to %u)", index, MAX_OPTIONS - 1);
    return false;
  }
  m_optionList[index] = option;
  return true;
}

// The set-up image, big-endian, the fields in the order the save writes them:
//   0    16    the level's MD5
//   16   1024  the script file, zero-padded, terminated
//   1040 128   32 option indices
//   1168 4     rubric          1172 4  multiplayer type   1176 4  player count
//   1180 1128  six player slot records of 188 bytes (GamePlayerInfo::Write)
//   2308 4     sync checking level
//   2312 1     sync error recovery allowed
//   2313 4     recovery frame period   2317 4  recoveries allowed per period
//   2321 1     allied victory          2322 1  override colours
//   2323 16    the rules' MD5
//   2339 4     random seed
//   2343 213   zero
// Nothing that refers to memory is in it: a session the set-up belongs to is never written.
void GameSettings::WriteImage(uint8_t* out) const {
  // Zeroing first gives the unused tail a fixed content, so equal set-ups produce equal images.
  std::memset(out, 0, IMAGE_SIZE);
  ByteWriter w(out, IMAGE_SIZE);
  w.Bytes(m_level.GetValue(), MD5::DIGEST_SIZE);
  w.Bytes(m_scriptFile, SCRIPT_FILE_SIZE);
  for (uint32_t option : m_optionList) w.U32BE(option);
  w.I32BE(m_gameRubric);
  w.I32BE(m_multiplayerType);
  w.U32BE(m_gamePlayerSize);
  uint8_t record[GamePlayerInfo::RECORD_SIZE];
  // All six slots are written whatever the player count, which keeps the offsets of the fields
  // behind them fixed.
  for (const GamePlayerInfo& slot : m_gamePlayerInfoVec) {
    slot.Write(record);
    w.Bytes(record, sizeof(record));
  }
  w.I32BE(m_syncCheckingLevel);
  w.U8(m_allowSyncErrorRecovery);
  w.I32BE(m_recoveryFramePeriod);
  w.I32BE(m_recoveryNbAllowedPerPeriod);
  w.U8(m_alliedVictory);
  w.U8(m_overrideColors);
  w.Bytes(m_gameRules.GetValue(), MD5::DIGEST_SIZE);
  w.U32BE(m_randomSeed);
}

// Reads everything into locals, checks it, and assigns the members only at the end, so a refused
// image leaves this object's fields as they were. The reading order must follow WriteImage.
bool GameSettings::ReadImage(const uint8_t* image, std::string& error) {
  ByteReader r(image, IMAGE_SIZE);
  uint8_t digest[MD5::DIGEST_SIZE];
  r.Bytes(digest, sizeof(digest));
  const MD5Hash level(digest);
  char scriptFile[SCRIPT_FILE_SIZE];
  r.Bytes(scriptFile, sizeof(scriptFile));
  uint32_t options[MAX_OPTIONS];
  for (uint32_t& option : options) option = r.U32BE();
  const int32_t rubric = r.I32BE();
  const int32_t multiplayerType = r.I32BE();
  const uint32_t players = r.U32BE();
  GamePlayerInfo slots[MAX_PLAYERS];
  for (GamePlayerInfo& slot : slots) {
    // Read works on the bytes at the reader's position without moving it, hence the Skip. The
    // first slot starts at 1180, the second at 1180 + 188 = 1368.
    slot.Read(image + r.Position());
    r.Skip(GamePlayerInfo::RECORD_SIZE);
  }
  const int32_t syncLevel = r.I32BE();
  const uint8_t allowRecovery = r.U8();
  const int32_t recoveryPeriod = r.I32BE();
  const int32_t recoveries = r.I32BE();
  const uint8_t alliedVictory = r.U8();
  const uint8_t overrideColors = r.U8();
  r.Bytes(digest, sizeof(digest));
  const MD5Hash rules(digest);
  const uint32_t seed = r.U32BE();
  char text[96];
  error.clear();
  if (players > MAX_PLAYERS) {
    std::snprintf(text, sizeof(text), "%u players; at most %d", players, MAX_PLAYERS);
  } else if (std::memchr(scriptFile, 0, sizeof(scriptFile)) == nullptr) {
    std::snprintf(text, sizeof(text), "the script file is not terminated within %u characters", SCRIPT_FILE_SIZE);
  } else if (syncLevel < 0 || syncLevel > 4) {
    std::snprintf(text, sizeof(text), "sync checking level %d (0 to 4)", syncLevel);
  } else {
    // An empty text means that no fault has been found. The loop covers all six slots, including
    // those above the player count, and stops at the first bad one.
    text[0] = '\0';
    for (uint32_t slot = 0; slot < MAX_PLAYERS && text[0] == '\0'; ++slot) {
      if (slots[slot].slotType < PST_Human || slots[slot].slotType > PST_Closed)
        std::snprintf(text, sizeof(text), "slot %u has type %d (0 to 3)", slot, slots[slot].slotType);
    }
  }
  if (text[0] != '\0') {
    error = text;
    return false;
  }
  // The option counts checked next are those of the image's rules, so these have to be loaded
  // first.
  if (!(rules == m_gameRules) && !rules.IsEmpty()) GameOptions::Reload(rules);
  if (const GameOptions* known = GameOptions::i()) {
    const auto& choices = known->GetChoices();
    for (std::size_t i = 0; i < choices.size() && i < MAX_OPTIONS; ++i) {
      // A choice with 3 options accepts the indices 0 to 2. Entries beyond the known choices are
      // not compared with anything.
      if (options[i] < choices[i].GetNumOptions()) continue;
      std::snprintf(text, sizeof(text), "option %u of choice %zu (it has %u)", options[i], i, choices[i].GetNumOptions());
      error = text;
      return false;
    }
  }
  m_level = level;
  std::memcpy(m_scriptFile, scriptFile, sizeof(m_scriptFile));
  std::memcpy(m_optionList, options, sizeof(m_optionList));
  m_gameRubric = rubric;
  m_multiplayerType = multiplayerType;
  m_gamePlayerSize = players;
  for (int slot = 0; slot < MAX_PLAYERS; ++slot) m_gamePlayerInfoVec[slot] = slots[slot];
  m_syncCheckingLevel = syncLevel;
  m_allowSyncErrorRecovery = allowRecovery;
  m_recoveryFramePeriod = recoveryPeriod;
  m_recoveryNbAllowedPerPeriod = recoveries;
  m_alliedVictory = alliedVictory;
  m_overrideColors = overrideColors;
  m_gameRules = rules;
  m_randomSeed = seed;
  return true;
}

bool GameSettings::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "GameSettings", m_saveData, 15);
}

bool GameSettings::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "GameSettings", m_saveData, 15)) return false;
  // Other methods loop up to m_gamePlayerSize over an array of six, so a larger count is put back
  // to 0 before the failure is reported. The copy keeps the number for the message.
  if (m_gamePlayerSize > MAX_PLAYERS) {
    const uint32_t count = m_gamePlayerSize;
    m_gamePlayerSize = 0;
    return data->fail("the game set-up holds %u players; at most %d", count, MAX_PLAYERS);
  }
  return true;
}

// Loaded option indices mean something only against the choices of the loaded rules, hence the
// reload. Rubric 3 becomes 2; other rubrics stay.
void GameSettings::postRestore() {
  if (!m_gameRules.IsEmpty()) GameOptions::Reload(m_gameRules);
  if (m_gameRubric == kRubricMultiplayer) m_gameRubric = kRubricSkirmish;
}

bool GameSettings::saveMD5(void* field, SaveGameData* data, SaveType) {
  const uint8_t* digest = static_cast<MD5Hash*>(field)->GetValue();
  for (int i = 0; i < MD5::DIGEST_SIZE; ++i) data->stream()->writeEntry(digest + i, 1);
  data->stream()->writeNewLine();
  return true;
}

// The hash is assigned only once all 16 bytes have been read, so a stream that ends early leaves
// the old one.
bool GameSettings::loadMD5(void* field, SaveGameData* data) {
  uint8_t digest[MD5::DIGEST_SIZE];
  for (uint8_t& byte : digest) {
    if (!data->stream()->readEntry(&byte, 1)) return false;
  }
  *static_cast<MD5Hash*>(field) = MD5Hash(digest);
  return true;
}

// Goes through Write because the struct in memory has no fixed layout, while the save needs
// records of 188 bytes.
bool GameSettings::savePlayers(void* field, SaveGameData* data, SaveType) {
  const auto* slots = static_cast<const GamePlayerInfo*>(field);
  uint8_t record[GamePlayerInfo::RECORD_SIZE];
  for (int i = 0; i < MAX_PLAYERS; ++i) {
    slots[i].Write(record);
    data->stream()->writeEntry(record, sizeof(record));
  }
  return true;
}

// Collects all six records before decoding one, so a failed read changes no slot.
bool GameSettings::loadPlayers(void* field, SaveGameData* data) {
  auto* slots = static_cast<GamePlayerInfo*>(field);
  uint8_t records[MAX_PLAYERS][GamePlayerInfo::RECORD_SIZE];
  for (auto& record : records) {
    if (!data->stream()->readEntry(record, sizeof(record))) return false;
  }
  for (int i = 0; i < MAX_PLAYERS; ++i) slots[i].Read(records[i]);
  return true;
}

#pragma once
// One open player profile: the player's name, a Lua state of values (campaign progress,
// warnings not shown again, set-up choices, badges and colours, chat name, ...), the game
// options and the chat lists of ignored and whispered players. The values are the defaults of
// "data:DefProfile/playercfg.lua" with the profile's own "player:playercfg.lua" run over them;
// Save writes every global back, so keys of other systems survive. Nothing reaches the disk
// before Save, and every file is replaced only once its new content is whole.
//
// Main thread only. Missing or broken files are recoverable: the profile traces or warns and
// goes on with the defaults; getters of missing keys answer false (or their stated default)
// and leave their outputs untouched. A missing default profile makes the restore operations
// trace "GAME -- Error loading <path>" and change nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/color.h"
#include "core/md5.h"

class LuaConfig;
class PlayerProfileGameOptions;

/// The profile's Lua file in the current profile's folder.
extern const char* const FILEPROFILE;
/// The default profile: the defaults of every value and the version number.
extern const char* const DEFAULTPROFILE;
/// Longest player name, in characters.
inline constexpr size_t PROFILE_NAME_CHARS = 16;

class PlayerProfile {
 public:
  /// A profile of the first 16 characters of name (null: empty), with empty values and lists.
  explicit PlayerProfile(const wchar_t* name);
  ~PlayerProfile();
  PlayerProfile(const PlayerProfile&) = delete;
  PlayerProfile& operator=(const PlayerProfile&) = delete;

  const std::wstring& GetPlayerName() const { return m_name; }
  /// The state of the profile's values, for systems that keep keys of their own there.
  LuaConfig& GetFields() { return *m_fields; }
  PlayerProfileGameOptions& GetOptions() { return *m_options; }
  const std::vector<std::wstring>& GetIgnoreList() const { return m_ignore; }
  const std::vector<std::wstring>& GetWhisperList() const { return m_whisper; }
  std::vector<std::wstring>& GetIgnoreList() { return m_ignore; }
  std::vector<std::wstring>& GetWhisperList() { return m_whisper; }

  /// Runs the default profile, then the profile's file when its version is the default's,
  /// loads the options and the chat lists.
  void Load();
  /// Writes the options into "Options", then every global to FILEPROFILE and the chat lists to
  /// "player:playerlist.lua". False, with the trace "GAME -- Failed to save player profile
  /// <name>", when the profile file cannot be written.
  bool Save();

  /// False when the table "warnings" lists name under "dontshow" (case ignored).
  bool ShouldShowErrorMessageAgain(const char* name);
  void DontShowErrorMessageAgain(const char* name);
  /// True when the table "animatics" lists name under "unlocked" (case ignored).
  bool IsAnimaticUnlocked(const char* name);
  void UnlockAnimatic(const char* name);

  void SetTaskbarPhase(int phase);
  /// 0 when missing.
  int GetTaskbarPhase();
  void SetCampaignStarted(const char* campaign, bool started);
  bool CampaignStarted(const char* campaign);
  void SetMaxMission(const char* campaign, unsigned long mission);
  /// 1 when missing.
  unsigned long GetMaxMission(const char* campaign);
  void SetMissionComplete(const char* campaign, unsigned long mission, bool complete);
  bool GetMissionComplete(const char* campaign, unsigned long mission);

  void SetLastMPGameRules(const MD5Hash& hash);
  void SetLastMPLevel(const MD5Hash& hash);
  void SetLastSPLevel(const MD5Hash& hash);
  /// True with the hash when the key holds exactly 16 values; out untouched otherwise.
  bool GetLastMPGameRules(MD5Hash& out);
  bool GetLastMPLevel(MD5Hash& out);
  bool GetLastSPLevel(MD5Hash& out);

  void SetPlayerSettings(int slot, bool open, int difficulty, int race, int team, int position);
  /// False when the slot is missing; else true only when all five values were present.
  bool GetPlayerSettings(int slot, bool& open, int& difficulty, int& race, int& team, int& position);
  void SetGameSetting(const char* group, const char* key, const char* value);
  /// True when the key exists and fits in size characters with its terminator.
  bool GetGameSetting(const char* group, const char* key, char* out, int size);

  /// Swatch index i is kept under the number key i + 1.
  void SetSwatchColour(int index, const Color_4b& colour);
  bool GetSwatchColour(int index, Color_4b& colour);
  void SetEmblem(const char* emblem);
  bool GetEmblem(std::string& out);
  void SetTeamColours(const Color_4b& team, const Color_4b& stripe);
  /// True only when both are present; alpha 255.
  bool GetTeamColours(Color_4b& team, Color_4b& stripe);
  void SetCPUEmblem(unsigned long slot, const char* emblem);
  void SetCPUColours(unsigned long slot, const Color_4b& team, const Color_4b& stripe);
  /// From the profile, or with fromDefaults from the default profile (false when that does
  /// not load).
  bool GetCPUEmblem(unsigned long slot, std::string& out, bool fromDefaults);
  bool GetCPUColours(unsigned long slot, Color_4b& team, Color_4b& stripe, bool fromDefaults);
  void SetChatName(const wchar_t* name);
  /// False without "PlayerSetup"; a missing chat name (or one of 128 characters or more) gives
  /// the player name, which is stored as the chat name.
  bool GetChatName(std::wstring& out);

  /// Copies the slot's colours and emblem from the default profile; false, nothing copied, when
  /// the default lacks either colour. Does not save.
  bool RestoreCPUPlayer(int slot);
  /// Loads the default profile's options and saves.
  void RestoreDefaultGameOptions();
  /// Copies the player set-up of the default profile and saves; nothing when it does not load.
  void RestorePlayerSetup();

 private:
  void FillChatName();
  bool ReadDigest(const char* key, MD5Hash& out);
  void WriteDigest(const char* key, const MD5Hash& hash);
  bool ListHolds(const char* table, const char* key, const char* name);
  void ListAppend(const char* table, const char* key, const char* name);

  std::wstring m_name;
  std::unique_ptr<LuaConfig> m_fields;
  std::unique_ptr<PlayerProfileGameOptions> m_options;
  std::vector<std::wstring> m_ignore;
  std::vector<std::wstring> m_whisper;
  // A file of another version is kept once as "playercfg.lua.old" before the defaults replace it.
  bool m_keepOldFile = false;
};

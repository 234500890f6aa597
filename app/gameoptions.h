#pragma once
// GameOptions: the game-setup choices a rule set declares in its rules file ("GameSetupOptions":
// each choice with its options, displayed texts and default) and the folders it names
// ("Directories"). One instance, for the current rule set, built by Reload; it mounts the
// rule set's own archive, with its localised texts, while it lives.
//
// A rules file that does not run, or lacks "GameSetupOptions", fails its load with a traced
// message naming the file: the instance then has no choices and the default folders, and the
// game settings answer their fallbacks. Choices beyond 32 are traced and ignored. Main thread
// only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/md5.h"

class LuaConfig;

class GameOptions {
 public:
  /// The most choices a rule set declares (the game settings keep one entry for each).
  static constexpr unsigned MAX_CHOICES = 32;

  struct Option {
    std::string value;     ///< the text the game reads
    std::wstring display;  ///< the text shown
  };

  class Choice {
   public:
    /// Reads the entry key of the current table into this choice.
    void ParseOptionSet(const char* key, LuaConfig& config);
    /// Option i's value text; "" beyond the last.
    const char* GetOptionValue(unsigned i) const;
    /// Option i's displayed text; "" beyond the last.
    const wchar_t* GetOptionName(unsigned i) const;
    unsigned GetNumOptions() const { return static_cast<unsigned>(m_options.size()); }
    int32_t GetDefault() const { return m_default; }
    bool IsVisible() const { return m_visible; }
    const wchar_t* GetLocName() const { return m_locName.c_str(); }
    const wchar_t* GetTooltip() const { return m_tooltip.c_str(); }
    const std::string& GetName() const { return m_name; }

   private:
    std::string m_name;
    std::wstring m_locName;
    std::wstring m_tooltip;
    int32_t m_default = 0;
    bool m_visible = true;
    std::vector<Option> m_options;
  };

  /// The instance, or null before the first Reload.
  static GameOptions* i();
  /// Replaces the instance by one built for rules, then restarts the level lists; true.
  static bool Reload(const MD5Hash& rules);
  /// Unmounts the archive and destroys the instance; true.
  static bool Shutdown();

  /// Mounts the rule set's archive and reads its rules file.
  explicit GameOptions(const MD5Hash& rules);
  ~GameOptions();
  GameOptions(const GameOptions&) = delete;
  GameOptions& operator=(const GameOptions&) = delete;

  /// Reads the choices and directories; false (traced) when the file does not run or lacks
  /// "GameSetupOptions" (no choices are kept, the directories are the defaults).
  bool LoadGameRulesFile(const MD5Hash& rules);
  /// The folder stored for name, or "".
  const char* GetDirectory(const char* name) const;
  const std::vector<Choice>& GetChoices() const { return m_choices; }
  const MD5Hash& GetRules() const { return m_rules; }

 private:
  std::vector<Choice> m_choices;
  MD5Hash m_rules;
  uint32_t m_archive = 0;
  std::map<std::string, std::string> m_directories;
  static bool m_archiveContainsLocale;
};

/// Reads field key of the current table (up to 512 characters) into out: its translation when
/// it is a text id, else the text widened. False, out unchanged, when it is missing.
bool GetStringAndLocalize(std::wstring& out, LuaConfig& config, const char* key);

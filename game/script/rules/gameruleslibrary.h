#pragma once
// Every game-rule set the game knows, from loose files and from rule-set archives, each named
// by the MD5 digest of its file, with its name, file, archive and localised name and
// description. Built at start-up and unchanged afterwards; pointers handed out stay valid until
// Shutdown.
//
// Rule files are data: one that does not run is not listed, with "Error parsing '%s'"; an
// archive that does not load is skipped. Main thread only.

#include <array>
#include <map>
#include <string>
#include <vector>

#include "core/md5.h"

class LuaConfig;

class GameRulesLibrary {
 public:
  struct GameRulesDescription {
    std::string name;          ///< the file's base name ("SinglePlayer" for the campaign's)
    std::string path;          ///< the data-tree path of the file
    std::wstring displayName;  ///< the localised GameRulesName, else the name
    std::string archive;       ///< the archive that holds the file; empty for loose files
    std::wstring description;  ///< the localised Description, else empty
  };

  /// Makes the instance and reads every rule set; true.
  static bool Startup();
  /// Destroys the instance; true.
  static bool Shutdown();
  /// Null before Startup.
  static GameRulesLibrary* Instance();

  /// Empties the library and reads the campaign's rules, the loose multiplayer rule files and
  /// the rule-set archives ("big", then "grm1") of "gamerules:"; true.
  bool ReadAllGameRules();
  /// The rule files under "LevelData\Multiplayer\" of every archive with the extension in the
  /// folder "gamerules:" names.
  void ReadGameRulesFromArchives(const char* extension);
  /// Fills the display name and description from a rule file's state; true.
  static bool ParseGameRulesInfo(GameRulesDescription& description, LuaConfig& config);

  /// The digest of the first rule set in digest order whose name equals name (case ignored).
  const MD5Hash* GetGuid(const char* name) const;
  /// The same, compared with the display names.
  const MD5Hash* GetGuid(const wchar_t* name) const;
  const GameRulesDescription* GetDescription(const MD5Hash& md5) const;
  /// The command line's "GameRules", the profile's last multiplayer rule set, "Deathmatch",
  /// else the smallest digest; false on an empty library.
  bool GetDefaultRules(MD5Hash& out) const;
  /// Appends the digest of every rule set but "SinglePlayer" in digest order, the default
  /// swapped to the front; the number appended.
  std::size_t GetAllGameRuleSets(std::vector<const MD5Hash*>& out) const;

  /// How many rule sets the library holds.
  std::size_t size() const { return m_rules.size(); }

 private:
  struct Entry {
    MD5Hash md5;
    GameRulesDescription description;
  };
  using Key = std::array<uint8_t, 16>;

  void add(const uint8_t* digest, GameRulesDescription description);
  bool readLooseFile(const char* path, const char* name);

  std::map<Key, Entry> m_rules;  ///< ordered by digest
};

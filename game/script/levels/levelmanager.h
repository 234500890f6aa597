#pragma once
// The registry of every level the game knows — the running campaign's, the rule set's level
// folder's and the profile's downloaded ones — as descriptions under keys that rise from 1 in
// the order the levels were found, and the one place that runs a level file to build a map.
//
// Level files are outside input (downloaded levels included): a file that does not run, lacks
// maxPlayers or has no dot in its name is not listed, with a message; a build that fails
// answers false and the game start fails. Main thread only.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/md5.h"
#include "game/script/levels/leveldesc.h"

class LevelManager {
 public:
  /// Throws the current instance away, makes a new one keeping both folders and scans them:
  /// the levels folder as source 2, then the profile levels folder as source 3. True.
  static bool Restart(const char* levelsDir, const char* profileLevelsDir);
  /// Destroys the instance; true.
  static bool Shutdown();
  /// Null before the first Restart.
  static LevelManager* instance();

  /// Stores the description of every "*.level" file of dir that reads, under the next keys.
  void FindMultiplayerLevels(const char* dir, LevelDesc::Source source);
  /// The same for the running campaign mission's folder (source 1), without looking for
  /// levels stored already.
  void FindCampaignlevels();
  /// The folder of a source: the campaign mission's (with a final backslash), or the kept
  /// folders of sources 2 and 3; out unchanged for source 0.
  void GetDirectory(LevelDesc::Source source, std::string& out) const;

  /// The description stored under key, or null.
  const LevelDesc* GetLevel(const unsigned long& key) const;
  /// The first description in key order with these digest bytes; otherwise the profile level
  /// of that digest (LoadProfileLevel); null when neither.
  const LevelDesc* GetLevel(const MD5Hash& md5);
  /// The first description in key order of a compatible source whose name equals name (case
  /// ignored) or, for a name with an extension, whose path is that file in the source's folder;
  /// otherwise the file name read from the source's folder and stored; null when it does not read.
  const LevelDesc* GetLevel(LevelDesc::Source source, const char* name);
  /// The key a stored description is kept under; 0 for one not stored here.
  unsigned long keyOf(const LevelDesc* level) const;
  /// (name, key) of every stored level of a source other than 0, sorted by name then key;
  /// whether there is any.
  bool GetMultiplayerLevels(std::vector<std::pair<std::string, unsigned long>>& out) const;

  /// Writes a downloaded level as name + ".level" in the folder of its digest; false when name
  /// is no plain file name, the file cannot be opened, or not every byte is written (the part
  /// written is removed then).
  bool SaveLevelFile(const MD5Hash& md5, const char* name, const unsigned char* begin, const unsigned char* end);
  /// The one ".level" file in the folder of the digest, described and stored as source 3; null
  /// when the folder holds none or more than one, or the file's bytes have another digest.
  const LevelDesc* LoadProfileLevel(const MD5Hash& md5);

  /// Builds the map of the level file at path in a fresh state with the level libraries:
  /// NonDetermChunk, then DetermChunk when deterministic. False, with a trace, when the file
  /// does not run or a chunk fails.
  static bool LoadLevel(const char* path, bool deterministic);

 private:
  LevelManager(const char* levelsDir, const char* profileLevelsDir);
  const LevelDesc* store(const LevelDesc& level);

  std::map<unsigned long, LevelDesc> m_levels;
  unsigned long m_count = 0;
  std::string m_levelsDir;
  std::string m_profileLevelsDir;
};

/// "profiles:levels\<the digest as 32 lower-case hexadecimal digits>\".
std::string BuildLevelDirectory(const MD5Hash& md5);
/// Reads the description of the level file dir + fileName into out; false (with a message for
/// a file without a dot, one that does not run or one without maxPlayers) when it does not read.
bool LoadDescriptionExact(LevelDesc::Source source, const char* dir, const char* fileName, LevelDesc& out);

#pragma once
// SoundParamManager: finds, loads and caches the parameters of the sounds of the sound tree.
// Every sound file and folder may have a parameter file (a Lua script of assignments); a
// sound's parameters are its folder's, inherited up to the sound root, overridden by the keys
// of its own file. Names resolve only below the root, whose "root.lua" SetRootPath loads.
//
// Main thread only (parameter files run in Lua states). Nothing here is fatal: a file that is
// missing leaves the inherited values silently, one that fails to run leaves them with one
// trace naming the file, and a key holding the wrong kind of value is ignored.

#include <map>
#include <memory>
#include <string>

#include "sound/soundparams.h"

class LuaConfig;

class SoundParamManager {
 public:
  /// The parameters of one name, with what its own file set.
  struct SoundInfo {
    SoundParams params;
    /// The parameters the name's own file set.
    SoundParamSet changed;
    /// "randSampContainer": a folder whose files are the variants of one patch.
    bool randSampContainer = false;
    /// Cleared when the name's own parameter file was missing or failed to run.
    bool ownFile = true;
    /// Set on a cached entry to have it computed again on the next request.
    bool recompute = false;
  };

  /// The manager's state: the root and the cache by name.
  struct Data {
    /// Orders names by lower-cased characters (C locale) with "\" taken as "/"; a name that is
    /// a prefix of another sorts first.
    static bool pathCmp(const std::string& a, const std::string& b);
    struct PathLess {
      bool operator()(const std::string& a, const std::string& b) const { return pathCmp(a, b); }
    };
    std::string rootPath;
    std::map<std::string, SoundInfo, PathLess> cache;
  };

  /// Creates the manager (empty root and cache) unless it exists.
  static void Initialize();
  /// The manager, or null before Initialize and after Shutdown.
  static SoundParamManager* Instance();
  /// Destroys the manager (nothing when there is none).
  static void Shutdown();

  /// Makes path (an aliased folder) the sound root: false, nothing changed, when the folder or
  /// its "root.lua" does not exist or that file does not run. Empties the cache.
  bool SetRootPath(const char* path);
  /// The root, "" before SetRootPath succeeded.
  const std::string& GetRootPath() const { return m_data->rootPath; }
  /// The parameters of a sound file or folder into info; false for a name outside the root.
  bool GetInfo(const char* name, bool isFolder, SoundInfo& info);
  /// Whether the file's extension suits destination type dest (0 and 1: AIFF, WAVE, MP3; 2 and
  /// 3: AIFF and WAVE; 4 and 5: the streamed codec's "nmx"; other types nothing).
  static bool IsValidForDest(const char* fileName, int dest);
  /// Forgets every cached entry but the root's, so that files are read again when asked for.
  void Refresh();

  /// The parameter file of a name: "<root>/root.lua" for the root, "<folder>/<last
  /// component>.lua" for another folder, "<name without extension>.lua" for a file.
  std::string getParamsFilename(const std::string& name, bool isFolder) const;
  /// Runs the parameter file over info (keeping what it does not set). False when the file does
  /// not exist or fails to run. usedOldKeys (may be null) is set when the file used the old
  /// "reverb" or "equalizer" keys of version 1.
  bool loadParams(const std::string& fileName, SoundInfo& info, bool* usedOldKeys = nullptr);
  /// Defines the constants every parameter file sees.
  static void luaSetup(LuaConfig& config);

  /// Number of cached entries (the root's among them).
  std::size_t CacheSize() const { return m_data->cache.size(); }

 private:
  SoundParamManager();
  ~SoundParamManager();

  std::unique_ptr<Data> m_data;
};

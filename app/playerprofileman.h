#pragma once
// The profile manager: every player profile lives in a folder "Profile<N>" of one profiles
// folder ("$VR2_Root/bin/Profiles" when that exists, else "../Profiles" of the working folder),
// holding the name file "name.dat", the profile's Lua files and a copy of the default profile
// folder "Data:DefProfile/". The list of profiles is rebuilt from the folders at start-up. The
// alias "profiles" names the profiles folder; while a profile is current, the alias "player"
// names its folder.
//
// Main thread only. Failures are answers: a create whose name exists or whose name file cannot
// be written, a delete or switch of an unknown name answer false without a message; folders
// without a readable name file are not profiles. Nothing here is fatal.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PlayerProfile;

/// The profiles folder, relative to the working folder.
extern const char* const PROFILEFOLDER;
/// The default profile folder, copied into every new profile.
extern const char* const DEFPROFILEFOLDER;
/// Prefix of profile folder names.
extern const char* const PROFILEBASENAME;
/// The alias of the profiles folder.
extern const char* const PROFILEALIAS;
/// Most characters a name file yields.
inline constexpr size_t PROFILE_NAME_FILE_CHARS = 17;

class PlayerProfileMan {
 public:
  /// One profile found on disk.
  struct ProfileEntry {
    std::wstring name;   ///< at most 16 characters
    std::string folder;  ///< the folder's name inside the profiles folder
  };

  /// Creates the manager, makes it the instance and finds the profiles; true.
  static bool Initialize();
  /// Closes the current profile without saving and destroys the manager; true.
  static bool Shutdown();
  /// The manager, or null outside Initialize .. Shutdown.
  static PlayerProfileMan* Instance();

  unsigned long ProfileGetCount() const { return static_cast<unsigned long>(m_entries.size()); }
  /// The entry's name; empty for an index not below the count.
  std::wstring ProfileGetAt(unsigned long index) const;
  /// Whether an entry has name, case ignored.
  bool ProfileExists(const std::wstring& name) const;
  /// Creates "Profile<N>" (N one past the highest number in use) with the name file and a copy
  /// of the default profile folder, and lists it; the profile is not opened. False when the
  /// name exists (case ignored) or the name file cannot be written.
  bool ProfileCreate(const std::wstring& name);
  /// Removes the folder of the entry named name (case ignored) and its entry, closing the
  /// current profile without saving when its name is exactly name. False for an unknown name.
  bool ProfileDelete(const std::wstring& name);
  /// Saves the current profile and opens the entry named name (case ignored); false, nothing
  /// changed, for an unknown name.
  bool SetCurrentProfile(const std::wstring& name);
  /// Saves and closes the current profile, then opens the entry whose folder is folder (case
  /// ignored); none current when there is no such entry.
  void ProfileLoad(const char* folder);
  /// Saves the current profile and answers its folder name; null when none is current or no
  /// entry has its name.
  const char* ProfileSave();
  bool ProfileIsValid() const { return m_current != nullptr; }
  /// The current profile, or null.
  PlayerProfile* GetCurrentProfile() const { return m_current.get(); }
  /// The entries, in the order found or created.
  const std::vector<ProfileEntry>& Entries() const { return m_entries; }
  /// The profiles folder in host notation, ending in "/".
  const std::string& Folder() const { return m_folder; }

  PlayerProfileMan(const PlayerProfileMan&) = delete;
  PlayerProfileMan& operator=(const PlayerProfileMan&) = delete;
  ~PlayerProfileMan();

 private:
  PlayerProfileMan() = default;
  void Init();
  const ProfileEntry* FindByName(const std::wstring& name) const;
  void CurrentProfileOpen(const ProfileEntry& entry);
  void CurrentProfileClose();

  std::vector<ProfileEntry> m_entries;
  std::unique_ptr<PlayerProfile> m_current;
  std::string m_folder;
};

/// 0 when the real path does not exist, 2 for a folder, 1 for anything else ("\" read as "/").
int GetUnaliasedFileType(const char* path);
/// Reads "name.dat" of folder (ending in a separator): after the mark FF FE at most 17
/// big-endian 4-byte codes; false when the file does not open or lacks the mark.
bool PlayerNameRead(std::wstring& out, const char* folder);
/// Writes "name.dat" of folder: the mark FF FE, then 4 bytes per character, most significant
/// first. The file is replaced only when whole; false when it cannot be written.
bool PlayerNameWrite(const wchar_t* name, const char* folder);
/// Removes folder and everything in it; a symbolic link is removed itself, never followed.
/// False at the first failure (the rest stays).
bool RemoveDirRecursive(const char* folder);
/// Copies the files and folders of DEFPROFILEFOLDER + relative into destination + relative;
/// false, with a trace naming the file or folder, at the first that cannot be written.
bool CopyDefaultDirectories(const char* destination, const char* relative);
/// Copies the aliased file source to the real path destination; false when either cannot be
/// opened or a write falls short.
bool copyfile(const char* source, const char* destination);

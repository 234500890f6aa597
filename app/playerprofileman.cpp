/*
 * Keeps the list of player profiles on disk and the one profile that is open. Init settles which
 * folder holds them and lists each subfolder with a readable name file; lookups, creation and
 * deletion then work on that list, m_entries, which must be kept in step with the disk. Creation
 * copies the default profile tree into a new numbered folder. Opening a profile points the
 * "player" alias at its folder before loading it, so saving has to happen while that alias still
 * stands. Closing never saves by itself.
 */
#include "app/playerprofileman.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "app/playerprofile.h"
#include "core/byteio.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/streams/replacementfile.h"
#include "base/tkfile.h"
#include "base/tkstring.h"

const char* const PROFILEFOLDER = "../Profiles";
const char* const DEFPROFILEFOLDER = "Data:DefProfile/";
const char* const PROFILEBASENAME = "Profile";
const char* const PROFILEALIAS = "profiles";

namespace {

// The single instance: null before Initialize and again after Shutdown, so Instance can answer
// null.
PlayerProfileMan* s_profileMan = nullptr;

// The ids name the alias sources: RemoveAlias must be given the same id that AddAlias got.
constexpr const char* kProfilesSourceId = "profiles directory";
constexpr const char* kCurrentSourceId = "current profile";
constexpr const char* kPlayerAlias = "player";
constexpr int32_t kSourcePriority = 100;
// Marks a name file. The characters after it are four bytes each, highest byte first, whatever the
// tag might suggest.
constexpr uint8_t kUnicodeTag[2] = {0xFF, 0xFE};
constexpr const char* kNameFile = "name.dat";
constexpr size_t kCopyBlock = 1024;

// Paths here mix both separators, for example "Maps\a.dat" under a folder ending in "/"; the
// standard file calls get "Maps/a.dat".
std::string hostPath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// The number after the first "Profile" (any case) of a folder name; 0 without one.
unsigned long folderNumber(const std::string& folder) {
  const std::string base = PROFILEBASENAME;
  auto it = std::search(folder.begin(), folder.end(), base.begin(), base.end(),
                        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
  if (it == folder.end()) return 0;
  const std::string digits = folder.substr(static_cast<size_t>(it - folder.begin()) + base.size());
  // strtoul stops at the first character that is no digit: "Profile12" gives 12, "profile7b" gives
  // 7 and a bare "Profile" gives 0.
  return std::strtoul(digits.c_str(), nullptr, 10);
}

// Names differing only in case count as one profile, so "Ann" blocks creating "ANN".
bool sameName(const std::wstring& a, const std::wstring& b) { return wcsicmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

// Asks about the real path on disk, with no alias applied; null counts as nothing there.
int GetUnaliasedFileType(const char* path) {
  if (!path) return FILEPATH_TYPE_NONE;
  return FilePathHDRaw::UnaliasedFileType(hostPath(path).c_str());
}

// Folder must end in a separator, since the file name is simply appended. False leaves out
// untouched; a file holding just the tag is a valid, empty name.
bool PlayerNameRead(std::wstring& out, const char* folder) {
  if (!folder) return false;
  std::ifstream file(hostPath(std::string(folder) + kNameFile), std::ios::binary);
  if (!file) return false;
  // Room for the tag and PROFILE_NAME_FILE_CHARS characters; whatever follows in a longer file is
  // ignored.
  uint8_t bytes[sizeof kUnicodeTag + 4 * PROFILE_NAME_FILE_CHARS];
  file.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  // A short file sets the stream's fail state, which is normal here; gcount tells how many bytes
  // really arrived.
  ByteReader reader(bytes, static_cast<size_t>(file.gcount()));
  if (reader.U8() != kUnicodeTag[0] || reader.U8() != kUnicodeTag[1] || !reader.Ok()) return false;
  out.clear();
  // Ends at a zero character or when fewer than four bytes are left, so a cut-off last character
  // is dropped.
  while (reader.Remaining() >= 4) {
    const uint32_t code = reader.U32BE();
    if (code == 0) break;
    out.push_back(static_cast<wchar_t>(code));
  }
  return true;
}

// Writes no terminator, as the reader stops at the end of the data: "Ann" becomes 2 + 3 * 4 = 14
// bytes. The name is written in full, not cut to PROFILE_NAME_CHARS.
bool PlayerNameWrite(const wchar_t* name, const char* folder) {
  if (!name || !folder) return false;
  ByteWriter writer;
  writer.U8(kUnicodeTag[0]);
  writer.U8(kUnicodeTag[1]);
  for (const wchar_t* c = name; *c; ++c) writer.U32BE(static_cast<uint32_t>(*c));
  ReplacementFile file(hostPath(std::string(folder) + kNameFile).c_str());
  const std::vector<uint8_t>& bytes = writer.Buffer();
  if (file.Write(bytes.data(), static_cast<unsigned long>(bytes.size())) != bytes.size()) return false;
  return file.Commit();
}

// Empties the folder depth first, then removes it. It stops at the first failure, so false can
// mean a partly emptied folder; a missing folder also gives false.
bool RemoveDirRecursive(const char* folder) {
  if (!folder) return false;
  std::string path = hostPath(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::error_code error;
  // The names are gathered before anything is removed, so the deletions cannot disturb the running
  // directory search.
  std::vector<std::filesystem::path> names;
  for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path());
  }
  if (error) return false;
  for (const std::filesystem::path& name : names) {
    // The link's own status: a link to a folder is removed as a link, never walked into.
    const std::filesystem::file_status status = std::filesystem::symlink_status(name, error);
    if (error) return false;
    if (std::filesystem::is_directory(status)) {
      if (!RemoveDirRecursive((name.string() + "/").c_str())) return false;
    } else if (!std::filesystem::remove(name, error) || error) {
      return false;
    }
  }
  return std::filesystem::remove(path, error) && !error;
}

// The source is opened through the aliases, the destination is a real path. 2500 bytes pass as
// blocks of 1024, 1024 and 452; the next read gives 0 and ends the loop.
bool copyfile(const char* source, const char* destination) {
  if (!source || !destination) return false;
  ByteStreamProxy from = FilePath::OpenStream(source, SM_Read);
  if (!from) return false;
  ReplacementFile to(hostPath(destination).c_str());
  if (!to.IsOpen()) return false;
  char block[kCopyBlock];
  for (;;) {
    const unsigned long read = from->Read(block, sizeof block);
    if (read == 0) break;
    if (to.Write(block, read) != read) return false;
  }
  // Reached only after every block was written; the earlier returns leave without committing.
  return to.Commit();
}

namespace {

// Copies the files of the default folder + relative; collects its subfolders as relative paths.
// False, traced, when a file cannot be copied.
bool InternalCopyDefaultToProfile(const std::string& destination, const std::string& relative,
                                  std::vector<std::string>* subfolders) {
  // "*": the folder search reads "." literally, so "*.*" would pass over folders without one.
  const std::string pattern = std::string(DEFPROFILEFOLDER) + relative + "*";
  FilePath::FindState state;
  char name[FILEPATH_SIZE];
  for (bool found = FilePath::FindFirst(pattern.c_str(), name, &state); found; found = FilePath::FindNext(name, &state)) {
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    const std::string from = std::string(DEFPROFILEFOLDER) + relative + name;
    const int type = FilePath::GetFileType(from.c_str(), SM_Read);
    // One call does one kind of work: files when subfolders is null, otherwise just the collecting
    // of folders, which cannot fail.
    if (type == FILEPATH_TYPE_FILE && !subfolders) {
      const std::string to = hostPath(destination + relative + name);
      if (!copyfile(from.c_str(), to.c_str())) {
        dbTracef("GAME -- Cannot write the profile file %s", to.c_str());
        return false;
      }
    } else if (type == FILEPATH_TYPE_FOLDER && subfolders) {
      // The trailing separator lets the result serve as the next relative: "" and "Maps" give
      // "Maps\", under which "a.dat" is then found as "Maps\a.dat".
      subfolders->push_back(relative + name + "\\");
    }
  }
  return true;
}

}  // namespace

// Copies this level's files, then recurses into each subfolder. Destination must exist and end in
// a separator; relative is empty or ends in one. Files copied before a failure stay, so the caller
// has to clean up.
bool CopyDefaultDirectories(const char* destination, const char* relative) {
  if (!destination || !relative) return false;
  if (!InternalCopyDefaultToProfile(destination, relative, nullptr)) return false;
  // Collecting first means the folder search is over before the recursion starts searches of its
  // own.
  std::vector<std::string> subfolders;
  InternalCopyDefaultToProfile(destination, relative, &subfolders);
  for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
    const std::string folder = hostPath(destination + *it);
    std::error_code error;
    // The folder has to be there before the recursive call writes files into it; one that already
    // exists is no error.
    std::filesystem::create_directories(folder, error);
    if (error) {
      dbTracef("GAME -- Cannot make the profile folder %s: %s", folder.c_str(), error.message().c_str());
      return false;
    }
    if (!CopyDefaultDirectories(destination, it->c_str())) return false;
  }
  return true;
}

// Drops the open profile without saving, so changes must be saved before Shutdown.
PlayerProfileMan::~PlayerProfileMan() { CurrentProfileClose(); }

// A second call keeps the existing instance and its open profile.
bool PlayerProfileMan::Initialize() {
  if (s_profileMan) return true;
  s_profileMan = new PlayerProfileMan;
  s_profileMan->Init();
  return true;
}

bool PlayerProfileMan::Shutdown() {
  if (!s_profileMan) return true;
  FilePath::RemoveAlias(PROFILEALIAS, kProfilesSourceId);
  delete s_profileMan;
  s_profileMan = nullptr;
  return true;
}

PlayerProfileMan* PlayerProfileMan::Instance() { return s_profileMan; }

void PlayerProfileMan::Init() {
  if (GetUnaliasedFileType(PROFILEFOLDER) != FILEPATH_TYPE_FOLDER) {
    FilePathHDRaw::UnaliasedDirCreate((std::string(PROFILEFOLDER) + "/").c_str());
  }
  m_folder.clear();
  // The environment variable wins only if its bin/Profiles folder exists and the alias can be
  // added; otherwise m_folder stays empty, which selects the fallback below.
  if (const char* root = std::getenv("VR2_Root")) {
    const std::string folder = hostPath(std::string(root) + "\\bin\\Profiles");
    std::shared_ptr<FilePathHD> source;
    if (GetUnaliasedFileType(folder.c_str()) == FILEPATH_TYPE_FOLDER) source = FilePathHD::Create(folder.c_str(), SM_ReadWrite);
    if (source && FilePath::AddAlias(PROFILEALIAS, kProfilesSourceId, kSourcePriority, source)) {
      dbTracef("Using VR2_Root\\bin\\profiles for profiles folder");
      m_folder = folder + "/";
    } else {
      dbTracef("Could not find VR2_Root\\bin\\profiles\\, using ..profiles\\");
    }
  } else {
    dbTracef("Could not find VR2_Root\\, using ..profiles\\");
  }
  if (m_folder.empty()) {
    FilePath::AddAlias(PROFILEALIAS, kProfilesSourceId, kSourcePriority,
                       std::shared_ptr<FilePathHD>(FilePathHD::Create(PROFILEFOLDER, SM_ReadWrite)));
    m_folder = std::string(PROFILEFOLDER) + "/";
  }

  m_entries.clear();
  TKFileMatching::finddata_t found;
  // The pattern needs the name to begin with "Profile", which is why a build folder such as
  // ".Profile4.new" is not listed.
  const std::string pattern = m_folder + PROFILEBASENAME + "*";
  for (bool more = TKFileMatching::findfirst(pattern.c_str(), &found); more; more = TKFileMatching::findnext(&found)) {
    const std::string name = found.name();
    if (name == "." || name == "..") continue;
    ProfileEntry entry;
    // A folder without a readable name file is no profile and is passed over.
    if (!PlayerNameRead(entry.name, (m_folder + name + "/").c_str())) continue;
    // PlayerProfile cuts its name to the same length; without this cut ProfileSave could not find
    // the open profile's entry again by name.
    if (entry.name.size() > PROFILE_NAME_CHARS) entry.name.resize(PROFILE_NAME_CHARS);
    entry.folder = name;
    m_entries.push_back(std::move(entry));
  }
  TKFileMatching::findclose(&found);
}

std::wstring PlayerProfileMan::ProfileGetAt(unsigned long index) const {
  return index < m_entries.size() ? m_entries[index].name : std::wstring();
}

// The pointer leads into m_entries and dies when an entry is added or erased.
const PlayerProfileMan::ProfileEntry* PlayerProfileMan::FindByName(const std::wstring& name) const {
  for (const ProfileEntry& entry : m_entries) {
    if (sameName(entry.name, name)) return &entry;
  }
  return nullptr;
}

bool PlayerProfileMan::ProfileExists(const std::wstring& name) const { return FindByName(name) != nullptr; }

bool PlayerProfileMan::ProfileCreate(const std::wstring& name) {
  if (ProfileExists(name)) return false;
  unsigned long highest = 0;
  // Gaps are not filled: with Profile1 and Profile3 listed, the new folder is Profile4.
  for (const ProfileEntry& entry : m_entries) highest = std::max(highest, folderNumber(entry.folder));
  const std::string folder = PROFILEBASENAME + std::to_string(highest + 1);
  const std::string path = m_folder + folder + "/";
  // The profile is made whole in a folder the search does not list, then renamed into place,
  // so a full disk or a failed copy never leaves half a profile that a later start lists.
  const std::string building = m_folder + "." + folder + ".new/";
  // Clears what an interrupted creation may have left, so old files cannot mix with the new copy.
  if (GetUnaliasedFileType(building.c_str()) != FILEPATH_TYPE_NONE) RemoveDirRecursive(building.c_str());
  std::error_code error;
  std::filesystem::create_directories(hostPath(building), error);
  if (error) {
    dbTracef("GAME -- Cannot make the profile folder %s: %s", building.c_str(), error.message().c_str());
    return false;
  }
  bool whole = PlayerNameWrite(name.c_str(), building.c_str());
  if (!whole) dbTracef("GAME -- Cannot write the profile file %s%s", building.c_str(), kNameFile);
  if (whole) {
    dbTracef("Creating new profile name:%ls folder:%s", name.c_str(), path.c_str());
    whole = CopyDefaultDirectories(building.c_str(), "");
  }
  if (whole) {
    // A folder of that name that the search did not list holds no profile: it is what an
    // earlier failed creation left.
    if (GetUnaliasedFileType(path.c_str()) != FILEPATH_TYPE_NONE) RemoveDirRecursive(path.c_str());
    std::filesystem::rename(hostPath(building), hostPath(m_folder + folder), error);
    if (error) dbTracef("GAME -- Cannot make the profile folder %s: %s", path.c_str(), error.message().c_str());
    whole = !error;
  }
  if (!whole) {
    RemoveDirRecursive(building.c_str());
    return false;
  }
  // Listed only once the folder is in place, with the name cut as Init would cut it. The new
  // profile is not opened.
  ProfileEntry entry{name.substr(0, PROFILE_NAME_CHARS), folder};
  m_entries.push_back(std::move(entry));
  return true;
}

bool PlayerProfileMan::ProfileDelete(const std::wstring& name) {
  auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const ProfileEntry& entry) { return sameName(entry.name, name); });
  if (it == m_entries.end()) return false;
  if (m_current && m_current->GetPlayerName() == name) CurrentProfileClose();
  RemoveDirRecursive((m_folder + it->folder + "/").c_str());
  m_entries.erase(it);
  return true;
}

// An unknown name changes nothing, and the open profile stays open.
bool PlayerProfileMan::SetCurrentProfile(const std::wstring& name) {
  const ProfileEntry* entry = FindByName(name);
  if (!entry) return false;
  // Must come before the close: Save writes to "player:" paths, which still lead to the old
  // profile's folder here.
  if (m_current) m_current->Save();
  CurrentProfileClose();
  CurrentProfileOpen(*entry);
  dbTracef("GAME -- Using player profile %ls", entry->name.c_str());
  return true;
}

// Chooses by folder name, case ignored. Null or an unlisted folder still saves and closes the open
// profile, leaving none open.
void PlayerProfileMan::ProfileLoad(const char* folder) {
  if (m_current) m_current->Save();
  CurrentProfileClose();
  if (!folder) return;
  for (const ProfileEntry& entry : m_entries) {
    if (lstrcmpi(entry.folder.c_str(), folder) == 0) {
      SetCurrentProfile(entry.name);
      return;
    }
  }
}

// Gives the open profile's folder name, or null when none is open or listed. The text belongs to
// the entry, so copy it before the list changes.
const char* PlayerProfileMan::ProfileSave() {
  if (!m_current) return nullptr;
  const ProfileEntry* entry = FindByName(m_current->GetPlayerName());
  if (!entry) return nullptr;
  m_current->Save();
  return entry->folder.c_str();
}

void PlayerProfileMan::CurrentProfileOpen(const ProfileEntry& entry) {
  const std::string path = m_folder + entry.folder + "/";
  FilePath::RemoveAlias(kPlayerAlias, kCurrentSourceId);
  // The alias must stand before Load, which reads the profile's files through "player:".
  FilePath::AddAlias(kPlayerAlias, kCurrentSourceId, kSourcePriority,
                     std::shared_ptr<FilePathHD>(FilePathHD::Create(path.c_str(), SM_ReadWrite)));
  m_current = std::make_unique<PlayerProfile>(entry.name.c_str());
  m_current->Load();
}

void PlayerProfileMan::CurrentProfileClose() {
  if (!m_current) return;
  FilePath::RemoveAlias("Player", kCurrentSourceId);
  m_current.reset();
}

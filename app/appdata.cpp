/*
 * Turns a found data folder into a working set of aliases and archives. SetupDataPath asks
 * FindTheDataTree for the folder and hands it to SetupFilePath, which mounts the plain folders,
 * then "data" and the main archive, then the locale, then the mods. That order matters: the locale
 * script is opened through "bin", and AddArchive builds its paths from the "data" alias.
 * AddArchive also returns 0 while there is no archive manager instance, so the manager has to be
 * started before the data path is set up.
 */
#include "app/appdata.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/appcalls.h"
#include "app/appobj.h"
#include "app/apptext.h"
#include "core/archive/archivemanager.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/initlist/initlist.h"
#include "lua/localedir/localizerdirectory.h"
#include "lua/luaconfig.h"
#include "base/cmdline.h"
#include "platform/entry.h"

namespace {

constexpr unsigned long kTextSize = 1024;
constexpr const char* kRootVariable = "VR2_Root";
constexpr const char* kDefaultLocale = "English";
constexpr const char* kRegionScript = "bin:region.lua";
constexpr const char* kAliasFailure = "GAME -- Failed to setup filepath aliases";

struct HdAlias {
  const char* alias;
  const char* folder;
};
// The folders beside the working folder; the log folder may be given on the command line.
constexpr HdAlias kHdAliases[] = {
    {"log", "..\\LogFiles\\"},   {"screen", "..\\ScreenShots\\"}, {"cache", "..\\Cache\\"},
    {"stats", "..\\Stats\\"},    {"sync", "..\\SyncError\\"},     {"patch", "..\\Patch\\"},
    {"gamerules", "..\\GameRules\\"}, {"bin", "..\\"},
};

// The shared pointer takes over the new source at once and is then moved into the alias, so this
// function keeps no share in it.
bool addFolderAlias(const char* alias, const char* id, int32_t priority, const char* folder, StreamMode mode) {
  std::shared_ptr<FilePath::Source> source(FilePathHD::Create(folder, mode));
  return FilePath::AddAlias(alias, id, priority, std::move(source));
}

}  // namespace

// Listing the folder compares the names as stored on disk, so upper and lower case count even
// where the file system ignores them. A folder that cannot be opened sets error, the loop does not
// run and the answer is false.
bool AppInitNS::FolderHoldsEntry(const char* folder, const char* marker) {
  std::string path = folder;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  std::error_code error;
  for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string() == marker) return true;
  }
  return false;
}

namespace {

// A locale names a folder and an archive of the data tree, so it must be a plain name that
// cannot lead anywhere else.
bool plainName(const char* name) {
  // Refusing a leading dot covers "." and ".." as well as hidden names; the separators and the
  // colon below rule out subfolders, drives and alias prefixes.
  if (name[0] == '\0' || name[0] == '.') return false;
  return std::strpbrk(name, "/\\:") == nullptr;
}

// The locale of the region script; false (with a trace when the script is there) when it gives none.
bool regionLocale(char* out) {
  if (!FilePath::FileExists(kRegionScript)) return false;
  // Outside input: a fresh state, without io, that lives only for this read.
  LuaConfig region("");
  if (!region.LoadFile(kRegionScript)) {
    dbTracef("Cannot read the locale of '%s': the script failed", kRegionScript);
    return false;
  }
  const LuaConfig::LuaType type = region.GetType("locale");
  // A script that sets no locale is a normal case and stays without a trace, unlike a value of the
  // wrong type or length.
  if (type == LuaConfig::LT_NIL) return false;
  if (type != LuaConfig::LT_STRING || !region.GetString("locale", out, APP_LOCALE_SIZE)) {
    dbTracef("Cannot read the locale of '%s': field 'locale' is no text of at most %d characters", kRegionScript,
             APP_LOCALE_SIZE - 1);
    return false;
  }
  return true;
}

}  // namespace

namespace AppInitNS {

bool SetupArchiveManager() {
  ArchiveManager::Startup();
  return true;
}

bool ShutdownArchiveManager() {
  ArchiveManager::Shutdown();
  return true;
}

bool SetupDataPath() {
  char dataPath[kTextSize];
  if (!FindTheDataTree(dataPath, sizeof dataPath)) {
    // The player learns where the tree was looked for, so a moved program can be mended.
    const std::string reason = std::string("No folder \"data\" holding \"Voidreach2.big\" or \"Custos.txt\" in ") +
                               static_cast<const char*>(gAppPath) +
                               " or any folder above it; $" + kRootVariable + " is not set; -datapath names none.";
    initSetFailureReason(reason.c_str());
    return false;
  }
  return SetupFilePath(dataPath);
}

bool CleanupFilePath() {
  FilePath::RemoveAllAliases();
  return true;
}

const char* FindDirectoryInOrBelowCWD(const char* folder, const char* marker, const char* start,
                                      const DataTreeProbe& probe) {
  // The buffer is shared by all calls, so a caller that keeps the result must copy it first, as
  // FindTheDataTree does.
  static char s_found[kTextSize];
  std::string base = start;
  for (;;) {
    const std::string candidate = base + "/" + folder;
    if (probe(candidate.c_str(), marker)) {
      if (!appCopyText(s_found, sizeof s_found, candidate.c_str())) return nullptr;
      return s_found;
    }
    // Cutting at the last slash climbs one folder. From "C:/games/bin" the probes are
    // "C:/games/bin/data", "C:/games/data" and "C:/data"; then "C:" holds no slash and the search
    // ends with null. A start path written with backslashes would not be climbed.
    const size_t slash = base.rfind('/');
    if (slash == std::string::npos) return nullptr;
    base.resize(slash);
  }
}

const char* FindDirectoryInOrBelowCWD(const char* folder, const char* marker) {
  return FindDirectoryInOrBelowCWD(folder, marker, gAppPath, FolderHoldsEntry);
}

bool FindTheDataTree(char* out, unsigned long capacity) {
  char option[kTextSize];
  const char* found = nullptr;
  // The option is taken as given, without probing for a marker file, and stops both searches.
  if (CmdLine::Get("datapath", option, sizeof option)) found = option;
  if (!found) found = FindDirectoryInOrBelowCWD("data", "Voidreach2.big");
  // This second climb starts only after the first has reached the top, so a distant folder with
  // the main archive wins over a nearer one with only this marker.
  if (!found) found = FindDirectoryInOrBelowCWD("data", "Custos.txt");
  if (found) return appCopyText(out, capacity, found);
  const char* root = std::getenv(kRootVariable);
  if (!root) return false;
  const int length = std::snprintf(out, capacity, "%s\\data", root);
  // snprintf returns the length the full text would need, so a length equal to capacity already
  // means it was cut: with 1024 bytes, 1023 characters still fit.
  return length >= 0 && static_cast<unsigned long>(length) < capacity;
}

void ChooseLocale(char* out) {
  char option[APP_LOCALE_SIZE];
  const bool fromOption = CmdLine::Get("locale", option, sizeof option);
  // An option that is present but empty also keeps the region script from being read, and ends as
  // the default locale.
  if (fromOption) {
    std::memcpy(out, option, sizeof option);
  } else if (!regionLocale(out)) {
    // The failed read may have left part of a text in out, so it is cleared to select the default
    // below.
    out[0] = '\0';
  }
  if (out[0] != '\0' && !plainName(out)) {
    dbTracef("Locale '%.64s' is no plain name; using %s", out, kDefaultLocale);
    out[0] = '\0';
  }
  if (out[0] == '\0') std::strcpy(out, kDefaultLocale);
}

uint32_t AddArchive(const char* name, int32_t priority) {
  char path[FILEPATH_SIZE] = "Data:";
  const bool inData = FilePath::ConvertFromAlias(path, SM_Read);
  const size_t used = inData ? std::strlen(path) : 0;
  // An empty path marks the data folder as unusable, either unmounted or too long with the name
  // added; the load then goes straight to the bare name.
  if (!inData || used + std::strlen(name) >= sizeof path) path[0] = '\0';
  else std::strcpy(path + used, name);
  for (char* c = path; *c; ++c) {
    if (*c == '\\') *c = '/';
  }

  ArchiveManager* manager = ArchiveManager::Instance();
  uint32_t archive = 0;
  if (manager && path[0] != '\0') archive = manager->LoadArchive(path, name);
  // The second try uses the name unchanged, which lets a mod be given by its own path outside the
  // data folder.
  if (manager && archive == 0) archive = manager->LoadArchive(name, name);
  if (archive == 0) {
    dbTracef("Failed to Load Archive '%s'", path[0] != '\0' ? path : name);
    return 0;
  }
  LocalizerDirectory::MapArchiveWithLocale(archive, priority);
  dbTracef("Loaded Archive: '%s'", name);
  return archive;
}

int32_t AddListOfArchives(const char* token, int32_t priority) {
  const char* file = token[0] == '@' ? token + 1 : token;
  std::unique_ptr<ByteStream> stream = FilePathHDRaw::UnaliasedFileOpen(file, SM_Read);
  if (!stream) {
    char reason[kTextSize];
    std::snprintf(reason, sizeof reason, "Can't open mod-listing file '%s'", file);
    dbTracef("%s", reason);
    initSetFailureReason(reason);
    return -1;
  }
  std::string text(stream->GetLen(), '\0');
  // Shrinks the text to the bytes really read, so a short read leaves no zero bytes to be taken as
  // a name.
  text.resize(stream->Read(text.data(), static_cast<unsigned long>(text.size())));
  size_t start = 0;
  int line = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string name = text.substr(start, end - start);
    ++line;
    start = end + 1;
    if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    if (name.empty()) continue;
    if (name.size() >= kTextSize) {
      dbTracef("Line %d of mod-listing file '%s' is longer than %lu characters", line, file, kTextSize - 1);
      continue;
    }
    // The priority moves on even when the archive fails to load, so a missing mod does not shift
    // the ones after it.
    AddArchive(name.c_str(), priority++);
  }
  return priority;
}

bool SetupFilePath(const char* dataFolder) {
  char logFolder[kTextSize];
  for (const HdAlias& entry : kHdAliases) {
    const char* folder = entry.folder;
    if (std::strcmp(entry.alias, "log") == 0 && CmdLine::Get("logfiles", logFolder, sizeof logFolder)) folder = logFolder;
    if (!addFolderAlias(entry.alias, "hd", 100, folder, SM_ReadWrite)) {
      dbTracef("%s", kAliasFailure);
      return false;
    }
  }
  FilePath::AddAlias("builtin", "builtin", 0, AppCall::BuiltinSourceCreate());

  BuildInfo& info = AppObj::Instance()->GetBuildInfo();
  const StreamMode dataMode = CmdLine::Exist("produceVODMemoryInfo") ? SM_ReadWrite : SM_Read;
  // The loose folder sits one below the main archive's 100; the switch lifts it above that archive
  // and above mods, which count up from 101.
  const int32_t dataPriority = CmdLine::Exist("overrideBigFile") ? 1000 : 99;
  if (!appCopyText(info.dataPath, sizeof info.dataPath, dataFolder) ||
      !addFolderAlias("data", "Raw HD Data", dataPriority, dataFolder, dataMode)) {
    dbTracef("%s", kAliasFailure);
    return false;
  }
  AddArchive("Voidreach2.big", 100);

  char locale[APP_LOCALE_SIZE];
  ChooseLocale(locale);
  AppObj::Instance()->SetLocale(locale);
  LocalizerDirectory::SetLanguage(locale);
  char localeFolder[kTextSize];
  const int length = std::snprintf(localeFolder, sizeof localeFolder, "%s/locale/%s", dataFolder, locale);
  // A path that was cut short must not be mounted, since it would name another folder; the locale
  // archive can still save the row.
  const bool folderMounted = length >= 0 && static_cast<size_t>(length) < sizeof localeFolder &&
                             addFolderAlias("locale", "Localizer Data", 101, localeFolder, SM_Read);
  // The longest locale has 1023 characters; with ".big" and the terminator that makes 1028 bytes,
  // within the 1032 here.
  char archiveName[APP_LOCALE_SIZE + 8];
  std::snprintf(archiveName, sizeof archiveName, "%s.big", locale);
  const bool archiveMounted = AddArchive(archiveName, 50) != 0;
  if (!folderMounted && !archiveMounted) {
    dbTracef("Didn't find path '%s' or English.big", archiveName);
    return false;
  }

  if (CmdLine::Exist("persist")) {
    const char* root = std::getenv(kRootVariable);
    // An unset variable just skips this alias, while a failed mount ends the set-up.
    if (root && !addFolderAlias("persistpath", "Persistent Data", 200, root, SM_Read)) return false;
  }

  std::string mods;
  if (CmdLine::Get("mod", mods) && !mods.empty()) {
    // Mods share one running count. For "a.big,@list.txt b.big" with two names in the list, a.big
    // gets 101, the list 102 and 103, and b.big 104.
    int32_t priority = 101;
    size_t start = 0;
    while (start < mods.size()) {
      size_t end = mods.find_first_of(" ,;", start);
      if (end == std::string::npos) end = mods.size();
      const std::string token = mods.substr(start, end - start);
      start = end + 1;
      if (token.empty()) continue;
      if (token[0] == '@') {
        priority = AddListOfArchives(token.c_str(), priority);
        // A list that cannot be opened stops start-up, whereas a single mod archive that fails to
        // load is passed over.
        if (priority < 0) return false;
      } else {
        AddArchive(token.c_str(), priority++);
      }
    }
  }
  return true;
}

}  // namespace AppInitNS

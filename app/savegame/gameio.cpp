/*
 * Writes a game into a memory image and then to disk, and rebuilds a game from such a file. Both
 * directions visit the game set-up first and the game object second, because the data is one
 * stream read in the order written. The header is sealed last, so a load can reject a broken image
 * before it restores anything. One shared saver, made by startup, carries the flags that show a
 * save or load under way. The group registry is separate and walks its selections with a single
 * shared cursor.
 */
#include "app/savegame/gameio.h"

#include <sys/statvfs.h>

#include <cstring>

#include "app/appcalls.h"
#include "app/gamesettings.h"
#include "app/savegame/saveobject.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "base/tkstring.h"

namespace {

std::unique_ptr<GameIO>& gameIoInstance() {
  static std::unique_ptr<GameIO> s_instance;
  return s_instance;
}

GameIO::FreeSpaceQuery& freeSpaceQuery() {
  static GameIO::FreeSpaceQuery s_query;
  return s_query;
}

int64_t statvfsFreeBytes(const char* folder) {
  struct statvfs info {};
  if (::statvfs(folder, &info) != 0) return -1;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize, so space reserved
  // for the superuser is left out.
  return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

// Whether a read image is whole: a header with the finished flag and the CRC of its bytes
// with the header's own 12 bytes zero.
bool checkImage(SaveGameData& data, const char* path) {
  if (data.failed()) return false;
  const SaveGameData::Header& header = data.getInfo();
  if (header.finished != 1) return data.fail("the save '%s' was never finished", path);
  const std::span<const uint8_t> bytes = data.stream()->input();
  const std::size_t at = data.headerOffset();
  // imageCRC subtracts the header's end from the image size; on a shorter image that unsigned
  // difference would wrap and the CRC would run past the bytes.
  if (at + 12 > bytes.size()) return data.fail("the save '%s' has no whole header", path);
  const uint32_t crc = SaveGameData::imageCRC(bytes, at);
  if (crc != header.crc) {
    return data.fail("the save '%s' is damaged: its CRC is %08X, its bytes give %08X", path, unsigned(header.crc),
                     unsigned(crc));
  }
  return true;
}

}  // namespace

GameIO* GameIO::i() { return gameIoInstance().get(); }

bool GameIO::startup() {
  gameIoInstance() = std::make_unique<GameIO>();
  return true;
}

bool GameIO::shutdown() {
  gameIoInstance().reset();
  return true;
}

void GameIO::SetFreeSpaceQuery(FreeSpaceQuery query) { freeSpaceQuery() = std::move(query); }

int GameIO::saveGame(const char* path, SaveType type) {
  char real[FILEPATH_SIZE];
  // A length equal to the buffer size is refused too, because the terminator needs a place.
  if (path == nullptr || std::strlen(path) >= sizeof(real)) return 1;
  std::strcpy(real, path);
  if (!FilePath::ConvertFromAlias(real, SM_Write)) return 1;
  std::string folder = real;
  std::size_t cut = folder.rfind('\\');
  if (cut == std::string::npos) cut = folder.rfind('/');
  // "a/b/c.sav" gives "a/b", "c.sav" gives ".", and "/c.sav" keeps its one separator and gives "/"
  // instead of an empty name.
  folder = cut == std::string::npos ? "." : folder.substr(0, cut == 0 ? 1 : cut);
  convertPathSeparator(folder.data(), '/', '\\');
  const int64_t freeBytes = freeSpaceQuery() ? freeSpaceQuery()(folder.c_str()) : statvfsFreeBytes(folder.c_str());
  // An unknown amount is -1 and falls under the limit, so the save is refused then as well.
  if (freeBytes < MIN_FREE_BYTES) {
    dbTracef("GameIO: '%s' not saved: %lld bytes free in '%s'", path, static_cast<long long>(freeBytes), folder.c_str());
    return 1;
  }
  // The image grows in memory, so a failure while generating it never touches the disk.
  SaveGameData data(path, SM_Write, SST_Memory, SSWM_Binary);
  const bool complete = generateSaveGame(&data, type);
  // generateSaveGame clears the flag only when it succeeds; this covers its failure returns.
  m_saving = false;
  if (!complete) {
    dbTracef("GameIO: '%s' not saved%s%s; the old file is kept", path, data.failed() ? ": " : "", data.failure().c_str());
    return 1;
  }
  if (!data.writeToDisk(path)) {
    dbTracef("GameIO: '%s' could not be written; the old file is kept", path);
    return 1;
  }
  return 0;
}

bool GameIO::generateSaveGame(SaveGameData* data, SaveType type) {
  m_saving = true;
  // Writes the header as zeros, so the image counts as unfinished until endSaving fills it in.
  data->beginSaving(type);
  GameSettings* settings = GameSettings::Instance();
  if (settings == nullptr) return data->fail("no game set-up to save");
  const bool whole = settings->save(data, type) && AppCall::GameObjSave(data, type) && !data->failed();
  // Objects the game keeps unlisted were listed for this save only.
  SaveObject::unlistAfterSave();
  if (!whole) return false;
  // Must come after the last chunk: the CRC is taken over what has been written so far, with the
  // header still zero.
  data->endSaving();
  m_saving = false;
  return true;
}

int GameIO::loadGame(const char* path) {
  m_loading = true;
  // Asked before anything is restored, since the load itself may bring a world into being.
  m_loadingInGame = AppCall::UniverseExists();
  bool loaded = false;
  {
    // The constructor already reads the header, which checkImage then examines. The block destroys
    // the image before the camera is moved.
    SaveGameData data(path, SM_Read, SST_ReadFile, SSWM_Binary);
    if (checkImage(data, path != nullptr ? path : "")) {
      GameSettings* settings = GameSettings::Instance();
      if (settings == nullptr) {
        data.fail("no game set-up to load into");
      } else if (settings->restore(&data)) {
        settings->postRestore();
        loaded = AppCall::GameObjLoadGame(&data) && !data.failed();
      }
    }
    if (!loaded) {
      // The queue holds bare pointers to restored objects; emptied before the deletion below, it
      // cannot hand a dead one to a later post-restore pass.
      SaveGameData::clearPostRestoreQueue();
      // The owners have torn down what they adopted; the rest of what the load made goes now.
      SaveObject::deleteMadeByFailedLoad();
      const std::string place = data.failurePlace().empty() ? "" : " (in " + data.failurePlace() + ")";
      dbTracef("GameIO: '%s' not loaded%s%s%s", path != nullptr ? path : "", data.failed() ? ": " : "",
               data.failure().c_str(), place.c_str());
    }
  }
  m_loading = false;
  m_loadingInGame = false;
  if (!loaded) return 1;
  SaveObject::keepMadeByLoad();
  AppCall::CameraFocusOnFleet();
  return 0;
}

bool GameIO::createIDMap(SaveGameData* data, SaveType type) { return data->createIDMap(type); }
bool GameIO::restoreIDMap(SaveGameData* data) { return data->restoreIDMap(); }
bool GameIO::saveObjectDatabase(SaveGameData* data, SaveType type) { return data->saveObjectDatabase(type); }
bool GameIO::restoreObjectDatabase(SaveGameData* data) { return data->loadObjectDatabase(); }

int getSaveMode() { return SSWM_Binary; }

namespace {
std::unique_ptr<ResourceGroupManager>& groups() {
  static std::unique_ptr<ResourceGroupManager> s_groups;
  return s_groups;
}
}  // namespace

// A call after rgmShutdown makes a fresh, empty registry.
ResourceGroupManager* ResourceGroupManager::i() {
  if (!groups()) groups() = std::make_unique<ResourceGroupManager>();
  return groups().get();
}

void* ResourceGroupManager::iteratorBegin() {
  // The cursor belongs to the registry, so a second walk begun inside a first one moves the first
  // one too.
  m_cursor = m_groups.begin();
  return m_cursor != m_groups.end() ? m_cursor->second : nullptr;
}

void* ResourceGroupManager::iteratorNext() {
  // Advancing an end iterator is undefined; this keeps further calls after the last group
  // answering null.
  if (m_cursor == m_groups.end()) return nullptr;
  ++m_cursor;
  return m_cursor != m_groups.end() ? m_cursor->second : nullptr;
}

bool rgmStartup() { return true; }

bool rgmShutdown() {
  if (groups()) {
    // The map holds plain pointers and would not free the selections, so they go before the
    // registry. groups() is asked directly because i() would create a registry just to destroy it.
    for (auto& [name, selection] : groups()->m_groups) AppCall::SelectionDestroy(selection);
  }
  groups().reset();
  return true;
}

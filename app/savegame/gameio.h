#pragma once
// GameIO: a whole game written to a save file and read back: the header, the game set-up, the
// game object's own chunk and whatever the rows of the game module list write, in their
// order. It also builds save images in memory for the synchronisation checks. The same file
// holds ResourceGroupManager, a registry of named groups of space objects.
//
// A save goes to a temporary file in the save's own folder and replaces the old file only when
// the save succeeded and the file is whole: a failed save leaves the old file as it was. A
// load refuses a missing, unreadable, empty, unfinished or damaged file (finished flag 0, CRC
// mismatch, any damage the save image reports) with a traced message and answers 1; the
// modules it had started are shut down again. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/savegame/savegamedata.h"

class GameIO {
 public:
  /// The least free space a save asks of its folder's volume, in bytes.
  static constexpr int64_t MIN_FREE_BYTES = 10485760;

  /// The saver; null before startup and after shutdown.
  static GameIO* i();
  /// Row "SaveGameIO" of the application list: creates the saver and installs the
  /// post-restore step of the list runners; true.
  static bool startup();
  static bool shutdown();
  /// Row "Savegame" of the game module list: nothing to do; true.
  static bool pregame() { return true; }
  static bool postgame() { return true; }

  /// 0 when the game was saved to the aliased path, 1 when not (the old file is then kept).
  int saveGame(const char* path, SaveType type);
  /// 0 when the game was loaded, 1 when not.
  int loadGame(const char* path);
  /// Writes a whole game into data (created by the caller); true when complete.
  bool generateSaveGame(SaveGameData* data, SaveType type);
  /// True during a load that began while a game world existed.
  bool loadGameIsLoadingInGame() const { return m_loading && m_loadingInGame; }
  bool isSaving() const { return m_saving; }

  /// Rows "IDMap" and "SaveDatabase" of the game module list.
  static bool createIDMap(SaveGameData* data, SaveType type);
  static bool restoreIDMap(SaveGameData* data);
  static bool saveObjectDatabase(SaveGameData* data, SaveType type);
  static bool restoreObjectDatabase(SaveGameData* data);

  /// The free bytes of the volume that holds folder (a real path); -1 when unknown.
  using FreeSpaceQuery = std::function<int64_t(const char* folder)>;
  /// Replaces the free-space query (tests); an empty one restores statvfs.
  static void SetFreeSpaceQuery(FreeSpaceQuery query);

 private:
  bool m_saving = false;
  bool m_loading = false;
  bool m_loadingInGame = false;
};

/// The write mode the synchronisation checks give their save images: binary.
int getSaveMode();

/// Named groups of space objects, each an owned selection.
class ResourceGroupManager {
 public:
  /// The registry, created empty on first use.
  static ResourceGroupManager* i();
  /// The first group's selection, or null when there is none.
  void* iteratorBegin();
  /// The next group's selection, or null after the last.
  void* iteratorNext();

 private:
  friend bool rgmShutdown();
  std::map<std::string, void*> m_groups;
  std::map<std::string, void*>::iterator m_cursor = m_groups.end();
};

/// Row "ResGroupMan" of the game module list: nothing to start; true.
bool rgmStartup();
/// Destroys every group's selection and the registry; true.
bool rgmShutdown();

#pragma once
// The program entry. It decides whether the game runs at all (launcher accepted, movie and
// sound libraries bound, working folder writable), notes a waiting launch command of the
// matchmaking service, hands control to the application for the whole run, then tears down
// what it set up and tells the player, in stop alerts, what failed.
//
// What lies above the platform layer (the application, the sound library, the game renderer)
// is reached through the platform's up-calls (platform/upcalls.h). Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "base/tkfile.h"
#include "platform/launcher.h"
#include "platform/movie/bink.h"
#include "platform/video.h"

class AppInterface;

/// The folder that holds the program; others find the installation's folders from it.
extern TKPath gAppPath;

/// The game window is full screen; set from the launcher's options. true at start.
extern bool g_fullscreen;
/// A launch command of the matchmaking service was waiting when the program started.
extern bool g_gameranger;
/// That command asks this copy to host a game.
extern bool g_gamerangerHosting;
/// That command asks this copy to join a game.
extern bool g_gamerangerJoining;
/// The address to join while g_gamerangerJoining is set; null otherwise.
extern const char* g_gamerangerIP;
/// Set by the application's start-up when the main window cannot be opened.
extern bool g_gamerenderFailed;
/// Set by the sound manager when the sound device cannot be opened.
extern bool g_sounderror;

/// Exit statuses of the entry: the game ran and ended, or the player left the launcher; or
/// the game could not run or failed.
inline constexpr int ENTRY_EXIT_OK = 0;
inline constexpr int ENTRY_EXIT_FAILED = 1;

/// The launcher dialog with its option record, as the entry drives it.
class EntryLauncher {
 public:
  virtual ~EntryLauncher() = default;
  /// Fills the option record from the preference file, or with the defaults.
  virtual void Reset() = 0;
  /// The option word (LAUNCHER_ONLY_WITH_OPTION_KEY, LAUNCHER_FULL_SCREEN).
  virtual uint32_t Flags() const = 0;
  /// Runs the dialog on the record: LAUNCHER_PLAY, LAUNCHER_SAVE_AND_QUIT or LAUNCHER_QUIT.
  virtual int ShowModal() = 0;
  /// Writes the preference file from the record.
  virtual void Save() = 0;
  /// Puts the stored options back into the dialog's controls.
  virtual void OnRefreshOptionControls() = 0;
  /// The resolution chosen in the dialog, in pixels; 0 x 0 when the display listed none.
  virtual void GetResolution(int* width, int* height) = 0;
};

/// The program's launcher (VR2Launcher in an SDL2 and OpenGL window, over the display's modes
/// and gamepads) with its option record in the preferences file beside the program.
std::unique_ptr<EntryLauncher> makeGameLauncher();
/// Polls the whole keyboard once; true when Alt (the Option key) is down.
bool pollOptionKeyHeld();

/// Test seam: the display's video, the launcher, the keyboard poll and the movie library's
/// binding, for tests of the entry's sequence without a display or libraries.
struct EntrySystemForTests {
  bool (*startVideo)(std::string* reason);
  void (*stopVideo)();
  std::unique_ptr<EntryLauncher> (*makeLauncher)();
  bool (*optionKeyHeld)();
  bool (*bindMovieLibrary)();
  void (*unbindMovieLibrary)();
};
/// Puts fakes in (null: the platform's own again).
void setEntrySystemForTests(const EntrySystemForTests* fakes);

/// Shows the launcher when due (the Option key, code 58, held when the options ask for it)
/// and applies its result: the resolution to the renderer (none when the dialog has none) and
/// g_fullscreen from the options. True when the game shall run; false when the player left
/// the launcher any other way (the preference file is then written only for
/// LAUNCHER_SAVE_AND_QUIT).
bool StartGameLauncher();

/// The program entry: keeps the command line, starts the display's video for the whole run
/// (the launcher's and the game's windows share it, so the display connection is never
/// dropped between them; none: stop alert "No display: <reason>" and ENTRY_EXIT_FAILED),
/// runs the launcher, binds the movie library and OpenAL, notes a launch command, probes the
/// working folder with "write.txt", runs the application (platform/upcalls.h; none is
/// fatal), then shuts system input down, closes a hosted game, unbinds and shows the
/// after-run alerts. ENTRY_EXIT_OK when the player left the launcher or the game ran and
/// ended; ENTRY_EXIT_FAILED when it could not run or failed.
int PlatMain(int argc, char** argv);

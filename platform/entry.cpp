/*
 * Runs the program from command line to exit status. PlatMain brings up signals and video, then
 * runWithVideo passes a series of gates: launcher, movie library, OpenAL, writable folder. Only
 * when all of them pass does runApplication take over. Failures that the application or sound code
 * flagged in globals are turned into alerts at the end, while video is still up. Display,
 * launcher, keyboard and movie calls go through s_system, so tests can replace them.
 */
#include "platform/entry.h"

#include <csignal>

#include "core/debug.h"
#include "core/platfile.h"
#include "platform/alert.h"
#include "base/cmdline.h"
#include "platform/matchmaking.h"
#include "platform/platimpl.h"
#include "platform/upcalls.h"

namespace {

constexpr const char* MOVIE_LIBRARY_ALERT =
    "VOIDREACH2 has exited because Bink bundle initialization failed.\n\n"
    "Make sure Bink.bundle is in your Data folder or try reinstalling the application.";
constexpr const char* WRITE_ACCESS_ALERT =
    "Unable to run Voidreach2, Administrative access to this folder is required.";
constexpr const char* DISPLAY_ALERT =
    "VOIDREACH2 was unable to initialize the main display.  Try selecting a lower resolution from the launcher "
    "and restart the application.";
constexpr const char* SOUND_ALERT = "VOIDREACH2 was unable to open sound device with OpenAL.";

// The failures that happened during the run, shown after it: display first.
int showAfterRunAlerts(int status) {
  // Both flags are checked, so two alerts can follow one another, and either one turns a
  // successful status into ENTRY_EXIT_FAILED.
  if (g_gamerenderFailed) {
    platStopAlert(DISPLAY_ALERT);
    status = ENTRY_EXIT_FAILED;
  }
  if (g_sounderror) {
    platStopAlert(SOUND_ALERT);
    status = ENTRY_EXIT_FAILED;
  }
  return status;
}

void readLaunchCommand() {
  g_gameranger = GRCheckFileForCmd();
  if (!g_gameranger) return;
  // The waiting command is fetched before the host and join questions are asked about it; the
  // address is taken only for a join.
  GRGetWaitingCmd();
  g_gamerangerHosting = GRIsHostCmd();
  g_gamerangerJoining = GRIsJoinCmd();
  if (g_gamerangerJoining) g_gamerangerIP = GRGetJoinAddressStr();
}

bool workingFolderWritable() {
  std::FILE* probe = Plat::File::FileOpen("write.txt", Plat::File::FOM_Write);
  if (!probe) return false;
  Plat::File::FileClose(probe);
  return true;
}

const EntrySystemForTests kPlatformSystem{&platVideoStart,     &platVideoStop, &makeGameLauncher,
                                          &pollOptionKeyHeld, &BinkCFM_Init,  &BinkCFM_DeInit};
EntrySystemForTests s_system = kPlatformSystem;

// Hands the run to the application; ENTRY_EXIT_FAILED when its start-up failed.
int runApplication() {
  AppInterface* app = platformUpCalls().appInstance();
  if (!app) {
    g_dbFilename = "WinMain";
    g_dbLineNum = 158;
    dbFatalfAux("Could not create an instance of the AppObj");
  }
  return Plat::App::PlatWinMain(nullptr, nullptr, nullptr, 1, app) == 0 ? ENTRY_EXIT_OK : ENTRY_EXIT_FAILED;
}

}  // namespace

void setEntrySystemForTests(const EntrySystemForTests* fakes) { s_system = fakes != nullptr ? *fakes : kPlatformSystem; }

bool StartGameLauncher() {
  std::unique_ptr<EntryLauncher> launcher = s_system.makeLauncher();
  launcher->Reset();
  const uint32_t flags = launcher->Flags();
  // With flags 0x18 and Alt not held, the dialog is skipped, result stays LAUNCHER_PLAY, nothing
  // is saved and the game starts full screen.
  const bool show = !(flags & LAUNCHER_ONLY_WITH_OPTION_KEY) || s_system.optionKeyHeld();
  int result = LAUNCHER_PLAY;
  if (show) {
    result = launcher->ShowModal();
    if (result == LAUNCHER_PLAY || result == LAUNCHER_SAVE_AND_QUIT) launcher->Save();
  }
  if (result != LAUNCHER_PLAY) return false;
  launcher->OnRefreshOptionControls();
  int width = 0;
  int height = 0;
  launcher->GetResolution(&width, &height);
  // A size of 0 x 0 means the dialog had no mode to offer; the renderer then keeps the size it
  // already has.
  if (width > 0 && height > 0) {
    platformUpCalls().setRenderWidth(static_cast<unsigned>(width));
    platformUpCalls().setRenderHeight(static_cast<unsigned>(height));
  }
  g_fullscreen = (flags & LAUNCHER_FULL_SCREEN) != 0;
  return true;
}

namespace {

int runWithVideo() {
  // Leaving the launcher is a normal end, so the status starts as ENTRY_EXIT_OK.
  if (!StartGameLauncher()) return showAfterRunAlerts(ENTRY_EXIT_OK);
  // The early exits leave what was bound until the process ends.
  if (!s_system.bindMovieLibrary()) {
    platStopAlert(MOVIE_LIBRARY_ALERT);
    return showAfterRunAlerts(ENTRY_EXIT_FAILED);
  }
  // No alert of its own here: the sound alert appears if g_sounderror is set by then.
  if (!platformUpCalls().bindOpenAL()) return showAfterRunAlerts(ENTRY_EXIT_FAILED);
  readLaunchCommand();

  // Starts as failed, so the unwritable-folder branch needs only its alert and still goes through
  // the teardown below.
  int status = ENTRY_EXIT_FAILED;
  if (workingFolderWritable()) {
    status = runApplication();
  } else {
    platStopAlert(WRITE_ACCESS_ALERT);
  }

  if (SysInputImpl::i()) SysInputImpl::shutdown();
  if (g_gamerangerHosting) GRHostClosed();
  // Unbinding runs in the reverse order of binding: OpenAL first, then the movie library.
  platformUpCalls().unbindOpenAL();
  s_system.unbindMovieLibrary();
  return showAfterRunAlerts(status);
}

}  // namespace

int PlatMain(int argc, char** argv) {
  CmdLine::Setup(argc, argv);
  // A write past the file-size limit then fails like a full disk, so the writer's own failure
  // path runs (and removes its temporary file) instead of the program being killed.
  std::signal(SIGXFSZ, SIG_IGN);
  // Ctrl-C and the desktop's termination ask the program to quit, from the launcher on.
  platCatchQuitSignals();
  std::string reason;
  // Video has to be up before runWithVideo, whose launcher opens a window. If it does not start,
  // there is nothing to stop and the function returns directly.
  if (!s_system.startVideo(&reason)) {
    platStopAlert(("No display: " + reason).c_str());
    return ENTRY_EXIT_FAILED;
  }
  const int status = runWithVideo();
  s_system.stopVideo();
  return status;
}

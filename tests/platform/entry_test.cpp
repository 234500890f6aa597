// The program entry over fakes of the launcher, the library bindings and the application.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include <filesystem>
#include <string>
#include <vector>

#include "core/debug.h"
#include "platform/alert.h"
#include "platform/entry.h"
#include "platform/gameoptions.h"
#include "platform/matchmaking.h"
#include "platform/movie/bink.h"
#include "platform/platinterface.h"
#include "platform/upcalls.h"
#include "support/temp_dir.h"

namespace {

// The alerts are compared whole, so wording, line breaks and even the double space in the display
// text have to match what the entry shows.
constexpr const char* MOVIE_ALERT =
    "VOIDREACH2 has exited because Bink bundle initialization failed.\n\n"
    "Make sure Bink.bundle is in your Data folder or try reinstalling the application.";
constexpr const char* WRITE_ALERT = "Unable to run Voidreach2, Administrative access to this folder is required.";
constexpr const char* DISPLAY_ALERT =
    "VOIDREACH2 was unable to initialize the main display.  Try selecting a lower resolution from the launcher "
    "and restart the application.";
constexpr const char* SOUND_ALERT = "VOIDREACH2 was unable to open sound device with OpenAL.";

// Global because the hooks and fakes are captureless lambdas that cannot reach the fixture's
// members.
std::vector<std::string> g_alerts;
std::string g_calls;

// Joins the calls with single spaces, so that one string states both which calls happened and in
// what order.
void note(const std::string& call) { g_calls += g_calls.empty() ? call : " " + call; }

class FakeLauncher : public EntryLauncher {
 public:
  FakeLauncher(uint32_t flags, int result) : m_flags(flags), m_result(result) {}
  // Records when the entry lets go of the launcher. The expected strings place "gone" before
  // "movie", so the dialog no longer exists when the libraries are bound.
  ~FakeLauncher() override { note("gone"); }
  void Reset() override { note("reset"); }
  uint32_t Flags() const override { return m_flags; }
  int ShowModal() override {
    note("show");
    return m_result;
  }
  void Save() override { note("save"); }
  void OnRefreshOptionControls() override { note("refresh"); }
  void GetResolution(int* width, int* height) override {
    *width = 1024;
    *height = 768;
  }

 private:
  uint32_t m_flags;
  int m_result;
};

class FakeApp : public AppInterface {
 public:
  const char* Run() override {
    // The failure flags are global and set during the run; the entry looks at them after Run
    // returns. They are separate from the returned text, where null means that start-up went well.
    note("run");
    g_gamerenderFailed = renderFails;
    g_sounderror = soundFails;
    return error;
  }
  const char* error = nullptr;
  bool renderFails = false;
  bool soundFails = false;
};

// One start of the program: first what the fakes answer, then what must come of it. dialogResult
// has no effect in rows where the dialog is skipped, so any number can stand there.
struct EntryCase {
  const char* name;
  uint32_t flags;
  bool optionHeld;
  int dialogResult;
  bool movieBinds;
  bool openALBinds;
  bool folderWritable;
  const char* runError;
  bool renderFails;
  bool soundFails;
  // expected
  const char* calls;
  std::vector<const char*> alerts;
  int status;
  // Rows that quit at the dialog keep the true from SetUp. Of those that go on, rows with flags
  // 0x18 end with true and rows with 0x00 or 0x08 with false.
  bool fullscreen;
};

// GoogleTest finds this by its name and argument types and prints the case's name when a test
// fails, instead of the bytes of the struct.
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

// The case the fakes play and the application they hand over.
const EntryCase* g_case = nullptr;
// Set by fakesFor and handed out through appInstance; cleared in TearDown, since it points into
// the fixture.
AppInterface* g_app = nullptr;

// Filled by position, so the order must follow the fields of the struct. Starting and stopping the
// video leave no note, which keeps them out of the expected strings; a test that cares replaces
// these two fields in its own copy.
const EntrySystemForTests kFakeSystem{
    [](std::string*) { return true; },
    [] {},
    []() -> std::unique_ptr<EntryLauncher> { return std::make_unique<FakeLauncher>(g_case->flags, g_case->dialogResult); },
    [] { return g_case->optionHeld; },
    [] {
      // Noted before the answer is given, so a failed binding shows up in the calls as well.
      note("movie");
      return g_case->movieBinds;
    },
    [] { note("unmovie"); }};

PlatformUpCalls fakeUpCalls() {
  PlatformUpCalls calls;
  calls.appInstance = [] { return g_app; };
  calls.bindOpenAL = [] {
    note("openal");
    return g_case->openALBinds;
  };
  calls.unbindOpenAL = [] { note("unopenal"); };
  calls.setRenderWidth = [](unsigned w) { note("w" + std::to_string(w)); };
  calls.setRenderHeight = [](unsigned h) { note("h" + std::to_string(h)); };
  return calls;
}

// Runs the entry in a fresh working folder, collecting the fakes' calls and the alerts.
class EntryTest : public testing::TestWithParam<EntryCase> {
 protected:
  void SetUp() override {
    m_oldCwd = std::filesystem::current_path();
    // The entry probes the current folder by writing write.txt there, so each test works in a
    // folder of its own.
    std::filesystem::current_path(m_dir.path());
    m_oldHook = platSetStopAlertHook([](const char* text) { g_alerts.emplace_back(text); });
    g_alerts.clear();
    g_calls.clear();
    // Starts as true, so a case that expects false proves that the entry changed it.
    g_fullscreen = true;
    g_gameranger = g_gamerangerHosting = g_gamerangerJoining = false;
    g_gamerangerIP = nullptr;
    g_gamerenderFailed = g_sounderror = false;
    // Clears a launch command left waiting by an earlier test, which would otherwise set the flags
    // of this one.
    GRSetWaitingCmd(GRCommandKind::None, nullptr);
  }
  void TearDown() override {
    setEntrySystemForTests(nullptr);
    setPlatformUpCalls(PlatformUpCalls{});
    g_case = nullptr;
    g_app = nullptr;
    platSetStopAlertHook(m_oldHook);
    // The working folder has to be left before m_dir is destroyed, which happens after TearDown.
    std::filesystem::current_path(m_oldCwd);
    PlatInterface::startup();  // the entry shuts system input down
  }

  // Plays case c: its fakes of the platform's system and of the layers above.
  EntrySystemForTests fakesFor(const EntryCase& c) {
    // Only the address is kept, so the case has to outlive the run; the fakes read it each time
    // they are called.
    g_case = &c;
    m_app.error = c.runError;
    m_app.renderFails = c.renderFails;
    m_app.soundFails = c.soundFails;
    g_app = &m_app;
    setPlatformUpCalls(fakeUpCalls());
    // Returned as a copy, so a test can replace single fields without changing the shared set.
    return kFakeSystem;
  }

  int run(const EntrySystemForTests& fakes) {
    setEntrySystemForTests(&fakes);
    // PlatMain takes writable strings like main does, so the name is an array and not a literal,
    // and the list ends with a null pointer.
    char program[] = "vr2";
    char* argv[] = {program, nullptr};
    return PlatMain(1, argv);
  }

  vr2test::TempDir m_dir;
  std::filesystem::path m_oldCwd;
  PlatStopAlertHook m_oldHook = nullptr;
  FakeApp m_app;
};

// The full run without the dialog. The libraries are unbound in reverse order, OpenAL first. The
// string below differs only by "show save" after "reset".
constexpr const char* PLAYED = "reset refresh w1024 h768 gone movie openal run unopenal unmovie";
constexpr const char* SHOWN_AND_PLAYED = "reset show save refresh w1024 h768 gone movie openal run unopenal unmovie";

// Each row stops the sequence at another point, and its call string shows how far it got. With an
// unwritable folder only "run" is left out and both libraries are still unbound. If display and
// sound both fail, both alerts appear, display first. Row 0 is also the plain successful run that
// the tests further down build on, so changing it changes them too.
const EntryCase kCases[] = {
    {"OptionKeyOnlyAndNotHeldSkipsTheDialog", 0x18, false, 3, true, true, true, nullptr, false, false,  //
     PLAYED, {}, ENTRY_EXIT_OK, true},
    {"OptionKeyHeldShowsTheDialog", 0x08, true, LAUNCHER_PLAY, true, true, true, nullptr, false, false,  //
     SHOWN_AND_PLAYED, {}, ENTRY_EXIT_OK, false},
    {"SaveAndQuitSavesButDoesNotStart", 0x10, false, LAUNCHER_SAVE_AND_QUIT, true, true, true, nullptr, false, false,
     "reset show save gone", {}, ENTRY_EXIT_OK, true},
    {"QuitLeavesWithoutSaving", 0x00, false, LAUNCHER_QUIT, true, true, true, nullptr, false, false,  //
     "reset show gone", {}, ENTRY_EXIT_OK, true},
    {"MissingMovieLibraryNeverTriesOpenAL", 0x00, false, LAUNCHER_PLAY, false, true, true, nullptr, false, false,
     "reset show save refresh w1024 h768 gone movie", {MOVIE_ALERT}, ENTRY_EXIT_FAILED, false},
    {"MissingOpenALAddsNoAlertOfItsOwn", 0x00, false, LAUNCHER_PLAY, true, false, true, nullptr, false, false,
     "reset show save refresh w1024 h768 gone movie openal", {}, ENTRY_EXIT_FAILED, false},
    {"UnwritableFolderSkipsTheRunButUnbinds", 0x18, false, 0, true, true, false, nullptr, false, false,
     "reset refresh w1024 h768 gone movie openal unopenal unmovie", {WRITE_ALERT}, ENTRY_EXIT_FAILED, true},
    {"StartUpErrorIsShownAndFails", 0x18, false, 0, true, true, true, "Error starting up Renderer. ", false, false,
     PLAYED, {"Error starting up Renderer. "}, ENTRY_EXIT_FAILED, true},
    {"DisplayThenSoundFailureAfterTheRun", 0x18, false, 0, true, true, true, nullptr, true, true,  //
     PLAYED, {DISPLAY_ALERT, SOUND_ALERT}, ENTRY_EXIT_FAILED, true},
    {"SoundFailureAlone", 0x18, false, 0, true, true, true, nullptr, false, true,  //
     PLAYED, {SOUND_ALERT}, ENTRY_EXIT_FAILED, true},
};

TEST_P(EntryTest, RunsTheStartUpSequence) {
  const EntryCase& c = GetParam();
  // Even root cannot create a file where a folder of that name stands.
  if (!c.folderWritable) std::filesystem::create_directory(m_dir.path() / "write.txt");
  EXPECT_EQ(run(fakesFor(c)), c.status);
  EXPECT_EQ(g_calls, c.calls);
  EXPECT_EQ(g_alerts, std::vector<std::string>(c.alerts.begin(), c.alerts.end()));
  EXPECT_EQ(g_fullscreen, c.fullscreen);
  // The folder is probed only after OpenAL was bound, so it takes both the call and its success.
  // When the movie library fails, "openal" is not in the calls at all and no write.txt may appear.
  const bool probed = g_calls.find("openal") != std::string::npos && c.openALBinds;
  EXPECT_EQ(std::filesystem::is_regular_file(m_dir.path() / "write.txt"), probed && c.folderWritable);
  // System input is shut down whenever the entry got as far as the probe.
  EXPECT_EQ(SysInputInterface::i() == nullptr, probed);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, EntryTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

using EntryCommandTest = EntryTest;

// These tests share the fixture but take no parameter: GetParam is valid only in tests made with
// TEST_P, so the row is picked from kCases by hand.
TEST_F(EntryCommandTest, LaunchCommandsSetTheirFlags) {
  // Has to live through all three runs, because fakesFor stores its address.
  const EntryCase played = kCases[0];

  GRSetWaitingCmd(GRCommandKind::Join, "192.168.1.20");
  EXPECT_EQ(run(fakesFor(played)), ENTRY_EXIT_OK);
  EXPECT_TRUE(g_gameranger);
  EXPECT_TRUE(g_gamerangerJoining);
  EXPECT_FALSE(g_gamerangerHosting);
  ASSERT_NE(g_gamerangerIP, nullptr);
  EXPECT_STREQ(g_gamerangerIP, "192.168.1.20");
  EXPECT_FALSE(GRHostWasClosed());

  // SetUp runs once per test and not once per run, so what the Join run set is reset by hand;
  // otherwise the Host checks could pass or fail on old values.
  g_gameranger = g_gamerangerJoining = false;
  g_gamerangerIP = nullptr;
  GRSetWaitingCmd(GRCommandKind::Host, nullptr);
  EXPECT_EQ(run(fakesFor(played)), ENTRY_EXIT_OK);
  EXPECT_TRUE(g_gameranger);
  EXPECT_TRUE(g_gamerangerHosting);
  EXPECT_FALSE(g_gamerangerJoining);
  EXPECT_EQ(g_gamerangerIP, nullptr);
  // True after hosting, while the Join run above left it false.
  EXPECT_TRUE(GRHostWasClosed());

  g_gameranger = g_gamerangerHosting = false;
  GRSetWaitingCmd(GRCommandKind::None, nullptr);
  EXPECT_EQ(run(fakesFor(played)), ENTRY_EXIT_OK);
  // With no command waiting, the flag reset above has to stay false.
  EXPECT_FALSE(g_gameranger);
}

TEST_F(EntryCommandTest, UnusableMovieLibraryShowsItsAlertAndSkipsOpenAL) {
  EntrySystemForTests fakes = fakesFor(kCases[0]);
  // The movie library's own functions take the place of the fakes here. They leave no note, so
  // "movie" and "unmovie" are absent from the calls expected below.
  fakes.bindMovieLibrary = BinkCFM_Init;
  fakes.unbindMovieLibrary = BinkCFM_DeInit;
  // Loaded libraries one major version away from the ones the movie library was built for.
  BinkSetRunningVersionsSource([] {
    movielib::Versions loaded = movielib::BuiltVersions();
    // These version numbers hold the major part from bit 16 upwards, so adding 1 << 16 raises it
    // by one and leaves the minor and micro parts as they are.
    loaded.avcodec += 1u << 16;
    return loaded;
  });
  EXPECT_EQ(run(fakes), ENTRY_EXIT_FAILED);
  // The source is process-wide; left in place, it would make later movie tests see the wrong
  // versions too.
  BinkSetRunningVersionsSource(nullptr);
  EXPECT_EQ(g_calls, "reset refresh w1024 h768 gone");
  EXPECT_EQ(g_alerts, std::vector<std::string>{MOVIE_ALERT});
}

// If the video cannot start, nothing else happens: not even the launcher is reset, and "unvideo"
// is absent because there is nothing to stop. If it starts, it is stopped last, after both
// libraries are unbound.
TEST_F(EntryCommandTest, NoDisplayStopsBeforeTheLauncherAndHoldsTheVideoForTheWholeRun) {
  EntrySystemForTests fakes = fakesFor(kCases[0]);
  fakes.startVideo = [](std::string* reason) {
    note("video");
    *reason = "x11,wayland not available";
    return false;
  };
  fakes.stopVideo = [] { note("unvideo"); };
  EXPECT_EQ(run(fakes), ENTRY_EXIT_FAILED);
  EXPECT_EQ(g_calls, "video");
  EXPECT_EQ(g_alerts, std::vector<std::string>{"No display: x11,wayland not available"});

  // Both logs go on growing across runs within one test, so they are emptied before the second
  // one.
  g_calls.clear();
  g_alerts.clear();
  fakes.startVideo = [](std::string*) {
    note("video");
    return true;
  };
  EXPECT_EQ(run(fakes), ENTRY_EXIT_OK);
  EXPECT_EQ(g_calls, std::string("video ") + PLAYED + " unvideo");
  EXPECT_TRUE(g_alerts.empty());
}

// Binary mode keeps the bytes as they are for an exact comparison. A file that cannot be opened
// reads as an empty string.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A launcher that saves and quits, writing its preferences for real.
class SavingLauncher : public FakeLauncher {
 public:
  explicit SavingLauncher(std::string path) : FakeLauncher(0x00, LAUNCHER_SAVE_AND_QUIT), m_path(std::move(path)) {}
  void Save() override {
    VR2GameOptions options(m_path);
    options.SetDefaults();
    options.resolutionIndex = 3;
    // The result of saving goes only into the call log; the entry is not told of a failure, so its
    // exit status cannot depend on it.
    note(options.Save() ? "saved" : "not saved");
  }

 private:
  std::string m_path;
};

TEST_F(EntryCommandTest, SavingPastTheFileSizeLimitFailsTheSaveButNotTheProgram) {
  const std::filesystem::path prefs = m_dir.path() / ".prefs";
  VR2GameOptions old(prefs.string());
  old.SetDefaults();
  ASSERT_TRUE(old.Save());
  const std::string before = readFile(prefs);
  // Makes sure that the 512-byte limit set below really gets in the way of writing a file of this
  // size.
  ASSERT_GT(before.size(), 512u);

  int output[2];
  ASSERT_EQ(pipe(output), 0);
  // A child process takes the signal setting and the size limit, so neither touches the test
  // program itself. Writing past the limit raises SIGXFSZ, whose default action ends the process,
  // and the entry has to survive that and see a failed write instead.
  const pid_t pid = fork();
  if (pid == 0) {
    // The program as a player's shell starts it: the signal as the system sets it, a limit
    // below the file's size.
    close(output[0]);
    dup2(output[1], STDERR_FILENO);
    std::signal(SIGXFSZ, SIG_DFL);
    // Sets the soft and the hard limit alike. It applies to regular files, so messages through the
    // pipe still get out.
    const rlimit limit{512, 512};
    setrlimit(RLIMIT_FSIZE, &limit);
    // Static so that the lambda below, which may not capture anything, can read the path.
    static std::string s_prefs;
    s_prefs = prefs.string();
    EntrySystemForTests fakes = fakesFor(kCases[0]);
    fakes.makeLauncher = []() -> std::unique_ptr<EntryLauncher> { return std::make_unique<SavingLauncher>(s_prefs); };
    const int status = run(fakes);
    std::fprintf(stderr, "calls: %s\n", g_calls.c_str());
    // Leaves without running destructors or exit handlers, so the child neither cleans up the
    // parent's temporary folder nor carries on with the remaining tests.
    _exit(status);
  }
  // The parent has to close its own writing end, or read would wait forever for an end of input
  // that never comes.
  close(output[1]);
  std::string seen;
  char buffer[1024];
  // Everything is read before waitpid is called: a child that filled the pipe would block, and the
  // two would wait for each other.
  for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<size_t>(got));
  close(output[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n" << seen;
  EXPECT_EQ(WEXITSTATUS(status), ENTRY_EXIT_OK) << seen;
  EXPECT_NE(seen.find("calls: reset show not saved gone"), std::string::npos) << seen;
  EXPECT_NE(seen.find("could not be saved to " + prefs.string()), std::string::npos) << seen;
  // The failed save must leave the old preferences byte for byte as they were.
  EXPECT_EQ(readFile(prefs), before);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) names.push_back(entry.path().filename());
  // No half-written extra file may remain either. There is no write.txt, as saving and quitting
  // ends before the folder is probed.
  EXPECT_EQ(names, std::vector<std::string>{".prefs"});
}

using EntryDeathTest = EntryTest;

TEST_F(EntryDeathTest, MissingApplicationIsFatal) {
  const EntrySystemForTests fakes = fakesFor(kCases[0]);
  // Has to follow fakesFor, which installs the fake calls; emptying them afterwards leaves the
  // entry with no application to create.
  setPlatformUpCalls(PlatformUpCalls{});
  // The statement runs in a child process, because the fatal error ends the program; both the exit
  // status and the text on stderr have to match.
  EXPECT_EXIT(run(fakes), testing::ExitedWithCode(DB_FATAL_EXIT_STATUS), "Could not create an instance of the AppObj");
}

}  // namespace

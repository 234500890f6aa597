// The named platform services, their registry and the main event pump.
#include <SDL.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/debug.h"
#include "platform/platimpl.h"
#include "platform/window.h"
#include "support/temp_dir.h"

namespace {

// Compares registry lookups by name with each service's own i() accessor, then tries the
// registry's rules, shutdown and startup, the small fixed answers, file times and, last, the event
// pump. The services belong to the whole process, so a test that shuts some down starts them again
// before it ends. The pump tests push events into the real SDL queue, call processMessages and
// compare what a registered receiver collected in s_seen.
TEST(PlatInterfaceTest, ServicesAreFoundByTheirRegisteredNames) {
  NamedInterface* registry = NamedInterface::i();
  ASSERT_NE(registry, nullptr);
  EXPECT_EQ(registry->interfaceGet("SharedLibrary"), SharedLibraryInterface::i());
  EXPECT_EQ(registry->interfaceGet("SysDialog"), SysDialogInterface::i());
  EXPECT_EQ(registry->interfaceGet("SysIn"), SysInputInterface::i());
  EXPECT_EQ(registry->interfaceGet("SysUtil"), SysUtilInterface::i());
  EXPECT_EQ(registry->interfaceGet("WindowManage"), WindowInterface::i());
  EXPECT_EQ(registry->interfaceGet("input"), InputInterface::i());
  EXPECT_EQ(registry->interfaceGet("main"), MainInterface::i());
  EXPECT_NE(MainInterface::i(), nullptr);
  // Only the registered names count, not the list's row labels.
  EXPECT_EQ(registry->interfaceFind("SysInput"), nullptr);
  EXPECT_EQ(registry->interfaceFind("Input"), nullptr);
  EXPECT_EQ(registry->interfaceFind("sysin"), nullptr);
}

TEST(PlatInterfaceTest, RegistryKeepsTheFirstOfATakenName) {
  NamedInterfaceImpl registry;
  // Two distinct addresses are enough to stand for services, as the registry is only asked to hand
  // back the pointer it was given.
  int first = 0;
  int second = 0;
  EXPECT_TRUE(registry.interfaceRegister("svc", &first));
  EXPECT_FALSE(registry.interfaceRegister("svc", &second));
  EXPECT_EQ(registry.interfaceGet("svc"), &first);
  // A second removal finds nothing and says so. The check after it uses interfaceFind, which
  // answers null for an unknown name, where interfaceGet would end the program.
  EXPECT_TRUE(registry.interfaceUnregister("svc"));
  EXPECT_FALSE(registry.interfaceUnregister("svc"));
  EXPECT_EQ(registry.interfaceFind("svc"), nullptr);

  NamedFactory factory;
  EXPECT_TRUE(registry.factoryRegister("f", &factory));
  // A taken name is refused whatever is offered for it, and the refused null must not replace the
  // factory already held.
  EXPECT_FALSE(registry.factoryRegister("f", nullptr));
  EXPECT_EQ(registry.factoryGet("f"), &factory);
  EXPECT_TRUE(registry.factoryUnregister("f"));
  EXPECT_FALSE(registry.factoryUnregister("f"));
  // The program's own services hold their names against a second registration.
  EXPECT_FALSE(NamedInterface::i()->interfaceRegister("main", &first));
  EXPECT_EQ(NamedInterface::i()->interfaceGet("main"), MainInterface::i());
}

// EXPECT_EXIT runs each lookup in a child process, so the fatal exit does not end the test
// program; it checks both the exit status and the text written to stderr.
TEST(PlatInterfaceDeathTest, UnknownNamesAreFatal) {
  EXPECT_EXIT(NamedInterface::i()->interfaceGet("SysInput"), testing::ExitedWithCode(DB_FATAL_EXIT_STATUS),
              "Cannot find interface 'SysInput'");
  EXPECT_EXIT(NamedInterface::i()->factoryGet("renderer"), testing::ExitedWithCode(DB_FATAL_EXIT_STATUS),
              "Cannot find factory 'renderer'");
}

// Has to end with the services running, because other tests in this process call through the
// accessors without checking them for null.
TEST(PlatInterfaceTest, ShutDownLeavesEveryAccessorNullAndStartsAgain) {
  PlatInterface::shutdown();
  EXPECT_EQ(NamedInterface::i(), nullptr);
  EXPECT_EQ(MainInterface::i(), nullptr);
  EXPECT_EQ(SharedLibraryInterface::i(), nullptr);
  EXPECT_EQ(SysDialogInterface::i(), nullptr);
  EXPECT_EQ(SysUtilInterface::i(), nullptr);
  EXPECT_EQ(SysInputInterface::i(), nullptr);
  EXPECT_EQ(WindowInterface::i(), nullptr);
  EXPECT_EQ(InputInterface::i(), nullptr);
  PlatInterface::shutdown();  // a second shut-down finds nothing to do

  PlatInterface::startup();
  ASSERT_NE(NamedInterface::i(), nullptr);
  // The names are compared with the accessors as they are now, not with pointers from before the
  // shutdown, so the services may come back at other addresses.
  EXPECT_EQ(NamedInterface::i()->interfaceGet("SysIn"), SysInputInterface::i());
  EXPECT_EQ(NamedInterface::i()->interfaceGet("main"), MainInterface::i());
}

TEST(PlatInterfaceTest, SmallServicesAnswerTheirFixedValues) {
  SharedLibraryInterface* libraries = SharedLibraryInterface::i();
  int table = 0;
  // The load is tried with the variable missing, with it set and with a 5000 character name. Each
  // call must return null and leave the caller's table at 0.
  unsetenv("VR2_Root");
  EXPECT_EQ(libraries->loadAndSetupSharedLibrary("DCWindow", &table, 0xF00DBA11), nullptr);
  setenv("VR2_Root", "/opt/vr2", 1);
  EXPECT_EQ(libraries->loadAndSetupSharedLibrary("DCWindow", &table, 0), nullptr);
  unsetenv("VR2_Root");
  EXPECT_EQ(libraries->loadAndSetupSharedLibrary(std::string(5000, 'a').c_str(), &table, 0), nullptr);
  EXPECT_EQ(table, 0);

  MainInterface* main = MainInterface::i();
  EXPECT_EQ(main->getProcessID(), 0u);
  EXPECT_EQ(main->shellExecute("open", "x", "", nullptr, 0), 0);
  EXPECT_EQ(SysDialogInterface::i()->Complex(1, "text", 0), 0);
}

TEST(PlatInterfaceTest, FileTimeStampOfAMissingFileIsZero) {
  vr2test::TempDir dir;
  SysUtilInterface* util = SysUtilInterface::i();
  const std::string missing = (dir.path() / "missing.txt").string();
  EXPECT_EQ(util->getFileTimeStamp(missing.c_str()), 0u);
  // A single name of 3000 characters is longer than common file systems accept, so it must give
  // the same 0 as a missing file.
  EXPECT_EQ(util->getFileTimeStamp(std::string(3000, 'a').c_str()), 0u);

  std::string file = dir.write("sub/stamp.txt", "x").string();
  // utimes takes the access time first and the modification time second, each as seconds and
  // microseconds. A fixed time gives an exact value to expect.
  struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimes(file.c_str(), times), 0);
  // Program paths name folders with backslashes.
  const std::string programPath = (dir.path().string() + "\\sub\\stamp.txt");
  // The path mixes the temporary folder's own slashes with two backslashes, so the time only comes
  // back if both kinds lead to the same file.
  EXPECT_EQ(util->getFileTimeStamp(programPath.c_str()), 1000000000u);
}

// The pump over the real event queue, with a video driver that needs no display.
class EventPumpTest : public testing::Test {
 protected:
  // The driver is chosen before video starts, because SDL reads the variable then. Events caused
  // by the start are pumped in and flushed before the receiver is added, so each test begins with
  // an empty queue and an empty list.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    s_seen.clear();
    ASSERT_TRUE(platEventHandlerAdd(record, &s_seen));
  }
  // The receiver is removed with the same function and pointer it was added with. Flushing keeps
  // events a test left behind from reaching the next one.
  void TearDown() override {
    platEventHandlerRemove(record, &s_seen);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // SDL copies the event into its queue, so a local is enough. A result of 1 means it was queued;
  // 0 would mean it was filtered out.
  static void pushUser(int code) {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = code;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  // Keeps user events only, so window or quit events passing through the pump do not upset the
  // comparisons with s_seen.
  static void record(const SDL_Event& event, void* user) {
    if (event.type == SDL_USEREVENT) static_cast<std::vector<int>*>(user)->push_back(event.user.code);
  }

  static inline std::vector<int> s_seen;
};

TEST_F(EventPumpTest, QuitStopsThePumpAndLeavesLaterEventsQueued) {
  MainInterface* main = MainInterface::i();
  EXPECT_TRUE(main->processMessages());  // empty queue

  pushUser(1);
  // Puts the quit request between the two user events, so the queue holds 1, quit, 2.
  SysUtilInterface::i()->shutdownMessagePost(0);
  pushUser(2);
  EXPECT_FALSE(main->processMessages());
  EXPECT_EQ(s_seen, std::vector<int>{1});
  // With a null array and SDL_PEEKEVENT the call only counts: user event 2 is still waiting, and
  // the next processMessages delivers it and returns true.
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT), 1);

  EXPECT_TRUE(main->processMessages());
  EXPECT_EQ(s_seen, (std::vector<int>{1, 2}));
}

TEST_F(EventPumpTest, TerminationSignalArrivesAsTheQuitEvent) {
  // raise returns only after the signal's handler has run, so the request is already there for the
  // pump to find.
  std::raise(SIGTERM);
  EXPECT_FALSE(MainInterface::i()->processMessages());
}

// Ctrl-C and termination end the frames once each, also when the program was started with
// them ignored, as a shell starts a job in the background.
TEST_F(EventPumpTest, InterruptAndTerminationArriveAsTheQuitEventEvenWhenStartedIgnored) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    // The service is already running, so it is stopped first; the startup below then meets the
    // signal in its ignored state and has to take it over.
    MainImpl::shutdown();
    struct sigaction ignore {}, former {};
    ignore.sa_handler = SIG_IGN;
    sigaction(signal, &ignore, &former);
    ASSERT_TRUE(MainImpl::startup());
    pushUser(1);
    std::raise(signal);
    EXPECT_FALSE(MainInterface::i()->processMessages());
    // The second call returns true because one signal gives one quit, and user event 1 must have
    // been seen just once over both calls.
    EXPECT_TRUE(MainInterface::i()->processMessages());
    EXPECT_EQ(s_seen, std::vector<int>{1});
    s_seen.clear();
    // Shut down, the program gives the signal back the handling it found.
    MainImpl::shutdown();
    struct sigaction now {};
    // With no new action given, sigaction only reads the current handling.
    sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    // The handling from before the test goes back before startup, so the service starts over the
    // original state for the next signal and for later tests.
    sigaction(signal, &former, nullptr);
    ASSERT_TRUE(MainImpl::startup());
  }
}

// Unlike a quit event, closing the window does not make processMessages return false; the request
// shows in QuitCode, which goes from 0 to 1. It is global, so the test resets it at both ends.
TEST_F(EventPumpTest, ClosingTheWindowSetsTheQuitCode) {
  QuitCode = 0;
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  ASSERT_EQ(SDL_PushEvent(&close), 1);
  EXPECT_TRUE(MainInterface::i()->processMessages());
  EXPECT_EQ(QuitCode, 1);
  QuitCode = 0;
}

TEST(EventReceiversTest, AddAndRemoveOnlyOnce) {
  // A lambda without captures converts to the plain function pointer that the receiver list takes.
  auto receiver = [](const SDL_Event&, void*) {};
  EXPECT_TRUE(platEventHandlerAdd(receiver, nullptr));
  EXPECT_FALSE(platEventHandlerAdd(receiver, nullptr));
  EXPECT_TRUE(platEventHandlerRemove(receiver, nullptr));
  EXPECT_FALSE(platEventHandlerRemove(receiver, nullptr));
  EXPECT_FALSE(platEventHandlerAdd(nullptr, nullptr));
}

}  // namespace

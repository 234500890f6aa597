/*
 * Drives whole matches through GameObj with the application, the up-calls and the computer players
 * replaced by fakes. The Match fixture sets up three slots, starts a match with Start and advances
 * it with Run; the fakes write what they are told into the fixture through g_match, and the tests
 * compare those records. Up-calls and command-line options are put in place before Start, because
 * starting the match already uses them. TearDown ends a match that a test leaves running while the
 * fakes can still reach the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/appsystems.h"
#include "app/gamesettings.h"
#include "app/savegame/savegamedata.h"
#include "fake_recorder.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/players/gamerandom.h"
#include "game/players/race.h"
#include "game/session/gameobj.h"
#include "game/session/senders.h"
#include "game/session/syncchecking.h"
#include "game/session/upcalls.h"
#include "base/cmdline.h"
#include "session_fixture.h"
#include "support/current_profile.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace vr2test {
namespace {

// A computer player that notes what it is told.
class FakeCpu : public CpuPlayer {
 public:
  // Starting, it seeds the computer players' random stream afresh, as the real one does.
  void Init(int player, const std::string&) override {
    // The fixed seed makes a start visible in the stream: after Init its state no longer depends
    // on earlier draws. The null check serves the tests that run without random streams.
    m_player = player;
    if (randomStreams != nullptr) randomStreams->stream(RS_AIPlayer).seedSet(12345);
  }
  void Shutdown() override {}
  void Enable(bool on) override { m_enabled = on; }
  bool IsEnabled() const override { return m_enabled; }
  void Think(float) override { ++m_thinks; }
  int GetPlayerID() const override { return m_player; }
  bool Save(SaveGameData*, SaveType) override { return true; }
  bool Restore(SaveGameData*) override { return true; }
  void OrderReceived(const Order&) override { ++m_orders; }
  int m_player = -1;
  bool m_enabled = true;
  int m_thinks = 0;
  int m_orders = 0;
};

// Items of the research orders carried out, in order of execution. SetUp empties it, since a
// global keeps its content from one test to the next.
std::vector<uint32_t> g_ran;

class Match;
// The running test's fixture, which the application's fakes and the up-calls report to.
Match* g_match = nullptr;

// Fixture for a three-slot match: a human in slot 0, a computer player of this machine in slot 1,
// and a computer player of machine 9 in slot 2. Only slot 1 therefore gets a CpuPlayer object when
// the match starts.
class Match : public SessionWorld {
 protected:
  void SetUp() override {
    // Set before any fake is installed, since the captureless lambdas below dereference g_match
    // without a check.
    g_match = this;
    SessionWorld::SetUp();
    SetCommandLine({});
    m_profile.emplace();
    uint8_t digest[16] = {3};
    GameSettings::Restart(MD5Hash(digest));
    GameSettings& gs = *GameSettings::Instance();
    gs.setGameRubric(2);
    gs.setMaxPlayers(3);
    ASSERT_TRUE(gs.SetHumanPlayer(0, 1, 0, L"me", 0));
    ASSERT_TRUE(gs.SetCPUPlayer(1, 1, 1, L"cpu", 0, 1));
    // The 9 is the machine that runs this slot. OnHostMigration(9) later hands the slot to this
    // machine.
    ASSERT_TRUE(gs.SetCPUPlayer(2, 1, 2, L"far", 9, 1));
    m_calls.makeCpuPlayer = [](int) -> CpuPlayer* { return new FakeCpu(); };
    m_calls.showGameOverScreen = [](int screen) { g_match->m_screens.push_back(screen); };
    m_calls.showContinueWatchingDialog = [] { ++g_match->m_dialogs; };
    setSessionUpCalls(m_calls);
    // Packs both arguments into one number: code 1 without success is 10, code 2 with success is
    // 21.
    m_application.setGameResult = [](int code, bool success) { g_match->m_results.push_back(code * 10 + success); };
    m_application.requestLeaveGame = [] { ++g_match->m_leaves; };
    m_application.fileExists = [](const char* path) {
      g_match->m_asked.push_back(path);
      return g_match->m_scriptsExist;
    };
    m_application.runScript = [](const char* script) { g_match->m_ran.push_back(script); };
    GameObj::setApplicationForTests(&m_application);
    ASSERT_TRUE(GameObj::InstallAppCalls());
    g_ran.clear();
    SetOrderHandler(OT_Research, [](const Order& o) { g_ran.push_back(static_cast<const ResearchOrder&>(o).getItem()); });
  }
  void TearDown() override {
    // The match ends first, while the up-calls, the application fakes and g_match are still in
    // place, because leaving a match can call them. A test that has already exited, or never
    // started, has no instance here.
    if (GameObj::Instance() != nullptr) GameObj::Instance()->ExitGame();
    SetOrderHandler(OT_Research, nullptr);
    setSessionUpCalls(SessionUpCalls{});
    GameObj::setApplicationForTests(nullptr);
    g_match = nullptr;
    GameSettings::Shutdown();
    m_profile.reset();
    AppSystemUninstallAll();
    SetCommandLine({});
    SessionWorld::TearDown();
  }
  // Replaces the whole command line; an empty list leaves just the program name. The strings are
  // completed before their pointers are collected, as a later change to m_args could move them.
  // Both vectors are fields, so the pointers stay valid until the next call.
  void SetCommandLine(std::vector<std::string> args) {
    m_args = std::move(args);
    m_args.insert(m_args.begin(), "vr2");
    m_argv.clear();
    for (const auto& a : m_args) m_argv.push_back(a.c_str());
    CmdLine::Setup(static_cast<int>(m_argv.size()), m_argv.data());
  }
  GameObj& Start() {
    // EXPECT and not ASSERT, because a gtest ASSERT needs a function returning void. Call it only
    // where the start must succeed: after a failed one the line below would dereference null.
    EXPECT_TRUE(GameObj::StartGame());
    return *GameObj::Instance();
  }
  // Each run passes exactly one update period, so a match that is neither paused nor leaving
  // advances by one frame per run.
  void Run(GameObj& game, int runs = 1) {
    for (int i = 0; i < runs; ++i) game.taskFunction(UniverseUpdatePeriod);
  }

 public:
  // What the fakes record; public, since the fakes reach it through g_match.
  SessionUpCalls m_calls;
  GameObj::ApplicationForTests m_application{};
  std::optional<CurrentProfile> m_profile;
  // Each entry is the result code times ten plus the success flag. A started match has put 10
  // here.
  std::vector<int> m_results;
  std::vector<int> m_screens;
  // The local player's proxy calls, as "+<player>" and "-", and each change of the local player.
  std::vector<std::string> m_proxyCalls;
  std::vector<int> m_localChanges;
  int m_leaves = 0;
  int m_dialogs = 0;
  std::vector<bool> m_loads;
  // Pairs of player and start position, in the order in which the fleets were asked for.
  std::vector<std::pair<int, int>> m_placed;
  // How many computer players existed at each fleet's loading.
  std::vector<size_t> m_cpusAtFleet;
  bool m_scriptsExist = false;
  std::vector<std::string> m_asked;
  std::vector<std::string> m_ran;
  std::vector<std::string> m_args;
  std::vector<const char*> m_argv;
};

// The state words of the simulation's random streams 0 to 11.
std::vector<uint32_t> SimulationStreams(GameRandomStreams& streams) {
  // Five state words per stream, 60 in all, copied so that two moments can be compared with ==.
  std::vector<uint32_t> words;
  for (int i = 0; i < 12; ++i) {
    uint32_t x, y, z, c, n;
    streams.stream(i).parametersGet(x, y, z, c, n);
    words.insert(words.end(), {x, y, z, c, n});
  }
  return words;
}

// What a tool reports of a match's course is the match's own synchronisation value: taking it
// draws no random number, so the match takes the same course whether anyone looks or not.
TEST_F(Match, TheSyncValueIsTheCheckersAndDrawsNothing) {
  GameRandomStreams streams;
  // The global points at a local object, so it is set before the match starts and cleared after
  // ExitGame, before the local goes out of scope.
  randomStreams = &streams;
  GameObj& game = Start();
  ASSERT_NE(g_syncChecking, nullptr);
  for (int frame = 0; frame < 5; ++frame) {
    Run(game);
    // Taken after the step, which may draw numbers itself, so that a difference below can come
    // only from reading the value.
    const std::vector<uint32_t> before = SimulationStreams(streams);
    const uint32_t value = game.SyncValue();
    EXPECT_EQ(SimulationStreams(streams), before) << frame;
    // A second reading must give the same value, and it must also match the checker's own
    // calculation. The streams are compared once more after all three readings.
    EXPECT_EQ(game.SyncValue(), value) << frame;
    EXPECT_EQ(value, SyncChecking::syncCheckingMinimal(true)) << frame;
    EXPECT_EQ(SimulationStreams(streams), before) << frame;
  }
  game.ExitGame();
  randomStreams = nullptr;
}

TEST_F(Match, OrdersSentWhilePausedRunInOrderAtTheNextStep) {
  GameObj& game = Start();
  // Starting the match has already reported one result: code 1 without success.
  EXPECT_EQ(m_results, (std::vector<int>{10}));
  ASSERT_EQ(game.cpuPlayers().size(), 1u);  // slot 2 runs on another machine
  universe->pauseUniverse(true);
  // Sent in the name of player 1, the local computer player, so that its order count can be
  // checked below.
  for (uint32_t item : {5u, 6u, 7u}) sendResearchOrder(item, 1);
  Run(game, 3);
  EXPECT_TRUE(g_ran.empty());
  // Three runs while paused advance no frame and execute nothing, but they do not drop the waiting
  // orders either.
  EXPECT_EQ(universe->getFrameCount(), 0u);
  universe->pauseUniverse(false);
  Run(game);
  EXPECT_EQ(g_ran, (std::vector<uint32_t>{5, 6, 7}));
  EXPECT_EQ(universe->getFrameCount(), 1u);
  auto& cpu = static_cast<FakeCpu&>(*game.cpuPlayers()[0]);
  EXPECT_EQ(cpu.m_orders, 3);  // its own orders, as they ran
  EXPECT_EQ(cpu.m_thinks, 1);
}

TEST_F(Match, GameOverWalksToTheFrontEnd) {
  for (bool win : {true, false}) {
    // Both passes share one fixture, so the records of the won match are emptied before the lost
    // one.
    m_results.clear();
    m_screens.clear();
    m_leaves = 0;
    GameObj& game = Start();
    Run(game, 3);
    game.setMissionComplete(win);
    EXPECT_EQ(game.getState(), GameObj::GameOver);
    // One run is one stage: GameOver reports the result and shows the screen, and
    // PostLevelComplete then asks the application to leave. A win gives the results 10 and 21, a
    // defeat 10 and 20.
    Run(game);
    EXPECT_EQ(game.getState(), GameObj::PostLevelComplete);
    EXPECT_EQ(m_results, (std::vector<int>{10, 20 + win}));
    EXPECT_EQ(m_screens, (std::vector<int>{win ? GameObj::ScreenVictory : GameObj::ScreenDefeat}));
    Run(game);
    EXPECT_EQ(game.getState(), GameObj::Leaving);
    EXPECT_EQ(m_leaves, 1);
    const uint32_t frame = universe->getFrameCount();
    // Once Leaving is reached, further runs no longer advance the universe.
    Run(game);
    EXPECT_EQ(universe->getFrameCount(), frame);
    game.ExitGame();
    EXPECT_FALSE(GameObj::IsRunning());
  }
}

TEST_F(Match, WithoutWinLoseTheMatchRunsOn) {
  // With this option getWinLose() is false, and a game over then changes the state but does not
  // end the match.
  SetCommandLine({"-noWinLose", "false"});
  GameObj& game = Start();
  EXPECT_FALSE(game.getWinLose());
  Run(game, 2);
  game.setGameOver();
  EXPECT_EQ(game.getState(), GameObj::GameOver);
  Run(game, 2);
  EXPECT_EQ(game.getState(), GameObj::GameOver);
  // Two frames before the game over and two after it: the simulation keeps stepping in the
  // GameOver state.
  EXPECT_EQ(universe->getFrameCount(), 4u);
  EXPECT_TRUE(m_screens.empty());
  EXPECT_EQ(m_results, (std::vector<int>{10}));
}

TEST_F(Match, PlaybackTakesOnlyTheRecordingsOrdersAndEndsWithIt) {
  // Neither records nor sends, but plays back. Its constructor registers it as the current
  // recorder, so it exists before the match starts.
  FakeRecorder recorder(false, true);
  GameObj& game = Start();
  // The second argument marks the order as coming from the recording; without it an order is
  // dropped during playback.
  recorder.m_send = [&](std::unique_ptr<Order> o) { game.SendOrder(std::move(o), true); };
  recorder.m_script[0] = {[] { return std::make_unique<ResearchOrder>(1, 8u); }};
  // Frame 0 plays its scripted order; asked for frame 1, the recorder answers EndOfRecording.
  recorder.m_endFrame = 1;
  game.SendOrder(std::make_unique<ResearchOrder>(0, 9u));  // not from the recording: deleted
  Run(game);
  EXPECT_EQ(g_ran, (std::vector<uint32_t>{8}));
  EXPECT_EQ(recorder.m_switchUpdates, 1);
  EXPECT_EQ(static_cast<FakeCpu&>(*game.cpuPlayers()[0]).m_thinks, 0);  // computers rest in playback
  Run(game);  // the recording ends: the transport stops
  Run(game);
  EXPECT_EQ(game.getState(), GameObj::Leaving);
  EXPECT_EQ(m_screens, (std::vector<int>{GameObj::ScreenExit}));
  EXPECT_EQ(m_leaves, 1);
  EXPECT_EQ(g_ran.size(), 1u);
}

TEST_F(Match, TheLevelLoadsAndThePlayersOfEmptySlotsLeave) {
  // The comma expression notes the argument and then returns true, which counts as a loaded level.
  m_calls.loadLevel = [](bool fresh) { return g_match->m_loads.push_back(fresh), true; };
  // SetUp installed the up-calls before this change, so they are installed again.
  setSessionUpCalls(m_calls);
  // Slot 2 is emptied, yet its player object still exists in the universe; the start marks it as
  // not alive.
  GameSettings::Instance()->resetPlayer(2);
  Start();
  EXPECT_EQ(m_loads, (std::vector<bool>{true}));
  EXPECT_TRUE(universe->getPlayer(1)->isAlive());
  EXPECT_FALSE(universe->getPlayer(2)->isAlive());
}

TEST_F(Match, AModuleThatFailsToStartLeavesNoMatch) {
  m_profile.reset();  // a game does not start without a current profile
  EXPECT_FALSE(GameObj::StartGame());
  EXPECT_FALSE(GameObj::IsRunning());
  // Even the result that a successful start reports is missing, so the failure comes before that
  // report.
  EXPECT_TRUE(m_results.empty());
}

// A set-up (a level's or the front end's) whose player plays a race the race table lacks does
// not start, and the message names player and race; the table's races start.
TEST_F(Match, APlayerOfARaceTheTableLacksStopsTheStart) {
  TempDir dir;
  // Two races, so the valid indices are 0 and 1. The cases below try 2, the first one past the
  // end, then -1, then the valid 1.
  dir.write("race.lua", "races = { { 'A', 'a', 'x', 'y', 1, 1, 'AAAA' }, { 'B', 'b', 'x', 'y', 1, 1, 'BBBB' } }");
  ASSERT_TRUE(FilePath::AddAlias("racetest", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_Read)));
  ASSERT_TRUE(Race::Init("racetest:race.lua"));
  struct Case {
    int race;
    const char* message;  // null: the match starts
  };
  const Case cases[] = {
      {2, "GameObj: player 2's race 2 is none of the 2 races of the race table"},
      {-1, "GameObj: player 2's race -1 is none of the 2 races of the race table"},
      {1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.race);
    // Only player 2 changes from case to case, so the message must name that player.
    GameSettings::Instance()->GetGPInfoFromPlayerID(2)->race = c.race;
    ReportCapture capture;
    EXPECT_EQ(GameObj::StartGame(), c.message == nullptr);
    EXPECT_EQ(GameObj::IsRunning(), c.message == nullptr);
    if (c.message != nullptr) {
      EXPECT_TRUE(capture.contains(c.message));
    }
    // Ends the match of the valid case; the refused starts leave no instance to exit.
    if (GameObj::Instance() != nullptr) GameObj::Instance()->ExitGame();
  }
  // The race table and the alias are global. Both are removed here so that later tests see neither
  // the two races nor a path into the deleted directory.
  Race::Clear();
  FilePath::RemoveAlias("racetest", "hd");
}

TEST_F(Match, AStartingFleetThatDoesNotLoadFailsTheStart) {
  // The second player's fleet does not load: the third is never asked, no match runs.
  m_calls.loadStartFleet = [](int player, int position, const char*) {
    g_match->m_placed.emplace_back(player, position);
    return player != 1;
  };
  setSessionUpCalls(m_calls);
  vr2test::ReportCapture capture;
  EXPECT_FALSE(GameObj::StartGame());
  EXPECT_FALSE(GameObj::IsRunning());
  // Player 1's refusal is still recorded, because the fake notes the pair before it answers.
  // Positions equal the player numbers here.
  EXPECT_EQ(m_placed, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}}));
  EXPECT_TRUE(capture.contains("GameObj: the starting fleet of player 1 ("));
  EXPECT_TRUE(m_results.empty());
}

// A new game starts its computer players once every starting fleet is placed, so that their
// start finds the squadrons (and the ship types) of the fleets.
TEST_F(Match, TheComputerPlayersStartAfterTheStartingFleets) {
  m_calls.loadStartFleet = [](int player, int position, const char*) {
    g_match->m_placed.emplace_back(player, position);
    // The callback runs inside StartGame, where the instance is already reachable although the
    // start has not finished.
    g_match->m_cpusAtFleet.push_back(GameObj::Instance()->cpuPlayers().size());
    return true;
  };
  setSessionUpCalls(m_calls);
  GameObj& game = Start();
  EXPECT_EQ(m_placed.size(), 3u);
  // No computer player existed at any of the three fleets; the one of slot 1 appears afterwards.
  EXPECT_EQ(m_cpusAtFleet, (std::vector<size_t>{0, 0, 0}));
  ASSERT_EQ(game.cpuPlayers().size(), 1u);
  EXPECT_EQ(game.cpuPlayers()[0]->GetPlayerID(), 1);
}

// A load restores the random streams before the computer players start again; their start
// seeds stream 12 afresh, which must not undo the restored state: the stream goes on where the
// save left it.
TEST_F(Match, ALoadKeepsTheRestoredStreamOfTheComputerPlayers) {
  GameRandomStreams streams;
  randomStreams = &streams;
  GameObj& game = Start();
  RandomStream& stream = streams.stream(RS_AIPlayer);
  // A seed other than the one in FakeCpu::Init, followed by three draws, gives a state that a
  // fresh start cannot reproduce by seeding alone.
  stream.seedSet(777);
  for (int i = 0; i < 3; ++i) stream.hashRandom();
  uint32_t saved[5];
  stream.parametersGet(saved[0], saved[1], saved[2], saved[3], saved[4]);
  ASSERT_TRUE(game.AIShutdown());
  // Starts slot 1's computer player again, whose Init seeds the stream with 12345. The stream must
  // nevertheless show the words noted above.
  ASSERT_TRUE(game.AIRestore(nullptr));
  ASSERT_EQ(game.cpuPlayers().size(), 1u) << "started afresh";
  uint32_t now[5];
  stream.parametersGet(now[0], now[1], now[2], now[3], now[4]);
  EXPECT_EQ(std::vector<uint32_t>(now, now + 5), std::vector<uint32_t>(saved, saved + 5));
  // Only the load keeps it: a computer player's start of its own seeds the stream.
  game.SetLocalPlayerToCpuPlayer();
  stream.parametersGet(now[0], now[1], now[2], now[3], now[4]);
  EXPECT_NE(std::vector<uint32_t>(now, now + 5), std::vector<uint32_t>(saved, saved + 5));
  game.ExitGame();
  randomStreams = nullptr;
}

TEST_F(Match, AStateSavedAsGameOverLoadsRunning) {
  GameObj& game = Start();
  game.setGameOver();
  // The match alone: the world's listed objects have no loaders in this test.
  std::vector<SaveObject*> listed(SaveObject::s_listBegin(), SaveObject::s_listEnd());
  for (SaveObject* o : listed) o->Unlink();
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Normal);
  ASSERT_TRUE(game.Save(&out, ST_Normal));
  out.endSaving();
  // The first match must be gone before the load, so that the instance checked below is the one
  // LoadGame made.
  game.ExitGame();
  SaveGameData in(out.stream()->bytes(), SSWM_Binary, "game.sav");
  ASSERT_TRUE(GameObj::LoadGame(&in)) << in.failure();
  EXPECT_EQ(GameObj::Instance()->getState(), GameObj::Running);
  // Puts back the links removed above, so that the fixture's objects are listed again before
  // TearDown.
  for (SaveObject* o : listed) o->Link();
}

TEST_F(Match, LosingTheLocalPlayerOffersToWatchOnce) {
  GameObj& game = Start();
  universe->getPlayer(0)->KillPlayer();
  // Two runs but one dialog: the second step does not offer it again.
  Run(game, 2);
  EXPECT_EQ(m_dialogs, 1);
  // Declining ends the match as a defeat: game over without success.
  GameObj::CB_ContinueWatching_No();
  EXPECT_EQ(game.getState(), GameObj::GameOver);
  EXPECT_FALSE(game.getSuccess());
}

TEST_F(Match, HostMigrationTakesOnlyTheDepartedHostsSlots) {
  GameObj& game = Start();
  ASSERT_EQ(game.cpuPlayers().size(), 1u);
  game.OnHostMigration(9);
  ASSERT_EQ(game.cpuPlayers().size(), 2u);
  EXPECT_EQ(game.cpuPlayers()[1]->GetPlayerID(), 2);
  // Machine 9 no longer owns a slot, so a repeated migration must not create a second computer
  // player for slot 2.
  game.OnHostMigration(9);
  EXPECT_EQ(game.cpuPlayers().size(), 2u);
  ASSERT_NE(game.GetCPUPlayer(1), nullptr);
  // GetCPUPlayer looks up by player number, not by list index. Player 0 is the human and has none
  // until the local slot is handed to a computer.
  EXPECT_EQ(game.GetCPUPlayer(0), nullptr);
  game.SetLocalPlayerToCpuPlayer();
  ASSERT_NE(game.GetCPUPlayer(0), nullptr);
  EXPECT_TRUE(game.GetCPUPlayer(0)->IsEnabled());
}

TEST_F(Match, TheLocalRoleMovesToAComputerSlotOfThisMachine) {
  m_calls.bindLocalProxy = [](int player) { g_match->m_proxyCalls.push_back("+" + std::to_string(player)); };
  m_calls.dropLocalProxy = [] { g_match->m_proxyCalls.push_back("-"); };
  m_calls.localPlayerChanged = [](int player) { g_match->m_localChanges.push_back(player); };
  setSessionUpCalls(m_calls);
  GameObj& game = Start();
  EXPECT_EQ(m_proxyCalls, (std::vector<std::string>{"+0"})) << "a proxy before the first step";
  ASSERT_NE(game.GetCPUPlayer(1), nullptr);
  // Disabled beforehand, as FakeCpu starts enabled: a false value after the change can then only
  // have been carried over.
  game.GetCPUPlayer(1)->Enable(false);
  // Player 0 is already the local player, so nothing changes and no up-call is made.
  game.ChangeLocalPlayer(0);
  game.ChangeLocalPlayer(2);  // a slot this machine does not run
  EXPECT_TRUE(m_localChanges.empty());
  // The two slots swap roles: slot 1 loses its computer player and becomes local, while slot 0
  // becomes a computer slot with a new one. The number of computer players stays at one.
  game.ChangeLocalPlayer(1);
  EXPECT_EQ(GameSettings::Instance()->GetLocalPlayerIndex(), 1);
  EXPECT_EQ(GameSettings::Instance()->getPlayerType(0), PST_Computer);
  EXPECT_EQ(game.GetCPUPlayer(1), nullptr);
  ASSERT_NE(game.GetCPUPlayer(0), nullptr);
  EXPECT_FALSE(game.GetCPUPlayer(0)->IsEnabled()) << "the new one takes the old one's enabled state";
  EXPECT_EQ(game.cpuPlayers().size(), 1u);
  EXPECT_EQ(m_localChanges, (std::vector<int>{1}));
  game.ExitGame();
  // The change of role bound no further proxy: between the bind at the start and the drop at the
  // exit nothing was added.
  EXPECT_EQ(m_proxyCalls, (std::vector<std::string>{"+0", "-"})) << "dropped with the game";
}

TEST_F(Match, StartPositions) {
  m_calls.loadStartFleet = [](int player, int position, const char*) {
    g_match->m_placed.emplace_back(player, position);
    return true;
  };
  setSessionUpCalls(m_calls);
  Start();
  EXPECT_EQ(m_placed, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}}));

  EXPECT_EQ(GameObj::StartPositions(false, 5, 3), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  // The same seed and player count must give the same positions.
  EXPECT_EQ(GameObj::StartPositions(true, 5, 3), GameObj::StartPositions(true, 5, 3));
  for (int players : {-1, 0, 1, 3, 6, 7, 100}) {
    auto p = GameObj::StartPositions(true, 77, players);
    std::vector<int> sorted = p;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5})) << players;
    // The player count is limited to 1 to 6, and only that many leading entries may be mixed. With
    // 3 players, entries 3 to 5 stay 3, 4 and 5; with -1 or 0 the limit is 1 and the whole list
    // keeps its order.
    const int n = std::clamp(players, 1, 6);
    for (int k = n; k < 6; ++k) EXPECT_EQ(p[k], k) << players;
  }
}

TEST_F(Match, ConsoleScriptPathsAreQuotedAndTooLongOnesRefused) {
  std::string path, command;
  // The argument holds one backslash. It is doubled in the returned path and in the command, which
  // embeds it in a quoted script string.
  SetCommandLine({"-exec", "dir\\auto.lua"});
  ASSERT_TRUE(GameObj::ConsoleScriptCommand("exec", "bin:autoexec.lua", path, command));
  EXPECT_EQ(path, "dir\\\\auto.lua");
  EXPECT_EQ(command, "dofilepath(\"dir\\\\auto.lua\")");
  SetCommandLine({"-exec", "a\"); os.exit(\""});
  ASSERT_TRUE(GameObj::ConsoleScriptCommand("exec", "bin:autoexec.lua", path, command));
  // The quotes in the argument come out escaped, so the whole text remains one string argument of
  // dofilepath.
  EXPECT_EQ(command, "dofilepath(\"a\\\"); os.exit(\\\"\")");
  SetCommandLine({"-exec", std::string(600, 'x')});
  EXPECT_FALSE(GameObj::ConsoleScriptCommand("exec", "bin:autoexec.lua", path, command));
  // The command still held the previous call's text, so a refusal must also empty the output.
  EXPECT_TRUE(command.empty());
  // No such option was given, so the default path is used; the overlong -exec value does not
  // matter to this one.
  ASSERT_TRUE(GameObj::ConsoleScriptCommand("gameendexec", "bin:autoexec_end.lua", path, command));
  EXPECT_EQ(command, "dofilepath(\"bin:autoexec_end.lua\")");

  // The existence test and the script both see the doubled path.
  SetCommandLine({"-exec", "dir\\auto.lua"});
  m_scriptsExist = true;
  Start().ExitGame();
  // One start and one exit ask for two scripts, first the one given by the option and then the
  // default end script.
  EXPECT_EQ(m_asked, (std::vector<std::string>{"dir\\\\auto.lua", "bin:autoexec_end.lua"}));
  EXPECT_EQ(m_ran, (std::vector<std::string>{"dofilepath(\"dir\\\\auto.lua\")", "dofilepath(\"bin:autoexec_end.lua\")"}));
}

}  // namespace
}  // namespace vr2test

/*
 * Runs one match from its start or load to its end. StartGame and LoadGame create the object,
 * bring up the game modules, choose a transport and begin stepping. From then on taskFunction
 * drives the match: for each step it executes the orders of one frame and then simulates the
 * world, while SendOrder feeds orders into the transport. Requests such as an exit or game over
 * only set flags and the match state, which a later task run turns into result, screens and the
 * request to leave. ExitGame shuts the modules down and deletes the object, so no pointer to it
 * may be used afterwards.
 */
#include "game/session/gameobj.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "app/appcalls.h"
#include "app/appobj.h"
#include "app/appsystems.h"
#include "app/gamemodules.h"
#include "app/gamesettings.h"
#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/stdrandom.h"
#include "core/strings.h"
#include "game/players/gamerandom.h"
#include "game/players/player.h"
#include "game/players/race.h"
#include "game/session/recorder.h"
#include "game/session/syncchecking.h"
#include "game/session/upcalls.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"
#include "base/cmdline.h"
#include "base/tktimer.h"

namespace {

// Create sets this and the destructor clears it, so a plain delete is enough to end the
// registration of a match.
GameObj* g_instance = nullptr;

constexpr int32_t RubricCampaign = 1;
constexpr int32_t RubricSkirmish = 2;
constexpr int32_t RubricMultiplayer = 3;
constexpr int ResultRunning = 1;
constexpr int ResultFinished = 2;
constexpr std::size_t ScriptPathSize = 1024;
constexpr std::size_t ScriptCommandSize = 512;
constexpr int MaxStartPositions = 6;
constexpr int KickedOutText = 1211;

GameSettings* settings() { return GameSettings::Started() ? GameSettings::Instance() : nullptr; }
int32_t rubric() { return settings() != nullptr ? settings()->getGameRubric() : 0; }

// Without settings this is -1, which playerAlive rejects and SetLocalPlayerToCpuPlayer tests for.
int localPlayer() { return settings() != nullptr ? settings()->GetLocalPlayerIndex() : -1; }

bool networked() { return sessionUpCalls().hasSession(); }

// Every player of the set-up plays a race of the race table; a level or set-up naming any other
// would leave that player without one. The program never runs without its race table (its
// start-up fails first), so a set-up is checked against the races loaded when there are any.
bool PlayerRacesKnown() {
  const GameSettings* gs = settings();
  const uint32_t count = Race::GetRaceCount();
  if (gs == nullptr || count == 0) return true;
  for (uint32_t j = 0; j < gs->getMaxPlayers(); ++j) {
    const GamePlayerInfo* slot = gs->GetGPInfoFromPlayerID(j);
    // Player numbers without a slot are passed over. The sign is tested before the cast, because a
    // negative race cast to unsigned would become a huge number.
    if (slot == nullptr || (slot->race >= 0 && static_cast<uint32_t>(slot->race) < count)) continue;
    dbTracef("GameObj: player %u's race %d is none of the %u races of the race table", j, slot->race, count);
    return false;
  }
  return true;
}

void applicationSetGameResult(int code, bool success) {
  if (AppObj::Instance() == nullptr) return;
  GameResult& result = AppObj::Instance()->GetGameResult();
  result.resultCode = code;
  result.SetScenarioSuccess(success);
  result.gameType = rubric();
}

void applicationRequestLeaveGame() {
  if (AppObj::Instance() != nullptr) AppObj::Instance()->Request(AppObj::RequestLeaveGame);
}

bool fileExists(const char* path) { return FilePath::FileExists(path); }

void runGlobalScript(const char* script) {
  if (AppObj::Instance() != nullptr && AppObj::Instance()->GetGlobalLuaState() != nullptr)
    AppObj::Instance()->GetGlobalLuaState()->RunString(script, false);
}

const GameObj::ApplicationForTests kApplication{&applicationSetGameResult, &applicationRequestLeaveGame, &fileExists,
                                               &runGlobalScript};
// The calls in use are a copy of the table, so a caller of setApplicationForTests need not keep
// its struct alive.
GameObj::ApplicationForTests s_application = kApplication;

void setGameResult(int code, bool success) { s_application.setGameResult(code, success); }
void requestLeaveGame() { s_application.requestLeaveGame(); }

// Whether the universe holds player p and it has not lost.
bool playerAlive(int p) {
  if (universe == nullptr || p < 0 || static_cast<uint32_t>(p) >= universe->playerCount()) return false;
  const Player* player = universe->getPlayer(p);
  return player != nullptr && player->isAlive();
}

// The saved image of the match: save copies m_state into it, and restore reads into it, so that a
// value is checked before it reaches the object.
struct StateRow {
  int32_t m_state;
};
const SaveData kSaveData[] = {
    VR2_SAVE_ROW(StateRow, m_state, 1, 4, SK_Records, SDF_Deterministic),
};

}  // namespace

void GameObj::setApplicationForTests(const ApplicationForTests* fakes) {
  s_application = fakes != nullptr ? *fakes : kApplication;
}

GameObj* GameObj::Instance() { return g_instance; }

GameObj::GameObj() {
  bool winLose = true;
  if (CmdLine::Get("noWinLose", winLose)) m_winLose = winLose;
}

GameObj::~GameObj() {
  sessionUpCalls().dropLocalProxy();
  // Guarded by identity, so deleting an object that is not the registered one leaves the
  // registration alone.
  if (g_instance == this) g_instance = nullptr;
}

GameObj* GameObj::Create() {
  // ExitGame deletes the old match, whose destructor clears g_instance. The new object is built
  // only after that.
  if (g_instance != nullptr) g_instance->ExitGame();
  return g_instance = new GameObj();
}

// A null error means success. On true the instance is gone and the caller's pointer to it dangles,
// so the caller must return at once.
bool GameObj::ModulesFailed(const char* error) {
  if (error == nullptr) return false;
  // The module runner has shut down the rows it started.
  dbTracef("GameObj: %s", error);
  // A plain delete instead of ExitGame, which would run the module shutdown a second time.
  delete g_instance;
  return true;
}

void GameObj::AfterModules() {
  InitializeNetwork();
  if (RecorderRecording()) Recorder::i()->saveGameSettings();
}

void GameObj::BeginStepping() {
  PreFirstSimulate();
  if (taskStarted()) startTask("GameObj", UniverseUpdatePeriod, TaskType_Deterministic);
}

bool GameObj::StartGame() {
  // Checked before Create, which ends a running match: a refused set-up leaves that match
  // untouched.
  if (!PlayerRacesKnown()) return false;
  GameObj* game = Create();
  // The computer players of a new game start after its starting fleets are placed (OnPostLoad):
  // their script sorts the ship types the world holds, and their start takes the squadrons
  // already there, which a start before the fleets would find neither of.
  game->m_aiAfterFleets = true;
  if (ModulesFailed(GameObjInit::Initialize())) return false;
  game->AfterModules();
  if (!game->OnPostLoad()) {
    // The modules are up by now, so this failure needs the full ExitGame, unlike the one above,
    // where ModulesFailed has already deleted the object.
    game->ExitGame();
    return false;
  }
  setGameResult(ResultRunning, false);
  game->BeginStepping();
  const uint32_t now = GetTickCount();
  // All eight stamps start at the present time, so the first rates are measured from the start of
  // the match and not from tick zero.
  for (uint32_t& stamp : game->m_tickStamps) stamp = now;
  game->m_rate = 0.0f;
  return true;
}

bool GameObj::LoadGame(SaveGameData* data) {
  GameObj* game = Create();
  // The match's own chunk is read before any module starts, so a failure here needs only a delete.
  if (!game->restore(data)) {
    delete game;
    return false;
  }
  // m_aiAfterFleets stays false on this path: AIRestore needs AIInit to make the computer players
  // at once, so that it can restore into them.
  if (ModulesFailed(GameObjInit::Restore(data))) return false;
  game->AfterModules();
  game->BeginStepping();
  setGameResult(ResultRunning, false);
  return true;
}

void GameObj::InitializeNetwork() {
  // Playback comes first, even if a session exists. Whichever way is taken, the fallback below
  // leaves m_network non-null, also when makePeerNetwork returns null; processCommands and
  // taskFunction use it without a test.
  if (RecorderPlayingBack()) {
    m_network = std::make_unique<PlaybackNetwork>();
  } else if (networked()) {
    m_network.reset(sessionUpCalls().makePeerNetwork());
  }
  if (!m_network) m_network = std::make_unique<DummyNetwork>();
  m_uiProxy = RecorderPlayingBack() ? nullptr : std::make_unique<UIProxy>();
  m_kickedOut = false;
}

// The order matters: the checksum is taken while the universe still exists, the end script runs
// while the modules are up, and the task stops before they shut down. Deleting the object comes
// last, because nothing may touch a member after it.
void GameObj::ExitGame() {
  m_state = Exited;
  if (universe != nullptr)
    dbTracef("GameObj: the match ends at frame %u, checksum %08x", universe->getFrameCount(),
             SyncChecking::syncCheckingMinimal(true));
  consoleGameEndExec();
  stopTask();
  const char* error = GameObjInit::Shutdown();
  if (error != nullptr) dbTracef("GameObj: %s", error);
  delete this;
}

void GameObj::SendOrder(std::unique_ptr<Order> order, bool fromRecording) {
  if (!order) return;
  // During playback the recording is the only source of orders; live ones are destroyed here with
  // the unique_ptr.
  if (RecorderPlayingBack() && !fromRecording) return;
  // Feedback comes before the test below, so in a networked match the local player's order is
  // reported even when it is then dropped because that player has lost.
  if (order->getPlayer() == localPlayer() && !RecorderPlayingBack()) sessionUpCalls().orderSent(*order);
  if (networked() && !playerAlive(order->getPlayer())) return;
  if (m_network) m_network->SendOrder(std::move(order));
}

bool GameObj::Save(SaveGameData* data, SaveType type) {
  if (!save(data, type)) return false;
  const char* error = GameObjInit::Save(data, type);
  if (error != nullptr) dbTracef("%s", error);
  return error == nullptr;
}

bool GameObj::save(SaveGameData* data, SaveType type) {
  StateRow row{m_state};
  return data->saveChunks("GameObj", &row, kSaveData, 1, type);
}

bool GameObj::restore(SaveGameData* data) {
  // The row starts at a valid state. m_state changes only once the value read lies from Running
  // (0) to Exited (6); a saved 7, for example, is refused and the object keeps its state.
  StateRow row{Running};
  if (!data->readChunks("GameObj", &row, kSaveData, 1)) return false;
  if (row.m_state < Running || row.m_state > Exited)
    return data->failValue("GameObj", "m_state", "the match state %d is not one", row.m_state);
  m_state = row.m_state;
  return true;
}

// Only leaves a request: taskFunction looks at the flag near its top, so the exit happens on its
// next run.
void GameObj::requestExit() {
  m_exitRequested = true;
  m_success = false;
}

void GameObj::setGameOver() {
  m_state = GameOver;
  // Success is fixed at this moment: the local player wins if it is still alive now, whatever
  // becomes of it later.
  m_success = playerAlive(localPlayer());
}

void GameObj::setMissionComplete(bool success) {
  m_state = GameOver;
  m_success = success;
}

void GameObj::OnKickedOut() {
  // The flag makes the message appear once. It also tells processCommands to request the exit.
  if (m_kickedOut) return;
  m_kickedOut = true;
  sessionUpCalls().showErrorMessage(KickedOutText);
}

void GameObj::CB_ContinueWatching_Yes() {
  if (g_instance != nullptr) g_instance->m_dialogShown = false;
}

void GameObj::CB_ContinueWatching_No() {
  if (g_instance == nullptr) return;
  // Declining to watch is treated as a lost game, which taskFunction then ends like any other game
  // over if m_winLose is on.
  g_instance->m_state = GameOver;
  g_instance->m_success = false;
  g_instance->m_dialogShown = false;
}

uint32_t GameObj::SyncValue() const { return g_syncChecking != nullptr ? g_syncChecking->check() : 0; }

bool GameObj::processCommands() {
  // The frame is peeked and announced before Execute runs it, so the local feedback and the
  // computer players hear of each of their orders before it takes effect.
  if (const FrameOrders* frame = m_network->PeekNextFrameOrders()) {
    const int local = localPlayer();
    for (const auto& order : frame->getOrders()) {
      if (order->getPlayer() == local) sessionUpCalls().orderReceived(*order);
      if (CpuPlayer* cpu = GetCPUPlayer(order->getPlayer())) cpu->OrderReceived(*order);
    }
  }
  // A transport that cannot go on ends the match. m_disconnected is kept apart from the exit
  // request because it also rules out the victory screen.
  if (!m_network->Execute()) {
    m_exitRequested = true;
    m_disconnected = true;
  }
  if (m_kickedOut) {
    m_exitRequested = true;
    m_success = false;
  }
  return true;
}

// The end of a match takes several runs. In a won skirmish, for example, one run finds GameOver,
// reports the result, shows the victory screen and moves to PostLevelComplete; the next asks the
// application to leave and moves to Leaving, where later runs do nothing.
int32_t GameObj::taskFunction(float) {
  const SessionUpCalls& s = sessionUpCalls();
  if (RecorderPlayingBack()) Recorder::i()->updateSwitchPlayer();
  if (m_state == Leaving) return 0;
  // The menu state waits for requestExit. It is tested before the general exit below, so leaving
  // from the menu does not bring up the exit screen.
  if (m_state == GameOverMenu && m_exitRequested) {
    requestLeaveGame();
    m_state = Leaving;
    return 0;
  }
  if (m_state == PostLevelComplete) {
    // A failed campaign mission offers its in-game menu; everything else leaves.
    const bool failedMission = rubric() == RubricCampaign && AppObj::Instance() != nullptr &&
                               !AppObj::Instance()->GetGameResult().GetScenarioSuccess();
    if (!failedMission) {
      requestLeaveGame();
      m_state = Leaving;
      return 0;
    }
    m_state = GameOverMenu;
  }
  // With m_winLose off, GameOver alone does not end the match and the world keeps stepping; an
  // exit request still ends it.
  if (m_exitRequested || (m_state == GameOver && m_winLose)) {
    // A level's data or rules ending it at once is bad content: said, and the match ends.
    if (m_state == GameOver && universe != nullptr && universe->getFrameCount() == 1 && rubric() != RubricMultiplayer)
      dbTracef("GameObj: Error: Level has ended on the first frame. Game rules (lua) has determined game is over. "
               "Level may have no ships.");
    // The finished result is written only for a game that was decided. Leaving a running match
    // shows the exit screen and leaves the stored result as it was.
    if (m_state == GameOver) {
      setGameResult(ResultFinished, m_success);
      if (rubric() != RubricCampaign) {
        s.showGameOverScreen(m_success && !m_disconnected ? ScreenVictory : ScreenDefeat);
        const Player* player = universe != nullptr ? universe->getPlayer(localPlayer()) : nullptr;
        if (player != nullptr && !player->getName().empty()) {
          std::string name;
          // Narrows the name for the speech key: characters from 128 up become a question mark, so
          // a winner called Zoë asks for "Zo?_Victory".
          for (wchar_t ch : player->getName()) name += ch < 128 ? static_cast<char>(ch) : '?';
          s.playSpeech((name + (m_success ? "_Victory" : "_Defeat")).c_str());
        }
      }
    }
    if (m_exitRequested) {
      s.showGameOverScreen(ScreenExit);
      m_state = Leaving;
      requestLeaveGame();
    } else {
      // The campaign's post-level step arrives with the campaign.
      m_state = rubric() == RubricCampaign ? PostLevel : PostLevelComplete;
    }
    return 0;
  }
  // Acts once, on the first run that finds the local player lost. It does not return, so the world
  // goes on stepping while the dialog is open.
  if (!m_defeatHandled && !playerAlive(localPlayer())) {
    m_defeatHandled = true;
    if (rubric() == RubricSkirmish || rubric() == RubricMultiplayer) {
      s.showContinueWatchingDialog();
      m_dialogShown = true;
    }
  }
  if (universe == nullptr) return 0;
  if (!universe->isPaused()) {
    const int repetitions = universe->getSpeedRepetitions();
    // Speed and transport multiply: with 2 repetitions and a loop count of 3 each time, one run
    // makes 6 steps. The transport is asked anew in each repetition, and 0 means no step.
    for (int r = 0; r < repetitions; ++r) {
      if (!RecorderPlayingBack())
        for (const auto& cpu : m_cpuPlayers) cpu->Think(UniverseUpdatePeriod);
      const int n = m_network->GetSimLoopCount();
      for (int k = 0; k < n; ++k) {
        // Orders come before the step: a frame's orders must already be in effect when the world
        // simulates that frame.
        processCommands();
        universe->simulate();
        if (Recorder::i() != nullptr) Recorder::i()->stepDone(universe->getFrameCount());
        // The tick stamps only measure the rate; nothing of the simulation reads them.
        const uint32_t i = universe->getFrameCount() % 8;
        const uint32_t t = GetTickCount();
        // The slot holds the time of the step eight frames earlier, so eight steps are divided by
        // the milliseconds they took. At 800 ms this gives 8000 / 801, about 9.99 steps per
        // second. The added 1 prevents a division by zero, and the unsigned difference stays right
        // when the tick counter wraps.
        m_rate = 8000.0f / static_cast<float>(t - m_tickStamps[i] + 1);
        m_tickStamps[i] = t;
      }
    }
  }
  // Outside the pause test, so it also runs while the world stands still.
  universe->UpdateUniversePause();
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Computer players, the local player and the set-up of a level.

bool GameObj::AIInit() {
  // While a new game waits for its fleets this reports success without making players; OnPostLoad
  // clears the flag and calls again.
  if (m_aiAfterFleets) return true;
  GameSettings* gs = settings();
  if (gs == nullptr) return true;
  const GamePlayerInfo* local = gs->GetGPInfoFromPlayerID(static_cast<unsigned long>(localPlayer()));
  // Computer slots carry the network id of the machine that runs them. Only those with the local
  // player's id are started here, so two machines do not both run the same one.
  const uint32_t host = local != nullptr ? local->networkId : 0;
  for (unsigned long j = 0; j < gs->getMaxPlayers(); ++j) {
    const GamePlayerInfo* slot = gs->GetGPInfoFromPlayerID(j);
    if (slot == nullptr || slot->slotType != PST_Computer || slot->networkId != host) continue;
    addCpuPlayer(static_cast<int>(j));
  }
  return true;
}

bool GameObj::AIShutdown() {
  for (const auto& cpu : m_cpuPlayers) cpu->Shutdown();
  m_cpuPlayers.clear();
  return true;
}

bool GameObj::AISave(SaveGameData* data, SaveType type) {
  for (const auto& cpu : m_cpuPlayers)
    if (!cpu->Save(data, type)) return false;
  return true;
}

bool GameObj::AIRestore(SaveGameData* data) {
  // The random streams are restored before the computer players: their start-up seeds stream
  // 12 afresh, which must not undo the saved state.
  const bool keepStream = randomStreams != nullptr;
  // A copy, not a reference, since AIInit changes the stream itself. The default stream is only a
  // filler for the case where nothing is put back.
  const RandomStream kept = keepStream ? randomStreams->stream(RS_AIPlayer) : RandomStream(false);
  AIInit();
  if (keepStream) randomStreams->stream(RS_AIPlayer) = kept;
  for (const auto& cpu : m_cpuPlayers)
    if (!cpu->Restore(data)) return false;
  return true;
}

CpuPlayer* GameObj::GetCPUPlayer(unsigned long player) const {
  for (const auto& cpu : m_cpuPlayers)
    if (static_cast<unsigned long>(cpu->GetPlayerID()) == player) return cpu.get();
  return nullptr;
}

// The list owns the new player. The returned pointer stays valid while the list grows, because
// only the unique_ptrs move, but not after the player is erased or AIShutdown runs.
CpuPlayer* GameObj::addCpuPlayer(int player) {
  std::unique_ptr<CpuPlayer> cpu(sessionUpCalls().makeCpuPlayer(player));
  if (!cpu) return nullptr;
  cpu->Init(player, "");
  m_cpuPlayers.push_back(std::move(cpu));
  return m_cpuPlayers.back().get();
}

void GameObj::SetLocalPlayerToCpuPlayer() {
  const int local = localPlayer();
  if (local == -1) return;
  if (CpuPlayer* cpu = addCpuPlayer(local)) cpu->Enable(true);
}

void GameObj::ChangeLocalPlayer(int player) {
  const int old = localPlayer();
  if (player == old) return;
  if (RecorderPlayingBack()) {
    Recorder::i()->setLocalPlayerID(player);
  } else {
    GameSettings* gs = settings();
    GamePlayerInfo* slot = gs != nullptr ? gs->GetGPInfoFromPlayerID(static_cast<unsigned long>(player)) : nullptr;
    CpuPlayer* cpu = player >= 0 ? GetCPUPlayer(static_cast<unsigned long>(player)) : nullptr;
    // Everything is checked before anything changes, so a refused switch leaves slots and computer
    // players as they were.
    if (slot == nullptr || slot->slotType != PST_Computer || cpu == nullptr) return;
    // Read before the computer player is destroyed; its replacement in the old slot inherits the
    // setting.
    const bool enabled = cpu->IsEnabled();
    cpu->Shutdown();
    std::erase_if(m_cpuPlayers, [cpu](const std::unique_ptr<CpuPlayer>& p) { return p.get() == cpu; });
    if (old >= 0) {
      // The slot left behind goes on enabled or idle as the other one was. Slot 0 of a campaign is
      // the exception: its new computer player is always disabled.
      if (CpuPlayer* made = addCpuPlayer(old)) made->Enable(enabled && !(rubric() == RubricCampaign && old == 0));
      if (GamePlayerInfo* left = gs->GetGPInfoFromPlayerID(static_cast<unsigned long>(old))) left->slotType = PST_Computer;
    }
    slot->slotType = PST_Human;
  }
  sessionUpCalls().localPlayerChanged(player);
}

void GameObj::OnHostMigration(uint32_t oldHost) {
  GameSettings* gs = settings();
  if (gs == nullptr || oldHost == 0) return;
  const uint32_t me = sessionUpCalls().localSessionID();
  for (unsigned long j = 0; j < static_cast<unsigned long>(MaxStartPositions); ++j) {
    GamePlayerInfo* slot = gs->GetGPInfoFromPlayerID(j);
    // Only the slots the departed host ran: the others already have their computer player.
    if (slot == nullptr || slot->slotType != PST_Computer || slot->networkId != oldHost) continue;
    // The slot now names this machine as the one running it, so a later migration away from
    // oldHost no longer matches it.
    slot->networkId = me;
    // A computer player already present for the slot is kept; a second one would give orders for
    // the same player.
    if (GetCPUPlayer(j) == nullptr) addCpuPlayer(static_cast<int>(j));
  }
}

std::vector<int> GameObj::StartPositions(bool random, uint32_t seed, int players) {
  std::vector<int> positions = {0, 1, 2, 3, 4, 5};
  if (!random) return positions;
  // The shuffle indexes the array by the level's player count: keep it inside the array.
  const int n = players < 1 ? 1 : players > MaxStartPositions ? MaxStartPositions : players;
  // The same seed and player count give the same positions on every machine using this generator.
  // The two draws stand in separate statements so that their order is fixed.
  StdSrand(seed);
  for (int k = 0; k < 8; ++k) {
    // Only the first n entries move: with 2 players, the result is 0, 1 or 1, 0 followed by 2 to 5
    // unchanged. Equal draws swap nothing.
    const int a = StdRand() % n;
    const int b = StdRand() % n;
    std::swap(positions[a], positions[b]);
  }
  return positions;
}

bool GameObj::OnPostLoad() {
  const SessionUpCalls& s = sessionUpCalls();
  GameSettings* gs = settings();
  // Campaign missions get no starting fleets here, but the camera and the delayed computer players
  // below still apply to them.
  if (rubric() != RubricCampaign && universe != nullptr) {
    int fleet = 0;
    CmdLine::Get("startFleet", fleet);
    const char* location = gs != nullptr ? gs->getSetting("startlocation", "") : "";
    const bool random = strimatch(location, "random");
    int maxPlayers = s.levelMaxPlayers();
    // When the level gives no player count, the number of players in the universe limits the
    // shuffle.
    if (maxPlayers <= 0) maxPlayers = static_cast<int>(universe->playerCount());
    const std::vector<int> positions = StartPositions(random, gs != nullptr ? gs->getRandomSeed() : 0, maxPlayers);
    for (uint32_t j = 0; j < universe->playerCount() && j < positions.size(); ++j) {
      const GamePlayerInfo* slot = gs != nullptr ? gs->GetGPInfoFromPlayerID(j) : nullptr;
      const Race::Info* race = Race::GetRaceAt(slot != nullptr ? static_cast<uint32_t>(slot->race) : 0);
      char file[256];
      // The fleet number is padded to two digits: the default 0 yields a name ending in "00.lua"
      // after the race name, and 3 one ending in "03.lua".
      std::snprintf(file, sizeof(file), "data:scripts/startingfleets/%s%.2d%s.lua", race != nullptr ? race->name.c_str() : "",
                    fleet, "");
      if (!s.loadStartFleet(static_cast<int>(j), positions[j], file)) {
        dbTracef("GameObj: the starting fleet of player %u (%s) did not load", j, file);
        return false;
      }
    }
  }
  s.focusOnFleet();
  if (m_aiAfterFleets) {
    // Cleared first, because AIInit returns without doing anything while the flag is set.
    m_aiAfterFleets = false;
    AIInit();
  }
  return true;
}

void GameObj::PreFirstSimulate() {
  sessionUpCalls().bindLocalProxy(localPlayer());
  consoleAutoexec();
  m_state = Running;
  GameSettings* gs = settings();
  // New and loaded matches both come through here; a total time other than zero marks a world that
  // has already run, whose players must stay as they are.
  if (universe == nullptr || gs == nullptr || universe->getTotalTime() != 0.0f) return;
  // A new game: the players of empty and closed slots leave before the first step.
  std::vector<Universe::SlotInfo> slots;
  for (unsigned long j = 0; j < gs->getMaxPlayers(); ++j) slots.push_back({gs->getPlayerType(j), 0, 0, ""});
  universe->preRemoveEmptyPlayers(slots);
}

bool GameObj::ConsoleScriptCommand(const char* option, const char* fallback, std::string& path, std::string& command) {
  char given[ScriptPathSize] = {};
  // Both outputs are emptied first, so a refusal for a line break leaves no command behind. The
  // fallback is used as given, without the quoting applied to the option's value.
  path.clear();
  command.clear();
  if (option == nullptr || !CmdLine::Get(option, given, sizeof(given))) {
    path = fallback;
  } else {
    // The path stands in a Lua string: quote what would end or escape it, refuse line breaks.
    for (const char* p = given; *p != '\0'; ++p) {
      if (*p == '\n' || *p == '\r') {
        dbTracef("GameObj: console script path of \"%s\" refused: it holds a line break", option);
        return false;
      }
      // Lua undoes the added backslash when it reads the string: a\b goes into the command as a\\b
      // and is opened as a\b again.
      if (*p == '\\' || *p == '"') path += '\\';
      path += *p;
    }
  }
  command = "dofilepath(\"" + path + "\")";
  // The wrapper dofilepath("") takes 14 characters and the command may have at most 511, so the
  // path may have 497, counted after quoting.
  if (command.size() >= ScriptCommandSize) {
    dbTracef("GameObj: console script path of \"%s\" refused: longer than %zu characters", option != nullptr ? option : "",
             ScriptCommandSize - 1);
    command.clear();
    return false;
  }
  return true;
}

void GameObj::runConsoleScript(const char* option, const char* fallback) {
  std::string path, command;
  if (!ConsoleScriptCommand(option, fallback, path, command)) return;
  // A missing script is passed over silently, so neither the start nor the end of a match depends
  // on one.
  if (s_application.fileExists(path.c_str())) s_application.runScript(command.c_str());
}

void GameObj::consoleAutoexec() { runConsoleScript("exec", "bin:autoexec.lua"); }
void GameObj::consoleGameEndExec() { runConsoleScript("gameendexec", "bin:autoexec_end.lua"); }

// ---------------------------------------------------------------------------------------------

bool GameObj::InstallAppCalls() {
  AppCall::GameObjStartGame.install(StartGame);
  AppCall::GameObjLoadGame.install(LoadGame);
  AppCall::GameObjIsRunning.install(IsRunning);
  AppCall::GameObjExitGame.install([] {
    // The handlers look up g_instance when called, not when installed, so one installation serves
    // every later match and a call between matches is harmless.
    if (g_instance != nullptr) g_instance->ExitGame();
  });
  AppCall::RecorderPlayingBack.install(RecorderPlayingBack);
  AppCall::RecorderLocalPlayerID.install([] { return Recorder::i() != nullptr ? Recorder::i()->getLocalPlayerID() : 0; });
  const bool level =
      AppSystemInstall<bool()>(CallName::GameInit_initLoadLevel, [] { return sessionUpCalls().loadLevel(true); }) &&
      AppSystemInstall<bool(SaveGameData*)>(
          CallName::GameInit_initRestoreLevel, [](SaveGameData*) { return sessionUpCalls().loadLevel(false); });
  AppCall::GameObjSave.install([](SaveGameData* d, SaveType t) { return g_instance != nullptr && g_instance->Save(d, t); });
  // The computer player rows succeed when there is no match, whereas GameObjSave above reports
  // failure then. The chain stops at the first row that cannot be installed, and the whole
  // function returns false.
  return level && AppSystemInstall<bool()>(CallName::GameInit_AIInit, [] { return g_instance == nullptr || g_instance->AIInit(); }) &&
         AppSystemInstall<bool()>(CallName::GameInit_AIShutdown, [] { return g_instance == nullptr || g_instance->AIShutdown(); }) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>(
             CallName::GameInit_AISave, [](SaveGameData* d, SaveType t) { return g_instance == nullptr || g_instance->AISave(d, t); }) &&
         AppSystemInstall<bool(SaveGameData*)>(
             CallName::GameInit_AIRestore, [](SaveGameData* d) { return g_instance == nullptr || g_instance->AIRestore(d); }) &&
         AppSystemInstall<bool()>(CallName::GameInit_startSyncChecking,
                                  [] {
                                    // Any earlier checker is deleted first, so starting twice does
                                    // not leak one; deleting null does nothing.
                                    delete g_syncChecking;
                                    g_syncChecking = new SyncChecking();
                                    return true;
                                  }) &&
         AppSystemInstall<bool()>(CallName::GameInit_stopSyncChecking,
                                  [] {
                                    delete g_syncChecking;
                                    // Set to null because SyncValue and the two in-game rows below
                                    // test the pointer before using it.
                                    g_syncChecking = nullptr;
                                    return true;
                                  }) &&
         AppSystemInstall<bool()>(CallName::SyncChecking_startupInGame,
                                  [] {
                                    if (g_syncChecking != nullptr) g_syncChecking->startupInGame();
                                    return true;
                                  }) &&
         AppSystemInstall<bool()>(CallName::SyncChecking_shutdownInGame, [] {
           if (g_syncChecking != nullptr) g_syncChecking->shutdownInGame();
           return true;
         });
}

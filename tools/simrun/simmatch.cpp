#include "simmatch.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/appcalls.h"
#include "app/appdata.h"
#include "app/appobj.h"
#include "app/appsystems.h"
#include "app/gamesettings.h"
#include "app/playerprofile.h"
#include "app/playerprofileman.h"
#include "app/profilegameoptions.h"
#include "app/savegame/gameio.h"
#include "app/task.h"
#include "core/filepath.h"
#include "core/md5.h"
#include "core/streams/replacementfile.h"
#include "game/ai/aiinstall.h"
#include "game/ai/cpuplayer.h"
#include "game/defs/vr2identify.h"
#include "game/players/gamerandom.h"
#include "game/players/player.h"
#include "game/players/race.h"
#include "game/players/upcalls.h"
#include "game/script/fleets/fleetsinstall.h"
#include "game/script/fleets/persistantdata.h"
#include "game/script/levels/levelinstall.h"
#include "game/script/levels/levelmanager.h"
#include "game/script/rules/gameruleslibrary.h"
#include "game/sensors/fogofwar.h"
#include "game/shipfx/shipfxinstall.h"
#include "game/sensors/seltarg.h"
#include "game/session/gameobj.h"
#include "game/session/order.h"
#include "game/session/recorder.h"
#include "game/session/senders.h"
#include "game/session/simulationinstall.h"
#include "game/session/uiproxy.h"
#include "game/session/upcalls.h"
#include "game/ships/upcalls.h"
#include "game/view/autolod.h"
#include "game/view/camera/orbitcamera.h"
#include "game/view/navlights/navlightmanager.h"
#include "game/view/rendermodel/rendermodel.h"
#include "game/view/upcalls.h"
#include "game/view/visuals/shipdrawing.h"
#include "game/view/visuals/simvis.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/sob/selection.h"
#include "game/weapons/upcalls.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "model/mesh/meshfactory.h"
#include "render/core.h"
#include "render/rndheadless.h"
#include "render/stateblockmanager.h"
#include "simresources.h"

namespace {

// -cpu: the seed of the computer players of every computer slot; 0: only the scenario's named
// computer players play.
uint32_t s_cpuSeed = 0;
// -aiseed: the seed of the named computer players' random stream; -1: the scenario's AISeed.
int64_t s_aiSeedOption = -1;
// -renderseed: the seed of the drawing's random stream once the match has started; 0: none.
uint32_t s_renderSeed = 0;
// The profile's shadow count asked for with -shadows; -1: the profile's own.
int s_shadowCount = -1;
// The seed the computer players of the running match start from.
uint32_t s_aiSeed = 1;
// Where the AI logs are copied at the end of a match; empty: nowhere.
std::string s_aiLogFolder;

// Runs the application row installed under name; a row nobody installed counts as done.
bool runRow(const AppCallName& name) {
  auto* row = dynamic_cast<AppSystem<bool()>*>(AppSystemFind(name.text));
  if (row == nullptr || !row->installed()) return true;
  if ((*row)()) return true;
  std::fprintf(stderr, "simrun: start-up row %s failed\n", name.text);
  return false;
}

// The application's start-up rows a match without screen, sound or input needs, in the
// application's order, and their shut-downs.
const AppCallName kStartRows[] = {CallName::initAllRandomStreams, CallName::TimerMap_Initialize, CallName::sctInitialize,
                                  CallName::commandIconsStartup,  CallName::tacticsIconsStartup,  CallName::madStartup,
                                  CallName::MadsSystem_Startup,   CallName::StatLogging_Initialize, CallName::Vr2Identify_Initialize,
                                  CallName::ITweak_initialize,   CallName::FamilyListMgr_startup, CallName::FlightManeuverManager_startup, CallName::dockQueueStartup, CallName::formationPatternManagerStartup,
                                  CallName::StaticModelRegistry_Startup};
const AppCallName kStopRows[] = {CallName::StaticModelRegistry_Shutdown, CallName::staticClose,          CallName::formationPatternManagerShutdown, CallName::ParadeManager_shutdown, CallName::dockQueueShutdown, CallName::FlightManeuverManager_shutdown,
                                 CallName::FamilyListMgr_shutdown,       CallName::ITweak_shutdown,     CallName::Vr2Identify_Shutdown,
                                 CallName::StatLogging_Shutdown,         CallName::MadsSystem_Shutdown,          CallName::madShutdown,         CallName::tacticsIconsShutdown,          CallName::commandIconsShutdown, CallName::sctDenitialize,
                                 CallName::TimerMap_Shutdown,            CallName::shutdownAllRandomStreams, CallName::SobFactory_shutdown};

// Sends the order of a scenario entry through the game's senders, as the interface would;
// fleets whose squadron is gone are left out of it. A build entry sends count build orders of
// its type at its fleet's first ship (a fleet that is gone builds nothing); the research
// entries start, cancel or move to the top the research item their type names, or toggle the
// player's research pause.
void sendScenarioOrder(const ScenarioOrder& spec, const SimFleets& fleets) {
  const unsigned long player = static_cast<unsigned long>(spec.player);
  if (spec.kind == "build") {
    SobIDList ships;
    fleets.appendShips(spec.fleet, ships);
    const SobID facility = ships.empty() ? SobID() : ships.front();
    const uint32_t type = Vr2Identify::GetSobStaticId(spec.type.c_str());
    for (int i = 0; i < spec.count; ++i) sendBuildOrder(facility, player, type, SobID());
    return;
  }
  if (spec.kind == "research") return sendResearchOrder(Vr2Identify::GetResearchId(spec.type), player);
  if (spec.kind == "cancelresearch") return sendCancelResearchOrder(Vr2Identify::GetResearchId(spec.type), player);
  if (spec.kind == "researchtop") return sendMoveToTopOfResearchQueue(player, Vr2Identify::GetResearchId(spec.type));
  if (spec.kind == "pauseresearch") return sendPauseResearchOrder(player);
  SquadronList squadrons;
  for (int fleet : spec.fleets) {
    Squadron* squadron = universe->findSquadron(fleets.squadronID(fleet));
    if (squadron != nullptr) squadrons.push_back_no_find(squadron);
  }
  const vector3 to(spec.to[0], spec.to[1], spec.to[2]);
  if (spec.kind == "move") return sendMoveOrder(squadrons, to, to, player, false, true);
  if (spec.kind == "attackmove") return sendMoveOrder(squadrons, to, to, player, true, true);
  const auto other = static_cast<unsigned long>(spec.other);
  if (spec.kind == "ally") return sendAlliance(AOA_Form, player, other);
  if (spec.kind == "unally") return sendAlliance(AOA_Break, player, other);
  if (spec.kind == "give") return sendAllianceTransfer(player, other, spec.count, &squadrons);
  if (spec.kind == "halt") return sendHaltOrder(squadrons, player, true);
  if (spec.kind == "strikegroup") return sendFormStrikeGroup(squadrons, static_cast<uint32_t>(spec.count), player);
  if (spec.kind == "leavestrikegroup") return sendLeaveStrikeGroup(squadrons, player);
  if (spec.kind == "cloak" || spec.kind == "decloak") return sendCloakOrder(squadrons, spec.kind == "cloak", player);
  if (spec.kind == "field" || spec.kind == "unfield")
    return sendDefenseFieldOrder(squadrons, spec.kind == "field", player);
  if (spec.kind == "ping") return sendSensorPingOrder(squadrons, player);
  // Jumps and gates.
  if (spec.kind == "hyperspace" || spec.kind == "offmap") {
    const vector3 from = squadrons.size() > 0 ? squadrons[0]->getPositionDtrm() : to;
    return sendHyperspaceOrder(squadrons, to, from, spec.kind == "offmap", player, true);
  }
  if (spec.kind == "gate" || spec.kind == "viagate") {
    SobIDList gate;
    if (!spec.targets.empty()) fleets.appendShips(spec.targets.front(), gate);
    const SobID ship = gate.empty() ? SobID() : gate.front();
    if (spec.kind == "gate") return sendFormHyperspaceGateOrder(squadrons, ship, player);
    return sendHyperspaceViaGateOrder(squadrons, ship, player);
  }
  std::vector<vector3> path;
  for (const std::array<float, 3>& p : spec.points) path.emplace_back(p[0], p[1], p[2]);
  if (spec.kind == "laymines") return sendLayMinesOrder(squadrons, path[0], path[1], path[2], player);
  if (spec.kind == "waypoints")
    return sendMoveWaypointOrder(squadrons, path.front(), path, spec.start, !spec.backward, player, spec.looped, true);
  SobIDList ids;
  for (int fleet : spec.targets) fleets.appendShips(fleet, ids);
  Selection targets(UntrackedMask);
  for (const SobID& id : ids) {
    if (Sob* sob = id.getAliveSobPtr()) targets.push_back_no_find(sob);
  }
  const SobID carrier = ids.empty() ? SobID() : ids.front();
  if (spec.kind == "tempwaypoints") return sendMoveWaypointOrder(squadrons, path, carrier, player, true);
  if (spec.kind == "dock") return sendDockOrder(squadrons, carrier, player, true);
  if (spec.kind == "launch") return sendLaunchOrder(squadrons, carrier, player, true, true);
  if (spec.kind == "parade") return sendParadeOrder(squadrons, carrier, player, true);
  if (spec.kind == "rally") return sendSetRallyPointOrder(squadrons, player, carrier);
  if (spec.kind == "harvest") return sendResourceOrder(squadrons, Selection(UntrackedMask), player, true);
  // Guarding and repairing look after every ship of the target fleets; a capture or salvage
  // takes the first ship of its one target fleet.
  if (spec.kind == "guard") return sendGuardOrder(squadrons, targets, player, true);
  if (spec.kind == "repair") return sendRepairOrder(squadrons, targets, player, true);
  if (spec.kind == "capture") return sendCaptureOrder(squadrons, carrier, player, true);
  if (spec.kind == "salvage") return sendSalvageOrder(squadrons, carrier, player, true);
  if (spec.kind == "retire") return sendRetireOrder(squadrons, player);
  sendAttackOrder(squadrons, targets, false, player, true);
}

// Copies the save at the aliased path to keepPath, replacing a file there only once the copy
// is whole; false when the save cannot be read or the copy written.
bool KeepSave(const char* path, const std::string& keepPath) {
  ByteStreamProxy in = FilePath::OpenStream(path, SM_Read);
  if (!in) return false;
  std::vector<uint8_t> bytes(in->GetLen());
  if (in->Read(bytes.data(), bytes.size()) != bytes.size()) return false;
  ReplacementFile out(keepPath.c_str());
  return out.IsOpen() && out.Write(bytes.data(), bytes.size()) == bytes.size() && out.Commit();
}

const char* const kSavePath = "player:simrun.sav";

// The game set-up's rubric of a skirmish, which the command line's "load" start plays.
constexpr int kRubricSkirmish = 2;

rndTable& headlessTable() {
  static rndTable table;
  return table;
}

// The match whose level loads; the match's up-call reaches it here.
SimMatch* s_current = nullptr;

}  // namespace

void SimMatch::setComputerPlayerSeed(uint32_t seed) { s_cpuSeed = seed; }
void SimMatch::setAISeed(uint32_t seed) { s_aiSeedOption = seed; }
void SimMatch::setRenderSeed(uint32_t seed) { s_renderSeed = seed; }
void SimMatch::setShadowCount(int count) { s_shadowCount = count; }
int SimMatch::shadowCount() { return s_shadowCount; }
void SimMatch::setAiLogFolder(const std::string& folder) { s_aiLogFolder = folder; }

bool SimMatch::installSystems() {
  if (!SimulationInstall()) {
    std::fprintf(stderr, "simrun: the game's systems could not be installed\n");
    return false;
  }
  FogOfWar::install();
  // Ships' definitions name their engine trails and their models carry trail shapes, drawn or not.
  shipfxInstallDefinitions();
  // The level manager and the game rules library, for matches on a level, and the world's
  // list of the level's focus points, which a level's cameras fill, as in the game.
  LevelsInstall();
  // Models carry their render models as in the game, so a match reads the same markers and events.
  WorldUpCalls world = worldUpCalls();
  focusPointsFillUpCalls(world);
  renderModelFillUpCalls(world);
  navLightsFillWorldUpCalls(world);
  // Drawn frames compute the objects' picking shapes, as the game's view does.
  selTargFillUpCalls(world);
  setWorldUpCalls(world);
  // Objects get their visuals as in the game, drawn or not: they never touch the simulation.
  visualsInstall();
  ViewUpCalls view = viewUpCalls();
  visualsFillViewUpCalls(view);
  // Drawn ships take their level of detail from the game row "AutoLOD", as in the game.
  autoLODInstall();
  navLightsInstall();
  autoLODFillViewUpCalls(view);
  navLightsFillViewUpCalls(view);
  setViewUpCalls(view);
  ShipsUpCalls ships = shipsUpCalls();
  shipDrawingFillUpCalls(ships);
  setShipsUpCalls(ships);
  PlayersUpCalls badges = playersUpCalls();
  shipDrawingFillUpCalls(badges);
  setPlayersUpCalls(badges);
  // Missiles are drawn with their owner's team colour, and as dots when far.
  WeaponsUpCalls missiles = weaponsUpCalls();
  shipDrawingFillUpCalls(missiles);
  setWeaponsUpCalls(missiles);
  // The level of a scenario is its own level, if it names one, then its fleets and asteroids.
  SessionUpCalls session;
  // The local player's order feedback, as in the game.
  UIProxy::fillSessionUpCalls(session);
  session.loadLevel = [](bool fresh) { return s_current == nullptr || s_current->loadLevel(fresh); };
  session.levelMaxPlayers = [] {
    return s_current != nullptr && !s_current->m_scenario.level.empty() ? LevelChosenMaxPlayers() : 0;
  };
  // On a level the players' starting fleets arrive at their start points, as in the game.
  session.loadStartFleet = [](int player, int position, const char* file) {
    if (s_current == nullptr || s_current->m_scenario.level.empty() || !s_current->m_scenario.startFleets) return true;
    if (StartFleetLoad(player, position, file)) return s_current->m_fleets.takeStartFleet(player, s_current->m_scenario);
    std::fprintf(stderr, "simrun: %s\n", PersistantData::LastError().c_str());
    return false;
  };
  // The local player's economy in the global state. With -cpu every computer slot is played;
  // else only the players the scenario names play, each with its script.
  aiFillSessionUpCalls(session);
  if (s_cpuSeed != 0) {
    VR2CpuPlayer::setSeedSource([] { return s_cpuSeed; });
  } else {
    session.makeCpuPlayer = [](int player) -> CpuPlayer* {
      const Scenario* scenario = s_current != nullptr ? &s_current->m_scenario : nullptr;
      const size_t p = static_cast<size_t>(player);
      if (scenario == nullptr || player < 0 || p >= scenario->cpuLevels.size() || scenario->cpuLevels[p] < 0)
        return nullptr;
      return new VR2CpuPlayer(scenario->cpuScripts[p]);
    };
    VR2CpuPlayer::setSeedSource([] { return s_aiSeed; });
  }
  setSessionUpCalls(session);
  return true;
}

bool SimMatch::startHeadless() {
  meshRegisterMakers();
  setupHeadlessTable(headlessTable());
  Core::startup();
  Core::setTable(&headlessTable());
  StateBlockManager::startup();
  StateBlockManager::i()->attachGL(&headlessTable());
  return installSystems();
}

void SimMatch::stopHeadless() {
  StateBlockManager::shutdown();
  Core::shutdown();
}

SimMatch::SimMatch(const Scenario& scenario, const std::string& dataFolder, std::function<bool()> startRenderer,
                   SimReplay replay)
    : m_scenario(scenario), m_replay(std::move(replay)) {
  m_started = setUp(dataFolder, startRenderer);
}

bool SimMatch::setUp(const std::string& dataFolder, const std::function<bool()>& startRenderer) {
  // The application object works in a folder of its own, where the match's logs and caches go;
  // it is removed afterwards.
  m_work = (std::filesystem::temp_directory_path() / "simrun-XXXXXX").string();
  if (mkdtemp(m_work.data()) == nullptr) {
    m_work.clear();
    std::fprintf(stderr, "simrun: no temporary working folder\n");
    return false;
  }
  const std::filesystem::path workFolder = std::filesystem::path(m_work) / "bin" / "release";
  std::error_code ec;
  std::filesystem::create_directories(workFolder, ec);
  m_cwd = std::filesystem::current_path(ec);
  m_app = std::make_unique<AppObj>(workFolder.c_str());
  if (!AppInitNS::SetupArchiveManager() || !AppInitNS::SetupFilePath(dataFolder.c_str())) {
    std::fprintf(stderr, "simrun: the data tree %s cannot be mounted\n", dataFolder.c_str());
    return false;
  }
  m_mounted = true;
  if (startRenderer && !startRenderer()) return false;
  // The races first, as the application object's own start does; a game needs a current
  // player profile, here one made in the working folder.
  std::filesystem::create_directories(workFolder.parent_path() / "Profiles", ec);
  setenv("VR2_Root", workFolder.parent_path().parent_path().c_str(), 1);
  bool ok = taskStartup() && GameIO::startup() && AppCall::RaceInit() && PlayerProfileMan::Initialize() &&
            PlayerProfileMan::Instance()->ProfileCreate(L"simrun") &&
            PlayerProfileMan::Instance()->SetCurrentProfile(L"simrun");
  if (ok && s_shadowCount >= 0) {
    PlayerProfileGameOptions& options = PlayerProfileMan::Instance()->GetCurrentProfile()->GetOptions();
    ProfileFXOptions fx = options.GetFXOptions();
    fx.shadows = s_shadowCount;
    options.SetFXOptions(fx);
  }
  for (const AppCallName& row : kStartRows) {
    if (!ok || !runRow(row)) return false;
    ++m_rowsStarted;
  }
  if (ok) ok = m_scenario.level.empty() ? setUpPlayers() : setUpLevel();
  if (ok && !m_replay.playback.empty()) ok = loadPlayback();
  if (ok && !m_replay.record.empty()) GameRecorder::i().enableRecorder(true);
  s_current = this;
  s_aiSeed = s_aiSeedOption >= 0 ? static_cast<uint32_t>(s_aiSeedOption) : m_scenario.aiSeed;
  if (ok && !GameObj::StartGame()) {
    std::fprintf(stderr, "simrun: the match did not start\n");
    ok = false;
  }
  if (ok && s_renderSeed != 0 && randomStreams != nullptr) randomStreams->stream(RS_Render).seedSet(s_renderSeed);
  if (ok) handLocalPlayerToCpu();
  return ok;
}

void SimMatch::handLocalPlayerToCpu() {
  // Player 0 is the local player: named a computer player, it is handed to one as the game
  // hands the local slot over, at the level of difficulty the scenario gives it.
  if (s_cpuSeed != 0 || m_scenario.cpuLevels.empty() || m_scenario.cpuLevels[0] < 0) return;
  if (GameSettings* settings = GameSettings::Instance())
    if (GamePlayerInfo* slot = settings->GetGPInfoFromPlayerID(0)) slot->difficulty = m_scenario.cpuLevels[0];
  if (GameObj* game = GameObj::Instance()) game->SetLocalPlayerToCpuPlayer();
}

void SimMatch::checkEnd() {
  if (!m_scenario.endWithLastPlayer || universe == nullptr) return;
  // The players that still own a ship, in player order.
  std::vector<int> owners;
  for (const auto& [id, squadron] : universe->getSquadronsById()) {
    const int player = squadron->getPlayerIndex();
    if (player < 0 || std::find(owners.begin(), owners.end(), player) != owners.end()) continue;
    for (Sob* ship : squadron->getShips())
      if (!ship->isDead() && !ship->isZombie()) {
        owners.push_back(player);
        break;
      }
  }
  if (owners.size() > 1) return;
  m_ended = true;
  m_winner = owners.empty() ? ScenarioExpect::kDraw : owners.front();
}

bool SimMatch::expectationsHold() const {
  bool ok = m_fleets.check(m_scenario.expects);
  for (size_t i = 0; i < m_scenario.expects.size(); ++i) {
    const int winner = m_scenario.expects[i].winner;
    if (winner == ScenarioExpect::kNoWinner || (m_ended && winner == m_winner)) continue;
    const std::string expected = winner == ScenarioExpect::kDraw ? "a draw" : "player " + std::to_string(winner);
    const std::string got = !m_ended                               ? "the match did not end"
                            : m_winner == ScenarioExpect::kDraw ? "it ended in a draw"
                                                                : "player " + std::to_string(m_winner) + " won";
    std::fprintf(stderr, "simrun: Expect.%zu: %s was to win, but %s\n", i + 1, expected.c_str(), got.c_str());
    ok = false;
  }
  return ok;
}

bool SimMatch::loadPlayback() {
  // The recording (and its checksums) go where the game looks for recordings.
  char real[FILEPATH_SIZE] = "player:playback\\simrun.rec";
  std::error_code ec;
  if (!FilePath::ConvertFromAlias(real, SM_Write) ||
      !std::filesystem::copy_file(m_replay.playback, real, std::filesystem::copy_options::overwrite_existing, ec)) {
    std::fprintf(stderr, "simrun: -playback %s cannot be read\n", m_replay.playback.c_str());
    return false;
  }
  const std::string sums = std::string(real) + ".sum";
  std::filesystem::remove(sums, ec);
  if (std::filesystem::exists(m_replay.playback + ".sum", ec))
    std::filesystem::copy_file(m_replay.playback + ".sum", sums, ec);
  const int status = GameRecorder::i().loadRecordedGame("simrun.rec", false);
  if (status != GameRecorder::Loaded && status != GameRecorder::NoLength) {
    std::fprintf(stderr, "simrun: -playback %s is no recorded game (%d)\n", m_replay.playback.c_str(), status);
    return false;
  }
  return true;
}

bool SimMatch::setUpPlayers() {
  // Rules of their own: no game-rules file applies, so every option keeps its default.
  const uint8_t rules[16] = {1};
  GameSettings::Restart(MD5Hash(rules));
  GameSettings& settings = *GameSettings::Instance();
  settings.setMaxPlayers(m_scenario.races.size());
  m_resources = m_scenario.resources;
  return addPlayers(m_scenario.races);
}

bool SimMatch::addPlayers(const std::vector<int>& races) {
  GameSettings& settings = *GameSettings::Instance();
  bool ok = true;
  for (size_t p = 0; ok && p < races.size(); ++p) {
    // A race index names an entry of the data tree's race table; any other would leave the
    // player without a race.
    if (races[p] < 0 || Race::GetRaceAt(static_cast<uint32_t>(races[p])) == nullptr) {
      std::fprintf(stderr, "simrun: Players: player %zu's race %d is none of the data tree's %u races\n", p, races[p],
                   Race::GetRaceCount());
      return false;
    }
    const std::wstring name = L"player" + std::to_wstring(p);
    ok = p == 0 ? settings.SetHumanPlayer(0, races[p], 0, name.c_str(), 0)
                : settings.SetCPUPlayer(static_cast<int>(p), races[p], static_cast<int>(p), name.c_str(), 0,
                                        p < m_scenario.cpuLevels.size() ? std::max(m_scenario.cpuLevels[p], 0) : 0);
  }
  return ok;
}

bool SimMatch::setUpLevel() {
  // As the command line's "load" start: the default rule set, a skirmish, the level by name.
  m_rulesStarted = GameRulesLibrary::Startup();
  AppCall::RestartSettings();
  GameSettings* settings = GameSettings::Instance();
  if (settings == nullptr) {
    std::fprintf(stderr, "simrun: the data tree holds no game rule set to play -level %s by\n", m_scenario.level.c_str());
    return false;
  }
  settings->setGameRubric(kRubricSkirmish);
  // The set-up draws its seed from the clock: fix it, so random start locations fall alike.
  settings->setRandomSeed(m_scenario.seed);
  if (!m_scenario.startLocation.empty() && !settings->setSetting("startlocation", m_scenario.startLocation.c_str())) {
    std::fprintf(stderr, "simrun: StartLocation %s: the rule set has no such choice\n", m_scenario.startLocation.c_str());
    return false;
  }
  LevelManager* levels = LevelManager::instance();
  const LevelDesc* level = levels != nullptr ? levels->GetLevel(LevelDesc::SourceMultiplayer, m_scenario.level.c_str()) : nullptr;
  if (level == nullptr || level->maxPlayers < 1 || level->maxPlayers > kLevelPlayers) {
    std::fprintf(stderr, "simrun: -level %s: no such level of the rule set, or it has no room for players\n",
                 m_scenario.level.c_str());
    return false;
  }
  if (m_scenario.races.size() > level->maxPlayers) {
    std::fprintf(stderr, "simrun: Players: %zu players on a level for %u\n", m_scenario.races.size(), level->maxPlayers);
    return false;
  }
  settings->setLevel(level->md5, level->maxPlayers);
  // The level's player entries, each overridden by the scenario's player of its slot.
  std::vector<int> races;
  for (uint32_t p = 0; p < level->maxPlayers; ++p) {
    const bool own = p < m_scenario.races.size();
    races.push_back(own ? m_scenario.races[p] : level->players[p].raceID);
    const int given = own ? m_scenario.resources[p] : -1;
    m_resources.push_back(given >= 0 ? given : static_cast<int>(level->players[p].resources));
  }
  return addPlayers(races);
}

bool SimMatch::loadLevel(bool fresh) {
  if (!m_scenario.level.empty() && !LevelLoadChosen(fresh)) return false;
  if (!fresh) return true;
  for (size_t p = 0; p < m_resources.size(); ++p) {
    Player* player = universe->getPlayer(static_cast<int>(p));
    if (player != nullptr && m_resources[p] >= 0) player->setNumResourceUnits(Player::RU::fromInt(m_resources[p]));
  }
  return m_fleets.place(m_scenario.fleets) && PlaceResources(m_scenario.asteroids);
}

bool SimMatch::finish() {
  if (GameObj* game = GameObj::Instance()) game->ExitGame();
  if (m_replay.record.empty()) return true;
  if (GameRecorder::i().saveRecordedGameAs(m_replay.record.c_str())) return true;
  std::fprintf(stderr, "simrun: the recording cannot be kept as %s\n", m_replay.record.c_str());
  return false;
}

uint32_t SimMatch::divergedFrame() const { return GameRecorder::exists() ? GameRecorder::i().divergedFrame() : 0; }

SimMatch::~SimMatch() {
  if (m_mounted) {
    if (m_started) {
      if (GameObj* game = GameObj::Instance()) game->ExitGame();
    }
    GameRecorder::shutdown();
    GameSettings::Shutdown();
    LevelManager::Shutdown();
    if (m_rulesStarted) GameRulesLibrary::Shutdown();
    if (m_rowsStarted == std::size(kStartRows))
      for (const AppCallName& row : kStopRows) runRow(row);
    PlayerProfileMan::Shutdown();
    AppCall::RaceClear();
    GameIO::shutdown();
    taskShutdown();
    AppInitNS::CleanupFilePath();
    AppInitNS::ShutdownArchiveManager();
  }
  if (s_current == this) s_current = nullptr;
  m_app.reset();
  if (m_work.empty()) return;
  std::error_code ec;
  std::filesystem::current_path(m_cwd, ec);
  if (!s_aiLogFolder.empty()) {
    std::filesystem::create_directories(s_aiLogFolder, ec);
    for (auto it = std::filesystem::recursive_directory_iterator(m_work, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (it->is_regular_file() && name.rfind("ailog", 0) == 0)
        std::filesystem::copy_file(it->path(), std::filesystem::path(s_aiLogFolder) / name,
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
  }
  std::filesystem::remove_all(m_work, ec);
}

bool SimMatch::over() const {
  if (m_ended || m_played >= m_scenario.steps || GameObj::Instance() == nullptr || GameObj::Instance()->isGameOver()) return true;
  // A recording played back ends with its last frame.
  return !m_replay.playback.empty() && GameRecorder::exists() && universe->getFrameCount() >= GameRecorder::i().getMaxFrame();
}

bool SimMatch::step() {
  GameObj& game = *GameObj::Instance();
  const uint32_t before = universe->getFrameCount();
  for (; m_nextOrder < m_scenario.orders.size() && m_scenario.orders[m_nextOrder].frame <= m_played; ++m_nextOrder)
    sendScenarioOrder(m_scenario.orders[m_nextOrder], m_fleets);
  for (int tries = 0; universe->getFrameCount() == before && tries < 100; ++tries) game.taskFunction(UniverseUpdatePeriod);
  if (universe->getFrameCount() == before) {
    std::fprintf(stderr, "simrun: the match stopped stepping at frame %d\n", m_played);
    return false;
  }
  ++m_played;
  checkEnd();
  return true;
}

bool SimMatch::save(const std::string& keepPath) {
  if (GameIO::i()->saveGame(kSavePath, ST_Normal) != 0) {
    std::fprintf(stderr, "simrun: the match could not be saved to %s\n", kSavePath);
    return false;
  }
  if (!keepPath.empty() && !KeepSave(kSavePath, keepPath)) {
    std::fprintf(stderr, "simrun: the save cannot be kept as %s\n", keepPath.c_str());
    return false;
  }
  return true;
}

bool SimMatch::saveAndReload(const std::string& keepPath) {
  if (!save(keepPath)) return false;
  endForLoad();
  return loadSaved();
}

void SimMatch::endForLoad() { GameObj::Instance()->ExitGame(); }

bool SimMatch::loadSaved() {
  if (GameIO::i()->loadGame(kSavePath) != 0 || !GameObj::IsRunning()) {
    std::fprintf(stderr, "simrun: the saved match does not load from %s\n", kSavePath);
    return false;
  }
  handLocalPlayerToCpu();
  return true;
}

// simrun: plays a scenario headless on a data tree and prints each frame's synchronisation
// value as the game computes it (GameObj::SyncValue, which draws no random number), one line
// "<frame> <value in hex>" per frame. The same scenario on two builds (or two
// machines) must print the same lines: this is the determinism gate of a single-player match.
//
//   simrun [-datapath <data folder>] [-frames <folder> [-every <n>]] [-resume <frame> [-keepsave <file>]]
//          <scenario.lua>
//
// The scenario (tools/simrun/scenario.h) names the players, the fleets, the orders and the
// asteroids: "Resources = { { type = "Asteroid_Grey", count = 200, position = { x, y, z },
// spread = 3000 } }" places count asteroids of the type through a ball of radius spread around
// position (count 1 and spread 0 when left out: one asteroid at position). The points follow
// from the entry alone; only the asteroids' spin comes from the game's random streams.
//
// Without -datapath the data folder beside the program is used. With -frames each frame is
// also drawn in a window on the X display (800 × 600, or as "-w" and "-h" give) and written to
// the folder as "frame%05u.tga" (named by the frame's number, as printed); with -every n only
// the pictures of frames whose number is a multiple of n are written, though every frame is
// still drawn; without -frames nothing is drawn. With -resume the match is saved after that
// frame, ended and loaded again from the image before it goes on, as a player saving and
// loading would; -keepsave copies that save out of the profile folder, which is removed with
// the working folder at the end, to the file. Exit status 0 when the
// scenario ran to its end, 1 when the scenario, the data tree or the match failed (the reason
// on standard error), 2 for a wrong command line.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/appdata.h"
#include "app/appobj.h"
#include "app/appsystems.h"
#include "app/gamesettings.h"
#include "app/playerprofileman.h"
#include "app/savegame/gameio.h"
#include "app/task.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/md5.h"
#include "core/streams/replacementfile.h"
#include "game/defs/vr2identify.h"
#include "game/players/player.h"
#include "game/sensors/fogofwar.h"
#include "game/session/gameobj.h"
#include "game/session/order.h"
#include "game/session/simulationinstall.h"
#include "game/view/rendermodel/rendermodel.h"
#include "game/world/universe.h"
#include "model/mesh/meshfactory.h"
#include "render/core.h"
#include "render/rndheadless.h"
#include "render/stateblockmanager.h"
#include "base/cmdline.h"
#include "scenario.h"
#include "simfleets.h"
#include "simframes.h"
#include "simresources.h"

namespace {

void writeReport(const char** lines, unsigned long count, unsigned long) {
  for (unsigned long i = 0; i < count; ++i) std::fprintf(stderr, "%s\n", lines[i]);
}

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
                                  CallName::commandIconsStartup,  CallName::tacticsIconsStartup,  CallName::Vr2Identify_Initialize,
                                  CallName::ITweak_initialize,   CallName::FamilyListMgr_startup, CallName::formationPatternManagerStartup,
                                  CallName::StaticModelRegistry_Startup};
const AppCallName kStopRows[] = {CallName::StaticModelRegistry_Shutdown, CallName::staticClose,          CallName::formationPatternManagerShutdown,
                                 CallName::FamilyListMgr_shutdown,       CallName::ITweak_shutdown,     CallName::Vr2Identify_Shutdown,
                                 CallName::tacticsIconsShutdown,          CallName::commandIconsShutdown, CallName::sctDenitialize,
                                 CallName::TimerMap_Shutdown,            CallName::shutdownAllRandomStreams, CallName::SobFactory_shutdown};

std::string programFolder(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  return exe.parent_path().string();
}

// The order of a scenario entry; fleets whose squadron is gone are left out of it.
std::unique_ptr<Order> makeOrder(const ScenarioOrder& spec, const SimFleets& fleets) {
  SquadronIDList squadrons;
  for (int fleet : spec.fleets) {
    const uint32_t id = fleets.squadronID(fleet);
    if (id != 0) squadrons.push_back(id);
  }
  const vector3 to(spec.to[0], spec.to[1], spec.to[2]);
  const unsigned long player = static_cast<unsigned long>(spec.player);
  if (spec.kind == "move") return std::make_unique<MoveOrder>(player, squadrons, to, to, false);
  if (spec.kind == "halt") return std::make_unique<HaltOrder>(player, squadrons);
  SobIDList targets;
  for (int fleet : spec.targets) fleets.appendShips(fleet, targets);
  return std::make_unique<AttackOrder>(player, squadrons, targets, false);
}

// The build orders of a scenario entry: count jobs of its type at its fleet's first ship (a
// fleet that is gone builds nothing).
std::vector<std::unique_ptr<Order>> makeBuildOrders(const ScenarioOrder& spec, const SimFleets& fleets) {
  SobIDList ships;
  fleets.appendShips(spec.fleet, ships);
  const SobID facility = ships.empty() ? SobID() : ships.front();
  const uint32_t type = Vr2Identify::GetSobStaticId(spec.type.c_str());
  std::vector<std::unique_ptr<Order>> orders;
  for (int i = 0; i < spec.count; ++i)
    orders.push_back(std::make_unique<BuildOrder>(static_cast<unsigned long>(spec.player), facility, type, true));
  return orders;
}

// The value of -option as a whole number from 1 up: 0 when the option is not given, -1 (with a
// message saying it is no such what) when its text is not one.
long PositiveOption(const char* option, const char* what) {
  std::string text;
  if (!CmdLine::Get(option, text)) return 0;
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || n < 1 || n > INT32_MAX) {
    std::fprintf(stderr, "simrun: -%s %s is no %s (1 or more)\n", option, text.c_str(), what);
    return -1;
  }
  return n;
}

int runInApp(const Scenario& scenario, const std::string& dataFolder, const std::filesystem::path& workFolder,
             bool frames);

// The frame after which the match is saved, ended and loaded again (0: never).
int resumeAt = 0;
// Where a copy of that save goes (empty: nowhere).
std::string keepSavePath;
// With -frames, the pictures written: frames whose number is a multiple of it.
uint32_t pictureEvery = 1;

// Copies the save at the aliased path to keepSavePath, replacing a file there only once the
// copy is whole; false when the save cannot be read or the copy written.
bool KeepSave(const char* path) {
  ByteStreamProxy in = FilePath::OpenStream(path, SM_Read);
  if (!in) return false;
  std::vector<uint8_t> bytes(in->GetLen());
  if (in->Read(bytes.data(), bytes.size()) != bytes.size()) return false;
  ReplacementFile out(keepSavePath.c_str());
  return out.IsOpen() && out.Write(bytes.data(), bytes.size()) == bytes.size() && out.Commit();
}

// Saves the running match through the game's own save and load, as a player would: to a file
// in the player's profile folder, then ends the match and loads it again from there; false
// (with the reason on standard error) when either fails.
bool SaveAndReload() {
  const std::string path = "player:simrun.sav";
  if (GameIO::i()->saveGame(path.c_str(), ST_Normal) != 0) {
    std::fprintf(stderr, "simrun: the match could not be saved to %s\n", path.c_str());
    return false;
  }
  if (!keepSavePath.empty() && !KeepSave(path.c_str())) {
    std::fprintf(stderr, "simrun: the save cannot be kept as %s\n", keepSavePath.c_str());
    return false;
  }
  GameObj::Instance()->ExitGame();
  if (GameIO::i()->loadGame(path.c_str()) != 0 || !GameObj::IsRunning()) {
    std::fprintf(stderr, "simrun: the saved match does not load from %s\n", path.c_str());
    return false;
  }
  return true;
}

int run(const Scenario& scenario, const std::string& dataFolder, bool frames) {
  // The application object works in a folder of its own, where the match's logs and caches go;
  // it is removed afterwards.
  std::string work = (std::filesystem::temp_directory_path() / "simrun-XXXXXX").string();
  if (mkdtemp(work.data()) == nullptr) {
    std::fprintf(stderr, "simrun: no temporary working folder\n");
    return 1;
  }
  const std::filesystem::path release = std::filesystem::path(work) / "bin" / "release";
  std::error_code ec;
  std::filesystem::create_directories(release, ec);
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  int status = runInApp(scenario, dataFolder, release, frames);
  std::filesystem::current_path(cwd, ec);
  std::filesystem::remove_all(work, ec);
  return status;
}

int runInApp(const Scenario& scenario, const std::string& dataFolder, const std::filesystem::path& workFolder,
             bool frames) {
  AppObj app(workFolder.c_str());
  if (!AppInitNS::SetupArchiveManager() || !AppInitNS::SetupFilePath(dataFolder.c_str())) {
    std::fprintf(stderr, "simrun: the data tree %s cannot be mounted\n", dataFolder.c_str());
    return 1;
  }
  int status = 1;
  size_t started = 0;
  // The races first, as the application object's own start does; a game needs a current
  // player profile, here one made in the working folder.
  std::error_code ec;
  std::filesystem::create_directories(workFolder.parent_path() / "Profiles", ec);
  setenv("VR2_Root", workFolder.parent_path().parent_path().c_str(), 1);
  bool ok = taskStartup() && GameIO::startup() && AppCall::RaceInit() && PlayerProfileMan::Initialize() &&
            PlayerProfileMan::Instance()->ProfileCreate(L"simrun") &&
            PlayerProfileMan::Instance()->SetCurrentProfile(L"simrun");
  for (const AppCallName& row : kStartRows) {
    if (!ok || !runRow(row)) {
      ok = false;
      break;
    }
    ++started;
  }
  SimFleets fleets;
  if (ok) {
    // Rules of their own: no game-rules file applies, so every option keeps its default.
    const uint8_t rules[16] = {1};
    GameSettings::Restart(MD5Hash(rules));
    GameSettings& settings = *GameSettings::Instance();
    settings.setMaxPlayers(scenario.races.size());
    for (size_t p = 0; ok && p < scenario.races.size(); ++p) {
      const std::wstring name = L"player" + std::to_wstring(p);
      ok = p == 0 ? settings.SetHumanPlayer(0, scenario.races[p], 0, name.c_str(), 0)
                  : settings.SetCPUPlayer(static_cast<int>(p), scenario.races[p], static_cast<int>(p), name.c_str(), 0, 0);
    }
    GameObj::Services services;
    services.loadLevel = [&](bool fresh) {
      if (!fresh) return true;
      for (size_t p = 0; p < scenario.resources.size(); ++p) {
        Player* player = universe->getPlayer(static_cast<int>(p));
        if (player != nullptr && scenario.resources[p] >= 0)
          player->setNumResourceUnits(Player::RU::fromInt(scenario.resources[p]));
      }
      return fleets.place(scenario.fleets) && PlaceResources(scenario.asteroids);
    };
    services.fileExists = [](const char*) { return false; };
    GameObj::SetServices(services);
    if (ok && !GameObj::StartGame()) {
      std::fprintf(stderr, "simrun: the match did not start\n");
      ok = false;
    }
  }
  if (ok) {
    size_t next = 0;
    int frame = 0;
    for (; frame < scenario.steps && !GameObj::Instance()->isGameOver(); ++frame) {
      GameObj& game = *GameObj::Instance();
      const uint32_t before = universe->getFrameCount();
      for (; next < scenario.orders.size() && scenario.orders[next].frame <= frame; ++next) {
        const ScenarioOrder& spec = scenario.orders[next];
        if (spec.kind == "build") {
          for (auto& order : makeBuildOrders(spec, fleets)) game.SendOrder(std::move(order));
        } else {
          game.SendOrder(makeOrder(spec, fleets));
        }
      }
      // The match task runs until the world has taken one step.
      for (int tries = 0; universe->getFrameCount() == before && tries < 100; ++tries) game.taskFunction(UniverseUpdatePeriod);
      if (universe->getFrameCount() == before) {
        std::fprintf(stderr, "simrun: the match stopped stepping at frame %d\n", frame);
        break;
      }
      std::printf("%u %08x\n", universe->getFrameCount(), game.SyncValue());
      if (frames && !SimFrames::draw(universe->getFrameCount(), universe->getFrameCount() % pictureEvery == 0)) break;
      if (frame + 1 == resumeAt && !SaveAndReload()) break;
    }
    if (frame == scenario.steps && fleets.check(scenario.expects)) status = 0;
    if (GameObj* game = GameObj::Instance()) game->ExitGame();
  }
  GameObj::SetServices({});
  GameSettings::Shutdown();
  if (started == std::size(kStartRows))
    for (const AppCallName& row : kStopRows) runRow(row);
  PlayerProfileMan::Shutdown();
  AppCall::RaceClear();
  GameIO::shutdown();
  taskShutdown();
  AppInitNS::CleanupFilePath();
  AppInitNS::ShutdownArchiveManager();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CmdLine::Setup(argc, argv);
  dbOutputHandlerAdd(writeReport);
  const char* scenarioPath = argc > 1 && argv[argc - 1][0] != '-' ? argv[argc - 1] : nullptr;
  if (scenarioPath == nullptr) {
    std::fprintf(stderr,
                 "usage: simrun [-datapath <data folder>] [-frames <folder> [-every <n>]] [-resume <frame> [-keepsave "
                 "<file>]] <scenario.lua>\n"
                 "  the scenario sets Steps, Players, and optionally Fleets, Orders and Resources:\n"
                 "  Resources = { { type = \"Asteroid_Grey\", count = n, position = { x, y, z }, spread = s } }\n"
                 "  places n asteroids (default 1) through a ball of radius s (default 0) around position\n");
    return 2;
  }
  std::string dataFolder;
  if (!CmdLine::Get("datapath", dataFolder)) dataFolder = programFolder(argv[0]) + "/data";
  std::error_code ec;
  dataFolder = std::filesystem::absolute(dataFolder, ec).string();
  const long at = PositiveOption("resume", "frame number");
  if (at < 0) return 2;
  resumeAt = static_cast<int>(at);
  if (CmdLine::Get("keepsave", keepSavePath)) {
    if (resumeAt == 0 || keepSavePath.empty()) {
      std::fprintf(stderr, "simrun: -keepsave needs a file and -resume\n");
      return 2;
    }
    keepSavePath = std::filesystem::absolute(keepSavePath, ec).string();
  }
  const long every = PositiveOption("every", "frame count");
  if (every < 0) return 2;
  if (every > 0) pictureEvery = static_cast<uint32_t>(every);
  std::string framesFolder;
  const bool frames = CmdLine::Get("frames", framesFolder);
  if (every > 0 && !frames) {
    std::fprintf(stderr, "simrun: -every needs -frames\n");
    return 2;
  }
  if (frames) {
    // Absolute, as the match runs in a working folder of its own.
    framesFolder = std::filesystem::absolute(framesFolder, ec).string();
    std::filesystem::create_directories(framesFolder, ec);
    if (!std::filesystem::is_directory(framesFolder, ec)) {
      std::fprintf(stderr, "simrun: -frames %s is no folder\n", framesFolder.c_str());
      return 1;
    }
  }
  Scenario scenario;
  std::string error;
  if (!LoadScenario(scenarioPath, scenario, error)) {
    std::fprintf(stderr, "simrun: %s\n", error.c_str());
    return 1;
  }
  // Ship types load their meshes with their joints, as in the game, through a rendering table
  // that draws nothing, or with -frames through the game window's.
  meshRegisterMakers();
  static rndTable headless;
  if (frames) {
    StateBlockManager::startup();
    if (!SimFrames::open(framesFolder, scenario.fleets)) {
      StateBlockManager::shutdown();
      return 1;
    }
  } else {
    setupHeadlessTable(headless);
    Core::startup();
    Core::setTable(&headless);
    StateBlockManager::startup();
    StateBlockManager::i()->attachGL(&headless);
  }
  int status = 1;
  if (SimulationInstall()) {
    FogOfWar::install();
    // Models carry their render models as in the game, so a run reads the same markers and events.
    renderModelInstall();
    status = run(scenario, dataFolder, frames);
  } else {
    std::fprintf(stderr, "simrun: the game's systems could not be installed\n");
  }
  StateBlockManager::shutdown();
  if (frames)
    SimFrames::close();
  else
    Core::shutdown();
  return status;
}

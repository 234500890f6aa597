// simrun: plays a scenario headless on a data tree and prints each frame's synchronisation
// value as the game computes it (GameObj::SyncValue, which draws no random number), one line
// "<frame> <value in hex>" per frame. The same scenario on two builds (or two
// machines) must print the same lines: this is the determinism gate of a single-player match.
//
//   simrun [-datapath <data folder>] [-frames <folder> [-every <n>] [-input <file>]] [-resume <frame>[,<frame>...] [-keepsave <file>]]
//          [-save <frame>[,<frame>...]] [-level <level name>] [-fog] [-record <file> | -playback <file>]
//          [-cpu <seed>] [-aiseed <seed>] [-ailogs <folder>] [-stats <file>] [-renderseed <seed>] [-shadows <n>] [-steps <n>] <scenario.lua>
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
// frame (each frame listed), ended and loaded again from the image before it goes on, as a
// player saving and loading would; -keepsave copies that save (the last one) out of the profile
// folder, which is removed with the working folder at the end, to the file. With -save the match is saved the same way after
// each frame listed and plays on without loading: saving must not change the match. Exit
// status 0 when the
// scenario ran to its end, 1 when the scenario, the data tree or the match failed (the reason
// on standard error), 2 for a wrong command line.
//
// The pictures look down on all the fleets' start positions from high above; a scenario's
// Camera = { fleet = i, distance = d } draws them instead from d above fleet i's first living
// ship, following it (a close-up of a hull); with -input the interface's camera command draws
// them.
//
// With -input (and -frames) a script of mouse and keys per frame plays the command interface
// over the match and each picture shows its frame, heads-up layers over the scene from its
// camera command (tools/simrun/siminput.h); each order it gives prints "<frame> order <type>".
//
// With -steps n only the scenario's first n frames are played, as if it said "Steps = n" (a
// scenario with fewer Steps keeps its own): a long match's opening, recorded and played back.
//
// With -shadows n (and -frames) the match's profile has n as its graphics option "shadows",
// which its options pass on to the graphics options as the game starts, and the ships cast as
// many shadows as those allow (the card may refuse any); without it the ships cast none.
//
// With -renderseed the drawing's random stream is seeded with that seed once the match has
// started: the stream never feeds the simulation, so the checksums must stay those of the run
// without it.
//
// With -stats the game statistics' file lines as the match ends (StatLogging::FramesText,
// the lines the game's statistics file holds) are written to the file.
//
// With -fog each line also carries, after the checksum, a hash of what every player sees of
// every object that frame (FogOfWar::visibilityHash): "<frame> <value> <fog hash>", both in hex.
//
// With -record the match is recorded as the game records it and the recording kept in the
// file, with its frames' checksums beside it in "<file>.sum" (the lines simrun prints). With
// -playback the orders come from such a recording instead of the scenario, whose players,
// fleets and asteroids must be the recording's; the match ends with the recording, and each
// frame's checksum is compared with "<file>.sum" when it exists: a difference is reported
// ("Recorded game diverges at frame ...") and the exit status is 1.
//
// A scenario's player entry with "cpu = <level>" is played by a computer player (the local
// player 0 handed to one as the game does it), its random stream seeded with the scenario's
// AISeed (default 1) or -aiseed; with -ailogs <folder> their AI logs are copied into the folder
// at the end of the match, under their own names ("ailog<player>.<date>.<time>.txt"). With -cpu <seed> every computer slot of the set-up is played
// instead, from that seed. A scenario with End = "lastplayer" stops after the first frame at
// which at most one player owns a ship and prints "end <frame> winner <player>" (or
// "end <frame> draw") after the checksum lines; it fails when Steps frames pass first.
//
// With -level the match is set up as the game's "load" start does it — the default rule set,
// a skirmish, the level of that name in the rule set's level folder with its player entries'
// races and resources — and the level is built as a new game builds it, every player's starting
// fleet placed at its start point (unless the scenario says StartFleets = 0); the game set-up's
// random seed is the scenario's Seed (default 0), so a random "startlocation" falls alike on
// every run. The scenario's Players are then optional (each overrides the level's entry of its
// slot), and its Fleets, Resources and Orders play on the level.

#include <algorithm>
#include <functional>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/debug.h"
#include "core/largepages.h"
#include "game/players/statlogging.h"
#include "game/sensors/fogofwar.h"
#include "game/session/gameobj.h"
#include "game/world/universe.h"
#include "model/mesh/meshfactory.h"
#include "render/stateblockmanager.h"
#include "base/cmdline.h"
#include "scenario.h"
#include "simframes.h"
#include "siminput.h"
#include "simmatch.h"

namespace {

void writeReport(const char** lines, unsigned long count, unsigned long) {
  for (unsigned long i = 0; i < count; ++i) std::fprintf(stderr, "%s\n", lines[i]);
}

std::string programFolder(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  return exe.parent_path().string();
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

// The value of the given -option as a whole number from 0 to most into value; false (with a
// message saying it is no such what) when its text is not one.
bool WholeOption(const char* option, const char* what, long long most, long long& value) {
  std::string text;
  CmdLine::Get(option, text);
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 0 || value > most) {
    std::fprintf(stderr, "simrun: -%s %s is no %s (0 or more)\n", option, text.c_str(), what);
    return false;
  }
  return true;
}

// The frames of -option, whole numbers from 1 up separated by commas, into frames; false (with
// a message naming the text and saying it is no such what) when the option is given and its
// text is not such a list.
bool FrameList(const char* option, const char* what, std::vector<int>& frames) {
  if (!CmdLine::Exist(option)) return true;
  std::string text;
  CmdLine::Get(option, text);
  for (const char* at = text.c_str();; ++at) {
    char* end = nullptr;
    const long n = std::isdigit(static_cast<unsigned char>(*at)) ? std::strtol(at, &end, 10) : 0;
    if (n < 1 || n > INT32_MAX || (*end != ',' && *end != '\0')) {
      std::fprintf(stderr, "simrun: -%s %s is no %s (1 or more, separated by commas)\n", option, text.c_str(), what);
      return false;
    }
    frames.push_back(static_cast<int>(n));
    if (*end == '\0') return true;
    at = end;
  }
}

// The frames after which the match is saved, ended and loaded again, in any order.
std::vector<int> resumeAt;
// The frames after which the match is saved and plays on, in any order.
std::vector<int> saveAt;
// Where a copy of that save goes (empty: nowhere).
std::string keepSavePath;
// Where the game statistics' file lines go at the end of the match (empty: nowhere).
std::string statsPath;
// With -frames, the pictures written: frames whose number is a multiple of it.
uint32_t pictureEvery = 1;
// Whether each line carries the frame's visibility hash.
bool printFog = false;

// With -input, the interface over the match, released before the match ends.
struct InterfaceOverMatch {
  explicit InterfaceOverMatch(bool on) : m_on(on) {
    if (!m_on) return;
    SimInput::open();
    SimFrames::useInterface();
  }
  ~InterfaceOverMatch() {
    if (m_on) SimInput::close();
  }
  bool m_on;
};
bool playInput = false;
// With the scenario's Camera, the drawn frames look down on its fleet's first living ship
// while the match runs.
struct CloseCamera {
  CloseCamera(bool frames, const Scenario& scenario, const SimMatch& match) : m_on(frames && scenario.camera.fleet != 0) {
    if (!m_on) return;
    const int fleet = scenario.camera.fleet;
    SimFrames::follow([&match, fleet] { return match.fleets().firstShip(fleet); }, scenario.camera.distance);
  }
  ~CloseCamera() {
    if (m_on) SimFrames::follow(nullptr, 0.0f);
  }
  bool m_on;
};
// The recording asked for with -record or -playback.
SimReplay replay;

int run(const Scenario& scenario, const std::string& dataFolder, bool frames, std::function<bool()> startRenderer = {}) {
  SimMatch match(scenario, dataFolder, std::move(startRenderer), replay);
  if (!match.started()) return 1;
  const InterfaceOverMatch input(playInput);
  const CloseCamera camera(frames, scenario, match);
  while (!match.over()) {
    if (!match.step()) return 1;
    if (printFog) {
      std::printf("%u %08x %08x\n", universe->getFrameCount(), GameObj::Instance()->SyncValue(),
                  FogOfWar::visibilityHash());
    } else {
      std::printf("%u %08x\n", universe->getFrameCount(), GameObj::Instance()->SyncValue());
    }
    if (frames && !SimFrames::draw(universe->getFrameCount(), universe->getFrameCount() % pictureEvery == 0)) return 1;
    const int played = match.played();
    if (std::find(saveAt.begin(), saveAt.end(), played) != saveAt.end() && !match.save()) return 1;
    if (std::find(resumeAt.begin(), resumeAt.end(), played) != resumeAt.end() && !match.saveAndReload(keepSavePath))
      return 1;
  }
  if (match.ended()) {
    if (match.winner() == ScenarioExpect::kDraw) std::printf("end %u draw\n", universe->getFrameCount());
    else std::printf("end %u winner %d\n", universe->getFrameCount(), match.winner());
  } else if (scenario.endWithLastPlayer) {
    std::fprintf(stderr, "simrun: the match did not end within Steps (%d frames)\n", scenario.steps);
  }
  if (!statsPath.empty()) {
    const StatLogging* stats = StatLogging::Instance();
    const std::string text = stats != nullptr ? stats->FramesText() : std::string();
    std::ofstream out(statsPath, std::ios::binary | std::ios::trunc);
    out << text;
    if (text.empty() || !out.flush()) {
      std::fprintf(stderr, "simrun: the game statistics cannot be written to %s\n", statsPath.c_str());
      return 1;
    }
  }
  const bool whole = (scenario.endWithLastPlayer ? match.ended() : match.played() == scenario.steps) &&
                     match.expectationsHold();
  const bool same = match.divergedFrame() == 0;
  return match.finish() && whole && same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything fills the heap: the match's objects then lie on large pages.
  ReserveLargePageHeap();
  CmdLine::Setup(argc, argv);
  dbOutputHandlerAdd(writeReport);
  const char* scenarioPath = argc > 1 && argv[argc - 1][0] != '-' ? argv[argc - 1] : nullptr;
  if (scenarioPath == nullptr) {
    std::fprintf(stderr,
                 "usage: simrun [-datapath <data folder>] [-frames <folder> [-every <n>] [-input <file>]] [-resume <frame>[,<frame>...] "
                 "[-keepsave <file>]]\n"
                 "              [-save <frame>[,<frame>...]] [-level <level name>] [-fog]\n"
                 "              [-record <file> | -playback <file>] [-cpu <seed>] [-aiseed <seed>] [-ailogs <folder>] [-stats <file>]\n"
                 "              [-renderseed <seed>] [-shadows <n>] [-steps <n>] <scenario.lua>\n"
                 "  the scenario sets Steps, Players, and optionally Fleets, Orders and Resources:\n"
                 "  Resources = { { type = \"Asteroid_Grey\", count = n, position = { x, y, z }, spread = s } }\n"
                 "  places n asteroids (default 1) through a ball of radius s (default 0) around position;\n"
                 "  Camera = { fleet = i, distance = d } draws -frames from d above fleet i's first ship\n");
    return 2;
  }
  std::string dataFolder;
  if (!CmdLine::Get("datapath", dataFolder)) dataFolder = programFolder(argv[0]) + "/data";
  std::error_code ec;
  dataFolder = std::filesystem::absolute(dataFolder, ec).string();
  // Computer players for the scenario's computer slots, their random stream seeded with the seed.
  const long cpuSeed = PositiveOption("cpu", "seed");
  if (cpuSeed < 0) return 2;
  SimMatch::setComputerPlayerSeed(static_cast<uint32_t>(cpuSeed));
  const long renderSeed = PositiveOption("renderseed", "seed");
  if (renderSeed < 0) return 2;
  if (renderSeed > 0) SimMatch::setRenderSeed(static_cast<uint32_t>(renderSeed));
  // The seed of the scenario's named computer players, in place of its AISeed.
  if (CmdLine::Exist("aiseed")) {
    long long seed = 0;
    if (!WholeOption("aiseed", "seed", UINT32_MAX, seed)) return 2;
    SimMatch::setAISeed(static_cast<uint32_t>(seed));
  }
  if (CmdLine::Exist("ailogs")) {
    std::string folder;
    if (!CmdLine::Get("ailogs", folder) || folder.empty() || folder.front() == '-') {
      std::fprintf(stderr, "simrun: -ailogs needs a folder\n");
      return 2;
    }
    SimMatch::setAiLogFolder(std::filesystem::absolute(folder, ec).string());
  }
  if (!FrameList("resume", "frame number or list of them", resumeAt)) return 2;
  if (CmdLine::Get("keepsave", keepSavePath)) {
    if (resumeAt.empty() || keepSavePath.empty()) {
      std::fprintf(stderr, "simrun: -keepsave needs a file and -resume\n");
      return 2;
    }
    keepSavePath = std::filesystem::absolute(keepSavePath, ec).string();
  }
  if (!FrameList("save", "list of frame numbers", saveAt)) return 2;
  if (CmdLine::Exist("stats")) {
    if (!CmdLine::Get("stats", statsPath) || statsPath.empty() || statsPath.front() == '-') {
      std::fprintf(stderr, "simrun: -stats needs a file\n");
      return 2;
    }
    statsPath = std::filesystem::absolute(statsPath, ec).string();
  }
  for (auto [option, path] : {std::pair{"record", &replay.record}, std::pair{"playback", &replay.playback}}) {
    if (!CmdLine::Exist(option)) continue;
    if (!CmdLine::Get(option, *path) || path->empty() || path->front() == '-') {
      std::fprintf(stderr, "simrun: -%s needs a file\n", option);
      return 2;
    }
    *path = std::filesystem::absolute(*path, ec).string();
  }
  if (!replay.record.empty() && !replay.playback.empty()) {
    std::fprintf(stderr, "simrun: -record and -playback exclude each other\n");
    return 2;
  }
  if ((!replay.record.empty() || !replay.playback.empty()) && !resumeAt.empty()) {
    std::fprintf(stderr, "simrun: -resume plays no recording\n");
    return 2;
  }
  printFog = CmdLine::Exist("fog");
  const long every = PositiveOption("every", "frame count");
  if (every < 0) return 2;
  if (every > 0) pictureEvery = static_cast<uint32_t>(every);
  std::string framesFolder;
  const bool frames = CmdLine::Get("frames", framesFolder);
  if (every > 0 && !frames) {
    std::fprintf(stderr, "simrun: -every needs -frames\n");
    return 2;
  }
  if (CmdLine::Exist("shadows")) {
    long long count = 0;
    if (!WholeOption("shadows", "shadow count", INT32_MAX, count)) return 2;
    if (!frames) {
      std::fprintf(stderr, "simrun: -shadows needs -frames\n");
      return 2;
    }
    SimMatch::setShadowCount(static_cast<int>(count));
  }
  std::string inputPath;
  if (CmdLine::Get("input", inputPath)) {
    std::string error;
    if (!frames) {
      std::fprintf(stderr, "simrun: -input needs -frames\n");
      return 2;
    }
    if (!SimInput::load(std::filesystem::absolute(inputPath, ec).string(), error)) {
      std::fprintf(stderr, "simrun: %s\n", error.c_str());
      return 1;
    }
    playInput = true;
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
  if (CmdLine::Exist("level") && (!CmdLine::Get("level", scenario.level) || scenario.level.empty())) {
    std::fprintf(stderr, "simrun: -level needs a level name\n");
    return 2;
  }
  const long steps = PositiveOption("steps", "frame count");
  if (steps < 0) return 2;
  std::string error;
  if (!LoadScenario(scenarioPath, scenario, error)) {
    std::fprintf(stderr, "simrun: %s\n", error.c_str());
    return 1;
  }
  if (steps > 0 && steps < scenario.steps) scenario.steps = static_cast<int>(steps);
  // Ship types load their meshes with their joints, as in the game, through a rendering table
  // that draws nothing, or with -frames through the game window's.
  int status = 1;
  if (frames) {
    meshRegisterMakers();
    // The renderer starts once the data tree is mounted, as in the game, so that its shaders
    // are found before the ship types load their meshes.
    bool opened = false;
    auto startRenderer = [&] {
      opened = StateBlockManager::startup() && SimFrames::open(framesFolder, scenario.fleets);
      return opened;
    };
    if (SimMatch::installSystems()) status = run(scenario, dataFolder, true, startRenderer);
    StateBlockManager::shutdown();
    if (opened) SimFrames::close();
  } else {
    if (SimMatch::startHeadless()) status = run(scenario, dataFolder, false);
    SimMatch::stopHeadless();
  }
  return status;
}

/*
 * Runs one computer player: it owns a Lua state with the AI script, the simulation proxy and the
 * managers, and drives them on timers. The constructor makes the Lua state, Init builds the rest
 * and runs the script's "oninit", Think then runs the periodic passes, and Shutdown takes all of
 * it down in dependency order. The managers find each other through the shared record m_common,
 * which only borrows what Data owns. Squadron events from the game bus keep the managers' lists
 * current between passes. Saving writes the script's globals as Lua text, and restoring takes only
 * plain data back out of that text.
 */
#include "game/ai/cpuplayer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/gamesettings.h"
#include "app/luarulesystem.h"
#include "app/savegame/savegamedata.h"
#include "app/savegame/savestream.h"
#include "core/byteio.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/streams/ramstream.h"
#include "game/ai/cpublob.h"
#include "game/ai/cpubuildmanager.h"
#include "game/ai/cpuclassifier.h"
#include "game/ai/cpuresearchmanager.h"
#include "game/ai/resourceblob.h"
#include "game/ai/cpufleetcommand.h"
#include "game/ai/cpuhelper.h"
#include "game/ai/cpumanagers.h"
#include "game/ai/cpuresourcemanager.h"
#include "game/ai/cpuplayerquery.h"
#include "game/ai/simproxy.h"
#include "game/ai/upcalls.h"
#include "game/defs/vr2identify.h"
#include "game/players/buildqueue.h"
#include "game/players/buildrules.h"
#include "game/players/gameevents.h"
#include "game/players/gamerandom.h"
#include "game/players/player.h"
#include "game/session/order.h"
#include "game/session/senders.h"
#include "game/ships/ship.h"
#include "game/ships/shipbuildqueue.h"
#include "game/squadrons/squadron.h"
#include "game/world/universe.h"
#include "lua.h"
#include "lua/luabinding.h"
#include "lua/luaconfig.h"
#include "lua/luasteps.h"
#include "model/text/debugrender.h"

namespace {

// Shared by all computer players. While it is set it replaces the match's own seed in Init; null
// means the match seed is used.
uint32_t (*s_seedSource)() = nullptr;
// One channel serves every computer player, so a Clear by one also wipes what another has drawn.
const char kChannel[] = "CpuPlayer";

// The first squadron list entries of a player list, in order.
template <class F>
void forEachSquadron(const PlayerSquadronList* list, F&& f) {
  // The size is read again on each step and null entries are skipped. A null list counts as empty,
  // so callers can pass a player's list unchecked.
  for (uint32_t i = 0; list != nullptr && i < list->size(); ++i)
    if (Squadron* squadron = list->at(i)) f(squadron);
}

// Takes the manager made by the upcall, or builds the plain T when the upcall gives null. The
// caller owns the result either way; Init puts it straight into a unique_ptr.
template <class T>
T* makeOr(T* made, CpuCommon& common) {
  return made != nullptr ? made : new T(common);
}

}  // namespace

struct VR2CpuPlayer::Data {
  // An index into the universe's players for debug page 2. The default of -1 fails the range check
  // there, so the page stays blank until a player is chosen.
  int debugPlayer = -1;
  int debugMode = 0;
  int debugFlags = 0;
  LuaRuleSystem rules;
  LuaSimProxyLib proxyLib;
  // Must be emptied before the Lua state goes, which Shutdown does by hand. Left to the destructor
  // the order would be wrong: members die in reverse order, so lua, declared later, would be freed
  // first.
  std::vector<LuaBinding::Obj> bindings;
  // What the computer player owns; the record borrows them.
  std::unique_ptr<LuaConfig> lua;
  std::unique_ptr<SimProxy> proxy;
  std::unique_ptr<CpuClassifier> classifier;
  std::unique_ptr<CpuPlayerQuery> playerQuery;
  std::unique_ptr<CpuResourceManager> resourceManager;
  std::unique_ptr<CpuBuildManager> buildManager;
  std::unique_ptr<CpuResearchManager> researchManager;
  std::unique_ptr<CpuFleetCommand> fleetCommand;
  std::unique_ptr<CpuBlobManager> blobManager;
  std::unique_ptr<ResourceBlobManager> resourceBlobManager;
  // Stream 12 when the game has none (a computer player made outside a game).
  RandomStream ownStream{false};
  // Keeps a repeated Init from registering twice, and tells the destructor whether there is
  // anything to unregister. Shutdown leaves it set, so events can still arrive after the managers
  // are gone.
  bool registered = false;
  // Whether the "statlogging" library was really registered; Shutdown deregisters it only then.
  bool statlogging = false;
};

// Save and restore walk this one table, so both sides agree on its rows. Its length is written out
// as 6 in both calls: a new row means changing the array bound and those two numbers together.
const SaveData VR2CpuPlayer::kSaveRows[6] = {
    {"m_state", 1, 0, 0, SK_Callback, 0, &VR2CpuPlayer::saveState, &VR2CpuPlayer::restoreState},
    {"m_enabled", 1, 0, 0, SK_Callback, 0, &VR2CpuPlayer::saveFlag<&VR2CpuPlayer::m_enabled>,
     &VR2CpuPlayer::restoreFlag<&VR2CpuPlayer::m_enabled>},
    {"cp_processResource", 1, 0, 0, SK_Callback, 0, &VR2CpuPlayer::saveFlag<&VR2CpuPlayer::cp_processResource>,
     &VR2CpuPlayer::restoreFlag<&VR2CpuPlayer::cp_processResource>},
    {"cp_processMilitary", 1, 0, 0, SK_Callback, 0, &VR2CpuPlayer::saveFlag<&VR2CpuPlayer::cp_processMilitary>,
     &VR2CpuPlayer::restoreFlag<&VR2CpuPlayer::cp_processMilitary>},
    {"cp_processPassiveAbilities", 1, 0, 0, SK_Callback, 0,
     &VR2CpuPlayer::saveFlag<&VR2CpuPlayer::cp_processPassiveAbilities>,
     &VR2CpuPlayer::restoreFlag<&VR2CpuPlayer::cp_processPassiveAbilities>},
    {"m_common", 1, 0, 0, SK_Callback, 0, &VR2CpuPlayer::saveCommon, &VR2CpuPlayer::restoreCommon},
};

void VR2CpuPlayer::setSeedSource(uint32_t (*source)()) { s_seedSource = source; }
void VR2CpuPlayer::setRandomDrawForTests(uint32_t (*draw)()) { CpuCommon::setRandomDrawForTests(draw); }

// The single point through which the script's random functions draw. Every call advances the
// stream that copies of a match must keep in step, so adding, dropping or reordering a draw
// changes all later decisions.
uint32_t VR2CpuPlayer::draw() {
  return m_common.random();
}

// The Lua state is made here and not in Init. Since Shutdown destroys it and Init uses it
// unchecked, Init must not be called after Shutdown.
VR2CpuPlayer::VR2CpuPlayer(std::string script) : m_data(std::make_unique<Data>()), m_script(std::move(script)) {
  m_data->lua = std::make_unique<LuaConfig>("");
  m_data->lua->RegisterDefaultTypes();
  m_common.m_luaConfig = m_data->lua.get();
  m_data->rules.Init(m_data->lua.get());
}

// Shutdown has to run while m_data is still whole. The bus is asked for again because it may
// already be gone when the player is destroyed.
VR2CpuPlayer::~VR2CpuPlayer() {
  Shutdown();
  if (m_data->registered && GameEventSys::Instance() != nullptr) GameEventSys::Instance()->UnregisterClient(this);
}

void VR2CpuPlayer::Init(int player, const std::string& script) {
  Data& d = *m_data;
  m_playerIndex = player;
  // 1. The player and its level of difficulty.
  Player* p = universe != nullptr ? universe->getPlayer(player) : nullptr;
  // May be null when there is no universe or no such player. Methods that use the player test for
  // this, and Init still goes on.
  m_common.m_player = p;
  // Without settings or a slot for this player the level keeps the value it had.
  if (GameSettings* gs = GameSettings::Instance())
    if (const GamePlayerInfo* slot = gs->GetGPInfoFromPlayerID(static_cast<unsigned long>(player)))
      m_common.m_levelOfDifficulty = slot->difficulty;
  // 2. The event bus.
  if (GameEventSys* bus = GameEventSys::Instance(); bus != nullptr && !d.registered) {
    // From here on events can arrive. OnEvent ignores them while the record has no fleet command,
    // which is set further down.
    bus->RegisterClient(this);
    d.registered = true;
  }
  // 3. The proxy.
  d.proxy = std::make_unique<SimProxy>(p);
  m_common.m_simProxy = d.proxy.get();
  // 4. The log.
  char name[32];
  std::snprintf(name, sizeof name, "AILog%d", player);
  m_common.m_log.Create(name, "txt");
  // 5. Stream 12, seeded afresh.
  m_random = randomStreams != nullptr ? &randomStreams->stream(RS_AIPlayer) : &d.ownStream;
  // Every copy of a match (the peers of a networked game, a replay, a loaded save) must draw
  // alike, so the seed is the match's own random seed, never the clock.
  const GameSettings* settings = GameSettings::Instance();
  const uint32_t seed = s_seedSource != nullptr ? s_seedSource() : settings != nullptr ? settings->getRandomSeed() : 0u;
  // Seeding comes before the managers are made, so a draw in one of their constructors already
  // comes from the match's sequence.
  m_random->seedSet(seed);
  m_common.m_random = m_random;
  m_common.aiprintf("RandSeed: %d", static_cast<int>(seed));
  // 6. The managers.
  const AiUpCalls& make = aiUpCalls();
  d.classifier = std::make_unique<CpuClassifier>(p, *d.lua, d.proxy.get());
  d.playerQuery.reset(makeOr(make.makePlayerQuery(m_common), m_common));
  d.resourceManager.reset(makeOr(make.makeResourceManager(m_common), m_common));
  d.buildManager.reset(makeOr(make.makeBuildManager(m_common), m_common));
  d.researchManager.reset(makeOr(make.makeResearchManager(m_common), m_common));
  d.fleetCommand.reset(makeOr(make.makeFleetCommand(m_common), m_common));
  d.blobManager.reset(makeOr(make.makeBlobManager(m_common), m_common));
  d.resourceBlobManager.reset(makeOr(make.makeResourceBlobManager(m_common), m_common));
  // The record is filled only after every manager exists. A manager's constructor therefore must
  // not reach for another manager through the record; work that needs the others belongs in a
  // later step such as PostInit or Initialize.
  m_common.m_classifier = d.classifier.get();
  m_common.m_playerQuery = d.playerQuery.get();
  m_common.m_resourceManager = d.resourceManager.get();
  m_common.m_buildManager = d.buildManager.get();
  m_common.m_researchManager = d.researchManager.get();
  m_common.m_fleetCommand = d.fleetCommand.get();
  m_common.m_blobManager = d.blobManager.get();
  m_common.m_resourceBlobManager = d.resourceBlobManager.get();
  // 7. The script.
  const std::string& asked = script.empty() ? m_script : script;
  // A script that is named but not on disk falls back to the default in the same way as an empty
  // name. The argument wins over the name given to the constructor.
  const std::string path = !asked.empty() && FilePath::FileExists(asked.c_str()) ? asked : kDefaultScript;
  // 8. The state's functions.
  Init_LuaLibs();
  // 9 and 10. A script that does not load or has no "oninit" leaves this computer player idle.
  if (!d.lua->LoadFile(path.c_str())) {
    dbTracef("CPUPLAYER -- Error in loading AI lua script (%s)", path.c_str());
    m_enabled = false;
    return;
  }
  lua_State* L = d.lua->GetState();
  // The stack height is remembered and put back after the call, so whatever a missing or failing
  // "oninit" leaves behind is dropped.
  const int top = lua_gettop(L);
  lua_getglobal(L, "oninit");
  // An error raised inside "oninit" ends in the same branch as a missing function, although the
  // trace only speaks of a missing one.
  const bool called = lua_isfunction(L, -1) && lua_call(L, 0, 0) == 0;
  lua_settop(L, top);
  if (!called) {
    dbTracef("CPUPLAYER -- error in CPUPlayer: oninit() function was not found in CPU script (%s)", path.c_str());
    m_enabled = false;
    return;
  }
  // 11 and 12.
  Init_Squadrons();
  d.resourceManager->PostInit();
  d.fleetCommand->Initialize();
}

// Fills the Lua state with what the script may call. It needs the proxy from Init and must run
// before the file is loaded, since code at the top level of the script may already use these
// names.
void VR2CpuPlayer::Init_LuaLibs() {
  Data& d = *m_data;
  LuaConfig* s = d.lua.get();
  const VR2CpuPlayer* self = this;
  s->RegisterDefaultLibs(LuaConfig::kLibBase | LuaConfig::kLibIo);
  // The script runs again every think: each call of it gets the per-call budget.
  LuaSetStepBudget(s->GetState(), LuaSteps::kFrameCall);
  s->SetNumber("LT_TABLE", LuaConfig::LT_TABLE);
  s->SetNumber("LT_NUMBER", LuaConfig::LT_NUMBER);
  s->SetNumber("LT_STRING", LuaConfig::LT_STRING);
  d.statlogging = s->RegisterLibrary("statlogging");
  d.bindings.push_back(LuaBinding::Bind(s, "aitrace", this, &VR2CpuPlayer::aitrace, ""));
  d.bindings.push_back(LuaBinding::Bind(s, "getRace", self, &VR2CpuPlayer::getRace, ""));
  d.bindings.push_back(LuaBinding::Bind(s, "getLevelOfDifficulty", self, &VR2CpuPlayer::getLevelOfDifficulty, ""));
  d.bindings.push_back(LuaBinding::Bind(s, "setLevelOfDifficulty", this, &VR2CpuPlayer::setLevelOfDifficulty, ""));
  d.bindings.push_back(LuaBinding::Bind(s, "gameTime", self, &VR2CpuPlayer::gameTime, ""));
  d.bindings.push_back(LuaBinding::Bind(s, "RandomRange", this, &VR2CpuPlayer::RandomRange, ""));
  d.bindings.push_back(LuaBinding::Bind(s, "Rand", this, &VR2CpuPlayer::Rand, ""));
  d.bindings.push_back(LuaBinding::Bind(s, "RemoveLeastNeededItem", this, &VR2CpuPlayer::RemoveLeastNeededItem, ""));
  d.proxyLib.Bind(*s, *d.proxy);
  s->SetNumber("Race_Ulmoreth", 1);
  s->SetNumber("Race_Droth", 2);
  // The state is given the addresses of the three switches that Think tests before each phase, so
  // the fields have to stay in place as long as the state lives.
  s->AddBool(&cp_processResource, "cp_processResource");
  s->AddBool(&cp_processMilitary, "cp_processMilitary");
  s->AddBool(&cp_processPassiveAbilities, "cp_processPassiveAbilities");
}

bool VR2CpuPlayer::isAllied(const Player* other) const { return CpuIsAllied(m_common.m_player, other); }

// Hands over the squadrons that existed before this player began listening; later ones come
// through OnEvent. Own squadrons are taken awake and sleeping, those of players not allied only
// awake.
void VR2CpuPlayer::Init_Squadrons() {
  Player* p = m_common.m_player;
  if (p == nullptr || universe == nullptr) return;
  forEachSquadron(p->getAwakeSquadrons(), [this](Squadron* s) { AddSquadron(s); });
  forEachSquadron(p->getSleepingSquadrons(), [this](Squadron* s) { AddSquadron(s); });
  for (uint32_t j = 0; j < universe->playerCount(); ++j) {
    const Player* other = universe->getPlayer(static_cast<int>(j));
    if (other == nullptr || isAllied(other)) continue;
    forEachSquadron(other->getAwakeSquadrons(), [this](Squadron* s) { m_common.m_fleetCommand->AddEnemySquadron(s); });
  }
}

// Both managers must hear of every squadron, so additions go through here and removals through
// RemoveSquadron. The null tests cover calls made after Shutdown.
void VR2CpuPlayer::AddSquadron(Squadron* squadron) {
  if (m_common.m_resourceManager != nullptr) m_common.m_resourceManager->newSquadron(squadron);
  if (m_common.m_fleetCommand != nullptr) m_common.m_fleetCommand->AddSquadron(squadron);
}

void VR2CpuPlayer::RemoveSquadron(Squadron* squadron) {
  if (m_common.m_resourceManager != nullptr) m_common.m_resourceManager->removeSquadron(squadron);
  if (m_common.m_fleetCommand != nullptr) m_common.m_fleetCommand->RemoveSquadron(squadron);
}

// Can be called twice: a missing Lua state marks the work as done, which is how the destructor may
// follow an explicit call. The order is the point: rules and managers go first, then the bindings
// into the state, then the proxy its library was bound to, and the state itself last. Each
// borrowed pointer in the record is cleared as well, since other methods test those to learn
// whether the managers exist.
void VR2CpuPlayer::Shutdown() {
  Data& d = *m_data;
  if (!d.lua) return;
  d.rules.Shutdown();
  d.classifier.reset();
  d.resourceManager.reset();
  d.buildManager.reset();
  d.researchManager.reset();
  d.fleetCommand.reset();
  d.blobManager.reset();
  d.playerQuery.reset();
  d.resourceBlobManager.reset();
  m_common.m_classifier = nullptr;
  m_common.m_resourceManager = nullptr;
  m_common.m_buildManager = nullptr;
  m_common.m_researchManager = nullptr;
  m_common.m_fleetCommand = nullptr;
  m_common.m_blobManager = nullptr;
  m_common.m_playerQuery = nullptr;
  m_common.m_resourceBlobManager = nullptr;
  if (d.statlogging) d.lua->DeRegisterLibrary("statlogging");
  d.statlogging = false;
  d.bindings.clear();
  d.proxyLib.UnBind();
  d.proxy.reset();
  m_common.m_simProxy = nullptr;
  d.lua.reset();
  m_common.m_luaConfig = nullptr;
}

// Adds the frame time to two separate timers, one for decisions about every 2 seconds and one for
// cleanup about every half second. Time does not build up while the player is disabled or a
// cinematic plays.
void VR2CpuPlayer::Think(float seconds) {
  if (!m_enabled || !m_data->lua || aiUpCalls().isCinematicPlaying()) return;
  m_decisionTime += seconds;
  m_cleanupTime += seconds;
  // The limit lies just under 2 so that a sum left slightly short by float rounding still counts.
  // The timer goes back to zero and carries nothing over: a single step of 5 seconds gives one
  // pass, with 5 handed to the rules, not two passes.
  if (m_decisionTime > 1.9999f) {
    CpuCommon& c = m_common;
    // One test stands for all managers, because Init creates and Shutdown drops them together.
    // Collecting data comes first so that the rules and the updates below work on the present
    // state of the world.
    if (c.m_blobManager != nullptr) {
      c.m_blobManager->Update();
      c.m_fleetCommand->CleanupAndDataCollectionPhase();
      c.m_resourceManager->HouseKeeping();
    }
    // The rules run before the managers' updates, so a switch or demand the script changes now
    // takes effect in this same pass.
    m_data->rules.RunRules(m_decisionTime);
    if (c.m_resourceManager != nullptr) {
      if (cp_processResource) c.m_resourceManager->Update();
      if (cp_processMilitary) c.m_fleetCommand->Update();
      if (cp_processPassiveAbilities) c.m_fleetCommand->UpdatePassiveAbilities();
    }
    m_decisionTime = 0.0f;
    ++m_decisionPasses;
  }
  if (m_cleanupTime > 0.4999f) {
    if (m_common.m_fleetCommand != nullptr) m_common.m_fleetCommand->CleanUp();
    DebugDisplay();
    m_cleanupTime = 0.0f;
    ++m_cleanups;
  }
}

// Sorts squadron events by whose they are: own ones update the managers, those of allies are
// dropped, and the rest change the list of attack targets. It does not look at m_enabled, so an
// idle computer player goes on tracking squadrons.
void VR2CpuPlayer::OnEvent(const GameEventSys::Event& event) {
  CpuCommon& c = m_common;
  if (event.m_player == nullptr || c.m_fleetCommand == nullptr) return;
  Squadron* squadron = nullptr;
  int32_t status = -1;
  switch (event.m_type) {
    case GE_AddSquadronToPlayer:
      squadron = static_cast<const GameEvent_AddSquadronToPlayer&>(event).m_squadron;
      break;
    case GE_RemoveSquadronFromPlayer:
      squadron = static_cast<const GameEvent_RemoveSquadronFromPlayer&>(event).m_squadron;
      break;
    case GE_HyperspaceStatus:
      squadron = static_cast<const GameEvent_HyperspaceStatus&>(event).m_squadron;
      status = static_cast<const GameEvent_HyperspaceStatus&>(event).m_kind;
      break;
    default:
      return;
  }
  if (event.m_player == c.m_player) {
    if (event.m_type == GE_AddSquadronToPlayer) {
      AddSquadron(squadron);
    } else if (event.m_type == GE_RemoveSquadronFromPlayer) {
      RemoveSquadron(squadron);
    } else {
      // Every hyperspace status of an own squadron is passed on, with true for status 0 alone.
      c.m_fleetCommand->HyperspaceSquadron(squadron, status == 0);
    }
    return;
  }
  if (isAllied(event.m_player)) return;
  if (event.m_type == GE_AddSquadronToPlayer) {
    c.m_fleetCommand->AddEnemySquadron(squadron);
  } else if (event.m_type == GE_RemoveSquadronFromPlayer) {
    c.m_fleetCommand->RemoveAttackTarget(squadron);
  } else if (status == 0) {
    c.m_fleetCommand->RemoveAttackTarget(squadron);
  } else if (status == 2) {
    c.m_fleetCommand->AddEnemySquadron(squadron);
  }
}

void VR2CpuPlayer::OrderReceived(const Order& order) {
  if (m_common.m_simProxy != nullptr) m_common.m_simProxy->OrderReceived(order);
}

// ---- the script functions ---------------------------------------------------------------------------

void VR2CpuPlayer::aitrace(const char* text) { m_common.aitrace(text); }

int VR2CpuPlayer::getRace() const {
  // The answer 0 for a missing player equals neither of the race numbers given to the script, 1
  // and 2.
  return m_common.m_player != nullptr ? static_cast<int>(m_common.m_player->getRaceID()) : 0;
}

// Levels outside 0 to 2 are ignored. The record and the script's g_LOD are set together so that
// both sides see the same level.
void VR2CpuPlayer::setLevelOfDifficulty(int level) {
  if (level < 0 || level > 2) return;
  m_common.m_levelOfDifficulty = level;
  // Called from the script too, where the stack's top is no table: the global is set raw.
  if (m_common.m_luaConfig != nullptr) {
    lua_State* L = m_common.m_luaConfig->GetState();
    lua_pushnumber(L, level);
    lua_setglobal(L, "g_LOD");
  }
}

float VR2CpuPlayer::gameTime() const { return universe != nullptr ? universe->getTotalTime() : 0.0f; }

// Scales a 32-bit draw by 2 to the power of 32, in double to keep its low bits. With low 2, high 4
// and a draw of 2147483648 the answer is 2 + 2 * 0.5 = 3.
float VR2CpuPlayer::RandomRange(float low, float high) {
  const double r = draw();
  return static_cast<float>(low + (static_cast<double>(high) - low) * r / 4294967296.0);
}

double VR2CpuPlayer::Rand(double n) {
  // The draw comes before the bound is checked, so each call uses up exactly one number whatever n
  // is. The bound is cut to a whole number: a draw of 17 gives 2 for n = 5, and 1 for n = 2.9. A
  // bound that is not a number also answers 0.
  const uint32_t r = draw();
  // A bound below 1 (0 above all) has no remainder to give: it answers 0.
  if (!(n >= 1.0) || n > 4294967295.0) return 0.0;
  return static_cast<double>(r % static_cast<uint32_t>(n));
}

// Sends at most one retire order per call and returns whether it sent one. A missing player leaves
// the list null, so the loop, which uses the player unchecked, is never entered.
bool VR2CpuPlayer::RetireSubSystems() {
  const Player* p = m_common.m_player;
  const CpuClassifier* classes = m_common.m_classifier;
  const PlayerSquadronList* list = p != nullptr ? p->getBuildQueueSquadrons() : nullptr;
  if (classes == nullptr) return false;
  // The first subsystem of a build ship's first ship that the script counts as not critical.
  for (uint32_t i = 0; list != nullptr && i < list->size(); ++i) {
    const Squadron* squadron = list->at(i);
    const Ship* ship = squadron != nullptr ? squadron->getFirstShip() : nullptr;
    if (ship == nullptr) continue;
    Selection fitted;
    cpuAbilityView().subSystemsOf(*ship, fitted);
    for (uint32_t k = 0; k < fitted.size(); ++k) {
      Sob* sub = fitted[k];
      // Subsystems that cannot be selected are passed over before the script's class is asked for.
      if (sub == nullptr || sub->isLocalFlagSet(Sob::LocalNotSelectable)) continue;
      if (!classes->isOfClass(Vr2Identify::Hash(cpuAbilityView().subSystemTypeName(*sub)), CpuClassifier::eNonCriticalSubSys))
        continue;
      Selection one;
      one.push_back(sub);
      sendRetireSubSystemsOrder(one, static_cast<unsigned long>(p->getPlayerIndex()));
      return true;
    }
  }
  return false;
}

// Frees resources by giving up one thing per call, tried in a fixed order: research, then a
// subsystem, then a build job. Each step returns once it has acted, and a later one is reached
// only when those before it found nothing to drop.
void VR2CpuPlayer::RemoveLeastNeededItem() {
  CpuCommon& c = m_common;
  Player* p = c.m_player;
  if (p == nullptr || c.m_simProxy == nullptr) return;
  // 1. The first active research goes, unless it is an ability upgrade nearly done.
  if (c.m_simProxy->IsResearchBusy()) {
    CpuResearchView::ActiveItem item;
    if (cpuResearchView().firstActive(*p, item)) {
      // A cost of 0 counts as paid in full.
      const int32_t percent = item.cost > 0 ? item.paid * 100 / item.cost : 100;
      // All three conditions must hold to spare the item. An upgrade of cost 1000 with 750 paid is
      // at 75 percent with 250 left and is kept; one of cost 2000 with 1500 paid is also at 75
      // percent but has 500 left, so it is cancelled.
      const bool nearlyDone = item.upgradeType == 1 && percent >= 70 && item.cost - item.paid <= 300;
      if (!nearlyDone) {
        c.m_researchManager->CancelResearch(item.id);
        return;
      }
    }
  }
  // 2. A non-critical subsystem.
  if (RetireSubSystems()) return;
  // 3. The build job of the highest score.
  const PlayerSquadronList* list = p->getBuildQueueSquadrons();
  const BuildJob* best = nullptr;
  const Ship* bestShip = nullptr;
  float bestScore = -3.4e38f;
  for (uint32_t i = 0; list != nullptr && i < list->size(); ++i) {
    const Squadron* squadron = list->at(i);
    const Ship* ship = squadron != nullptr ? squadron->getFirstShip() : nullptr;
    const BuildQueue* queue = ship != nullptr ? ShipBuildQueue::of(ship) : nullptr;
    if (queue == nullptr || queue->getJobs().empty()) continue;
    // Only the job at the front of each ship's queue is compared, so one ship offers at most one
    // candidate.
    const BuildJob& job = *queue->getJobs().front();
    const BuildJobType* type = job.m_jobTypeOwner;
    const int32_t cost = type != nullptr ? type->originalCost : 0;
    const int32_t paid = cost - job.m_costLeft.whole();
    const int32_t percent = cost > 0 ? paid * 100 / cost : 100;
    const bool subSystem = type != nullptr && type->m_pBuildData != nullptr && type->buildType() == BT_SubSystem;
    const float demand = c.m_buildManager->Demand(type != nullptr ? type->typeIdToBuild : 0, subSystem);
    // A high score means much already paid, little demand and a job near its end. With cost 800,
    // paid 400 and demand 0.5 the score is 1 - 0.5 - 1 = -0.5; fully paid it is 2 - 0.5 - 0 = 1.5,
    // so that job would be chosen first.
    const float score = static_cast<float>(paid) / 400.0f - demand - static_cast<float>(100 - percent) / 50.0f;
    // The first candidate is taken whatever its score, and on a tie the earlier one stays.
    if (best == nullptr || score > bestScore) {
      best = &job;
      bestShip = ship;
      bestScore = score;
    }
  }
  if (best == nullptr) return;
  const uint32_t jobId = best->m_id;
  const BuildOrder cancel(static_cast<unsigned long>(p->getPlayerIndex()), bestShip->getSobID(), jobId, false);
  c.m_simProxy->SendOrder(cancel);
  c.aiprintf("CancelBuild:%d", static_cast<int>(jobId));
}

// ---- debugging ---------------------------------------------------------------------------------------

int VR2CpuPlayer::getDebugMode() const { return m_data->debugMode; }

void VR2CpuPlayer::setDebugMode(int mode) {
  m_data->debugMode = mode;
  // DebugDisplay returns early in mode 0 and the channel does not clear itself, so the last page
  // would stay on screen without this.
  if (mode == 0) DebugRender::Clear(kChannel);
}
void VR2CpuPlayer::setDebugPlayer(int player) { m_data->debugPlayer = player; }
void VR2CpuPlayer::setDebugFlag(int flags) { m_data->debugFlags = flags; }
int VR2CpuPlayer::getDebugFlag() const { return m_data->debugFlags; }
// True only when every bit of the mask is set: flags 1 with mask 3 gives false, and a mask of 0
// gives true.
bool VR2CpuPlayer::isDebugFlagSet(int mask) const { return (m_data->debugFlags & mask) == mask; }

void VR2CpuPlayer::DebugDisplay() {
  const Data& d = *m_data;
  CpuCommon& c = m_common;
  if (d.debugMode == 0 || c.m_resourceManager == nullptr) return;
  DebugRender::Clear(kChannel);
  // The page is redrawn only about twice a second, from Think's cleanup step, so it has to outlast
  // the frames in between.
  DebugRender::SetAutoClear(kChannel, false);
  constexpr float kTop = 0.825f;
  switch (d.debugMode) {
    case 1: {
      DebugRender::Text2D title;
      title.x = 0.1f;
      title.y = 0.8f;
      title.colour = vector4(1.0f, 0.5f, 0.8f, 1.0f);
      title.setText("OverviewMode");
      DebugRender::Draw(title, kChannel);
      float y = c.m_resourceManager->DebugOverview(0.8f);
      // Each part returns the height at which it ended, and the next starts 0.025 below it: an end
      // at 0.6 puts the build part at 0.575.
      y = c.m_buildManager->DebugOverview(y - 0.025f);
      c.m_researchManager->DebugOverview(y - 0.025f);
      break;
    }
    case 2:
      if (universe != nullptr && d.debugPlayer >= 0 && static_cast<uint32_t>(d.debugPlayer) < universe->playerCount())
        c.m_classifier->DebugStats(d.debugPlayer, kTop);
      break;
    case 3:
      c.m_resourceManager->DebugStats(kTop);
      break;
    case 4:
      c.m_blobManager->DebugStats(kTop);
      break;
    case 5:
      c.m_fleetCommand->DebugStats(kTop);
      break;
    case 6:
      c.m_buildManager->DebugStats(kTop);
      break;
    case 7:
      c.m_researchManager->DebugStats(kTop);
      break;
    default:
      break;
  }
  // These bits add to the page chosen by the mode and can be combined: 5 draws the blobs and the
  // fleet command. They do nothing in mode 0, which has returned above.
  if ((d.debugFlags & 1) != 0) c.m_blobManager->Debug();
  if ((d.debugFlags & 2) != 0) c.m_resourceBlobManager->Debug();
  if ((d.debugFlags & 4) != 0) c.m_fleetCommand->Debug();
  if ((d.debugFlags & 8) != 0) c.m_resourceManager->Debug();
  if ((d.debugFlags & 16) != 0) c.m_fleetCommand->Debug_Targets();
}

// ---- saving ---------------------------------------------------------------------------------------------

bool VR2CpuPlayer::Save(SaveGameData* data, SaveType type) { return save(data, type); }
bool VR2CpuPlayer::Restore(SaveGameData* data) { return restore(data); }

// After Shutdown nothing is written and restore reads nothing, so the player must be in the same
// condition on both sides for the stream to line up.
bool VR2CpuPlayer::save(SaveGameData* data, SaveType type) {
  if (!m_data->lua) return true;
  return saveDescribed(data, type, "VR2CpuPlayer", kSaveRows, 6);
}

bool VR2CpuPlayer::restore(SaveGameData* data) {
  if (!m_data->lua) return true;
  return restoreDescribed(data, "VR2CpuPlayer", kSaveRows, 6);
}

namespace {
// The pointer must go back through Saveable, the type it had when it became a void pointer. With
// several base classes, a direct cast to VR2CpuPlayer could give a wrong address.
VR2CpuPlayer& self(void* field) { return *static_cast<VR2CpuPlayer*>(static_cast<Saveable*>(field)); }
}  // namespace

// Writes a length of four bytes, high byte first, and then the script's globals as text with a
// closing zero byte that the length includes: ten characters are stored as length 11. When
// StartSave fails the text is that zero byte alone, which restores as an empty script that changes
// nothing.
bool VR2CpuPlayer::saveState(void* field, SaveGameData* data, SaveType) {
  LuaConfig& lua = *self(field).m_data->lua;
  RamStream text;
  if (!text.Open(4096)) return data->fail("no memory for the script state of a computer player");
  const bool written = lua.StartSave(&text);
  if (written) {
    // Unsorted: the sorted form writes table fields, which do not run as statements.
    lua.SaveAll(true, false);
    lua.EndSave();
  }
  const char zero = '\0';
  text.Write(&zero, 1);
  const unsigned long length = text.GetPos();
  SaveStream& s = *data->stream();
  uint8_t word[4];
  ByteWriter(word, 4).U32BE(static_cast<uint32_t>(length));
  s.writeEntry(word, 4);
  s.writeEntry(text.GetBuffer(), static_cast<unsigned>(length));
  return true;
}

bool VR2CpuPlayer::restoreState(void* field, SaveGameData* data) {
  VR2CpuPlayer& cpu = self(field);
  SaveStream& s = *data->stream();
  uint8_t word[4];
  if (!s.readEntry(word, 4)) return false;
  const uint32_t length = ByteReader(word, 4).U32BE();
  // The length comes from the file, so it is held against the bytes left before a string of that
  // size is allocated.
  if (!s.canHold(length, 1)) return data->fail("the script state length %u of a computer player is larger than the bytes left", length);
  std::string text(length, '\0');
  if (length > 0 && !s.readEntry(text.data(), length)) return false;
  // The text ends in the zero byte the save added.
  const std::size_t used = std::strlen(text.c_str());
  std::string error;
  if (!CpuRestoreScriptState(*cpu.m_data->lua, text.data(), used, &error))
    return data->fail("the script state of computer player %d does not restore: %s", cpu.m_playerIndex, error.c_str());
  return true;
}

// One body serves all the switches, with the field chosen at compile time by its member pointer.
// Each is stored as one byte, 0 or 1.
template <bool VR2CpuPlayer::*Flag>
bool VR2CpuPlayer::saveFlag(void* field, SaveGameData* data, SaveType) {
  const uint8_t byte = self(field).*Flag ? 1 : 0;
  return data->stream()->writeEntry(&byte, 1);
}

template <bool VR2CpuPlayer::*Flag>
bool VR2CpuPlayer::restoreFlag(void* field, SaveGameData* data) {
  uint8_t byte = 0;
  if (!data->stream()->readEntry(&byte, 1)) return false;
  // Any byte other than 0 counts as true. After a failed read the flag keeps its old value.
  self(field).*Flag = byte != 0;
  return true;
}

bool VR2CpuPlayer::saveCommon(void* field, SaveGameData* data, SaveType type) {
  return data->writeSaveable("m_common", &self(field).m_common, type);
}

bool VR2CpuPlayer::restoreCommon(void* field, SaveGameData* data) {
  return data->readSaveable("m_common", &self(field).m_common);
}

// ---- restoring a script state by data only --------------------------------------------------------------

namespace {

// Limits how deep tables may nest. It also ends the walk through a table that contains itself:
// such a value counts as no data and is not restored.
constexpr int kMaxDepth = 64;

// Whether the value at index of L holds only numbers, strings and tables of these.
bool isData(lua_State* L, int index, int depth) {
  const int type = lua_type(L, index);
  if (type == LUA_TNUMBER || type == LUA_TSTRING) return true;
  if (type != LUA_TTABLE || depth >= kMaxDepth) return false;
  // A relative index is made absolute before anything is pushed. With five values on the stack, -1
  // becomes 5; left as it was, it would mean the nil pushed next.
  const int t = index < 0 ? lua_gettop(L) + index + 1 : index;
  bool ok = true;
  lua_pushnil(L);
  // The walk goes on to its end even after a value has failed, because lua_next takes its key off
  // the stack only when the table is finished.
  while (lua_next(L, t) != 0) {
    ok = ok && isData(L, -2, depth + 1) && isData(L, -1, depth + 1);
    lua_settop(L, -2);
  }
  return ok;
}

// Pushes onto to a copy of the data value at index of from.
void pushCopy(lua_State* from, int index, lua_State* to) {
  switch (lua_type(from, index)) {
    case LUA_TNUMBER:
      lua_pushnumber(to, lua_tonumber(from, index));
      return;
    case LUA_TSTRING:
      lua_pushlstring(to, lua_tostring(from, index), lua_strlen(from, index));
      return;
    default:
      break;
  }
  // Recurses without a depth test of its own, so it may be called only for values isData has
  // accepted. A table reached by two paths is copied twice and is no longer shared afterwards.
  const int t = index < 0 ? lua_gettop(from) + index + 1 : index;
  lua_newtable(to);
  lua_pushnil(from);
  while (lua_next(from, t) != 0) {
    pushCopy(from, -2, to);
    pushCopy(from, -1, to);
    // The copied key and value lie above the new table, hence -3. Popping one from the source
    // afterwards leaves the key that lua_next needs to go on.
    lua_rawset(to, -3);
    lua_settop(from, -2);
  }
}

// Hands the source state to copyGlobals, which as a Lua C function gets only the target state. It
// is set just for the duration of that call, so only one restore can run at a time.
lua_State* s_copyFrom = nullptr;

// Runs in the target state inside a protected call: assigns the source's data globals.
int copyGlobals(lua_State* to) {
  lua_State* from = s_copyFrom;
  lua_getglobals(from);
  const int globals = lua_gettop(from);
  lua_pushnil(from);
  while (lua_next(from, globals) != 0) {
    // The key's type is tested before lua_tostring, which turns a number into a string in place
    // and would upset lua_next.
    if (lua_type(from, -2) == LUA_TSTRING && isData(from, -1, 0)) {
      const std::string name = lua_tostring(from, -2);
      lua_getglobal(to, name.c_str());
      const bool function = lua_isfunction(to, -1);
      lua_settop(to, -2);
      // Names starting with an underscore are left alone, and so is any name that holds a function
      // in the target. Saved data therefore cannot replace a function of the loaded script or the
      // library.
      if (!name.empty() && name[0] != '_' && !function) {
        pushCopy(from, -1, to);
        lua_setglobal(to, name.c_str());
      }
    }
    lua_settop(from, -2);
  }
  lua_settop(from, globals - 1);
  return 0;
}

}  // namespace

// Runs the text in a bare state without libraries and then copies only numbers, strings and tables
// into the live one, so nothing in the text executes in the player's own state. It needs the
// script to be loaded already, as the functions found there decide which names are skipped.
// Globals assigned before one refuses its value stay assigned, though the result is false.
bool CpuRestoreScriptState(LuaConfig& state, const char* text, std::size_t length, std::string* error) {
  lua_State* bare = lua_open(0);
  if (bare == nullptr) {
    if (error != nullptr) *error = "no memory for a state";
    return false;
  }
  // Saved text is outside input: a loop in it fails the restore instead of hanging the load.
  LuaSetStepBudget(bare, LuaSteps::kLoad);
  const bool ran = lua_dobuffer(bare, text, length, "saved script state") == 0;
  bool copied = false;
  if (ran) {
    lua_State* L = state.GetState();
    const int top = lua_gettop(L);
    s_copyFrom = bare;
    // Copying runs as a call inside the target state, so an error raised by an assignment comes
    // back as a result that is not 0.
    lua_pushcclosure(L, &copyGlobals, 0);
    copied = lua_call(L, 0, 0) == 0;
    s_copyFrom = nullptr;
    lua_settop(L, top);
  }
  // Closed only after the copy, which reads straight from this state; the pushed strings are the
  // target's own by then.
  lua_close(bare);
  if (error != nullptr) *error = !ran ? "the text calls a function or is no Lua" : !copied ? "a global refused its value" : "";
  return ran && copied;
}

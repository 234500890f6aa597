/*
 * Turns game events of the local player into speech, steered by Lua scripts. The constructor loads
 * the scripts, binds the functions they may call, reads their tables into weight classes and
 * chatter events, and runs Chatter_Init. From then on OnEvent maps an event to a number, lets a
 * weight gate and three filters decide by chance, distance and time, and queues the event. Queuing
 * either sends a line to the sound manager or calls a script function, which can send lines
 * through the bound calls. The event's position and its valid flag are shared by mapping, filters
 * and calls, and hold for one event at a time.
 */
#include "game/chatter/soundeventhandler.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/debug.h"
#include "core/filepath.h"
#include "game/defs/familylistmgr.h"
#include "game/players/gamerandom.h"
#include "game/players/player.h"
#include "game/view/camera/cameracommand.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"
#include "lua.h"
#include "lua/luabinding.h"
#include "lua/luaconfig.h"
#include "sound/soundmanager.h"

namespace {

constexpr const char* kScriptPattern = "data:soundscripts\\speechlogic\\*.lua";
// The file search returns bare names, so the constructor puts this folder in front before loading.
constexpr const char* kScriptFolder = "data:soundscripts\\speechlogic\\";
// The string library alone.
constexpr int kStringLibrary = 4;
// Lines the handler queues wait this long after their patch last started.
constexpr float kRepeatGap = 5.0f;
// The script's modifier stays within what 32 bits hold after the gate's multiplication.
constexpr double kModifierMax = 65535.0 * SoundEventHandler::kModifierOne;

// The position in the list is the event number: entry 22, CE_CMD_CONSTRUCTIONCOMPLETE, is what the
// mapping yields for finished building. Each name becomes a Lua global of that value for the
// scripts' id keys, so inserting or moving one shifts the meaning of every number after it.
constexpr const char* kChatterNames[SoundEventHandler::kChatterEvents] = {
    "CE_CMD_MOVE", "CE_CMD_WPMOVE", "CE_CMD_MOVETOSOB", "CE_CMD_IDLE", "CE_CMD_RESOURCE", "CE_CMD_CAPTURE",
    "CE_CMD_ATTACK", "CE_CMD_LAUNCH", "CE_CMD_GUARD", "CE_CMD_DOCK", "CE_CMD_PARADE", "CE_CMD_RETIRE",
    "CE_CMD_COULDNOT", "CE_CMD_CLOAKON", "CE_CMD_CLOAKOFF", "CE_CMD_CLOAKPOWEROUT", "CE_CMD_CLOAKLOWPOWER",
    "CE_CMD_TACTICSCHANGE", "CE_CMD_RANGECHANGE", "CE_CMD_RANCEFORCECHANGE", "CE_CMD_HOTKEYGRP",
    "CE_CMD_SHIPSELECTED", "CE_CMD_CONSTRUCTIONCOMPLETE", "CE_CMD_CONSTRUCTIONSTARTED", "CE_CMD_RESOURCESDEPLETED",
    "CE_CMD_STRIKEGROUPFORMED", "CE_STS_RETALIATING", "CE_STS_UNDERFIRENEEDORDERS", "CE_STS_ATTACKCOMPLETE",
    "CE_STS_CAPTURECOMPLETE", "CE_STS_CAPTUREFAILED", "CE_STS_REPAIRS", "CE_STS_SHIPDESTROYED",
    "CE_STS_COLLECTORFULL", "CE_STS_RESOURCESTRANSFERRED", "CE_STS_SHIPDOCKED", "CE_STS_LIGHTDAMAGE",
    "CE_STS_HEAVYDAMAGE", "CE_STS_DAMAGED", "CE_STS_INMINEFIELD", "CE_STS_CRITICALDAMAGE", "CE_STS_BATTLEMOMENTUM",
    "CE_CMD_HYPERSPACE", "CE_CMD_HYPERSPACEFORMGATE", "CE_CMD_HYPERSPACEGATELINKED", "CE_CMD_BUILD",
    "CE_CMD_LAYMINES", "CE_CMD_REPAIR", "CE_CMD_CANCEL", "CE_CHT_DOCK", "CE_CHT_FIGHTERCHASED", "CE_CMD_MOVEATTACK",
    "CE_CMD_COMBATMAN", "CE_STS_HYPERSPACEEXIT", "CE_CMD_DEFENSEFIELDCHANGED", "CE_CHT_MISC", "CE_STS_UNDERATTACK",
    "CE_STS_SUBSYS", "CE_STS_CAPWELCOME", "CE_STS_CLOUD", "CE_CHT_SMALLHITRESPONSE", "CE_STS_RESOURCERSTOOBUSY",
    "CE_STS_RESEARCHCOMPLETE", "CE_CHT_BUILDINGSHIP", "CE_CMD_BUILDPAUSE", "CE_CHT_BATTLEMISC",
    "CE_STS_BUILDAVAILABLE", "CE_STS_HYPERSPACEINTERRUPTED", "CE_STS_RESEARCHAVAILABLE", "CE_STS_RESEARCHNORUS",
    "CE_STS_UPGRADECOMPLETE", "CE_STS_UPGRADEAVAILABLE", "CE_STS_UPGRADENORUS", "CE_STS_INHIBITORONLINE",
    "CE_CHT_LOSERESPONSE", "CE_CHT_WINRESPONSE", "CE_STS_RESOURCESDEPLETED", "CE_CHT_ADVRESPONSE",
    "CE_CHT_FAIRRESPONSE", "CE_CHT_MISCHI", "CE_CHT_MULTIPLAY"};

// Answers while no surroundings are installed, so surroundings() can return a reference without a
// null case.
SoundEventHandler::Surroundings s_baseSurroundings;
SoundEventHandler::Surroundings* s_surroundings = nullptr;

// Dereferences the instance without a test. The script calls that use it check i() first and
// return quietly when no handler runs.
SoundEventHandler& Handler() { return *SoundEventHandler::i(); }

}  // namespace

// The functions the speech logic scripts call; each acts on the running handler.
struct ChatterScriptCalls {
  static void show(const char* file) {
    SoundEventHandler& h = Handler();
    h.surroundings().showEventPos(file, h.m_positionValid, h.m_eventPosition);
  }
  // Walks the chain from event number next, each line linked to the one before.
  template <class Queue>
  static void chain(int next, long key, Queue queue) {
    // An event number out of range or without an entry ends the chain. The step limit ends one
    // that loops back on itself: with A followed by B and B by A, the walk stops after
    // kChatterEvents lines.
    SoundEventHandler& h = Handler();
    for (int steps = 0; next >= 0 && next < SoundEventHandler::kChatterEvents && steps < SoundEventHandler::kChatterEvents;
         ++steps) {
      const SoundEventHandler::ChatterEvent* event = h.m_events[static_cast<size_t>(next)].get();
      if (event == nullptr) break;
      show(event->getAction().c_str());
      // The key just returned becomes the link of the next line, which is what ties the chain
      // together.
      key = queue(event->getAction().c_str(), key);
      next = event->followedBy;
    }
  }
  static void playSpeech(const char* file) {
    if (SoundEventHandler::i() == nullptr || file == nullptr) return;
    show(file);
    Handler().queueLine(file, kRepeatGap, 0, nullptr);
  }
  static int playSpeechFreq(const char* file, float gap) {
    if (SoundEventHandler::i() == nullptr || file == nullptr) return -1;
    show(file);
    // The script gets the sound queue's key back, or -1 when the line could not be queued, the
    // same value as for a missing handler or file.
    return static_cast<int>(Handler().queueLine(file, gap, 0, nullptr));
  }
  static int playSpeechActor(const char* file, const char* actor, int count, float gap) {
    if (SoundEventHandler::i() == nullptr || file == nullptr) return -1;
    show(file);
    return static_cast<int>(Handler().internalPlaySpeechActor(file, actor, count, gap, 0));
  }
  static void playSpeechLinked(const char* file, int next) {
    if (SoundEventHandler::i() == nullptr || file == nullptr) return;
    show(file);
    // The first line is queued without a link, and its key starts the chain of followers.
    const long key = Handler().queueLine(file, kRepeatGap, 0, nullptr);
    chain(next, key, [](const char* line, long link) { return Handler().queueLine(line, kRepeatGap, link, nullptr); });
  }
  static void playSpeechActorLinked(const char* file, const char* actor, int count, float gap, int next) {
    if (SoundEventHandler::i() == nullptr || file == nullptr) return;
    show(file);
    const long key = Handler().internalPlaySpeechActor(file, actor, count, gap, 0);
    // Turns a missing actor into an empty name for the followers. Each of them draws its own voice
    // from the same count, so a chain may change speakers.
    const std::string who = actor != nullptr ? actor : "";
    chain(next, key, [&](const char* line, long link) {
      return Handler().internalPlaySpeechActor(line, who.c_str(), count, gap, link);
    });
  }
  static const char* getFamily(const char* name) {
    // Static because the returned pointer must outlive the call. The next call overwrites it, so
    // the text has to be used or copied before then.
    static std::string family;
    family.clear();
    if (name == nullptr) return family.c_str();
    std::string lower = name;
    // Folds ASCII capitals by hand, independent of the locale, so the script may write type names
    // in either case.
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // One bit per object type; names of types outside these six are not found and give an empty
    // family.
    const unsigned mask = (1u << static_cast<int>(SobType::Ship)) | (1u << static_cast<int>(SobType::Asteroid)) |
                          (1u << static_cast<int>(SobType::Salvage)) | (1u << static_cast<int>(SobType::DustCloud)) |
                          (1u << static_cast<int>(SobType::Missile)) | (1u << static_cast<int>(SobType::SubSystem));
    const SobStatic* type = staticFind(lower, mask);
    // The result is the attack family's name, but only for a type that also has a display family.
    // Otherwise the string stays empty.
    if (type != nullptr && type->GetDisplayFamily() != nullptr)
      if (const Family* attack = type->GetAttackFamily()) family = attack->name;
    return family.c_str();
  }
  static void setGlobalFrequencyModifier(float factor) {
    // A factor of 1 becomes kModifierOne, negative factors become 0 and infinity becomes the
    // maximum. NaN slips through clamp, since comparisons with it are false, so it is turned into
    // 0 here; converting it to an integer would be undefined.
    const double modifier = std::clamp(static_cast<double>(factor) * SoundEventHandler::kModifierOne, 0.0, kModifierMax);
    SoundEventHandler::setGlobalFrequencyModifier(std::isfinite(modifier) ? static_cast<uint32_t>(modifier) : 0u);
  }
  static void setGlobalFrequencyMin(float value) { SoundEventHandler::m_chtGlobalFrequencyMin = value; }
  static void setGlobalFrequencyMax(float value) { SoundEventHandler::m_chtGlobalFrequencyMax = value; }
};

// Owns the bound functions for as long as the scripts may call them; the destructor lets them go
// before the Lua state.
struct SoundEventHandler::Bindings {
  std::vector<LuaBinding::Obj> objects;
};

SoundEventHandler* SoundEventHandler::s_instance = nullptr;
// A fixed-point factor in units of kModifierOne. Being static, it carries over when the handler is
// created anew.
uint32_t SoundEventHandler::m_chtGlobalFrequencyModifier = 128;
float SoundEventHandler::m_chtGlobalFrequencyMin = -10.0f;
float SoundEventHandler::m_chtGlobalFrequencyMax = 1.5f;

// ---- the surroundings' base answers ---------------------------------------------------------------

bool SoundEventHandler::Surroundings::cameraEye(vector3& eye) const {
  // On false the caller's vector is untouched. OnEvent drops the event in that case, before
  // anything is mapped.
  if (g_pCameraCommand == nullptr) return false;
  eye = g_pCameraCommand->getCamera().getPosition();
  return true;
}
// The base answers know no groups, strike groups or campaign. With them "STRIKE" is not sent,
// strike group events stay silent, and alliances are voiced.
const Selection* SoundEventHandler::Surroundings::hotKeyGroup(int) const { return nullptr; }
bool SoundEventHandler::Surroundings::isBuilderAcceptingDocks(Sob&) const { return false; }
bool SoundEventHandler::Surroundings::inStrikeGroup(const Squadron&) const { return false; }
bool SoundEventHandler::Surroundings::strikeGroupCentre(const void*, vector3&) const { return false; }
void SoundEventHandler::Surroundings::showEventPos(const char*, bool, const vector3&) {}
void SoundEventHandler::Surroundings::playInterfaceSound(const char*) {}
bool SoundEventHandler::Surroundings::inCampaign() const { return false; }

// The pointer is borrowed, not owned, so its object must outlive its use here or be replaced
// first. Null brings the base answers back.
void SoundEventHandler::setSurroundings(Surroundings* surroundings) { s_surroundings = surroundings; }

SoundEventHandler::Surroundings& SoundEventHandler::surroundings() const {
  return s_surroundings != nullptr ? *s_surroundings : s_baseSurroundings;
}

// Records when and where the event last spoke, which the repeat and wavelength filters compare the
// next one with. Without a position the previous one is kept.
void SoundEventHandler::ChatterEvent::update(const float& time, const vector3* position) {
  lastTime = time;
  if (position != nullptr) lastPosition = *position;
  spoken = true;
}

// ---- life -----------------------------------------------------------------------------------------

bool SoundEventHandler::initialise() {
  // The old handler goes first, so that it leaves the event bus before the new one registers and
  // two never answer the same event.
  delete s_instance;
  s_instance = nullptr;
  s_instance = new SoundEventHandler;
  return true;
}

// Deleting null does nothing, so calling this twice or without a handler is harmless.
bool SoundEventHandler::shutDown() {
  delete s_instance;
  s_instance = nullptr;
  return true;
}

SoundEventHandler::SoundEventHandler()
    : m_lua(std::make_unique<LuaConfig>("")), m_bindings(std::make_unique<Bindings>()) {
  // The play functions the scripts call while they load reach this handler.
  s_instance = this;
  // The stream is looked up at each draw, so one created later is picked up. Without streams the
  // draw is 0, which passes whenever the chance is above zero.
  m_random = [] { return randomStreams != nullptr ? randomStreams->stream(RS_Sound).hashRandom() : 0u; };
  if (SoundManager* sound = SoundManager::i()) sound->SetMuteActor("");
  if (GameEventSys* bus = GameEventSys::Instance()) bus->RegisterClient(this);
  m_lua->RegisterDefaultLibs(kStringLibrary);
  // Has to come before the files are loaded, as their tables refer to the events by these names.
  for (int n = 0; n < kChatterEvents; ++n) m_lua->SetNumber(kChatterNames[n], n);

  bool scriptsRan = true;
  std::string failedFile;
  std::string files;
  FilePath::FindState listing;
  char name[FILEPATH_SIZE];
  for (bool more = FilePath::FindFirst(kScriptPattern, name, &listing); more; more = FilePath::FindNext(name, &listing)) {
    const std::string path = std::string(kScriptFolder) + name;
    files += (files.empty() ? "" : ", ") + path;
    // Loading goes on after a failure, but only the first failed file is kept for the trace.
    if (!m_lua->LoadFile(path.c_str()) && scriptsRan) {
      scriptsRan = false;
      failedFile = path;
    }
  }

  LuaConfig* lua = m_lua.get();
  auto& objects = m_bindings->objects;
  objects.push_back(LuaBinding::Bind(lua, "playSpeech", &ChatterScriptCalls::playSpeech, "playSpeech(file)"));
  objects.push_back(LuaBinding::Bind(lua, "playSpeechFreq", &ChatterScriptCalls::playSpeechFreq, "playSpeechFreq(file, gap)"));
  objects.push_back(LuaBinding::Bind(lua, "playSpeechActor", &ChatterScriptCalls::playSpeechActor,
                                     "playSpeechActor(file, actor, count, gap)"));
  objects.push_back(LuaBinding::Bind(lua, "playSpeechLinked", &ChatterScriptCalls::playSpeechLinked,
                                     "playSpeechLinked(file, next)"));
  objects.push_back(LuaBinding::Bind(lua, "playSpeechActorLinked", &ChatterScriptCalls::playSpeechActorLinked,
                                     "playSpeechActorLinked(file, actor, count, gap, next)"));
  objects.push_back(LuaBinding::Bind(lua, "getFamily", &ChatterScriptCalls::getFamily, "getFamily(typeName)"));
  objects.push_back(LuaBinding::Bind(lua, "setGlobalFrequencyModifier", &ChatterScriptCalls::setGlobalFrequencyModifier,
                                     "setGlobalFrequencyModifier(factor)"));
  objects.push_back(LuaBinding::Bind(lua, "setGlobalFrequencyMin", &ChatterScriptCalls::setGlobalFrequencyMin,
                                     "setGlobalFrequencyMin(value)"));
  objects.push_back(LuaBinding::Bind(lua, "setGlobalFrequencyMax", &ChatterScriptCalls::setGlobalFrequencyMax,
                                     "setGlobalFrequencyMax(value)"));

  // Gives every event number a slot, if an empty one, before the early returns below. The chain of
  // linked lines indexes this vector by kChatterEvents alone and relies on the full size.
  m_events.resize(kChatterEvents);
  if (!scriptsRan) {
    dbTracef("SoundEventHandler: %s did not run; battle chatter is off for this game", failedFile.c_str());
    // The bindings exist by now, but no table has been read, so there are no events and no weight
    // classes.
    return;
  }
  // The file list serves the trace messages only; the tables are read from the Lua state in which
  // all the files have run.
  m_enabled = loadChatter(files.c_str());
  if (!m_enabled) return;
  lua_State* L = m_lua->GetState();
  const int top = lua_gettop(L);
  // Optional, and called last, so the script finds its functions bound and its tables already
  // read. The instance pointer was set above because these functions reach the handler through it,
  // before initialise has stored it.
  lua_getglobal(L, "Chatter_Init");
  if (lua_isfunction(L, -1)) lua_call(L, 0, 0);
  lua_settop(L, top);
}

SoundEventHandler::~SoundEventHandler() {
  // Comes first so that no event arrives while the parts below are taken down. The bindings then
  // go before the Lua state they are attached to.
  if (GameEventSys* bus = GameEventSys::Instance()) bus->UnregisterClient(this);
  m_bindings.reset();
  m_events.clear();
  m_lua.reset();
  // Guards against clearing the pointer of another handler that has taken its place.
  if (s_instance == this) s_instance = nullptr;
}

// ---- the scripts' tables --------------------------------------------------------------------------

bool SoundEventHandler::loadChatter(const char* file) {
  // Reads the weight classes first, because events name their class, then the events, and last the
  // links between them. Returns false only when an event has no id; other faulty entries are
  // traced and skipped.
  LuaConfig& lua = *m_lua;
  std::vector<std::string> classNames;
  if (lua.GetType("Probabilities") == LuaConfig::LT_TABLE) {
    lua.PushTable("Probabilities");
    LuaConfig::Iterator entry;
    // Reading stops at the first entry that is not a table, so later ones are not seen.
    while (lua.NextEntry(entry) && entry.type == LuaConfig::LT_TABLE) {
      lua.PushTable(entry.key.c_str());
      std::string className;
      int percent = 0;
      probabilityInfo info;
      const bool whole = lua.GetString("name", className) && lua.GetInt("randomWeight", percent) &&
                         lua.GetFloat("maxDistance", info.maxDistance) && lua.GetFloat("expDistance", info.expDistance) &&
                         lua.GetFloat("minWaveLength", info.minWaveLength) &&
                         lua.GetFloat("expWaveLength", info.expWaveLength) &&
                         lua.GetFloat("minRepeatProximity", info.minRepeatProximity) &&
                         lua.GetFloat("expRepeatProximity", info.expRepeatProximity);
      // Popped before the completeness test, so that skipping an entry still leaves the iteration
      // on the right table.
      lua.PopTable();
      if (!whole) {
        dbTracef("SoundEventHandler: %s: Probabilities entry %s lacks a key; skipped", file, entry.key.c_str());
        continue;
      }
      // Percent becomes a share of kAlways, with values outside 0 to 100 pulled in: 50 gives half
      // of it, and 100 exactly kAlways, which passGate lets through without a draw.
      info.randomWeight = static_cast<uint32_t>(std::clamp(percent, 0, 100) / 100.0 * kAlways);
      // Pushed together with the name, so an index found in classNames fits m_probabilities even
      // after skipped entries.
      m_probabilities.push_back(info);
      classNames.push_back(className);
    }
    lua.PopTable();
  }

  // Followers are kept by name until all events are read, since an event may name one that comes
  // later in the table.
  std::vector<std::string> followers(kChatterEvents);
  if (lua.GetType("ChatterEvents") == LuaConfig::LT_TABLE) {
    lua.PushTable("ChatterEvents");
    LuaConfig::Iterator entry;
    bool whole = true;
    while (whole && lua.NextEntry(entry) && entry.type == LuaConfig::LT_TABLE) {
      lua.PushTable(entry.key.c_str());
      auto event = std::make_unique<ChatterEvent>();
      lua.GetString("name", event->name);
      std::string className;
      lua.GetString("probability", className);
      const auto found = std::find(classNames.begin(), classNames.end(), className);
      // An unknown or missing class falls back to the first one. If there are no classes at all,
      // OnEvent drops the event.
      event->probability = found != classNames.end() ? static_cast<int>(found - classNames.begin()) : 0;
      int id = -1;
      bool keep = true;
      if (!lua.GetInt("id", id)) {
        dbTracef("SoundEventHandler: %s: ChatterEvents entry %s has no id; battle chatter is off for this game", file,
                 event->name.c_str());
        // A missing id ends the reading and discards all events below, while an id out of range
        // costs just that entry.
        whole = keep = false;
      } else if (id < 0 || id >= kChatterEvents) {
        dbTracef("* Warning: Out of range chatterevent (%d) requested", id);
        keep = false;
      }
      // A speech file takes precedence: an entry that has one is not searched for customFnc.
      if (keep && lua.GetString("speechFile", event->action)) {
        event->type = ChatterEvent::FT_Speech;
        if (lua.GetType("actor") == LuaConfig::LT_TABLE) {
          lua.PushTable("actor");
          lua.GetString("1", event->actor);
          int count = 0;
          // The voice is drawn once while loading, so the event keeps it for the handler's life. A
          // name "Pilot" with a count of 3 becomes Pilot1, Pilot2 or Pilot3.
          if (lua.GetInt("2", count) && count > 0) event->actor += std::to_string(rand() % static_cast<uint32_t>(count) + 1);
          lua.PopTable();
        }
      } else if (keep && lua.GetType("customFnc") == LuaConfig::LT_TABLE) {
        lua.PushTable("customFnc");
        lua.GetString("1", event->action);
        int type = 0;
        lua.GetInt("2", type);
        lua.PopTable();
        // The type decides which arguments callScript pushes, so a value outside the known ones
        // discards the entry.
        if (type < ChatterEvent::FT_S0 || type > ChatterEvent::FT_S0N0N1) {
          dbTracef("SoundEventHandler: %s: ChatterEvents entry %s has function type %d (1 to 6); skipped", file,
                   event->name.c_str(), type);
          keep = false;
        }
        event->type = static_cast<ChatterEvent::functionType>(type);
      }
      std::string follower;
      // A later entry with the same id replaces the earlier one, so its follower must be replaced
      // or cleared too, or the old link would survive.
      if (keep && lua.GetString("followedBy", follower)) followers[static_cast<size_t>(id)] = follower;
      else if (keep) followers[static_cast<size_t>(id)].clear();
      lua.PopTable();
      if (keep) m_events[static_cast<size_t>(id)] = std::move(event);
    }
    lua.PopTable();
    if (!whole) {
      for (auto& event : m_events) event.reset();
      return false;
    }
  }
  for (size_t n = 0; n < m_events.size(); ++n) {
    if (m_events[n] == nullptr || followers[n].empty()) continue;
    // Turns names into numbers. If several events carry the follower's name, the last one wins; an
    // unknown name sets no link.
    for (size_t other = 0; other < m_events.size(); ++other)
      if (m_events[other] != nullptr && m_events[other]->name == followers[n]) m_events[n]->followedBy = static_cast<int>(other);
  }
  return true;
}

// Null means either a number out of range or an event the scripts did not define; callers treat
// both the same way.
SoundEventHandler::ChatterEvent* SoundEventHandler::chatterEvent(int number) const {
  return number >= 0 && number < static_cast<int>(m_events.size()) ? m_events[static_cast<size_t>(number)].get() : nullptr;
}

// ---- an event's way ---------------------------------------------------------------------------------

uint32_t SoundEventHandler::rand() { return m_random(); }

// Compares a 15-bit draw, 0 to 32767, with the share r of kAlways, so r of 0 or less cannot pass.
bool SoundEventHandler::passChance(double r) { return static_cast<double>(rand() & 0x7FFF) < kAlways * r; }

bool SoundEventHandler::passGate(uint32_t weight) {
  // Full weight skips both the draw and the global modifier, so such events pass even when the
  // modifier is 0.
  if (weight == kAlways) return true;
  // The modifier scales the weight: at half of kModifierOne a weight of 16000 becomes 8000, which
  // about a quarter of the draws stay below. The product is taken in 64 bits so it cannot wrap.
  const uint64_t threshold = static_cast<uint64_t>(m_chtGlobalFrequencyModifier) * weight / kModifierOne;
  return (rand() & 0x7FFF) < threshold;
}

bool SoundEventHandler::passFilterDistance(ChatterEvent* event, const vector3& position) {
  // An event without a place cannot be too far away.
  if (!m_positionValid) return true;
  const probabilityInfo& info = m_probabilities[static_cast<size_t>(event->probability)];
  vector3 eye;
  surroundings().cameraEye(eye);
  const float d = (position - eye).length();
  // Also covers a maximum of 0, which would otherwise be divided by below.
  if (d >= info.maxDistance) return false;
  // The chance falls evenly with distance: at 250 of 1000 it is 0.75, and an exponent of 2 bends
  // that to 0.5625.
  double f = 1.0 - d / info.maxDistance;
  if (info.expDistance != 1.0f) f = std::pow(f, static_cast<double>(info.expDistance));
  return passChance(f);
}

bool SoundEventHandler::passFilterRepeatProximity(ChatterEvent* event, const vector3& position) {
  const probabilityInfo& info = m_probabilities[static_cast<size_t>(event->probability)];
  // A class without a minimum distance switches the filter off, and an event that has not spoken
  // yet has no earlier place to compare with.
  if (info.minRepeatProximity <= 0.0f || !event->hasSpoken()) return true;
  vector3 where = position;
  if (!m_positionValid) {
    // Without a place of its own the event is heard where the fleet builds.
    where = vector3::zero;
    if (Player* player = universe != nullptr ? universe->getCurrentPlayer() : nullptr) {
      const Selection& ships = player->getAwakeShips();
      for (uint32_t n = 0; n < ships.size(); ++n)
        if (surroundings().isBuilderAcceptingDocks(*ships[n])) {
          where = ships[n]->getPosition();
          break;
        }
    }
    // Stored in the member so that OnEvent records this place with the event, and the next one
    // without a place is compared with it.
    m_eventPosition = where;
  }
  const float d = (where - event->lastPosition).length();
  // Within the minimum distance of the last time it spoke, the event is turned down without a
  // draw.
  if (d <= info.minRepeatProximity) return false;
  double r = d / info.minRepeatProximity;
  if (info.expRepeatProximity != 1.0f) r = std::pow(r, static_cast<double>(info.expRepeatProximity));
  return passChance(r);
}

bool SoundEventHandler::passFilterWavelength(ChatterEvent* event) {
  const probabilityInfo& info = m_probabilities[static_cast<size_t>(event->probability)];
  // A class without a minimum time switches the filter off.
  if (info.minWaveLength <= 0.0f) return true;
  const float now = universe != nullptr ? universe->getTotalTime() : 0.0f;
  const float dt = now - event->lastTime;
  if (dt > info.minWaveLength) return true;
  // Inside the minimum time the chance grows with the wait: 5 of 20 seconds give 0.25, or 0.0625
  // with an exponent of 2. After a longer wait the event passes without a draw.
  double r = dt / info.minWaveLength;
  if (info.expWaveLength != 1.0f) r = std::pow(r, static_cast<double>(info.expWaveLength));
  return passChance(r);
}

void SoundEventHandler::OnEvent(const GameEventSys::Event& event) {
  // The explicit null test matters: without a current player, an event without a player would
  // otherwise compare equal and pass.
  if (universe == nullptr || event.m_player == nullptr || event.m_player != universe->getCurrentPlayer()) return;
  vector3 eye;
  if (!surroundings().cameraEye(eye)) return;
  // Raised before each mapping, since the mapping can only lower it and a place-less event would
  // otherwise affect the next.
  m_positionValid = true;
  // Mapped before the enabled test, because some events act during the mapping itself and yield no
  // number.
  const int number = getChatterEvent(event, m_eventPosition);
  if (number < 0 || !m_enabled) return;
  if (number >= static_cast<int>(m_events.size())) {
    dbTracef("* Warning: Out of range chatterevent (%d) requested", number);
    return;
  }
  ChatterEvent* chatter = m_events[static_cast<size_t>(number)].get();
  if (chatter == nullptr || m_probabilities.empty()) return;
  // The filters index the classes with this number unchecked, so it has to be brought into range
  // before they run.
  const size_t probability = std::min(static_cast<size_t>(chatter->probability), m_probabilities.size() - 1);
  chatter->probability = static_cast<int>(probability);
  if (!passGate(m_probabilities[probability].randomWeight)) return;
  // A copy, because the repeat filter may overwrite m_eventPosition. The filters judge the mapped
  // place, while the update below records the replaced one.
  const vector3 position = m_eventPosition;
  if (!passFilterDistance(chatter, position) || !passFilterRepeatProximity(chatter, position) ||
      !passFilterWavelength(chatter))
    return;
  queueEvent(number);
  // Done whether or not the sound queue took the line, so a refused line still counts as spoken
  // for the filters.
  chatter->update(universe->getTotalTime(), &m_eventPosition);
}

long SoundEventHandler::queueLine(const char* file, float gap, long link, const char* actor) {
  SoundManager* sound = SoundManager::i();
  // Without a sound manager the answer is -1, which internalPlaySpeechActor takes as a refusal and
  // the scripts receive as a failure.
  if (sound == nullptr) return -1;
  return sound->SpeechAllShipsPlay(file, gap, SoundManager::kSpeechTimeoutDefault, nullptr, link, actor);
}

long SoundEventHandler::internalPlaySpeechActor(const char* file, const char* actor, int count, float gap, long link) {
  // Without a count there are no numbered voices, and the actor's name is used as it is.
  if (count <= 0) return queueLine(file, gap, link, actor);
  const std::string name = actor != nullptr ? actor : "";
  const int start = static_cast<int>(rand() % static_cast<uint32_t>(count));
  for (int attempt = 0; attempt < count; ++attempt) {
    // Tries each numbered voice once, from a random start and wrapping round, until one is
    // accepted. With a count of 3 and a start of 2, the order is 3, 1, 2.
    const std::string variant = name + std::to_string((start + attempt) % count + 1);
    const long key = queueLine(file, gap, link, variant.c_str());
    if (key != -1) return key;
  }
  return -1;
}

void SoundEventHandler::queueEvent(int number) {
  ChatterEvent* event = chatterEvent(number);
  if (event == nullptr) return;
  if (event->type == ChatterEvent::FT_Speech) {
    // A chain's middle lines hang on the line before them; its first and last on nothing.
    auto actorOf = [](const ChatterEvent& e) { return e.getActor().empty() ? nullptr : e.getActor().c_str(); };
    long key = -1;
    // Queues all lines but the last, which is left to the code below; an event without a follower
    // goes straight there. For A, B, C, line B is linked to A's key and C gets link 0. The step
    // limit ends a chain that runs in a circle.
    for (int steps = 0; event->followedBy >= 0 && steps < kChatterEvents; ++steps) {
      ChatterEvent* next = chatterEvent(event->followedBy);
      // If the follower has no entry, the current line becomes the last and is queued below.
      if (next == nullptr) break;
      surroundings().showEventPos(event->getAction().c_str(), m_positionValid, m_eventPosition);
      key = queueLine(event->getAction().c_str(), kRepeatGap, key, actorOf(*event));
      event = next;
    }
    surroundings().showEventPos(event->getAction().c_str(), m_positionValid, m_eventPosition);
    queueLine(event->getAction().c_str(), kRepeatGap, 0, actorOf(*event));
    return;
  }
  callScript(event->getAction(), *event);
}

void SoundEventHandler::callScript(const std::string& name, const ChatterEvent& event) {
  lua_State* L = m_lua->GetState();
  // The height is restored at the end, which also removes a global that turned out not to be a
  // function.
  const int top = lua_gettop(L);
  lua_getglobal(L, name.c_str());
  if (lua_isfunction(L, -1)) {
    auto s = [&](int i) { lua_pushstring(L, event.strings[static_cast<size_t>(i)].c_str()); };
    auto n = [&](int i) { lua_pushnumber(L, event.numbers[static_cast<size_t>(i)]); };
    int count = 0;
    // The type fixes number and order of the arguments, strings before numbers, and must match the
    // script function's parameters. FT_S0S1N0, for example, passes both strings and then the first
    // number. Other types leave the count at 0, so nothing is called.
    switch (event.type) {
      case ChatterEvent::FT_S0: s(0), count = 1; break;
      case ChatterEvent::FT_N0: n(0), count = 1; break;
      case ChatterEvent::FT_S0S1: s(0), s(1), count = 2; break;
      case ChatterEvent::FT_S0N0: s(0), n(0), count = 2; break;
      case ChatterEvent::FT_S0S1N0: s(0), s(1), n(0), count = 3; break;
      case ChatterEvent::FT_S0N0N1: s(0), n(0), n(1), count = 3; break;
      default: break;
    }
    if (count > 0) lua_call(L, count, 0);
  }
  lua_settop(L, top);
}

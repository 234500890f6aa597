/*
 * Runs the game's sound on top of the engine: start-up from two Lua files, a speech queue,
 * positioned emitters, pause and focus, and single patches. Initialize comes first; Update then
 * drives speech, music, emitters and finally the engine. Speech goes from SpeechPlay into a queue,
 * SpeechPlayNextQueue starts one line at a time, and the engine's call to SpeechCallback takes the
 * ended line out. The methods that start sounds test soundActive, which pause and focus changes
 * set again from m_deviceUsable, so sound without a device stays off.
 */
#include "sound/soundmanager.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string>

#include "base/cmdline.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/initlist/initlist.h"
#include "lua/luaconfig.h"
#include "sound/seinterface.h"
#include "sound/soundhost.h"
#include "sound/soundparammanager.h"

namespace {

constexpr const char* kSoundRoot = "Data:Sound";
constexpr const char* kEngineFile = "Data:Soundscripts\\SoundEngine.lua";
constexpr const char* kConfigFile = "Data:soundscripts\\SoundConfig.lua";

// The destinations the manager creates: number, provider, channels, reserved.
struct DestinationRow {
  long number;
  const char* provider;
  long channels;
  long reserved;
};
constexpr DestinationRow kDestinations[] = {
    {SoundManager::kEffectsDestination, "nmaudio", 48, 44},
    {SoundManager::kStreamDestination, "nmx streamer", 8, 6},
};

// The default environment types run from 0 to 25.
constexpr int kEnvironmentTypes = 26;

seInterface* ManagerEngine() { return seInterface::s_instance; }

float TimerSeconds() { return SoundManager::Now(); }

float (*s_clock)() = nullptr;

// Written so that a NaN fails both comparisons and is refused like a value out of range.
bool InUnitRange(float value) { return value >= 0.0f && value <= 1.0f; }

void FailStart(const std::string& reason) {
  dbTracef("%s", reason.c_str());
  initSetFailureReason(reason.c_str());
}

}  // namespace

SoundManager* SoundManager::s_instance = nullptr;
bool SoundManager::s_soundError = false;

Timer& SoundManager::GetTimer() {
  // Built on first use and kept beyond the manager, so Now works before Initialize and after
  // Shutdown.
  static Timer timer(Timer::eMilliseconds);
  return timer;
}

// Speech deadlines are stored as absolute times of this clock. A clock set while lines wait does
// not convert them, so set it before anything is queued.
float SoundManager::Now() { return s_clock != nullptr ? s_clock() : GetTimer().getElapsedTimeReal(); }

void SoundManager::SetClock(float (*clock)()) { s_clock = clock; }

SoundManager::SoundManager() : m_data(std::make_unique<Data>()) {
  GetTimer().reset();
  GetTimer().start();
  soundSetTimeSource(&TimerSeconds);
  SoundParamManager::Initialize();
  m_data->params = SoundParamManager::Instance();
}

SoundManager::~SoundManager() = default;

SoundManager::EngineSettings SoundManager::ReadEngineSettings(const char* path) {
  EngineSettings settings;
  LuaConfig config(nullptr);
  if (!FilePath::FileExists(path) || !config.LoadFile(path)) {
    dbTracef("Sound: %s could not be read; the engine starts with its defaults", path);
    return settings;
  }
  std::string missing;
  // Fills out only when the key is there, so a missing key leaves the default in place. Only the
  // first missing key is remembered for the trace.
  auto integer = [&](const char* key, long& out) {
    int value = 0;
    if (config.GetInt(key, value))
      out = value;
    else if (missing.empty())
      missing = key;
    return value;
  };
  auto text = [&](const char* key, std::string* out) {
    char buffer[128] = {};
    if (config.GetString(key, buffer, sizeof buffer)) {
      if (out != nullptr) *out = buffer;
    } else if (missing.empty()) {
      missing = key;
    }
  };
  long ignored = 0;
  integer("BitRate", settings.bits);
  integer("OutputChannels", settings.channels);
  integer("SampleRate", settings.rate);
  text("ProviderHW3D", nullptr);
  text("ProviderSW3D", nullptr);
  text("Provider2D", &settings.provider2D);
  text("ProviderSTRM", &settings.providerStream);
  integer("ChannelsHW3D", ignored);
  integer("ChannelsSW3D", ignored);
  integer("Channels2D", settings.channels2D);
  integer("ChannelsSTRM", settings.channelsStream);
  integer("ResChanHW3D", ignored);
  integer("ResChanSW3D", ignored);
  long reserved2D = 0;
  long reservedStream = 0;
  integer("ResChan2D", reserved2D);
  integer("ResChanSTRM", reservedStream);
  text("SoundDriver", nullptr);
  text("DefaultFilter", &settings.filter);
  long environment = 0;
  integer("DefaultEnvType", environment);
  settings.environment = environment >= 0 && environment < kEnvironmentTypes ? static_cast<int>(environment) : 0;
  // A reserved count below 0 or above the channels reserves nothing.
  auto usable = [](long channels, long reserved) {
    // 48 channels with 44 reserved leave 4; with 50 reserved all 48 stay usable.
    return reserved < 0 || reserved > channels ? channels : channels - reserved;
  };
  settings.usable2D = usable(settings.channels2D, reserved2D);
  settings.usableStream = usable(settings.channelsStream, reservedStream);
  settings.complete = missing.empty();
  if (!settings.complete) dbTracef("Sound: %s lacks %s; the missing settings take their defaults", path, missing.c_str());
  return settings;
}

bool SoundManager::Initialize(const char* folder, bool readConfig, int* reserved) {
  if (s_instance != nullptr) return false;
  // Set before the start-up goes on, so that Shutdown can take down a half-started manager. After
  // each Shutdown below, manager and data refer to a deleted object and must not be used.
  s_instance = new SoundManager;
  SoundManager& manager = *s_instance;
  Data& data = *manager.m_data;
  char reason[256];
  if (!manager.SetRootPath(kSoundRoot)) {
    std::snprintf(reason, sizeof reason, "Unable to set sound root path, missing root.lua in %s", kSoundRoot);
    FailStart(reason);
    Shutdown();
    return false;
  }
  const EngineSettings settings = ReadEngineSettings(kEngineFile);
  data.destMode.bits = settings.bits;
  data.destMode.channels = settings.channels;
  data.destMode.rate = settings.rate;
  data.destMode.reserved3 = 1;
  data.destMode.soundData = CmdLine::Exist("noSoundData") ? 0 : 1;
  data.destMode.reserved5 = 0;
  data.destMode.environment = settings.environment;

  seInterfaceFunc* host = seInterfaceFuncImpl::Instance();
  const bool noSound = CmdLine::Exist("nosound");
  if (host == nullptr ||
      seInterface::Initialize(folder, reserved != nullptr ? *reserved : 0, &data.destMode, host,
                              noSound ? "SENULL" : nullptr) == -1) {
    FailStart("The sound engine did not start");
    Shutdown();
    return false;
  }
  // With "nosound" the engine still starts, on "SENULL". m_deviceUsable has to record this as
  // well, because SoundPause and SoundLostFocus set soundActive again from it.
  if (noSound) data.soundActive = false;
  manager.m_deviceUsable = !noSound;
  for (const DestinationRow& row : kDestinations) {
    if (ManagerEngine()->CreateDestination(row.number, row.provider, row.channels, row.reserved, &data.destMode, true) == -1) {
      // A build without the streamed-audio device has nothing to report: it runs silent.
      if (seDeviceLibrary("seNMAudio.dll") != nullptr) s_soundError = true;
      // The manager is kept here, unlike after the failures above: the caller gets false but
      // s_instance stays set, the play methods answer -1 because soundActive is off, and InitVars
      // is not run.
      data.soundActive = false;
      manager.m_deviceUsable = false;
      dbTracef("Sound: destination %ld (\"%s\") did not start; sound is off", row.number, row.provider);
      return false;
    }
  }
  if (readConfig && !manager.InitVars()) {
    Shutdown();
    return false;
  }
  return true;
}

bool SoundManager::InitVars() {
  Data& data = *m_data;
  char reason[256];
  LuaConfig config(nullptr);
  if (!FilePath::FileExists(kConfigFile)) {
    std::snprintf(reason, sizeof reason, "File %s not found", kConfigFile);
    FailStart(reason);
    return false;
  }
  if (!config.LoadFile(kConfigFile)) {
    std::snprintf(reason, sizeof reason, "File %s did not run", kConfigFile);
    FailStart(reason);
    return false;
  }
  // Every key is read before anything changes, so a file that fails changes nothing.
  float sensors = 0.0f, cameraMax = 0.0f, ducking = 0.0f, feVolume = 0.0f, speechTimeout = 0.0f;
  bool ambient = false, music = false;
  int maxAmbients = 0, interruptPriority = 0;
  const char* missing = nullptr;
  auto need = [&](bool found, const char* key) {
    if (!found && missing == nullptr) missing = key;
  };
  need(config.GetFloat("SensorsVolFactor", sensors), "SensorsVolFactor");
  need(config.GetFloat("CameraMaxVelocity", cameraMax), "CameraMaxVelocity");
  need(config.GetFloat("SpeechVolDuckingLevel", ducking), "SpeechVolDuckingLevel");
  need(config.GetFloat("FEmusicVol", feVolume), "FEmusicVol");
  need(config.GetBool("EnableAmbient", ambient), "EnableAmbient");
  need(config.GetBool("EnableMusic", music), "EnableMusic");
  need(config.GetInt("MaxAmbients", maxAmbients), "MaxAmbients");
  need(config.GetFloat("SpeechQueueTimeout", speechTimeout), "SpeechQueueTimeout");
  need(config.GetInt("SpeechQueueInterruptPriority", interruptPriority), "SpeechQueueInterruptPriority");
  if (missing != nullptr) {
    std::snprintf(reason, sizeof reason, "Variable %s not found in %s", missing, kConfigFile);
    FailStart(reason);
    return false;
  }

  if (config.GetType("MusicTuning") == LuaConfig::LT_TABLE) {
    config.PushTable("MusicTuning");
    LuaConfig::Iterator member;
    int filled = 0;
    // Takes up to four tables in the order the iterator gives them and stops at the first member
    // that is not a table. Every PushTable is matched by one PopTable: the break comes before the
    // inner push, so only the outer table is left to pop.
    while (config.NextEntry(member) && member.type == LuaConfig::LT_TABLE) {
      if (filled == 4) {
        dbTracef("Sound: %s: MusicTuning has more than four tables; the rest are ignored", kConfigFile);
        break;
      }
      MusicTuning& tuning = data.tuning[filled++];
      config.PushTable(member.key.c_str());
      // A member the table lacks keeps its initial value.
      config.GetFloat("volMax", tuning.volMax);
      config.GetFloat("volMin", tuning.volMin);
      config.GetFloat("volMinActive", tuning.volMinActive);
      config.GetFloat("distanceMax", tuning.distanceMax);
      config.GetFloat("distanceMin", tuning.distanceMin);
      config.GetFloat("fadeTime", tuning.fadeTime);
      config.PopTable();
    }
    config.PopTable();
  }
  data.sensorsVolFactor = sensors;
  data.cameraMaxVelocity = cameraMax;
  data.speechVolDuckingLevel = ducking;
  data.feMusicVolume = feVolume;
  // UpdateCamera gets this cast to unsigned long, where -1 would lift the limit altogether; a
  // negative count means none instead.
  data.maxAmbients = maxAmbients < 0 ? 0 : maxAmbients;
  data.speechTimeout = speechTimeout;
  data.speechInterruptPriority = interruptPriority;
  std::string feMusic;
  if (config.GetString("FEMusic", feMusic) && !feMusic.empty()) data.feTrack.Load(feMusic.c_str());
  EnableAmbientSound(ambient);
  EnableMusic(music);
  return true;
}

bool SoundManager::Shutdown() {
  if (s_instance != nullptr) {
    // The order matters: Clear stops speech and emitters while the engine still exists, the
    // manager goes next, and the engine last. A SpeechCallback that arrives during the engine's
    // shutdown finds s_instance null and returns.
    s_instance->Clear();
    SoundParamManager::Shutdown();
    delete s_instance;
    s_instance = nullptr;
  }
  seInterface::Shutdown();
  soundSetTimeSource(nullptr);
  return true;
}

bool SoundManager::EnterGame() {
  m_data->subtitlePath.clear();
  return true;
}

// Stops the destinations without a fade and flushes the engine before Clear drops the queue and
// the emitters. The manager and the engine stay up for the next EnterGame.
bool SoundManager::LeaveGame() {
  if (seInterface* engine = ManagerEngine()) {
    for (const DestinationRow& row : kDestinations)
      if (engine->GetDestination(row.number) != nullptr) engine->DestinationStop(row.number, 0.0f);
    engine->Flush();
  }
  Clear();
  return true;
}

// Resets what belongs to one game and keeps the rest, such as the volumes, the enable flags and
// the patch table, whose indices LoadPatchIndex has given out.
void SoundManager::Clear() {
  Data& data = *m_data;
  SpeechClear();
  data.paused = false;
  data.inSensorsManager = false;
  data.nearestDistance = 0.0f;
  data.levelTrack = PatchID::ID_Invalid;
  data.emitters.Clear();
  const Data initial;
  data.cameraPosition = initial.cameraPosition;
  data.cameraForward = initial.cameraForward;
  data.cameraUp = initial.cameraUp;
  data.listenerPosition = initial.listenerPosition;
  data.listenerForward = initial.listenerForward;
  data.listenerUp = initial.listenerUp;
  data.listenerVelocity = initial.listenerVelocity;
}

void SoundManager::waitForChannels(float fade) {
  seInterface* engine = ManagerEngine();
  if (engine == nullptr) return;
  // The engine's own stop waits a bounded time for the channels to become free and resets the
  // rest by force with a trace; streamed music on destination 5 is waited for too.
  for (long number = 0; number <= kStreamDestination; ++number)
    if (engine->GetDestination(number) != nullptr && engine->DestinationChansInUse(number) > 0)
      engine->DestinationStop(number, fade);
}

void SoundManager::StopAll(float fade) {
  // The queue is emptied first, so that when the channels stopped below end, SpeechCallback finds
  // no line and runs no caller's callback.
  SpeechClear();
  MusicStop(fade);
  m_data->emitters.StopAll();
  if (seInterface* engine = ManagerEngine()) engine->ChannelStopAll(fade);
  waitForChannels(fade);
  m_data->paused = false;
}

void SoundManager::Reload() {
  Data& data = *m_data;
  data.paused = true;
  SpeechClear();
  MusicStop(0.0f);
  // Stops the emitters' channels but keeps the entities, so a later Update can give them channels
  // again.
  data.emitters.StopAll();
  seInterface* engine = ManagerEngine();
  if (engine != nullptr) engine->ChannelStopAll(0.0f);
  waitForChannels(0.0f);
  data.paused = false;
  if (engine != nullptr) engine->Reload();
  // The music was stopped above and is started anew here: the level track plays with the first
  // tuning's volume and fade, and the state is set to match.
  if (data.musicEnabled) {
    data.musicType = 0;
    const float fade = data.tuning[0].fadeTime;
    stopChannel(data.musicChannel, fade);
    data.musicState = MS_Level;
    data.musicChannel = playTrack(data.levelTrack, TunedMusicVolume(0), fade, -1);
  }
  data.paused = false;
}

void SoundManager::Update(float elapsed, bool frontEnd) {
  Data& data = *m_data;
  // Runs ahead of the soundActive test, so waiting lines still expire while sound is off;
  // SpeechPlayNextQueue makes that test itself and starts nothing then.
  SpeechUpdate(elapsed);
  if (!data.soundActive) return;
  if (data.musicEnabled) musicUpdate(frontEnd);
  seInterface* engine = ManagerEngine();
  // While paused the emitters are left alone; otherwise UpdateCamera would start again the
  // channels SoundPause has stopped. The listener is sent first, so that the engine and
  // UpdateCamera work from the same position.
  if (data.ambientEnabled && !data.paused) {
    if (engine != nullptr) {
      const vector3& p = data.listenerPosition;
      const vector3& f = data.listenerForward;
      const vector3& u = data.listenerUp;
      const vector3& v = data.listenerVelocity;
      engine->ListenerSetPosition(data.effectsDestination, p.x, p.y, p.z);
      engine->ListenerSetOrientation(data.effectsDestination, f.x, f.y, f.z, u.x, u.y, u.z);
      engine->ListenerSetVelocity(data.effectsDestination, v.x, v.y, v.z);
    }
    data.emitters.UpdateCamera(data.listenerPosition, static_cast<unsigned long>(data.maxAmbients), data.sfxVolume);
  }
  // Comes last, so the engine's step already includes the listener and the channels set above.
  if (engine != nullptr) engine->Update(elapsed);
}

void SoundManager::SpeechUpdate(float) {
  std::vector<SpeechQueue>& queue = m_data->speechQueue;
  const float now = Now();
  // First the expired waiting lines, then everything that leaves with them: one pass each, so
  // every line is looked at once whatever is removed.
  std::vector<long> expired;
  for (const SpeechQueue& line : queue)
    if (!line.playing && now >= line.expiresAt) expired.push_back(line.key);
  if (!expired.empty()) {
    auto leaves = [&](const SpeechQueue& line) {
      return std::find(expired.begin(), expired.end(), line.key) != expired.end() ||
             std::find(expired.begin(), expired.end(), line.linkedKey) != expired.end();
    };
    queue.erase(std::remove_if(queue.begin(), queue.end(), leaves), queue.end());
  }
  SpeechPlayNextQueue();
}

// Keeps queue keys below kSpeechKeyLimit, so that SpeechStop cannot mistake a play handle for a
// key. If the last key was kSpeechKeyLimit - 1, the next is 1, or 2 while 1 is still queued.
long SoundManager::nextSpeechKey() {
  const std::vector<SpeechQueue>& queue = m_data->speechQueue;
  // Keys wrap below the play handles and skip the keys still queued (the queue is far shorter
  // than the key range).
  for (;;) {
    long key = m_data->speechKey + 1;
    if (key >= kSpeechKeyLimit) key = 1;
    m_data->speechKey = key;
    if (std::none_of(queue.begin(), queue.end(), [key](const SpeechQueue& line) { return line.key == key; }))
      return key;
  }
}

// Plays past the queue and answers the engine's channel handle, not a key. speechEnabled is not
// tested here, and when the channel ends SpeechCallback finds no line for it and does nothing.
long SoundManager::speechPlayNow(const PatchID& patch, int sample) {
  seInterface* engine = ManagerEngine();
  if (engine == nullptr || !m_data->soundActive || !patch.IsValid()) return -1;
  return engine->ChannelPlay(patch, m_data->speechVolume, 0.0f, 0.0f, 0.0f, 0.0f, sample, &SpeechCallback, -1, 0.0f,
                             false);
}

// Only puts the line in the queue; SpeechPlayNextQueue starts it later. The answer is a key for
// SpeechStop, a channel handle when the priority is above 100, or -1 when the line is refused.
long SoundManager::internalSpeechPlay(const PatchID& patch, long priority, void (*callback)(long), int sample,
                                      float timeout, float repeatGap, float volumeFactor, long linkedKey) {
  Data& data = *m_data;
  if (!data.soundActive || !data.speechEnabled || !patch.IsValid()) return -1;
  if (priority == -1) priority = patch->m_priority;
  if (priority > 100) return speechPlayNow(patch, sample);
  const bool never = timeout == kSpeechTimeoutNever;
  if (timeout == kSpeechTimeoutDefault) timeout = data.speechTimeout;
  std::vector<SpeechQueue>& queue = data.speechQueue;
  // The same file is not queued twice, whether the earlier line waits or plays.
  const std::string file = patch.GetFileName();
  for (const SpeechQueue& line : queue)
    if (file == line.patch.GetFileName()) return -1;
  if (std::any_of(queue.begin(), queue.end(), [](const SpeechQueue& line) { return line.playing; })) {
    // Suppose the interrupt priority is 50 and the line at the back of the queue has 20: a new
    // line of 60 stops it, a new line of 40 waits. With 50 or more at the back nothing is stopped.
    // This reference points into the queue, so it must not be read after SpeechStop has erased the
    // line.
    const SpeechQueue& last = queue.back();
    const long interrupt = data.speechInterruptPriority;
    if (last.priority < interrupt && priority >= interrupt) {
      SpeechStop(last.key);
    } else {
      // A line meant to play at once does not wait.
      if (timeout == 0.0f) return -1;
      seInterface* engine = ManagerEngine();
      // A line whose channel is paused would hold up the queue, so one of low priority gives way
      // even to a line below the interrupt priority.
      if (last.priority < interrupt && engine != nullptr && last.channel != -1 && engine->ChannelIsPaused(last.channel))
        SpeechStop(last.key);
    }
  }
  const float now = Now();
  SpeechQueue line;
  line.patch = patch;
  line.queuedAt = now;
  line.expiresAt = never ? FLT_MAX : now + timeout;
  line.repeatGap = repeatGap;
  line.priority = priority;
  line.callback = callback;
  line.sample = sample;
  line.key = nextSpeechKey();
  line.volumeFactor = volumeFactor;
  line.linkedKey = linkedKey;
  queue.push_back(line);
  return line.key;
}

void SoundManager::SpeechPlayNextQueue() {
  Data& data = *m_data;
  std::vector<SpeechQueue>& queue = data.speechQueue;
  if (!data.soundActive || queue.empty()) return;
  // One line plays at a time; the next is chosen only after the playing one has left the queue.
  if (std::any_of(queue.begin(), queue.end(), [](const SpeechQueue& line) { return line.playing; })) return;
  // The highest priority; among equals the earliest queued (of lines queued at one moment, the
  // later in the queue).
  size_t choice = 0;
  // For priorities 10, 30, 30 queued at times 1, 5, 3 the choice moves from the first to the
  // second by priority and then to the third by its earlier time.
  for (size_t i = 1; i < queue.size(); ++i)
    if (queue[i].priority > queue[choice].priority ||
        (queue[i].priority == queue[choice].priority && queue[i].queuedAt <= queue[choice].queuedAt))
      choice = i;
  SpeechQueue& line = queue[choice];
  const float now = Now();
  long channel = -1;
  seInterface* engine = ManagerEngine();
  // Last played at 100 with a gap of 30, a patch is refused at 130 and plays again just after it.
  // The patch is used without a test because internalSpeechPlay queues valid patches only.
  if (line.patch->m_lastPlayTime + line.repeatGap < now && engine != nullptr)
    channel = engine->ChannelPlay(line.patch, data.speechVolume * line.volumeFactor, 0.0f, 0.0f, 0.0f, 0.0f,
                                  line.sample, &SpeechCallback, -1, 0.0f, false);
  if (channel != -1) {
    line.channel = channel;
    line.playing = true;
    return;
  }
  // Heard too recently, or it did not start: dropped, and its caller told. The line leaves
  // first, so a callback that queues again finds the queue whole.
  const SpeechQueue dropped = line;
  queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(choice));
  if (dropped.callback != nullptr) dropped.callback(dropped.key);
}

// The engine calls this with the channel that ended. Lines already taken out by SpeechStop or
// SpeechClear, and speech played past the queue, match nothing and are ignored.
void SoundManager::SpeechCallback(long channel) {
  if (s_instance == nullptr) return;
  std::vector<SpeechQueue>& queue = s_instance->m_data->speechQueue;
  auto line = std::find_if(queue.begin(), queue.end(), [channel](const SpeechQueue& l) { return l.channel == channel; });
  if (line == queue.end()) return;
  // Copied and erased before the callback runs, because the callback may queue a new line and so
  // move the vector's elements.
  const SpeechQueue ended = *line;
  queue.erase(line);
  if (ended.callback != nullptr) ended.callback(ended.key);
}

long SoundManager::SpeechPlay(const PatchID& patch, long priority, void (*callback)(long), int sample, float timeout,
                              float repeatGap, long linkedKey) {
  // Fixed when the line is queued: with a speech volume of 0.8 and a ducking level of 0.5 it will
  // play at 0.4, whatever intelEventActive is by then.
  const float factor = m_data->intelEventActive ? m_data->speechVolDuckingLevel : 1.0f;
  return internalSpeechPlay(patch, priority, callback, sample, timeout, repeatGap, factor, linkedKey);
}

long SoundManager::SpeechAllShipsPlay(const char* file, float repeatGap, float timeout, void (*callback)(long),
                                      long linkedKey, const char* actor) {
  if (file == nullptr) return -1;
  std::string name;
  if (actor != nullptr) {
    if (m_data->muteActor == actor) return -1;
    name = std::string("Data:sound/speech/allships/") + actor + "/" + file;
  } else {
    name = std::string("Data:sound/speech/allships/") + file;
  }
  PatchID patch;
  patch.Load(name.c_str());
  const float factor = m_data->intelEventActive ? m_data->speechVolDuckingLevel : 1.0f;
  return internalSpeechPlay(patch, -1, callback, -1, timeout, repeatGap, factor, linkedKey);
}

void SoundManager::SpeechStop(long key) {
  std::vector<SpeechQueue>& queue = m_data->speechQueue;
  seInterface* engine = ManagerEngine();
  auto line = std::find_if(queue.begin(), queue.end(), [key](const SpeechQueue& l) { return l.key == key; });
  if (line == queue.end()) {
    // Lines played outside the queue are named by their channels.
    if (engine != nullptr) engine->ChannelStop(key, kSpeechStopFade, false);
    return;
  }
  const bool hadChannel = line->channel != -1;
  if (hadChannel && engine != nullptr) engine->ChannelStop(line->channel, kSpeechStopFade, false);
  queue.erase(std::remove_if(queue.begin(), queue.end(),
                             [&](const SpeechQueue& l) { return l.key == key || (hadChannel && l.linkedKey == key); }),
              queue.end());
}

void SoundManager::SpeechClear() {
  std::vector<SpeechQueue>& queue = m_data->speechQueue;
  if (seInterface* engine = ManagerEngine())
    for (const SpeechQueue& line : queue)
      if (line.channel != -1) engine->ChannelStop(line.channel, kSpeechStopFade, false);
  queue.clear();
}

// The folder in subtitlePath is put before the file name; EnterGame empties it, and then the
// caller's name must be complete.
long SoundManager::SpeechPlaySubtitled(const char* file, void (*)(long)) {
  if (file == nullptr) return -1;
  PatchID patch;
  patch.Load((m_data->subtitlePath + file).c_str());
  return speechPlayNow(patch, -1);
}

long SoundManager::SpeechPlayMovieSpeech(const PatchID& patch) { return speechPlayNow(patch, -1); }

// Ducks the line that plays now and sets the flag for lines queued later. Lines already waiting
// keep the factor they were queued with.
void SoundManager::SpeechEnterIntelEvent() {
  Data& data = *m_data;
  seInterface* engine = ManagerEngine();
  for (const SpeechQueue& line : data.speechQueue) {
    if (!line.playing) continue;
    if (engine != nullptr)
      engine->ChannelSetVolume(line.channel, data.speechVolume * data.speechVolDuckingLevel, kIntelDuckFade);
    break;
  }
  data.intelEventActive = true;
}

void SoundManager::EnableSpeech(bool on) {
  m_data->speechEnabled = on;
  if (!on) SpeechClear();
}

void SoundManager::SetCamera(const vector3& position, const vector3& forward, const vector3& up, float elapsed) {
  Data& data = *m_data;
  // A frame without time keeps the last velocity rather than dividing by zero.
  if (elapsed > 0.0f) {
    // Uses the old listenerPosition, so it must come before the assignment below. Moving 10 units
    // in 0.5 s gives a speed of 20; with cameraMaxVelocity 15 the direction stays and the length
    // becomes 15, so a camera jump gives no huge velocity.
    vector3 velocity = (position - data.listenerPosition) * (1.0f / elapsed);
    if (velocity.length() > data.cameraMaxVelocity) velocity.NormalizeToLength(data.cameraMaxVelocity);
    data.listenerVelocity = velocity;
  }
  data.listenerPosition = position;
  // The listener's directions get their z negated while the camera's copies stay as given, so the
  // two sets must not be mixed. The position is the same in both.
  data.listenerForward = {forward.x, forward.y, -forward.z};
  data.listenerUp = {up.x, up.y, -up.z};
  data.cameraPosition = position;
  data.cameraForward = forward;
  data.cameraUp = up;
}

void SoundManager::SetNearestEntity(float distance, bool inCombat) {
  m_data->nearestDistance = distance;
  m_data->nearestInCombat = inCombat;
}

void SoundManager::SoundPause(bool pause, float fade) {
  Data& data = *m_data;
  if (data.paused == pause) return;
  data.paused = pause;
  seInterface* engine = ManagerEngine();
  if (pause) {
    // Emitters are stopped, not paused; after the pause, Update picks the nearest ones again and
    // starts them.
    data.emitters.StopAll();
    if (engine != nullptr) {
      engine->ChannelPauseDestination(data.effectsDestination, fade);
      engine->ChannelPauseDestination(data.streamDestination, fade);
    }
  } else {
    // Resuming never wakes sound that runs without a device.
    data.soundActive = m_deviceUsable;
    if (engine != nullptr) {
      engine->ChannelResumeDestination(data.effectsDestination, fade);
      engine->ChannelResumeDestination(data.streamDestination, fade);
    }
  }
}

void SoundManager::SoundLostFocus(bool lost, float fade) {
  Data& data = *m_data;
  seInterface* engine = ManagerEngine();
  // A paused game ignores focus changes, so regaining focus does not resume what SoundPause holds.
  if (engine == nullptr || data.paused) return;
  data.soundActive = !lost && m_deviceUsable;
  if (lost)
    engine->ChannelPauseAll(fade);
  else
    engine->ChannelResumeAll(fade);
}

void SoundManager::EnableAmbientSound(bool on) {
  // Turning on is refused while sound is off; turning off always works. The emitters keep their
  // entities, so they can play again once ambient sound is back on.
  if (on && !m_data->soundActive) return;
  m_data->ambientEnabled = on;
  if (!on) m_data->emitters.StopAll();
}

void SoundManager::SFXSetVolume(float volume) {
  if (InUnitRange(volume)) m_data->sfxVolume = volume;
}

void SoundManager::MusicSetVolume(float volume) {
  if (InUnitRange(volume)) m_data->musicVolume = volume;
}

void SoundManager::SpeechSetVolume(float volume) {
  if (InUnitRange(volume)) m_data->speechVolume = volume;
}

bool SoundManager::SetRootPath(const char* folder) {
  return m_data->params != nullptr && folder != nullptr && m_data->params->SetRootPath(folder);
}

void SoundManager::StopPatch(long channel, float fade) {
  if (seInterface* engine = ManagerEngine()) engine->ChannelStop(channel, fade, false);
}

void SoundManager::SetSoundVolume(long channel, float volume) {
  if (seInterface* engine = ManagerEngine()) engine->ChannelSetVolume(channel, volume, 0.0f);
}

bool SoundManager::ChannelIsLooping(long channel) {
  seInterface* engine = ManagerEngine();
  return engine != nullptr && engine->ChannelIsLooping(channel);
}

float SoundManager::ChannelGetLength(long channel) {
  seInterface* engine = ManagerEngine();
  const long ms = engine != nullptr ? engine->ChannelGetMSLength(channel) : -1;
  return ms < 0 ? -1.0f : static_cast<float>(ms) / 1000.0f;
}

float SoundManager::ChannelGetPosition(long channel) {
  seInterface* engine = ManagerEngine();
  const long ms = engine != nullptr ? engine->ChannelGetMSPosition(channel) : -1;
  return ms < 0 ? -1.0f : static_cast<float>(ms) / 1000.0f;
}

SoundEntityHandle SoundManager::AddEmmiter(const PatchID& patch, const vector3& position) {
  return m_data->emitters.AddEntity(patch, position);
}

void SoundManager::RemoveEmmiter(const SoundEntityHandle& handle, bool release) {
  // Handles compare by slot alone, so every handle with entry 0 counts as Invalid. Such handles
  // are answered here and in the other Emmiter methods below without asking the list.
  if (handle != SoundEntityHandle::Invalid) m_data->emitters.RmvEntity(handle, release);
}

bool SoundManager::EmmiterIsValid(const SoundEntityHandle& handle) const {
  return handle != SoundEntityHandle::Invalid && m_data->emitters.IsValid(handle);
}

int SoundManager::EmmiterMute(const SoundEntityHandle& handle, bool mute) {
  return handle == SoundEntityHandle::Invalid ? -1 : m_data->emitters.SetMute(handle, mute);
}

int SoundManager::EmmiterSetPosition(const SoundEntityHandle& handle, const vector3& position) {
  return handle == SoundEntityHandle::Invalid ? -1 : m_data->emitters.SetPosition(handle, position);
}

int SoundManager::EmmiterSetHeading(const SoundEntityHandle& handle, const vector3& heading) {
  return handle == SoundEntityHandle::Invalid ? -1 : m_data->emitters.SetHeading(handle, heading);
}

int SoundManager::EmmiterSetVelocity(const SoundEntityHandle& handle, const vector3& velocity) {
  return handle == SoundEntityHandle::Invalid ? -1 : m_data->emitters.SetVelocity(handle, velocity);
}

long SoundManager::PlayPatch(const char* name, const vector3& position, long selection, int sample, bool force) {
  PatchID patch;
  patch.Load(name);
  return PlayPatch(patch, position, selection, sample, force);
}

long SoundManager::PlayPatch(const PatchID& patch, const vector3& position, long selection, int sample, bool force) {
  const Data& data = *m_data;
  seInterface* engine = ManagerEngine();
  if (engine == nullptr || !data.soundActive || !data.ambientEnabled || !patch.IsValid()) return -1;
  if (patch->m_is3D) {
    const float distance = (position - data.listenerPosition).lengthSquared();
    // Both sides are squares: a maximum distance of 100 is 10000, and a sound offset by 60 and 80
    // is exactly there and is refused unless forced. The negated test also refuses a NaN distance.
    if (!force && !(distance < patch->m_maxDistanceSq)) return -1;
    return engine->ChannelPlay(patch, data.sfxVolume, 0.0f, position.x, position.y, position.z, sample, nullptr,
                               selection, distance, false);
  }
  return engine->ChannelPlay(patch, data.sfxVolume, 0.0f, 0.0f, 0.0f, 0.0f, sample, nullptr, -1, 0.0f, false);
}

// Tests neither ambientEnabled nor a distance, so these sounds can play with ambient sound
// switched off too.
long SoundManager::PlayPatch(const PatchID& patch, int sample, void (*callback)(long), long selection, float fade) {
  seInterface* engine = ManagerEngine();
  if (engine == nullptr || !m_data->soundActive || !patch.IsValid()) return -1;
  return engine->ChannelPlay(patch, m_data->sfxVolume, fade, 0.0f, 0.0f, 0.0f, sample, callback, selection, 0.0f,
                             false);
}

bool SoundManager::SetPatchPosition(long channel, const vector3& position) {
  seInterface* engine = ManagerEngine();
  if (engine == nullptr || !engine->ChannelIsPlaying(channel)) return false;
  const float distance = (position - m_data->listenerPosition).lengthSquared();
  engine->ChannelSetPosition(channel, position.x, position.y, position.z, distance);
  return true;
}

int SoundManager::LoadPatchIndex(const char* name) {
  PatchID patch;
  patch.Load(name);
  if (!patch.IsValid()) return -1;
  // A patch loaded twice gets its first index again. New patches go to the end, so indices already
  // given out keep their meaning.
  std::vector<PatchID>& table = m_data->patchTable;
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] == patch) return static_cast<int>(i);
  table.push_back(patch);
  return static_cast<int>(table.size() - 1);
}

PatchID SoundManager::PatchAt(int index) const {
  const std::vector<PatchID>& table = m_data->patchTable;
  // Accepts the -1 of a failed LoadPatchIndex and answers the invalid patch, which the play
  // methods refuse.
  return index >= 0 && static_cast<size_t>(index) < table.size() ? table[static_cast<size_t>(index)]
                                                                   : PatchID::ID_Invalid;
}

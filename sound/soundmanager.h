#pragma once
// SoundManager: the game's sound service. It starts the sound engine over the game's host
// services, creates the engine's two output destinations (effects and streaming), reads the
// sound configuration scripts, keeps the listener in step with the camera, holds the volumes
// and switches of effects, ambient sound and music, owns the 3-D emitters (soundentity.h) and
// plays the music. One instance exists between Initialize and Shutdown.
//
// Main thread only. Missing sound data fails Initialize with a message (the start-up row then
// fails with it); an engine or destination that does not start leaves sound inactive
// (g_sounderror set when a destination failed), and every play answers -1 then.

#include <memory>
#include <string>
#include <vector>

#include "base/tktimer.h"
#include "core/math/vector.h"
#include "sound/patch.h"
#include "sound/sedevice.h"
#include "sound/soundentity.h"

class SoundParamManager;

class SoundManager {
 public:
  /// Selects the MusicTuning of a level track (0 - 3; 3 also serves every stinger).
  using MusicType = int;

  struct MusicTuning {
    float volMax = 1.0f;
    float volMin = 0.5f;
    float volMinActive = 0.3f;
    float distanceMax = 10000.0f;
    float distanceMin = 500.0f;
    float fadeTime = 5.0f;
  };

  /// Music states.
  enum MusicState : int { MS_Level = 0, MS_Stinger = 2, MS_Cinematic = 3 };

  /// The destinations the manager creates.
  static constexpr long kEffectsDestination = 4;
  static constexpr long kStreamDestination = 5;
  /// The music volume factor during an intel event.
  static constexpr float kIntelMusicFactor = 0.7f;

  /// One line of the speech queue.
  struct SpeechQueue {
    PatchID patch;
    float queuedAt = 0.0f;
    /// The largest float for a line that never expires.
    float expiresAt = 0.0f;
    /// The line is dropped when its patch started less than this long ago.
    float repeatGap = 0.0f;
    long priority = 0;
    /// Called with the key when the line ends or is dropped; may be null.
    void (*callback)(long) = nullptr;
    int sample = -1;
    long key = 0;
    long channel = -1;
    bool playing = false;
    float volumeFactor = 1.0f;
    /// The key of the line this one goes with; -1 or 0 for none.
    long linkedKey = -1;
  };

  /// Queue keys run from 1 below this; play handles start at it, so the two never meet.
  static constexpr long kSpeechKeyLimit = 4096;
  /// A line's fade when it is stopped.
  static constexpr float kSpeechStopFade = 0.25f;
  /// The fade of the playing line when an intel event begins.
  static constexpr float kIntelDuckFade = 0.5f;
  /// SpeechPlay's timeouts: SpeechQueueTimeout, and never.
  static constexpr float kSpeechTimeoutDefault = -1.0f;
  static constexpr float kSpeechTimeoutNever = -2.0f;

  /// The manager's state.
  struct Data {
    std::string subtitlePath;
    SoundParamManager* params = nullptr;
    std::string muteActor;
    bool soundActive = true;
    bool ambientEnabled = true;
    bool musicEnabled = true;
    bool speechEnabled = true;
    bool paused = false;
    bool inSensorsManager = false;
    float musicVolume = 0.75f;
    float sfxVolume = 0.75f;
    float speechVolume = 0.75f;
    float feMusicVolume = 1.0f;
    long effectsDestination = kEffectsDestination;
    long streamDestination = kStreamDestination;
    vector3 cameraPosition{0.0f, 1000.0f, 0.0f};
    vector3 cameraForward{0.0f, 0.0f, 1.0f};
    vector3 cameraUp{0.0f, 1.0f, 0.0f};
    vector3 listenerPosition{0.0f, 1000.0f, 0.0f};
    vector3 listenerForward{0.0f, 0.0f, 1.0f};
    vector3 listenerUp{0.0f, 1.0f, 0.0f};
    vector3 listenerVelocity;
    float nearestDistance = 0.0f;
    bool nearestInCombat = false;
    int maxAmbients = 24;
    float speechTimeout = 5.0f;
    int speechInterruptPriority = 100;
    long musicChannel = -1;
    long stingerChannel = -1;
    PatchID levelTrack;
    PatchID feTrack;
    int musicState = MS_Level;
    MusicType musicType = 0;
    SoundEntityList emitters;
    bool intelEventActive = false;
    float speechVolDuckingLevel = 0.7f;
    float cameraMaxVelocity = 1000.0f;
    float sensorsVolFactor = 0.5f;
    MusicTuning tuning[4];
    seDestModeInfo destMode;
    /// Patches loaded for callers that keep plain numbers (LoadPatchIndex); kept until Shutdown.
    std::vector<PatchID> patchTable;
    /// The speech queue, in the order queued; at most one of its lines plays.
    std::vector<SpeechQueue> speechQueue;
    long speechKey = 0;
  };

  /// The device settings read from "SoundEngine.lua".
  struct EngineSettings {
    long bits = 16;
    long channels = 2;
    long rate = 22050;
    int environment = 0;
    std::string provider2D;
    std::string providerStream;
    std::string filter;
    long channels2D = 0;
    long usable2D = 0;
    long channelsStream = 0;
    long usableStream = 0;
    /// Whether every key was present.
    bool complete = false;
  };

  // ---- start and stop -------------------------------------------------------------------------
  /// Creates the instance and starts the engine from the sound tree under folder. False when
  /// the sound root, "SoundConfig.lua" or one of its keys is missing (the start-up failure
  /// reason names it; the instance is gone again), when the engine does not start, or when a
  /// destination fails (the instance stays, sound inactive; DestinationFailed is set when the
  /// build has the streamed-audio device, whose failure the program reports).
  static bool Initialize(const char* folder, bool readConfig, int* reserved);
  /// Destroys the instance and shuts the engine down; true.
  static bool Shutdown();
  static SoundManager* i() { return s_instance; }
  static bool IsInitialized() { return s_instance != nullptr; }
  /// The sound clock, restarted by the constructor.
  static Timer& GetTimer();
  /// The sound clock's time in seconds: the timer's, or the clock set by SetClock.
  static float Now();
  /// Replaces the sound clock (of the speech queue and of the patches' start times); null
  /// restores the timer.
  static void SetClock(float (*clock)());
  /// Whether a destination failed to start (the program entry reports it after the run).
  static bool DestinationFailed() { return s_soundError; }
  static void ClearDestinationFailed() { s_soundError = false; }

  bool EnterGame();
  bool LeaveGame();
  void Reload();
  void StopAll(float fade);
  void Clear();

  // ---- per frame --------------------------------------------------------------------------------
  /// The frame's sound work, in order: the speech queue (whatever the switches, also without
  /// sound), then while sound is active the music, the emitters against the listener and the
  /// engine.
  void Update(float elapsed, bool frontEnd);
  /// The speech queue's per-frame service: waiting lines that expired leave with the lines
  /// linked to them (no callbacks), then the next line starts when none plays.
  void SpeechUpdate(float elapsed);

  // ---- speech -----------------------------------------------------------------------------------
  // The queue plays one line at a time: the others wait by priority until their timeout, a line
  // linked to another leaves with it, and a line whose patch started less than its repeat gap
  // ago is dropped. Lines above priority 100, subtitled and movie speech play at once outside it.
  /// Queues a line (volume factor: the ducking level during an intel event, else 1): its key, a
  /// channel for priority above 100, or -1 when refused. Priority -1 is the patch's own;
  /// timeout kSpeechTimeoutDefault or kSpeechTimeoutNever.
  long SpeechPlay(const PatchID& patch, long priority, void (*callback)(long), int sample, float timeout,
                  float repeatGap, long linkedKey);
  /// Queues a fleet line: "Data:sound/speech/allships/<actor>/<file>", or without an actor (null)
  /// "Data:sound/speech/allships/<file>". The mute actor's lines are refused (-1).
  long SpeechAllShipsPlay(const char* file, float repeatGap, float timeout, void (*callback)(long), long linkedKey,
                          const char* actor);
  /// Stops a queued line (and removes the lines linked to it), or else the channel of that id.
  void SpeechStop(long key);
  /// Stops and forgets every queued line; no callbacks.
  void SpeechClear();
  /// Plays the subtitle path followed by file at once, outside the queue; the channel or -1.
  long SpeechPlaySubtitled(const char* file, void (*callback)(long));
  long SpeechPlayMovieSpeech(const PatchID& patch);
  void SpeechEnterIntelEvent();
  void SpeechExitIntelEvent() { m_data->intelEventActive = false; }
  /// Switching speech off empties the queue.
  void EnableSpeech(bool on);
  void ToggleSpeech() { EnableSpeech(!m_data->speechEnabled); }
  bool GetSpeechEnabled() const { return m_data->speechEnabled; }
  void SetMuteActor(const char* actor) { m_data->muteActor = actor != nullptr ? actor : ""; }
  void SetSubtitlePath(const char* path) { m_data->subtitlePath = path != nullptr ? path : ""; }
  const char* GetSubtitlePath() const { return m_data->subtitlePath.c_str(); }
  void SetCamera(const vector3& position, const vector3& forward, const vector3& up, float elapsed);
  void SetNearestEntity(float distance, bool inCombat);

  // ---- switches and volumes ---------------------------------------------------------------------
  void SoundPause(bool pause, float fade);
  void SoundLostFocus(bool lost, float fade);
  void EnableAmbientSound(bool on);
  float SFXGetVolume() const { return m_data->sfxVolume; }
  void SFXSetVolume(float volume);
  float MusicGetVolume() const { return m_data->musicVolume; }
  void MusicSetVolume(float volume);
  float SpeechGetVolume() const { return m_data->speechVolume; }
  void SpeechSetVolume(float volume);
  void setInSensorsManager(bool in) { m_data->inSensorsManager = in; }
  bool SetRootPath(const char* folder);

  // ---- channels ---------------------------------------------------------------------------------
  void StopPatch(long channel, float fade);
  void SetSoundVolume(long channel, float volume);
  bool ChannelIsLooping(long channel);
  /// Seconds; negative when the channel plays nothing.
  float ChannelGetLength(long channel);
  float ChannelGetPosition(long channel);

  // ---- emitters and one-shot plays --------------------------------------------------------------
  SoundEntityHandle AddEmmiter(const PatchID& patch, const vector3& position);
  void RemoveEmmiter(const SoundEntityHandle& handle, bool release);
  bool EmmiterIsValid(const SoundEntityHandle& handle) const;
  int EmmiterMute(const SoundEntityHandle& handle, bool mute);
  int EmmiterSetPosition(const SoundEntityHandle& handle, const vector3& position);
  int EmmiterSetHeading(const SoundEntityHandle& handle, const vector3& heading);
  int EmmiterSetVelocity(const SoundEntityHandle& handle, const vector3& velocity);
  /// Loads the patch by name and plays it as the positional form does.
  long PlayPatch(const char* name, const vector3& position, long selection, int sample, bool force);
  /// Positional: -1 when sound or ambient sound is off, the patch is invalid, or (3-D, not
  /// forced) it lies at or beyond its maximum distance.
  long PlayPatch(const PatchID& patch, const vector3& position, long selection, int sample, bool force);
  /// 2-D, with an end callback and a fade-in.
  long PlayPatch(const PatchID& patch, int sample, void (*callback)(long), long selection, float fade);
  bool SetPatchPosition(long channel, const vector3& position);

  // ---- patches by number --------------------------------------------------------------------------
  /// The number of the patch of name (loaded once and kept), or -1 when it does not load.
  int LoadPatchIndex(const char* name);
  /// The patch of a number; invalid for a number LoadPatchIndex never gave.
  PatchID PatchAt(int index) const;

  // ---- music --------------------------------------------------------------------------------------
  long MusicPlay(const PatchID& track, MusicType type, float fade, int sample);
  void MusicStop(float fade);
  void StingerPlay(const PatchID& stinger);
  void MusicPlayDefault();
  void SetLevelTrack(const PatchID& track) { m_data->levelTrack = track; }
  void MusicStartFE();
  void MusicStopFE();
  long MusicPlayNIS(const PatchID& track, float fade);
  long MusicPlayMovieTrack(const PatchID& track);
  void EnableMusic(bool on);
  void ToggleMusic() { EnableMusic(!m_data->musicEnabled); }
  /// The music volume for tuning index under the current view and nearest ship.
  float TunedMusicVolume(int tuning) const;

  /// The state, for the manager's tests and the program's reports.
  const Data& GetData() const { return *m_data; }
  /// Reads "SoundEngine.lua" (missing keys traced, their defaults kept).
  static EngineSettings ReadEngineSettings(const char* path);

 private:
  SoundManager();
  ~SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  // Reads "SoundConfig.lua"; false with the start-up failure reason set when it cannot.
  bool InitVars();
  void musicUpdate(bool frontEnd);
  long internalSpeechPlay(const PatchID& patch, long priority, void (*callback)(long), int sample, float timeout,
                          float repeatGap, float volumeFactor, long linkedKey);
  void SpeechPlayNextQueue();
  // The end callback of every speech play: the line of that channel ends.
  static void SpeechCallback(long channel);
  // Plays patch at the speech volume outside the queue.
  long speechPlayNow(const PatchID& patch, int sample);
  long nextSpeechKey();
  // Plays a 2-D track on the streaming destination at volume with fade-in; the channel or -1.
  long playTrack(const PatchID& track, float volume, float fade, int sample);
  void stopChannel(long& channel, float fade);
  void pauseChannel(long channel, float fade);
  // Waits (bounded) until the destinations report no channel in use, then resets the rest.
  void waitForChannels(float fade);
  float fadeOf(float fade) const { return fade == -1.0f ? m_data->tuning[m_data->musicType].fadeTime : fade; }

  std::unique_ptr<Data> m_data;
  // False under "nosound" and when a destination failed: nothing wakes sound then.
  bool m_deviceUsable = true;
  static SoundManager* s_instance;
  static bool s_soundError;
};

/*
 * Routes the rest of the program's sound requests to the sound manager by filling in callbacks:
 * named application calls, the interface's sound view, and the tables used by the world, fleet,
 * view and heads-up code. Callbacks that play or adjust sound look the manager up at the moment of
 * the call and fall back to doing nothing or to a neutral result, so the tables can be filled
 * before it starts and used after it has gone. Patches and emitters cross these tables as plain
 * integers and are turned back into the manager's own types here. A task gives the manager its
 * time each frame.
 */
#include "vr2/soundinstall.h"

#include "app/appsystems.h"
#include "app/task.h"
#include "core/math/vector.h"
#include "game/hud/upcalls.h"
#include "game/script/fleets/fleetcalls.h"
#include "game/session/gameobj.h"
#include "game/ships/shipconfigfuncs.h"
#include "game/view/camera.h"
#include "game/view/upcalls.h"
#include "game/world/upcalls.h"
#include "platform/entry.h"
#include "sound/nmaudio/nmaudio.h"
#include "sound/soundentity.h"
#include "sound/soundmanager.h"
#include "ui/render/soundview.h"

namespace {

// The game rows' music stop fades over a second.
constexpr float kGameEndMusicFade = 1.0f;

// Null while no manager exists. Start-up and shutdown can both happen between two calls, so look
// it up again rather than storing the pointer.
SoundManager* Sound() { return SoundManager::i(); }

// Runs the manager once per frame; the front end is whatever runs while no game does.
class SoundTask final : public Task {
 public:
  int32_t taskFunction(float elapsed) override {
    // The task's lifetime is separate from the manager's, so a frame can run with no manager to
    // update.
    if (SoundManager* sound = Sound()) sound->Update(elapsed, !GameObj::IsRunning());
    return 0;
  }
};
// Owned here: made by soundTaskStartup and deleted by soundTaskShutdown. The pointer handed out is
// only borrowed.
SoundTask* s_task = nullptr;

// Has three outcomes: a full start returns true, a failed start that still leaves a manager also
// returns true, and only a start that leaves none returns false.
bool Initialize(const char* folder, bool readConfig) {
  if (SoundManager::Initialize(folder, readConfig, nullptr)) return true;
  // Without its destinations the program runs silent; the entry reports a device that failed
  // after the run.
  if (!SoundManager::IsInitialized()) return false;
  g_sounderror = SoundManager::DestinationFailed();
  return true;
}

// Turns a number from LoadPatch into the manager's PatchID. If LoadPatch gave 12, playing 12 looks
// up entry 12 here first; with no manager the result is a default PatchID.
PatchID PatchAt(int patch) { return Sound() != nullptr ? Sound()->PatchAt(patch) : PatchID(); }
// Gives -1 for a null name or when no manager exists, so callers can load patches in a silent run.
int LoadPatch(const char* name) { return Sound() != nullptr && name != nullptr ? Sound()->LoadPatchIndex(name) : -1; }

// The interface's sounds: 2-D plays and the movie's music track.
class ManagerSoundView final : public UISoundView {
 public:
  // The leading :: is needed: this method hides the function of the same name, and without it the
  // call would recurse forever.
  PatchID LoadPatch(const char* file) override { return ::LoadPatch(file); }
  // Returns a handle for the volume, stop and position calls below, or -1 when there is no manager
  // and nothing was played.
  long PlayPatch(PatchID patch) override {
    return Sound() != nullptr ? Sound()->PlayPatch(::PatchAt(patch), -1, nullptr, -1, 0.0f) : -1;
  }
  void SetSoundVolume(long handle, float volume) override {
    if (Sound() != nullptr) Sound()->SetSoundVolume(handle, volume);
  }
  void EnableAmbientSound(bool on) override {
    if (Sound() != nullptr) Sound()->EnableAmbientSound(on);
  }
  long MusicPlayMovieTrack(PatchID patch) override {
    return Sound() != nullptr ? Sound()->MusicPlayMovieTrack(::PatchAt(patch)) : -1;
  }
  void StopPatch(long handle, float fadeSeconds) override {
    if (Sound() != nullptr) Sound()->StopPatch(handle, fadeSeconds);
  }
  // The silent answers differ: -1 here but 0 from ChannelGetLength, so a comparison of the two
  // finds the position still short of the length.
  float ChannelGetPosition(long handle) override {
    return Sound() != nullptr ? Sound()->ChannelGetPosition(handle) : -1.0f;
  }
  float ChannelGetLength(long handle) override { return Sound() != nullptr ? Sound()->ChannelGetLength(handle) : 0.0f; }
  long SpeechPlaySubtitled(const char* file) override {
    return Sound() != nullptr ? Sound()->SpeechPlaySubtitled(file, nullptr) : -1;
  }
  void SpeechStop(long handle) override {
    if (Sound() != nullptr) Sound()->SpeechStop(handle);
  }
};

// A game row's work on the manager when it exists; the game goes on without sound.
bool GameRow(void (*work)(SoundManager&)) {
  // The result is true whether or not the work ran, so a silent run answers like one with sound.
  // Being a plain function pointer, the work must be a lambda without captures.
  if (SoundManager* sound = Sound()) work(*sound);
  return true;
}

}  // namespace

// Only registers things; the manager itself is created later, when the SoundManager_Initialize
// call is made.
void soundInstall() {
  // The engine's output device: the streamed-audio mixer over OpenAL.
  nmaRegisterDevice();
  AppSystemInstall<bool(const char*, bool)>(CallName::SoundManager_Initialize, Initialize);
  AppSystemInstall<void()>(CallName::SoundManager_Shutdown, [] { SoundManager::Shutdown(); });
  // Repeated calls return the same task until shutdown deletes it.
  AppSystemInstall<Task*()>(CallName::soundTaskStartup, []() -> Task* {
    if (s_task == nullptr) s_task = new SoundTask;
    return s_task;
  });
  // Whoever runs the task must have let go of it by now. Clearing the pointer lets a later startup
  // make a new task instead of returning the deleted one.
  AppSystemInstall<void()>(CallName::soundTaskShutdown, [] {
    delete s_task;
    s_task = nullptr;
  });
  AppSystemInstall<void(bool, int)>(CallName::SoundManager_SoundLostFocus, [](bool lost, int fade) {
    if (Sound() != nullptr) Sound()->SoundLostFocus(lost, static_cast<float>(fade));
  });
  // A volume set while no manager exists is dropped, not remembered, so the three volumes must be
  // sent after start-up to take effect.
  AppSystemInstall<void(float)>(CallName::SoundManager_SetSFXVolume, [](float volume) {
    if (Sound() != nullptr) Sound()->SFXSetVolume(volume);
  });
  AppSystemInstall<void(float)>(CallName::SoundManager_SetSpeechVolume, [](float volume) {
    if (Sound() != nullptr) Sound()->SpeechSetVolume(volume);
  });
  AppSystemInstall<void(float)>(CallName::SoundManager_SetMusicVolume, [](float volume) {
    if (Sound() != nullptr) Sound()->MusicSetVolume(volume);
  });
  AppSystemInstall<void()>(CallName::SoundManager_MusicStartFE, [] {
    if (Sound() != nullptr) Sound()->MusicStartFE();
  });
  AppSystemInstall<bool()>(CallName::GameInit_musicStopFE, [] { return GameRow([](SoundManager& s) { s.MusicStopFE(); }); });
  AppSystemInstall<bool()>(CallName::GameInit_musicStartFE, [] { return GameRow([](SoundManager& s) { s.MusicStartFE(); }); });
  AppSystemInstall<bool()>(CallName::GameInit_soundEnterGame, [] { return GameRow([](SoundManager& s) { s.EnterGame(); }); });
  AppSystemInstall<bool()>(CallName::GameInit_soundLeaveGame, [] { return GameRow([](SoundManager& s) { s.LeaveGame(); }); });
  AppSystemInstall<bool()>(CallName::GameInit_musicPlayDefault, [] { return GameRow([](SoundManager& s) { s.MusicPlayDefault(); }); });
  AppSystemInstall<bool()>(CallName::GameInit_musicStop, [] { return GameRow([](SoundManager& s) { s.MusicStop(kGameEndMusicFade); }); });
  // Ship definitions list their patches while the manager runs (patch lists are skipped
  // without it).
  solSetPatchLoad([](const char* name) -> int32_t { return LoadPatch(name); });
  // Static because the interface keeps this address after the function returns. The view holds no
  // state, so it keeps working if the manager is shut down and started again.
  static ManagerSoundView s_view;
  UISoundView::setInstance(&s_view);
}

void soundFillWorldUpCalls(WorldUpCalls& world) {
  world.loadPatch = &LoadPatch;
  // The handle is discarded, so world code cannot stop or move a sound it starts this way; the
  // view's playPatch returns it.
  world.playPatch = [](int patch, const vector3& position) {
    if (Sound() != nullptr) Sound()->PlayPatch(PatchAt(patch), position, -1, -1, false);
  };
  world.setLevelTrack = [](int patch) {
    if (Sound() != nullptr) Sound()->SetLevelTrack(PatchAt(patch));
  };
  world.musicPlay = [](int patch, int type) {
    if (Sound() != nullptr) Sound()->MusicPlay(PatchAt(patch), type, -1.0f, -1);
  };
  world.soundPause = [](bool paused) {
    if (Sound() != nullptr) Sound()->SoundPause(paused, 0.0f);
  };
  // The level scripts' speech calls.
  world.enableSpeech = [](bool on) {
    if (Sound() != nullptr) Sound()->EnableSpeech(on);
  };
  // One flag selects between two manager calls: true enters the event, false leaves it.
  world.intelEvent = [](bool entering) {
    if (Sound() == nullptr) return;
    if (entering)
      Sound()->SpeechEnterIntelEvent();
    else
      Sound()->SpeechExitIntelEvent();
  };
  world.setMuteActor = [](const char* actor) {
    if (Sound() != nullptr) Sound()->SetMuteActor(actor);
  };
  world.setSubtitlePath = [](const char* path) {
    if (Sound() != nullptr) Sound()->SetSubtitlePath(path);
  };
}

void soundFillFleetCalls(FleetCalls& fleets) {
  // Reaches the same EnableSpeech as the world's callback, not a separate switch for fleets.
  fleets.enableSpeech = [](bool on) {
    if (Sound() != nullptr) Sound()->EnableSpeech(on);
  };
}

void soundFillViewUpCalls(ViewUpCalls& view) {
  view.loadPatch = &LoadPatch;
  // Patches by number stay loaded until the manager ends.
  view.releasePatch = [](int) {};
  // The returned channel is what channelIsLooping, stopPatch and setPatchPosition expect; -1 means
  // no manager was there to play it.
  view.playPatch = [](int patch, const vector3& position, bool persistent) -> long {
    return Sound() != nullptr ? Sound()->PlayPatch(PatchAt(patch), position, -1, -1, persistent) : -1L;
  };
  view.channelIsLooping = [](long channel) { return Sound() != nullptr && Sound()->ChannelIsLooping(channel); };
  view.stopPatch = [](long channel, float fade) {
    if (Sound() != nullptr) Sound()->StopPatch(channel, fade);
  };
  view.setPatchPosition = [](long channel, const vector3& position) {
    return Sound() != nullptr && Sound()->SetPatchPosition(channel, position);
  };
  view.setNearestEntity = [](float distance, bool fighting) {
    if (Sound() != nullptr) Sound()->SetNearestEntity(distance, fighting);
  };
  // The handle is flattened to an integer by ToInt, and the emitter calls below rebuild it with
  // FromInt. Treat the number as opaque; -1 is returned when no manager exists.
  view.addEmitter = [](int patch, const vector3& position) {
    return Sound() != nullptr ? Sound()->AddEmmiter(PatchAt(patch), position).ToInt() : -1;
  };
  // False for every number while there is no manager, including those handed out before it ended.
  view.emitterIsValid = [](int emitter) {
    return Sound() != nullptr && Sound()->EmmiterIsValid(SoundEntityHandle::FromInt(emitter));
  };
  view.emitterSetPosition = [](int emitter, const vector3& position) {
    if (Sound() != nullptr) Sound()->EmmiterSetPosition(SoundEntityHandle::FromInt(emitter), position);
  };
  view.emitterMute = [](int emitter, bool mute) {
    if (Sound() != nullptr) Sound()->EmmiterMute(SoundEntityHandle::FromInt(emitter), mute);
  };
  view.removeEmitter = [](int emitter, bool release) {
    if (Sound() != nullptr) Sound()->RemoveEmmiter(SoundEntityHandle::FromInt(emitter), release);
  };
}

void soundFillHudUpCalls(HudUpCalls& hud) {
  hud.soundSetCamera = [](const vector3& position, const vector3& forward, const vector3& up, float seconds) {
    if (SoundManager* sound = Sound()) sound->SetCamera(position, forward, up, seconds);
  };
}

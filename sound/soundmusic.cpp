// The sound manager's music: one level track at a time on the streaming destination, stingers
// that interrupt it, cinematic and movie tracks, and the volume that follows what the camera
// sees.

#include <algorithm>

#include "sound/seinterface.h"
#include "sound/soundmanager.h"

namespace {

// May be null, so it is tested at each use; without an engine the music state still changes but no
// channel is touched.
seInterface* MusicEngine() { return seInterface::s_instance; }

constexpr int kStingerTuning = 3;
constexpr float kFrontEndStopFade = 1.0f;

}  // namespace

// The sensors factor returns early, so distance plays no part there. Otherwise the volume climbs
// in a straight line from the near value to volMax between distanceMin and distanceMax. With
// limits 10 and 50, a near value of 0.4 and volMax 1, a distance of 20 gives t = 0.25 and a factor
// of 0.4 + 0.25 * 0.6 = 0.55.
float SoundManager::TunedMusicVolume(int index) const {
  const Data& data = *m_data;
  const MusicTuning& tuning = data.tuning[std::clamp(index, 0, 3)];
  float volume = data.musicVolume;
  if (data.intelEventActive) volume *= kIntelMusicFactor;
  if (data.inSensorsManager) return volume * data.sensorsVolFactor;
  const float distance = data.nearestDistance;
  const float base = data.nearestInCombat ? tuning.volMinActive : tuning.volMin;
  // Testing both ends first keeps t between 0 and 1 and the division off a zero span: with equal
  // limits one of these two returns is taken.
  if (distance >= tuning.distanceMax) return volume * tuning.volMax;
  if (distance <= tuning.distanceMin) return volume * base;
  const float t = (distance - tuning.distanceMin) / (tuning.distanceMax - tuning.distanceMin);
  return volume * (base + t * (tuning.volMax - base));
}

// Returns the new channel, or -1, the mark for no channel, when there is no engine or the track is
// invalid.
long SoundManager::playTrack(const PatchID& track, float volume, float fade, int sample) {
  seInterface* engine = MusicEngine();
  if (engine == nullptr || !track.IsValid()) return -1;
  return engine->ChannelPlay(track, volume, fade, 0.0f, 0.0f, 0.0f, sample, nullptr, -1, 0.0f, false);
}

// Takes the channel by reference and sets it to -1 even without an engine, so a stopped handle is
// not used again.
void SoundManager::stopChannel(long& channel, float fade) {
  if (channel != -1 && MusicEngine() != nullptr) MusicEngine()->ChannelStop(channel, fade, false);
  channel = -1;
}

// Takes the channel by value: the caller keeps its handle, which ChannelResume needs later.
void SoundManager::pauseChannel(long channel, float fade) {
  seInterface* engine = MusicEngine();
  if (channel == -1 || engine == nullptr || engine->ChannelIsPaused(channel)) return;
  engine->ChannelPause(channel, fade);
}

long SoundManager::MusicPlay(const PatchID& track, MusicType type, float fade, int sample) {
  Data& data = *m_data;
  // Asking for the current level track again returns its channel and does not restart the music.
  if (track == data.levelTrack) return data.musicChannel;
  // A type outside the four tunings takes the first.
  if (type < 0 || type > 3) type = 0;
  data.levelTrack = track;
  data.musicType = type;
  // -1 is the mark for the tuning's own fade time; the old track's stop and the new one's start
  // get the same fade.
  if (fade == -1.0f) fade = data.tuning[type].fadeTime;
  stopChannel(data.musicChannel, fade);
  data.musicState = MS_Level;
  data.musicChannel = playTrack(data.levelTrack, TunedMusicVolume(type), fade, sample);
  return data.musicChannel;
}

// levelTrack is kept, so MusicPlayDefault can start the same track again.
void SoundManager::MusicStop(float fade) {
  Data& data = *m_data;
  fade = fadeOf(fade);
  stopChannel(data.musicChannel, fade);
  stopChannel(data.stingerChannel, fade);
  data.musicState = MS_Level;
}

void SoundManager::StingerPlay(const PatchID& stinger) {
  Data& data = *m_data;
  if (!stinger.IsValid() || !data.soundActive || !data.musicEnabled) return;
  const float fade = data.tuning[kStingerTuning].fadeTime;
  stopChannel(data.stingerChannel, fade);
  // Paused, not stopped, so that musicUpdate can resume the level track once the stinger ends.
  pauseChannel(data.musicChannel, fade);
  data.stingerChannel = playTrack(stinger, TunedMusicVolume(kStingerTuning), 0.0f, -1);
  data.musicState = MS_Stinger;
}

void SoundManager::MusicPlayDefault() {
  Data& data = *m_data;
  if (data.musicChannel == -1)
    data.musicChannel = playTrack(data.levelTrack, TunedMusicVolume(data.musicType), 0.0f, -1);
  else if (seInterface* engine = MusicEngine())
    engine->ChannelResume(data.musicChannel, 0.0f);
}

void SoundManager::MusicStartFE() {
  Data& data = *m_data;
  if (data.feTrack == data.levelTrack) return;
  data.levelTrack = data.feTrack;
  data.musicType = 0;
  const float fade = data.tuning[0].fadeTime;
  stopChannel(data.musicChannel, fade);
  data.musicState = MS_Level;
  data.musicChannel = playTrack(data.levelTrack, TunedMusicVolume(0), fade, -1);
}

void SoundManager::MusicStopFE() {
  Data& data = *m_data;
  stopChannel(data.musicChannel, kFrontEndStopFade);
  stopChannel(data.stingerChannel, kFrontEndStopFade);
  data.musicState = MS_Level;
  // Forgetting the track lets a later MusicPlay or MusicStartFE of the same one start it instead
  // of taking it as already current.
  data.levelTrack = PatchID::ID_Invalid;
}

long SoundManager::MusicPlayNIS(const PatchID& track, float fade) {
  Data& data = *m_data;
  data.levelTrack = track;
  stopChannel(data.musicChannel, fadeOf(fade));
  // musicUpdate leaves the volume alone in this state, so the track stays at musicVolume with no
  // distance or sensors scaling.
  data.musicState = MS_Cinematic;
  data.musicChannel = playTrack(track, data.musicVolume, 0.0f, -1);
  return data.musicChannel;
}

long SoundManager::MusicPlayMovieTrack(const PatchID& track) {
  Data& data = *m_data;
  data.levelTrack = track;
  stopChannel(data.musicChannel, data.tuning[data.musicType].fadeTime);
  data.musicState = MS_Cinematic;
  data.musicChannel = playTrack(track, data.musicVolume, 0.0f, -1);
  return data.musicChannel;
}

void SoundManager::EnableMusic(bool on) {
  Data& data = *m_data;
  // Turning music on is refused while sound is inactive; turning it off goes through regardless.
  if (on && !data.soundActive) return;
  data.musicEnabled = on;
  const float fade = data.tuning[data.musicType].fadeTime;
  seInterface* engine = MusicEngine();
  if (on) {
    if (data.musicChannel != -1) {
      if (engine != nullptr) engine->ChannelResume(data.musicChannel, fade);
    } else {
      data.musicChannel = playTrack(data.levelTrack, TunedMusicVolume(data.musicType), fade, -1);
    }
  } else if (data.musicChannel != -1) {
    pauseChannel(data.musicChannel, fade);
  } else {
    stopChannel(data.stingerChannel, data.tuning[kStingerTuning].fadeTime);
  }
}

void SoundManager::musicUpdate(bool frontEnd) {
  Data& data = *m_data;
  seInterface* engine = MusicEngine();
  if (data.paused || engine == nullptr) return;
  if (frontEnd && data.musicState != MS_Cinematic) {
    engine->ChannelSetVolume(data.musicChannel, data.feMusicVolume * data.musicVolume, 0.0f);
    return;
  }
  const float fade = data.tuning[data.musicType].fadeTime;
  switch (data.musicState) {
    case MS_Level:
      engine->ChannelSetVolume(data.musicChannel, TunedMusicVolume(data.musicType), fade);
      break;
    case MS_Stinger:
      if (engine->ChannelIsPlaying(data.stingerChannel)) {
        engine->ChannelSetVolume(data.stingerChannel, TunedMusicVolume(kStingerTuning), 0.0f);
        break;
      }
      // The stinger has ended: its handle is dropped, then the level track resumes if a channel is
      // held or starts anew if not.
      data.stingerChannel = -1;
      if (data.musicChannel != -1)
        engine->ChannelResume(data.musicChannel, fade);
      else
        data.musicChannel = playTrack(data.levelTrack, TunedMusicVolume(data.musicType), fade, -1);
      data.musicState = MS_Level;
      break;
    default: break;
  }
}

#pragma once
// What the interface asks of the sound manager: loading a patch by file, starting it once
// without position, and setting a playing sound's volume; for movies, the movie's music track,
// its position and the ambient sound's switch; for subtitles, the subtitled speech and its
// length. The sound manager installs itself behind this view; with none installed nothing
// loads and nothing plays. The movie and speech calls answer as for nothing playing unless the
// manager replaces them.

class UISoundView {
 public:
  /// A loaded patch; kInvalidPatch when the file was not found.
  using PatchID = int;
  static constexpr PatchID kInvalidPatch = -1;

  virtual ~UISoundView() = default;

  static UISoundView* instance();
  /// Installs view (null: none); returns the previous one.
  static UISoundView* setInstance(UISoundView* view);

  virtual PatchID LoadPatch(const char* file) = 0;
  /// Starts patch without position; the sound's handle, or -1 when nothing plays.
  virtual long PlayPatch(PatchID patch) = 0;
  virtual void SetSoundVolume(long handle, float volume) = 0;

  /// Switches the game's ambient sound on or off.
  virtual void EnableAmbientSound(bool on) {}
  /// Stops the music track playing and plays patch as the movie track; its handle, or -1.
  virtual long MusicPlayMovieTrack(PatchID patch) { return -1; }
  /// Stops the sound of handle, fading out over fadeSeconds.
  virtual void StopPatch(long handle, float fadeSeconds) {}
  /// The play position of the channel of handle in seconds; negative when it is not playing.
  virtual float ChannelGetPosition(long handle) { return -1.0f; }
  /// Plays file as subtitled speech; its handle, or -1 when nothing plays.
  virtual long SpeechPlaySubtitled(const char* file) { return -1; }
  virtual void SpeechStop(long handle) {}
  /// The length of the speech of handle in seconds.
  virtual float ChannelGetLength(long handle) { return 0.0f; }
};

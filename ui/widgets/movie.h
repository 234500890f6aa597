#pragma once
// UI::Movie: the element ("Movie" in descriptions) that plays a video file in its rectangle. It
// copies each new decoded frame into a texture and draws that texture as one quad. Its clock is
// the movie's music track when it has one ("filenameA"), else the shared movie timer. It fades
// out between two clock times, lets the player skip with space or Escape (a fade to black),
// starts an in-game cinematic near its end and calls its callback when it has finished.
// UI::MovieTimer lets the subtitles follow a movie's clock.
//
// Main thread only; the decoder may run on its own thread behind the video interface. A movie
// that cannot be opened or decoded ends as a movie without video: its callback runs, or it
// hides itself with a warning.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/tktimer.h"
#include "ui/elements/element.h"

class DivXVideo;
class Texture;

namespace UI {

class Movie;

/// The clock of every movie without a music track, in microseconds.
extern Timer movieTimer;
/// Set by a play under "-noMovies": no movie plays, updates or draws any more.
extern bool moviesDisabled;

class Movie : public InterfaceElement {
 public:
  static constexpr uint32_t kNoNIS = 0xFFFFFFFFu;
  static constexpr int kSoundBufferSize = 5120;
  using Callback = void (*)();

  /// No parent (the style sheet's default element style), the defaults, then Load.
  explicit Movie(LuaConfig& state);
  /// Shares other's texture, callback, clock and skip flag; has no video or buffers of its own
  /// and starts with the fade and skip settings at their defaults and no file names.
  Movie(const Movie& other);
  Movie& operator=(const Movie&) = delete;
  /// As Stop for the video, texture and music track.
  ~Movie() override;

  InterfaceElement* clone() const override;
  /// The element's keys with children, "filenameV", "filenameA", "fadeOutStart", "fadeOutEnd",
  /// "abortFadeOutLength" and "fixedAspectRatio" (unless 0, the width keeps the movie's shape
  /// on a 4:3 window, centred where it was).
  void Load(LuaConfig& state);
  /// Starts from the beginning; nisID is the cinematic to start near the end (kNoNIS: none).
  void Play(unsigned long nisID);
  /// Ends playback at once; the callback is not called.
  void Stop();
  /// Sets the end callback; returns the previous one.
  Callback SetCallback(Callback callback);
  /// The clock in milliseconds; frozen while skipping.
  uint32_t GetElapsedTime();
  /// The fade-out factor at the clock time seconds; starts the cinematic a second before the
  /// fade begins.
  float ComputeFade(float seconds);

  void OnUpdate(unsigned long milliseconds) override;
  void Draw2(const Vector_2i& position, const Rect_i& clip) override;
  /// Space and Escape skip; every other key is dropped.
  void OnKeyPressed(unsigned char key, const KeyModifier& modifier) override;

  Texture* m_texture = nullptr;
  float m_uvBottom = 0.0f, m_uvTop = 1.0f, m_uvLeft = 0.0f, m_uvRight = 1.0f;
  std::unique_ptr<DivXVideo> m_video;
  std::vector<uint8_t> m_frameBuffer;  ///< the decoded frame, rows top first, bytes blue, green, red, alpha
  std::vector<uint8_t> m_soundBuffer;  ///< kSoundBufferSize bytes while a video is open
  uint32_t m_lastFrame = 0;
  float m_timeSinceFrame = 0.0f;  ///< milliseconds
  float m_frameTimeout = 1000.0f;
  uint32_t m_elapsed = 0;  ///< milliseconds
  long m_soundHandle = -1;
  bool m_skipping = false;
  bool m_useTimer = false;
  uint8_t m_brightness = 255;
  std::string m_filenameV;
  std::string m_filenameA;
  Callback m_callback = nullptr;
  float m_fadeOutStart = std::numeric_limits<float>::max();
  float m_fadeOutEnd = std::numeric_limits<float>::max();
  float m_skipStart = 0.0f;
  float m_abortFadeOutLength = 0.0f;
  uint32_t m_nisID = kNoNIS;
  float m_fade = 1.0f;

 private:
  /// Copies the frame buffer into the texture, upright, as red, green, blue, alpha.
  void uploadFrame(int width, int height);
  /// Stops the music track with a short fade and switches the ambient sound back on.
  void stopTrack();
  void closeVideo();
  void releaseTexture();
  /// The movie has ended: hidden, track stopped, cinematic started, callback called.
  void end();
  void startNIS();
  std::vector<uint8_t> m_texels;  ///< the frame as the texture takes it
};

/// The frame time of a movie's clock for the subtitles; the movie screen sets m_delta each
/// update from the movie's elapsed time.
class MovieTimer : public TimerProxy {
 public:
  explicit MovieTimer(Movie* movie) : m_movie(movie) {}
  /// m_delta in seconds.
  float GetDelta() const override { return static_cast<float>(m_delta) * 0.001f; }

  uint32_t m_delta = 0;        ///< milliseconds
  uint32_t m_lastElapsed = 0;  ///< milliseconds
  Movie* m_movie;              ///< not owned
};

}  // namespace UI

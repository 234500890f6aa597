#pragma once
// Movie playback for the rest of the program. The factory VideoInterface is started and shut
// down by the application's start-up list (row "video interface": InitInterface and
// ExitInterface). A movie (DivXVideo) is opened by name, then Play starts its decoder thread,
// which keeps the movie's current frame in step with the platform's clock; the movie screen
// copies that frame with GetFrame once per drawn frame, and ends with Stop, Close and
// destroying the object.
//
// Every call but the decoder's own loop is made on the main thread. Needs the movie library
// bound (platform/movie/bink.h). A movie that cannot be opened is an ordinary failure (null or 1).

#include <cstdint>
#include <memory>

#include "base/tkthread.h"
#include "platform/movie/movielib.h"

/// The decoder of one playing movie: decodes each frame when it is due, until stopped.
class TKVideoThread : public TKThread {
 public:
  /// A decoder (not started) of the movie whose handle is at movie, for frames copied to buffer.
  TKVideoThread(void* buffer, HBINK* movie);
  ~TKVideoThread() override;

  /// Guards the movie's decoding state: held for each decoding step and each frame copy.
  TKCriticalSection& Section() { return m_section; }

 protected:
  int Main() override;

 private:
  void* m_buffer;
  HBINK* m_movie;
  TKCriticalSection m_section;
};

/// A movie. Each call returns 0 on success.
class DivXVideo {
 public:
  DivXVideo() = default;
  /// Closes the movie.
  virtual ~DivXVideo();
  DivXVideo(const DivXVideo&) = delete;
  DivXVideo& operator=(const DivXVideo&) = delete;

  /// Opens the movie file name (backslashes allowed); 1 when it is missing or not a movie.
  /// buffer and size are not used.
  virtual int Open(const char* name, void* buffer, int size);
  /// Starts decoding; each frame is later copied to frameBuffer, which holds width x height
  /// 32-bit pixels. 1 when no movie is open or the decoder thread could not start.
  virtual int Play(void* frameBuffer);
  /// Copies the current frame to the frame buffer (rows width x 4 bytes apart) and stores its
  /// number in frameNumber. 1, copying nothing, before Play.
  virtual int GetFrame(int ignored, int* frameNumber);
  /// Does nothing.
  virtual int Stop();
  /// Stops and destroys the decoder, closes the movie and forgets the frame buffer.
  virtual int Close();
  /// The picture size in pixels; 1 when no movie is open.
  virtual int GetFrameSize(int* width, int* height);
  /// Frames per second; 1 when no movie is open.
  virtual int GetFPS(double* fps);
  /// The number of frames; 1 when no movie is open.
  virtual int GetNumFrames(int* frames);

 private:
  HBINK m_movie = nullptr;
  void* m_frameBuffer = nullptr;
  std::unique_ptr<TKVideoThread> m_decoder;
};

/// The movie factory, one per process while started.
class VideoInterface {
 public:
  virtual ~VideoInterface() = default;

  /// Opens the movie name as a new movie; null when it cannot be opened. The base makes none.
  virtual std::unique_ptr<DivXVideo> CreateVideo(const char* name, void* buffer, int size);
  /// Starts the factory's services; the base has none (false).
  virtual bool Initialize();
  /// Ends them; the base has none (false).
  virtual bool DeInitialize();

  /// Creates and initialises the factory unless there is one; true when it is ready.
  static bool InitInterface();
  /// The factory, or null before InitInterface and after ExitInterface.
  static VideoInterface* GetInstance();
  /// Deinitialises and destroys the factory: DeInitialize's result, true when there was none.
  static bool ExitInterface();
  /// Puts factory in place of the one held (null: none) and hands the old one back.
  static std::unique_ptr<VideoInterface> SetInstanceForTests(std::unique_ptr<VideoInterface> factory);

 private:
  static std::unique_ptr<VideoInterface> s_instance;
};

/// The factory of movies played by the movie library.
class DivXVideoInterface : public VideoInterface {
 public:
  std::unique_ptr<DivXVideo> CreateVideo(const char* name, void* buffer, int size) override;
  bool Initialize() override;
  bool DeInitialize() override;
};

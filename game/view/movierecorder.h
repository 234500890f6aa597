#pragma once
// The movie recorder: writes every rendered frame to a numbered JPEG or TGA file so that a
// sequence can be assembled into a film afterwards, and while it records fixes the task
// scheduler's frame time to 1 / fps, so the game advances one movie frame per rendered frame.
// It can accumulate the frames into an over-exposed picture that keeps the brightest value
// seen at each pixel. Started from the command line ("-movieRecord <name>", "-movieFPS <rate>")
// or by the application's script functions; captures at the end of each rendered frame.
//
// Bad input from scripts (a movie name that would leave the screenshot folder, a display too
// large to capture, an output folder set while recording or a second time) is refused with a
// trace and changes nothing. A frame whose file cannot be written is skipped and keeps its
// number. Main thread only.

#include <memory>
#include <string>

class MovieRecorder {
 public:
  MovieRecorder() = default;
  ~MovieRecorder();
  MovieRecorder(const MovieRecorder&) = delete;
  MovieRecorder& operator=(const MovieRecorder&) = delete;

  /// The instance, created on first use.
  static MovieRecorder* instance();
  /// The instance or null; creates nothing.
  static MovieRecorder* existing();
  /// Deletes the instance (stopping a recording first).
  static void destroy();

  /// Starts recording frames into the movie name's sub-folder at fps frames per second. False,
  /// nothing changed, while recording, for fps 0, for a name with "..", a path separator or a
  /// colon, or when the display cannot be captured (a trace says which).
  bool start(const char* name, float fps);
  /// Stops recording and returns the scheduler to real time; true.
  bool stop();
  /// Writes one frame while recording: the next numbered file of the movie.
  void frameCapture();

  /// 0 JPEG, 1 TGA; any other value changes nothing. Applies at the next start.
  void setFileType(int type);
  /// Keep the brightest value seen at each pixel since start. Applies at the next start.
  void setOverExpose(bool on) { m_overExpose = on; }

  bool isRecording() const { return m_recording; }
  int fileType() const { return m_fileType; }
  bool overExpose() const { return m_overExpose; }
  int frameNumber() const { return m_frameNumber; }
  int width() const { return m_width; }
  int height() const { return m_height; }

 private:
  bool m_recording = false;
  bool m_overExpose = false;
  int m_width = 1;
  int m_height = 1;
  int m_fileType = 0;
  std::unique_ptr<unsigned char[]> m_colour;
  std::unique_ptr<unsigned char[]> m_accumColour;
  std::unique_ptr<unsigned char[]> m_rgba;
  std::unique_ptr<unsigned char[]> m_accumRgba;
  std::string m_name;
  int m_frameNumber = 0;
};

/// The start-up row "movieRecorder": creates the instance and starts recording when the
/// command line has "movieRecord" with a name, at "movieFPS" (24) frames per second. True
/// when the instance exists afterwards.
bool movieRecorderStartup();
/// Stops recording, returns the scheduler to real time and deletes the instance; true.
bool movieRecorderShutdown();
/// The end-of-frame callback while recording.
void movieRecorderFrameCallback();
/// 1 + the highest number following "frame" in the names of the movie's folder in the
/// screenshot folder with the extension ("jpg", "tga"); 0 when there is none.
int getFirstFreeNumber(const char* name, const char* extension);
/// Sends later frames to the folder path through the alias "recorder". False, with a trace,
/// while recording or when the alias cannot be made; an empty path or a second call after
/// the alias exists changes nothing.
bool movieOutputDirectory(const char* path);
/// Forgets the output folder (its alias stays in the table); for tests.
void movieOutputDirectoryResetForTests();

/// Installs the row "movieRecorder" and the recorder's entries that the application's script
/// functions call.
void movieRecorderInstall();

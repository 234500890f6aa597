/*
 * Reads the rendered picture back at the end of a frame and writes it as a numbered file, through
 * a single recorder made on demand. start allocates the pixel buffers, registers the end-of-frame
 * callback and fixes the time step; the callback leads to frameCapture, and stop takes all three
 * back. During a recording the format follows from which buffer is set, m_colour or m_rgba, so a
 * file type changed midway cannot mix formats. The output folder and its alias are file-level
 * state that outlives the recorder.
 */
#include "game/view/movierecorder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "app/appsystems.h"
#include "app/task.h"
#include "base/cmdline.h"
#include "base/tkstring.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/view/gamerender.h"
#include "render/image.h"
#include "render/jpegwrite.h"
#include "render/rndtable.h"
#include "render/screenshot.h"

namespace {

// Owned here and freed by destroy. The frame callback reads the pointer directly, so the end of a
// frame never creates a recorder.
MovieRecorder* s_recorder = nullptr;

// The output folder: the last path given, and whether the alias "recorder" serves it.
char s_outputDirectory[FILEPATH_SIZE] = "";
// frameCapture picks its path prefix by this flag. Once it is set, a later folder is stored but
// the alias keeps serving the first one.
bool s_aliasSet = false;

constexpr const char* kRecorderAlias = "recorder";
constexpr const char* kRecorderId = "recorder data";
constexpr int32_t kRecorderPriority = 200;

// A movie name is one folder below the screenshot folder (or the output folder).
bool nameStaysInFolder(const char* name) {
  // The name becomes part of an aliased path, where a colon would end an alias, a separator would
  // add a folder level and \"..\" would climb out. The caller must rule out null first.
  return std::strstr(name, "..") == nullptr && std::strpbrk(name, "/\\:") == nullptr;
}

// width × height × channels bytes, or null when the product does not fit or cannot be had.
std::unique_ptr<unsigned char[]> allocatePixels(int width, int height, int channels, bool zeroed) {
  // Widened before multiplying so that the product cannot wrap: 50000 x 50000 x 4 is
  // 10,000,000,000, above the limit of 2,147,483,647, and gives null. The limit also keeps the
  // byte indices of frameCapture in range where long has 32 bits.
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(channels);
  if (bytes > uint64_t(std::numeric_limits<int32_t>::max())) return nullptr;
  // The trailing parentheses set the block to zero; without them its content is undefined. A
  // failed allocation yields null, not an exception.
  unsigned char* block = zeroed ? new (std::nothrow) unsigned char[bytes]() : new (std::nothrow) unsigned char[bytes];
  return std::unique_ptr<unsigned char[]>(block);
}

const char* extensionOf(int fileType) { return fileType == 1 ? "tga" : "jpg"; }

}  // namespace

MovieRecorder::~MovieRecorder() {
  // An unfinished recording still has its callback registered and the time step fixed; stop undoes
  // both.
  if (m_recording) stop();
}

MovieRecorder* MovieRecorder::instance() {
  if (s_recorder == nullptr) s_recorder = new MovieRecorder();
  return s_recorder;
}

MovieRecorder* MovieRecorder::existing() { return s_recorder; }

void MovieRecorder::destroy() {
  delete s_recorder;
  s_recorder = nullptr;
}

void MovieRecorder::setFileType(int type) {
  if (type == 0 || type == 1) m_fileType = type;
}

bool MovieRecorder::start(const char* name, float fps) {
  // fps is a divisor further down, so zero is refused before anything changes.
  if (m_recording || fps == 0.0f) return false;
  if (name == nullptr || !nameStaysInFolder(name)) {
    dbTracefAux("GAME -- Movie name '%s' refused: it must be one folder name", name != nullptr ? name : "");
    return false;
  }
  const int width = static_cast<int>(std::min<unsigned int>(gameRendererGetWidth(), std::numeric_limits<int>::max()));
  const int height = static_cast<int>(std::min<unsigned int>(gameRendererGetHeight(), std::numeric_limits<int>::max()));
  // TGA frames hold four bytes a pixel, JPEG frames three.
  const int channels = m_fileType == 1 ? 4 : 3;
  // Held in locals until both allocations have succeeded, so a refusal leaves the members as they
  // were. The accumulation buffer starts at zero, which lets the first frame replace it wherever
  // it is brighter than black.
  std::unique_ptr<unsigned char[]> frame, accumulated;
  if (width > 0 && height > 0) {
    frame = allocatePixels(width, height, channels, false);
    if (frame && m_overExpose) accumulated = allocatePixels(width, height, channels, true);
  }
  if (!frame || (m_overExpose && !accumulated)) {
    dbTracefAux("GAME -- Movie recording refused: a %d x %d display cannot be captured", width, height);
    return false;
  }
  m_width = width;
  m_height = height;
  if (m_fileType == 1) {
    m_rgba = std::move(frame);
    m_accumRgba = std::move(accumulated);
  } else {
    m_colour = std::move(frame);
    m_accumColour = std::move(accumulated);
  }
  m_name = name;
  m_frameNumber = getFirstFreeNumber(name, extensionOf(m_fileType));
  gameRendererRegisterEndFrameCB(movieRecorderFrameCallback);
  m_recording = true;
  // At 24 fps each frame advances the game by 1/24, about 0.0417 seconds, however long the capture
  // takes.
  taskSetFixedTimeElapsed(1.0f / fps);
  return true;
}

bool MovieRecorder::stop() {
  // Also called with no recording running, as movieRecorderShutdown does; the buffers are then
  // already empty.
  m_recording = false;
  m_colour.reset();
  m_accumColour.reset();
  m_rgba.reset();
  m_accumRgba.reset();
  taskSetFixedTimeElapsed(0.0f);
  gameRendererUnregisterEndFrameCB(movieRecorderFrameCallback);
  return true;
}

void MovieRecorder::frameCapture() {
  if (!m_recording || (!m_colour && !m_rgba)) return;
  const char* extension = m_colour ? "jpg" : "tga";
  char path[FILEPATH_SIZE];
  // With the alias set, frame 12 of a movie named intro goes to recorder:intro\\frame00012.jpg;
  // without it the screenshot alias leads the path.
  const int written = s_aliasSet ? std::snprintf(path, sizeof path, "%s:%s\\frame%05d.%s", kRecorderAlias,
                                                 m_name.c_str(), m_frameNumber, extension)
                                 : std::snprintf(path, sizeof path, "%s%s\\frame%05d.%s", ScreenShot::k_BaseAlias,
                                                 m_name.c_str(), m_frameNumber, extension);
  // A cut-off path would name some other file, so the frame is dropped and its number kept.
  if (written < 0 || written >= static_cast<int>(sizeof path)) return;
  const long count = long(m_width) * long(m_height);
  if (m_colour) {
    gl.getPixels(0, 0, m_width, m_height, rgbPixels, 8, m_colour.get());
    // Rewrites path in place, so the folder creation and the writer below both get the real path,
    // not the alias.
    if (!FilePath::ConvertFromAlias(path, SM_Write)) return;
    convertPathSeparator(path, '/', '\\');
    // The JPEG writer takes a real path and makes no folders: a new movie's folder is made here.
    if (!FilePathHDRaw::UnaliasedDirCreate(path)) return;
    unsigned char* picture = m_colour.get();
    if (m_overExpose && m_accumColour) {
      // The writer reverses the rows of what it saves: the kept maximum is copied into the
      // frame buffer, which the next frame reads afresh, and saved from there.
      unsigned char* kept = m_accumColour.get();
      // The maximum is taken per channel: a kept pixel of 200, 10, 0 and a new one of 50, 90, 0
      // give 200, 90, 0, a colour neither frame had.
      for (long i = 0; i < count * 3; ++i) picture[i] = kept[i] = std::max(kept[i], picture[i]);
    }
    screenshotSave(path, picture, m_width, m_height);
  } else {
    ByteStreamProxy stream = FilePath::OpenStream(path, SM_Write);
    if (!stream) return;  // the frame keeps its number for the next try
    gl.getPixels(0, 0, m_width, m_height, rgbaPixels, 8, m_rgba.get());
    const unsigned char* picture = m_rgba.get();
    if (m_overExpose && m_accumRgba) {
      unsigned char* kept = m_accumRgba.get();
      const unsigned char* fresh = m_rgba.get();
      for (long i = 0; i < count; ++i) {
        // Here whole pixels compete by the sum of their four bytes, so colours never mix: kept
        // 200, 10, 0, 255 sums to 465 and beats 50, 90, 0, 255 with 395. On a tie the older pixel
        // stays.
        const int keptSum = kept[4 * i] + kept[4 * i + 1] + kept[4 * i + 2] + kept[4 * i + 3];
        const int freshSum = fresh[4 * i] + fresh[4 * i + 1] + fresh[4 * i + 2] + fresh[4 * i + 3];
        if (keptSum < freshSum) std::memcpy(kept + 4 * i, fresh + 4 * i, 4);
      }
      picture = kept;
    }
    imageWriteTarga(*stream, m_width, m_height, picture);
  }
  ++m_frameNumber;
}

int getFirstFreeNumber(const char* name, const char* extension) {
  char pattern[FILEPATH_SIZE];
  // A pattern that cannot be built counts like a folder without frames.
  if (!FilePath::MakePath(pattern, ScreenShot::k_BaseAlias, name, "frame*", extension)) return 0;
  return firstFreeFileNumber(pattern, "frame");
}

bool movieOutputDirectory(const char* path) {
  // A change of prefix midway would split one movie over two folders.
  if (s_recorder != nullptr && s_recorder->isRecording()) {
    dbTracefAux("GAME -- The movie output folder must be set before recording starts");
    return false;
  }
  std::snprintf(s_outputDirectory, sizeof s_outputDirectory, "%s", path != nullptr ? path : "");
  // Tested after the path is stored: an empty path makes no alias, and an existing alias is not
  // made twice. Both count as success.
  if (s_outputDirectory[0] == '\0' || s_aliasSet) return true;
  std::shared_ptr<FilePath::Source> source(FilePathHD::Create(s_outputDirectory, SM_ReadWrite));
  if (!source || !FilePath::AddAlias(kRecorderAlias, kRecorderId, kRecorderPriority, std::move(source))) {
    dbTracefAux("GAME -- Failed to setup filepath aliases");
    return false;
  }
  s_aliasSet = true;
  return true;
}

void movieOutputDirectoryResetForTests() {
  if (s_aliasSet) FilePath::RemoveAlias(kRecorderAlias, kRecorderId);
  s_aliasSet = false;
  s_outputDirectory[0] = '\0';
}

void movieRecorderFrameCallback() {
  // The null test covers a frame that ends when no recorder exists.
  if (s_recorder != nullptr) s_recorder->frameCapture();
}

bool movieRecorderStartup() {
  MovieRecorder* recorder = MovieRecorder::instance();
  std::string name;
  if (CmdLine::Get("movieRecord", name) && !name.empty()) {
    float fps = 24.0f;
    CmdLine::Get("movieFPS", fps);
    recorder->start(name.c_str(), fps);
  }
  // The result of start is not looked at, so a refused recording does not fail the start-up.
  return MovieRecorder::existing() != nullptr;
}

bool movieRecorderShutdown() {
  if (MovieRecorder* recorder = MovieRecorder::existing()) recorder->stop();
  // Repeats what stop does, for the case where no recorder was there to stop.
  taskSetFixedTimeElapsed(0.0f);
  MovieRecorder::destroy();
  return true;
}

void movieRecorderInstall() {
  AppSystemInstall<bool()>(CallName::movieRecorderStartup, movieRecorderStartup);
  AppSystemInstall<bool()>(CallName::movieRecorderShutdown, movieRecorderShutdown);
  // The script entries create the recorder on demand and drop the result of start, so a script
  // learns of a refusal only from the trace.
  AppSystemInstall<void(const char*, float)>(CallName::MovieRecorder_Start, [](const char* name, float fps) {
    MovieRecorder::instance()->start(name, fps);
  });
  AppSystemInstall<void()>(CallName::MovieRecorder_Stop, [] { MovieRecorder::instance()->stop(); });
  AppSystemInstall<void(int)>(CallName::MovieRecorder_SetFileType,
                              [](int type) { MovieRecorder::instance()->setFileType(type); });
  AppSystemInstall<void(bool)>(CallName::MovieRecorder_SetOverExpose,
                               [](bool on) { MovieRecorder::instance()->setOverExpose(on); });
  AppSystemInstall<void(const char*)>(CallName::MovieRecorder_SetOutputDirectory, [](const char* path) {
    MovieRecorder::instance();
    movieOutputDirectory(path);
  });
}

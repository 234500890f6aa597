/*
 * Records short movies from a fake frame buffer and checks the files, their numbers and the fixed
 * frame time that recording imposes. The fixture swaps the global render table for a recorded one
 * whose pixel read returns a single colour, and sends "screen:" to a temporary folder. A test
 * picks a colour, starts the recorder, captures frames and reads the files back. Display size,
 * render table, frame time and command line are all global, so what a test changes has to be put
 * back.
 */
#include "game/view/movierecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/task.h"
#include "base/cmdline.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/view/gamerender.h"
#include "render/image.h"
#include "render/rndtable.h"
#include "support/render/jpegdecode.h"
#include "support/render/rndrecorder.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// What the fake frame buffer shows: every pixel the same red, green, blue and alpha.
unsigned char s_pixel[4] = {0, 0, 0, 255};

// Fills the area with s_pixel, four bytes a pixel for rgbaPixels and three for other formats, with
// no padding between rows.
void readPixels(int, int, int width, int height, PixelFormat format, int, void* out) {
  const int channels = format == rgbaPixels ? 4 : 3;
  auto* bytes = static_cast<unsigned char*>(out);
  for (int i = 0; i < width * height; ++i)
    for (int c = 0; c < channels; ++c) bytes[i * channels + c] = s_pixel[c];
}

// The setter returns the value it replaces, so reading means setting 0 and then putting the old
// value back.
float fixedFrameTime() {
  const float value = taskSetFixedTimeElapsed(0.0f);
  taskSetFixedTimeElapsed(value);
  return value;
}

// A scratch screenshot folder behind "screen:", a 4 x 2 display and a frame buffer of one colour.
class MovieRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept for TearDown, since the whole global table is replaced on the next line.
    m_saved = gl;
    gl = m_table;
    // Comes after the table is copied, or the copy would overwrite it.
    gl.getPixels = readPixels;
    m_width = gameRendererGetWidth();
    m_height = gameRendererGetHeight();
    gameRendererSetWidth(4);
    gameRendererSetHeight(2);
    fs::create_directories(dir.path() / "shots" / "clip");
    ASSERT_TRUE(FilePath::AddAlias("screen", "movie test", 1000, FilePathHD::Create((dir.path() / "shots").c_str(), SM_ReadWrite)));
    movieRecorderInstall();
  }
  // The recorder goes first, while its alias, display size and table are still the test's. The
  // output folder must be reset because it can be set only once, and a later test would otherwise
  // write into this one's.
  void TearDown() override {
    movieRecorderShutdown();
    movieOutputDirectoryResetForTests();
    FilePath::RemoveAlias("screen", "movie test");
    gameRendererSetWidth(m_width);
    gameRendererSetHeight(m_height);
    gl = m_saved;
  }
  static void Show(int r, int g, int b, int a = 255) {
    s_pixel[0] = static_cast<unsigned char>(r);
    s_pixel[1] = static_cast<unsigned char>(g);
    s_pixel[2] = static_cast<unsigned char>(b);
    s_pixel[3] = static_cast<unsigned char>(a);
  }
  std::vector<unsigned char> Read(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void Touch(const std::string& relative) const { dir.write(relative, "x"); }

  vr2test::TempDir dir;
  rndTable m_table;
  // Declared after m_table because members are constructed in that order and this one is built
  // over the table.
  RndRecorder recorder{m_table};
  rndTable m_saved;
  unsigned int m_width = 0, m_height = 0;
};

TEST_F(MovieRecorderTest, NumberingFollowsTheHighestFrameInTheScreenshotFolder) {
  Touch("shots/clip/frame00012.jpg");
  Touch("shots/clip/frame00003.jpg");
  Touch("shots/clip/frameX.jpg");
  Touch("shots/clip/frame00040.tga");
  // One above the highest number, not the first gap: 3 and 12 give 13. A name without a number is
  // passed over, each extension counts by itself, and a missing folder gives 0.
  EXPECT_EQ(getFirstFreeNumber("clip", "jpg"), 13);
  EXPECT_EQ(getFirstFreeNumber("clip", "tga"), 41);
  EXPECT_EQ(getFirstFreeNumber("other", "jpg"), 0);

  MovieRecorder* recorder = MovieRecorder::instance();
  ASSERT_TRUE(recorder->start("clip", 24.0f));
  EXPECT_EQ(recorder->frameNumber(), 13);
  EXPECT_EQ(recorder->width(), 4);
  EXPECT_EQ(recorder->height(), 2);
  movieRecorderFrameCallback();
  EXPECT_TRUE(fs::exists(dir.path() / "shots/clip/frame00013.jpg"));
  EXPECT_EQ(recorder->frameNumber(), 14);
}

TEST_F(MovieRecorderTest, AJpegMovieMakesItsFolder) {
  MovieRecorder* recorder = MovieRecorder::instance();
  ASSERT_TRUE(recorder->start("fresh", 24.0f));
  recorder->frameCapture();
  EXPECT_TRUE(fs::exists(dir.path() / "shots/fresh/frame00000.jpg"));
  EXPECT_EQ(recorder->frameNumber(), 1);
}

TEST_F(MovieRecorderTest, WhileRecordingEachFrameTakesExactlyOneMovieFrame) {
  MovieRecorder* recorder = MovieRecorder::instance();
  ASSERT_TRUE(recorder->start("clip", 25.0f));
  // Recording fixes the frame time at 1/25 = 0.04 s, however long a capture really takes. The
  // refused second start must not change it to 1/30.
  EXPECT_EQ(fixedFrameTime(), 1.0f / 25.0f);
  EXPECT_FALSE(recorder->start("clip", 30.0f));  // already recording
  EXPECT_EQ(fixedFrameTime(), 1.0f / 25.0f);
  EXPECT_TRUE(recorder->stop());
  EXPECT_EQ(fixedFrameTime(), 0.0f);
  EXPECT_FALSE(recorder->isRecording());
  movieRecorderFrameCallback();  // stopped: nothing written
  // Starting and stopping alone write no file either.
  EXPECT_TRUE(fs::is_empty(dir.path() / "shots/clip"));
}

TEST_F(MovieRecorderTest, OverExposedJpegKeepsEachBytesMaximum) {
  MovieRecorder* recorder = MovieRecorder::instance();
  recorder->setOverExpose(true);
  ASSERT_TRUE(recorder->start("clip", 24.0f));
  // The maximum is taken byte by byte over all frames so far. Red stays at 200 while green and
  // blue rise to 100, giving (200, 100, 100), a colour that no frame showed.
  Show(200, 0, 0);
  recorder->frameCapture();
  Show(100, 100, 100);
  recorder->frameCapture();
  Show(0, 0, 0);
  recorder->frameCapture();
  const char* frames[] = {"frame00000.jpg", "frame00001.jpg", "frame00002.jpg"};
  for (const char* frame : frames) {
    const vr2test::DecodedJpeg picture = vr2test::DecodeJpeg(Read(dir.path() / "shots/clip" / frame));
    ASSERT_EQ(picture.width, 4) << frame;
    // JPEG is lossy, so the bytes are compared with a tolerance of 4.
    EXPECT_NEAR(picture.rgb[0], 200, 4) << frame;
  }
  const vr2test::DecodedJpeg last = vr2test::DecodeJpeg(Read(dir.path() / "shots/clip/frame00002.jpg"));
  EXPECT_NEAR(last.rgb[1], 100, 4);
  EXPECT_NEAR(last.rgb[2], 100, 4);
}

TEST_F(MovieRecorderTest, OverExposedTargaKeepsThePixelWithTheLargerSum) {
  AppCall::MovieFileType(1);
  AppCall::MovieFileType(2);  // not a file type: changes nothing
  AppCall::MovieOverExpose(true);
  MovieRecorder* recorder = MovieRecorder::instance();
  EXPECT_EQ(recorder->fileType(), 1);
  AppCall::MovieRecorderStart("clip", 24.0f);
  ASSERT_TRUE(recorder->isRecording());
  // Whole pixels compete by their sum: 200 loses to 300, and 300 then holds against 250. A maximum
  // by bytes would mix the two colours instead.
  Show(200, 0, 0, 255);
  recorder->frameCapture();
  Show(100, 100, 100, 255);
  recorder->frameCapture();
  Show(250, 0, 0, 255);  // brighter red, smaller sum
  recorder->frameCapture();
  AppCall::MovieRecorderStop();
  EXPECT_FALSE(recorder->isRecording());
  struct Case {
    const char* frame;
    unsigned char r, g, b;
  } const cases[] = {{"frame00000.tga", 200, 0, 0}, {"frame00001.tga", 100, 100, 100}, {"frame00002.tga", 100, 100, 100}};
  for (const Case& c : cases) {
    ByteStreamProxy stream = FilePath::OpenStream((std::string("screen:clip\\") + c.frame).c_str(), SM_Read);
    ASSERT_TRUE(stream) << c.frame;
    std::unique_ptr<ImageTGA> image = imageReadTarga(*stream);
    ASSERT_TRUE(image) << c.frame;
    ASSERT_EQ(image->width, 4);
    // Steps over four bytes a pixel and leaves the alpha unchecked.
    for (size_t p = 0; p < image->pixels.size(); p += 4) {
      EXPECT_EQ(image->pixels[p], c.r) << c.frame;
      EXPECT_EQ(image->pixels[p + 1], c.g) << c.frame;
      EXPECT_EQ(image->pixels[p + 2], c.b) << c.frame;
    }
  }
}

TEST_F(MovieRecorderTest, ATargaThatCannotBeCreatedKeepsItsNumber) {
  // The folder is still empty, so remove succeeds and a plain file can take its name. Starting
  // still works, but no frame can be created below it, and both captures leave the number at 0.
  fs::remove(dir.path() / "shots/clip");
  Touch("shots/clip");  // a file where the movie's folder should be
  MovieRecorder* recorder = MovieRecorder::instance();
  recorder->setFileType(1);
  ASSERT_TRUE(recorder->start("clip", 24.0f));
  recorder->frameCapture();
  recorder->frameCapture();
  EXPECT_EQ(recorder->frameNumber(), 0);
}

TEST_F(MovieRecorderTest, BadNamesRatesAndDisplaysAreRefused) {
  vr2test::ReportCapture report;
  MovieRecorder* recorder = MovieRecorder::instance();
  struct Case {
    const char* name;
    float fps;
    unsigned width, height;
    const char* trace;
  } const cases[] = {
      {"..", 24.0f, 4, 2, "Movie name '..' refused"},
      {"a/b", 24.0f, 4, 2, "Movie name 'a/b' refused"},
      {"a\\b", 24.0f, 4, 2, "refused"},
      {"data:x", 24.0f, 4, 2, "refused"},
      {nullptr, 24.0f, 4, 2, "refused"},
      {"clip", 0.0f, 4, 2, nullptr},
      {"clip", 24.0f, 0, 2, "a 0 x 2 display cannot be captured"},
      {"clip", 24.0f, 100000, 100000, "a 100000 x 100000 display cannot be captured"},
  };
  for (const Case& c : cases) {
    report.clear();
    gameRendererSetWidth(c.width);
    gameRendererSetHeight(c.height);
    EXPECT_FALSE(recorder->start(c.name, c.fps)) << (c.name ? c.name : "null");
    EXPECT_FALSE(recorder->isRecording());
    // A refused start must leave the frame time free, or the game would run on at a fixed rate
    // with no recording.
    EXPECT_EQ(fixedFrameTime(), 0.0f);
    if (c.trace != nullptr) {
      EXPECT_TRUE(report.contains(c.trace)) << c.trace;
    }
  }
}

TEST_F(MovieRecorderTest, TheOutputFolderIsSetOnceAndBeforeRecording) {
  fs::create_directories(dir.path() / "out/clip");
  fs::create_directories(dir.path() / "later/clip");
  // Puts the highest frame in the screenshot folder at 7, so the first capture has to be 8
  // although "out/clip" is empty.
  Touch("shots/clip/frame00007.jpg");
  vr2test::ReportCapture report;
  AppCall::MovieOutputDirectory((dir.path() / "out").c_str());
  // Returns true although the folder does not change; the empty "later/clip" at the end proves
  // that.
  EXPECT_TRUE(movieOutputDirectory((dir.path() / "later").c_str()));  // the alias stays on the first
  MovieRecorder* recorder = MovieRecorder::instance();
  ASSERT_TRUE(recorder->start("clip", 24.0f));
  EXPECT_FALSE(movieOutputDirectory((dir.path() / "later").c_str()));
  EXPECT_TRUE(report.contains("must be set before recording starts"));
  recorder->frameCapture();
  // The numbering still looks in the screenshot folder.
  EXPECT_TRUE(fs::exists(dir.path() / "out/clip/frame00008.jpg"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "later/clip"));
}

TEST_F(MovieRecorderTest, TheCommandLineStartsRecordingAtItsRate) {
  const char* args[] = {"vr2", "-movieRecord", "clip", "-movieFPS", "30"};
  CmdLine::Setup(5, args);
  EXPECT_TRUE(movieRecorderStartup());
  // Lets go of the local argument array before it goes out of scope.
  CmdLine::Setup(0, nullptr);
  ASSERT_NE(MovieRecorder::existing(), nullptr);
  EXPECT_TRUE(MovieRecorder::existing()->isRecording());
  EXPECT_EQ(fixedFrameTime(), 1.0f / 30.0f);
  EXPECT_TRUE(movieRecorderShutdown());
  // existing() only looks, and gives null once the recorder has been shut down.
  EXPECT_EQ(MovieRecorder::existing(), nullptr);
  EXPECT_EQ(fixedFrameTime(), 0.0f);

  const char* bare[] = {"vr2", "-movieRecord", "clip"};
  CmdLine::Setup(3, bare);
  EXPECT_TRUE(movieRecorderStartup());
  CmdLine::Setup(0, nullptr);
  // Without -movieFPS the rate is 24. This recording is left running for TearDown to end.
  EXPECT_EQ(fixedFrameTime(), 1.0f / 24.0f);
}

}  // namespace

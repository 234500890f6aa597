// The movie library through its binding, and movies opened by the factory, on clips written by
// the test itself. The movie clock is driven by the test.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "base/tktimer.h"
#include "platform/movie/bink.h"
#include "platform/movie/video.h"
#include "support/movie_clip.h"
#include "support/temp_dir.h"

namespace {

constexpr uint32_t COPY_FLAGS = BINKCOPYALL | BINKSURFACE32;

std::atomic<int64_t> g_now{5000000};
int64_t testClock() { return g_now.load(); }

// The bytes a frame of the clip must copy to, rows pitch bytes apart.
std::vector<uint8_t> expectedFrame(const MovieClip& clip, int frame, int pitch) {
  std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * clip.height, 0xEE);
  for (int y = 0; y < clip.height; ++y)
    for (int x = 0; x < clip.width; ++x) {
      auto p = clipPixel(frame, x, y);
      std::memcpy(&pixels[static_cast<size_t>(y) * pitch + x * 4], p.data(), 4);
    }
  return pixels;
}

class MovieTest : public testing::Test {
 protected:
  void SetUp() override {
    m_oldClock = tkSetTimeSource(testClock);
    ASSERT_TRUE(BinkCFM_Init());
    ASSERT_TRUE(writeMovieClip(clipPath(), m_clip));
  }
  void TearDown() override {
    BinkCFM_DeInit();
    tkSetTimeSource(m_oldClock);
  }
  std::string clipPath() const { return (m_dir.path() / "clip.avi").string(); }

  vr2test::TempDir m_dir;
  MovieClip m_clip;  // 16 x 8, 5 frames at 15 per second
  TKTimeSource m_oldClock = nullptr;
};

TEST_F(MovieTest, RecordDescribesTheClip) {
  struct Case {
    const char* container;
    int rateNum, rateDen;
  };
  // Matroska stores no frame count, so the library counts the frames itself.
  for (Case c : {Case{"avi", 15, 1}, Case{"avi", 30000, 1001}, Case{"matroska", 25, 1}, Case{"nut", 24, 1}}) {
    SCOPED_TRACE(c.container);
    MovieClip clip;
    clip.container = c.container;
    clip.rateNum = c.rateNum;
    clip.rateDen = c.rateDen;
    const std::string path = (m_dir.path() / "rated").string();
    ASSERT_TRUE(writeMovieClip(path, clip));
    HBINK movie = BinkMacOpen(path.c_str(), 0);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->Width, 16u);
    EXPECT_EQ(movie->Height, 8u);
    EXPECT_EQ(movie->Frames, 5u);
    EXPECT_EQ(movie->FrameNum, 1u);
    EXPECT_DOUBLE_EQ(double(movie->FrameRate) / movie->FrameRateDiv, double(c.rateNum) / c.rateDen);
    BinkClose(movie);
  }
}

TEST_F(MovieTest, FramesCopyAsPixelsRowsApartByPitchAndStayOnTheLast) {
  HBINK movie = BinkMacOpen(clipPath().c_str(), 0);
  ASSERT_NE(movie, nullptr);
  const int pitch = 80;  // wider than a row: the bytes between rows stay untouched
  std::vector<uint8_t> buffer(static_cast<size_t>(pitch) * 8);
  for (int frame = 0; frame < 5; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(movie->FrameNum, uint32_t(frame + 1));
    BinkDoFrame(movie);
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    EXPECT_EQ(BinkCopyToBuffer(movie, buffer.data(), pitch, 8, 0, 0, COPY_FLAGS), 0);
    EXPECT_EQ(buffer, expectedFrame(m_clip, frame, pitch));
    BinkNextFrame(movie);
  }
  EXPECT_EQ(movie->FrameNum, 5u);
  BinkDoFrame(movie);
  EXPECT_EQ(BinkCopyToBuffer(movie, buffer.data(), pitch, 8, 0, 0, COPY_FLAGS), 0);
  EXPECT_EQ(buffer, expectedFrame(m_clip, 4, pitch));
  // Other pixel kinds are not offered.
  EXPECT_EQ(BinkCopyToBuffer(movie, buffer.data(), pitch, 8, 0, 0, BINKCOPYALL | 3), 1);
  BinkClose(movie);
}

TEST_F(MovieTest, WaitFollowsTheDrivenClock) {
  HBINK movie = BinkMacOpen(clipPath().c_str(), 0);
  ASSERT_NE(movie, nullptr);
  g_now = 1000000;
  EXPECT_EQ(BinkWait(movie), 0);  // the clock starts with frame 1 due
  BinkNextFrame(movie);
  EXPECT_NE(BinkWait(movie), 0);
  g_now += 66666;  // one frame at 15 per second is 66,666.7 microseconds
  EXPECT_NE(BinkWait(movie), 0);
  g_now += 1;
  EXPECT_EQ(BinkWait(movie), 0);
  BinkClose(movie);
}

TEST_F(MovieTest, DamagedOrTruncatedMoviesFailToOpenWithoutHarm) {
  const std::string bytes = m_dir.read("clip.avi");
  ASSERT_GT(bytes.size(), 200u);
  EXPECT_EQ(movielib::OpenMemory(bytes.data(), 0, 0), nullptr);
  EXPECT_EQ(movielib::OpenMemory("not a movie at all", 18, 0), nullptr);
  // Cut inside the headers: no movie. Cut or damaged later: either no movie or one that plays
  // to its end without reading outside what it was given.
  std::vector<uint8_t> picture(16 * 8 * 4);
  auto playThrough = [&](HBINK movie) {
    for (uint32_t f = 0; f < movie->Frames; ++f) {
      movielib::DoFrame(movie);
      EXPECT_EQ(movielib::CopyToBuffer(movie, picture.data(), 64, 8, 0, 0, COPY_FLAGS), 0);
      movielib::NextFrame(movie);
    }
    movielib::Close(movie);
  };
  for (size_t size = 1; size < bytes.size(); size += 7) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    HBINK movie = movielib::OpenMemory(cut.data(), cut.size(), 0);
    if (size < 64) {
      EXPECT_EQ(movie, nullptr) << size;
    }
    if (movie) playThrough(movie);
  }
  for (size_t at = 0; at < bytes.size(); at += 5) {
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
    if (HBINK movie = movielib::OpenMemory(damaged.data(), damaged.size(), 0)) playThrough(movie);
  }
  // The same through the file system.
  const std::filesystem::path cut = m_dir.write("cut.avi", bytes.substr(0, 40));
  EXPECT_EQ(BinkMacOpen(cut.string().c_str(), 0), nullptr);
}

TEST_F(MovieTest, FactoryStartsOnceAndEnds) {
  EXPECT_EQ(VideoInterface::GetInstance(), nullptr);
  EXPECT_TRUE(VideoInterface::InitInterface());
  VideoInterface* factory = VideoInterface::GetInstance();
  ASSERT_NE(factory, nullptr);
  EXPECT_TRUE(VideoInterface::InitInterface());
  EXPECT_EQ(VideoInterface::GetInstance(), factory);

  EXPECT_EQ(factory->CreateVideo((m_dir.path() / "missing.avi").string().c_str(), nullptr, 0), nullptr);
  // Names come with backslashes.
  std::string name = clipPath();
  name.replace(name.rfind('/'), 1, "\\");
  std::unique_ptr<DivXVideo> movie = factory->CreateVideo(name.c_str(), nullptr, 0);
  ASSERT_NE(movie, nullptr);
  int width = 0, height = 0, frames = 0;
  double fps = 0;
  EXPECT_EQ(movie->GetFrameSize(&width, &height), 0);
  EXPECT_EQ(movie->GetNumFrames(&frames), 0);
  EXPECT_EQ(movie->GetFPS(&fps), 0);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 8);
  EXPECT_EQ(frames, 5);
  EXPECT_EQ(fps, 15.0);

  EXPECT_TRUE(VideoInterface::ExitInterface());
  EXPECT_EQ(VideoInterface::GetInstance(), nullptr);
  EXPECT_TRUE(VideoInterface::ExitInterface());
}

TEST_F(MovieTest, MovieWithoutPlay) {
  DivXVideo failed;
  EXPECT_EQ(failed.Open((m_dir.path() / "missing.avi").string().c_str(), nullptr, 0), 1);
  int width = -1, height = -1, frames = -1;
  double fps = -1;
  EXPECT_EQ(failed.GetFrameSize(&width, &height), 1);
  EXPECT_EQ(failed.GetNumFrames(&frames), 1);
  EXPECT_EQ(failed.GetFPS(&fps), 1);
  EXPECT_EQ(width, -1);

  DivXVideo movie;
  ASSERT_EQ(movie.Open(clipPath().c_str(), nullptr, 0), 0);
  EXPECT_EQ(movie.Stop(), 0);
  EXPECT_EQ(movie.GetFrameSize(&width, &height), 0);
  // No decoder yet: nothing is copied and no frame number given.
  int frame = -1;
  EXPECT_EQ(movie.GetFrame(0, &frame), 1);
  EXPECT_EQ(frame, -1);
  EXPECT_EQ(movie.Close(), 0);
  EXPECT_EQ(movie.GetFrameSize(&width, &height), 1);
  EXPECT_EQ(movie.Close(), 0);
}

}  // namespace

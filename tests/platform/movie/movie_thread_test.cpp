// A playing movie's decoder thread, on a clip written by the test and a clock the test drives.
// The tests wait for states, never for time.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "base/tkthread.h"
#include "base/tktimer.h"
#include "platform/movie/bink.h"
#include "platform/movie/video.h"
#include "support/movie_clip.h"
#include "support/temp_dir.h"

namespace {

std::atomic<int64_t> g_now{1000000};
std::atomic<int> g_clockReads{0};
// The reading is taken before it is counted: a test that sees the count move may then move the
// clock without changing the value the reader already has.
int64_t testClock() {
  const int64_t now = g_now.load();
  ++g_clockReads;
  return now;
}

class MoviePlayTest : public testing::Test {
 protected:
  void SetUp() override {
    m_oldClock = tkSetTimeSource(testClock);
    ASSERT_TRUE(BinkCFM_Init());
    ASSERT_TRUE(writeMovieClip(clipPath(), m_clip));
    ASSERT_EQ(m_movie.Open(clipPath().c_str(), nullptr, 0), 0);
  }
  void TearDown() override {
    m_movie.Close();
    BinkCFM_DeInit();
    tkSetTimeSource(m_oldClock);
  }
  std::string clipPath() const { return (m_dir.path() / "clip.avi").string(); }

  vr2test::TempDir m_dir;
  MovieClip m_clip;  // 16 x 8, 5 frames
  DivXVideo m_movie;
  TKTimeSource m_oldClock = nullptr;
};

TEST_F(MoviePlayTest, PlaysToTheLastFrameAndKeepsIt) {
  g_now = 1000000;
  // Frames are 64 bytes a row; the guard after the buffer must stay untouched.
  std::vector<uint8_t> buffer(16 * 8 * 4 + 16, 0xEE);
  g_clockReads = 0;
  ASSERT_EQ(m_movie.Play(buffer.data()), 0);
  // Once the movie's clock has started, every frame falls due at once.
  while (g_clockReads < 1) std::this_thread::yield();
  g_now = 1000000 + 60 * 1000000LL;
  auto showsLastFrame = [&] {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x)
        if (std::memcmp(&buffer[y * 64 + x * 4], clipPixel(4, x, y).data(), 4) != 0) return false;
    return true;
  };
  // The number moves to a frame before its picture is decoded; wait for both.
  int frame = 0;
  while (frame != 5 || !showsLastFrame()) {
    ASSERT_EQ(m_movie.GetFrame(0, &frame), 0);
    std::this_thread::yield();
  }
  for (int again = 0; again < 3; ++again) {
    std::fill(buffer.begin(), buffer.begin() + 16 * 8 * 4, 0);
    ASSERT_EQ(m_movie.GetFrame(0, &frame), 0);
    EXPECT_EQ(frame, 5);
    EXPECT_TRUE(showsLastFrame());
    for (size_t i = 16 * 8 * 4; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE);
  }
  EXPECT_EQ(m_movie.Stop(), 0);
  EXPECT_EQ(m_movie.Close(), 0);
  EXPECT_EQ(m_movie.GetFrame(0, &frame), 1);
}

TEST_F(MoviePlayTest, CloseEndsADecoderWaitingForItsNextFrame) {
  g_now = 1000000;
  std::vector<uint8_t> buffer(16 * 8 * 4);
  g_clockReads = 0;
  ASSERT_EQ(m_movie.Play(buffer.data()), 0);
  // The clock stands still: after frame 1 the decoder waits for frame 2 for ever.
  while (g_clockReads < 3) std::this_thread::yield();
  EXPECT_EQ(m_movie.Close(), 0);
}

TEST_F(MoviePlayTest, DecoderThatCouldNotStartLeavesNothingToWaitFor) {
  std::vector<uint8_t> buffer(16 * 8 * 4, 0xEE);
  tkFailNextThreadStarts(1);
  EXPECT_EQ(m_movie.Play(buffer.data()), 1);
  int frame = -1;
  EXPECT_EQ(m_movie.GetFrame(0, &frame), 1);
  EXPECT_EQ(frame, -1);
  EXPECT_EQ(buffer, std::vector<uint8_t>(16 * 8 * 4, 0xEE));
  EXPECT_EQ(m_movie.Close(), 0);
}

}  // namespace

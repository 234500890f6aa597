/*
 * Checks the text that SMPTE makes of a time: hours, minutes, seconds and frames counted from a
 * start time at a given frame rate. The last test covers the length limit of the font name.
 */
#include "game/view/smpte.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(SMPTETest, ReadsHoursMinutesSecondsAndFramesFromTheStart) {
  // For example, 3725.5 is 3600 + 2 * 60 + 5 seconds, and the half second at 30 frames is frame
  // 15. Frames are cut, not rounded: 0.999 * 24 = 23.976 reads as 23, so a frame number never
  // reaches the rate.
  struct Case {
    float start, rate, time;
    const char* text;
  } const cases[] = {
      {0.0f, 30.0f, 3725.5f, "01:02:05:15"},
      {100.0f, 30.0f, 3825.5f, "01:02:05:15"},
      {12.5f, 30.0f, 12.5f, "00:00:00:00"},
      {0.0f, 24.0f, 59.999f, "00:00:59:23"},
      // Before the start reads as the start; large hours and rates take the digits they need.
      {50.0f, 30.0f, 10.0f, "00:00:00:00"},
      {0.0f, 30.0f, 360000.0f, "100:00:00:00"},
      {0.0f, 120.0f, 1.995f, "00:00:01:119"},
  };
  for (const Case& c : cases) {
    SMPTE timecode;
    timecode.setStartTime(c.start);
    timecode.setFrameRate(c.rate);
    EXPECT_EQ(timecode.text(c.time), c.text) << c.time;
  }
}

TEST(SMPTETest, TwentyFourFramesASecondNumberFramesZeroToTwentyThree) {
  SMPTE timecode;
  timecode.setFrameRate(24.0f);
  std::set<std::string> frames;
  // Ten samples for each frame over two seconds; substr(9) skips "HH:MM:SS:" and leaves the frame
  // digits.
  for (int i = 0; i < 480; ++i) frames.insert(timecode.text(static_cast<float>(i) / 240.0f).substr(9));
  EXPECT_EQ(frames.size(), 24u);
  EXPECT_EQ(*frames.begin(), "00");
  EXPECT_EQ(*frames.rbegin(), "23");
}

TEST(SMPTETest, TheFontNameKeepsAtMostSeventyNineCharacters) {
  SMPTE timecode;
  EXPECT_STREQ(timecode.font(), "default");
  timecode.setFont(std::string(200, 'f').c_str());
  EXPECT_EQ(std::strlen(timecode.font()), 79u);
  // A shorter name must not keep the tail of the longer one before it.
  timecode.setFont("mono");
  EXPECT_STREQ(timecode.font(), "mono");
}

}  // namespace

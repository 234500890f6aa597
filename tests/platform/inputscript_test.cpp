// The mouse-and-key script of unattended runs: its lines, what holds at each frame, and the
// lines it refuses with the file and line named.
#include <gtest/gtest.h>

#include <string>

#include "platform/inputscript.h"
#include "support/temp_dir.h"

namespace {

// Loads small script files and asks for the step that holds at a given frame. Each line sets the
// cursor, both buttons and the held keys from its frame until the next line's frame, and the last
// line holds for good. The first test walks forward and then rewinds; the second shows that a
// refused file names its line and leaves the loaded script in place.
TEST(InputScript, EachLineHoldsFromItsFrameOnAndRewindStartsAgain) {
  const vr2test::TempDir dir;
  const std::string path = dir.write("play.txt",
                                     "# a band box\n"
                                     "\n"
                                     "2 0.1 0.9 1 0   # pressed\n"
                                     "5 0.75 0.25 0 1 37 16\n")
                               .string();
  InputScript script;
  std::string error;
  ASSERT_TRUE(script.load(path, error)) << error;
  EXPECT_EQ(script.lastFrame(), 5u);
  // Frame 1 lies before the first line, so the default holds: cursor centred, nothing pressed.
  const InputScriptStep& before = script.at(1);
  EXPECT_EQ(before.x, 0.5f);
  EXPECT_FALSE(before.left);
  // Frame 4 falls between the lines for 2 and 5, so the line for frame 2 still holds.
  const InputScriptStep second = script.at(4);
  EXPECT_EQ(second.frame, 2u);
  EXPECT_EQ(second.x, 0.1f);
  EXPECT_TRUE(second.left);
  EXPECT_FALSE(second.right);
  const InputScriptStep last = script.at(900);
  EXPECT_EQ(last.y, 0.25f);
  EXPECT_TRUE(last.right);
  EXPECT_EQ(last.keys, (std::vector<int>{37, 16}));
  // The script was last asked about frame 900, so it has to go back before frame 1 is asked for
  // again.
  script.rewind();
  EXPECT_FALSE(script.at(1).left);
}

TEST(InputScript, ABadLineOrFramesThatDoNotRiseFailTheLoadNamingTheLineAndKeepTheOldScript) {
  const vr2test::TempDir dir;
  InputScript script;
  std::string error;
  // The good script ends at frame 3; still reading 3 after each failure proves that the old script
  // was kept.
  ASSERT_TRUE(script.load(dir.write("good.txt", "3 0.2 0.2 1 0\n").string(), error)) << error;
  const std::string form = ": a line is \"<frame> <x> <y> <left> <right> [<key>...]\"";
  const struct {
    const char* text;
    std::string message;
  } cases[] = {
      {"1 0.5 0.5 0 0\nx 0.5 0.5 0 0\n", ":2" + form},
      {"1 0.5 0.5 0\n", ":1" + form},
      {"1 0.5 0.5 2 0\n", ":1" + form},
      {"1 0.5 0.5 0 0 256\n", ":1" + form},
      {"1 0.5 0.5 0 0 -1\n", ":1" + form},
      {"1 0.5 0.5 0 0 a\n", ":1" + form},
      {"1 nan 0.5 0 0\n", ":1" + form},
      {"4 0.5 0.5 0 0\n4 0.5 0.5 1 0\n", ":2: frame 4 does not follow frame 4"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.write("bad.txt", c.text).string();
    // Emptied so that a message left by the previous case cannot satisfy the comparison.
    error.clear();
    EXPECT_FALSE(script.load(path, error)) << c.text;
    EXPECT_EQ(error, path + c.message) << c.text;
    EXPECT_EQ(script.lastFrame(), 3u) << c.text;
  }
  EXPECT_FALSE(script.load((dir.path() / "missing.txt").string(), error));
  EXPECT_EQ(error, "-input " + (dir.path() / "missing.txt").string() + " cannot be read");
}

}  // namespace

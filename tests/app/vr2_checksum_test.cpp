// A scripted play of the bundled skirmish, without a display (SDL's off-screen driver), plays
// the same match on every run: the checksum the match ends with is the same with the
// interface's and the game's sounds loaded and playing, with the sound off ("-nosound", no patch
// loads) and without sound data ("-noSoundData"), so nothing the sound or its start-up time
// does reaches the simulation. The skirmish's start locations are shuffled at random, so a seed
// that followed the clock or the start-up's length showed here as one of two checksums.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

// Sixty frames of mouse play over the match: the right button drags, a click and a right click.
constexpr const char* kScript =
    "1 0.5 0.5 0 0\n5 0.5 0.5 0 1\n9 0.5 0.4 0 1\n13 0.5 0.3 0 0\n"
    "18 0.5 0.5 0 0\n20 0.5 0.5 1 0\n21 0.5 0.5 0 0\n24 0.52 0.5 0 1\n25 0.52 0.5 0 0\n60 0.52 0.5 0 0\n";

class ProgramChecksum : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv("VR2_Root");
    std::ofstream(m_copy.root() / "play.txt") << kScript;
  }

  // The line the match ends with, or the whole output when the run failed.
  std::string endLine(const std::string& soundOption) const {
    const std::string path = m_copy.program();
    const vr2test::LauncherPrefs prefs(path.c_str());
    vr2test::ProgramSetting setting = vr2test::Offscreen();
    setting.env.emplace_back("ALSOFT_DRIVERS", "null");
    std::vector<std::string> args = {"-w", "640", "-h", "480", "-load", "TwinRocks", "-input", (m_copy.root() / "play.txt").string()};
    if (!soundOption.empty()) args.push_back(soundOption);
    const vr2test::Child child = vr2test::StartProgram(path.c_str(), args, setting);
    if (child.pid <= 0) return "cannot start " + path;
    std::string output;
    const int status = vr2test::FinishProgram(child, output);
    const size_t at = output.find("GameObj: the match ends at frame");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) return output;
    return output.substr(at, output.find('\n', at) - at);
  }

  const vr2test::ProgramCopy m_copy{"program-checksum"};
};

TEST_F(ProgramChecksum, TheMatchEndsAlikeWithAndWithoutSound) {
  const std::string withSound = endLine("");
  ASSERT_EQ(withSound.rfind("GameObj: the match ends at frame 6, checksum ", 0), 0u) << withSound;
  for (const char* option : {"-nosound", "-noSoundData"}) EXPECT_EQ(endLine(option), withSound) << option;
}

}  // namespace

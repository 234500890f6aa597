// A scripted play of the bundled skirmish, without a display (SDL's off-screen driver), plays
// the same match on every run: the checksum the match ends with is the same with the
// interface's and the game's sounds loaded and playing, with the sound off ("-nosound", no patch
// loads) and without sound data ("-noSoundData"), so nothing the sound or its start-up time
// does reaches the simulation. The skirmish's start locations are shuffled at random, so a seed
// that followed the clock or the start-up's length showed here as one of two checksums.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/run_paths.h"

namespace {

namespace fs = std::filesystem;

// Sixty frames of mouse play over the match: the right button drags, a click and a right click.
constexpr const char* kScript =
    "1 0.5 0.5 0 0\n5 0.5 0.5 0 1\n9 0.5 0.4 0 1\n13 0.5 0.3 0 0\n"
    "18 0.5 0.5 0 0\n20 0.5 0.5 1 0\n21 0.5 0.5 0 0\n24 0.52 0.5 0 1\n25 0.52 0.5 0 0\n60 0.52 0.5 0 0\n";

class ProgramChecksum : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv("VR2_Root");
    fs::remove_all(m_root);
    fs::create_directories(m_root);
    // A copy of the program of its own, beside the built one so that it finds the data tree.
    std::error_code error;
    fs::create_hard_link(vr2test::ProgramPath(), program(), error);
    if (error) fs::copy_file(vr2test::ProgramPath(), program());
    std::ofstream(m_root / "play.txt") << kScript;
  }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(m_root, error);
  }
  std::string program() const { return (m_root / "vr2").string(); }

  // The line the match ends with, or the whole output when the run failed.
  std::string endLine(const std::string& soundOption) const {
    const std::string path = program();
    const vr2test::LauncherPrefs prefs(path.c_str());
    vr2test::ProgramSetting setting = vr2test::Offscreen();
    setting.env.emplace_back("ALSOFT_DRIVERS", "null");
    std::vector<std::string> args = {"-w", "640", "-h", "480", "-load", "TwinRocks", "-input", (m_root / "play.txt").string()};
    if (!soundOption.empty()) args.push_back(soundOption);
    const vr2test::Child child = vr2test::StartProgram(path.c_str(), args, setting);
    if (child.pid <= 0) return "cannot start " + path;
    std::string output;
    const int status = vr2test::FinishProgram(child, output);
    const size_t at = output.find("GameObj: the match ends at frame");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) return output;
    return output.substr(at, output.find('\n', at) - at);
  }

  fs::path m_root = fs::path(vr2test::ProgramPath()).parent_path() / ("program-checksum-" + std::to_string(getpid()));
};

TEST_F(ProgramChecksum, TheMatchEndsAlikeWithAndWithoutSound) {
  const std::string withSound = endLine("");
  ASSERT_EQ(withSound.rfind("GameObj: the match ends at frame 6, checksum ", 0), 0u) << withSound;
  for (const char* option : {"-nosound", "-noSoundData"}) EXPECT_EQ(endLine(option), withSound) << option;
}

}  // namespace

// Runs the program with a script in place of the menus ("-Init <file>"), on a run tree of its
// own beside the built program: the script's answer ends the run, and a failed script ends it
// with a failing status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/program_run.h"
#include "support/run_paths.h"

namespace {

namespace fs = std::filesystem;

// A folder beside the program holding a link to it, its working folder and the script; the
// data tree is found in the program's own folder above. Profiles start empty there.
class ScriptedRunTree {
 public:
  ScriptedRunTree() : m_root(fs::path(vr2test::ProgramPath()).parent_path() / ("scripted-run-" + std::to_string(getpid()))) {
    fs::remove_all(m_root);
    fs::create_directories(m_root / "bin" / "release");
    std::error_code error;
    fs::create_hard_link(vr2test::ProgramPath(), program(), error);
    if (error) fs::copy_file(vr2test::ProgramPath(), program());
  }
  ~ScriptedRunTree() {
    std::error_code error;
    fs::remove_all(m_root, error);
  }
  std::string program() const { return (m_root / "vr2").string(); }
  const fs::path& root() const { return m_root; }
  // The script "..\<name>" from the working folder.
  void write(const std::string& name, const std::string& text) const { std::ofstream(m_root / "bin" / name) << text; }

 private:
  fs::path m_root;
};

struct ProgramRun {
  int status;
  std::string output;
};

ProgramRun runProgram(const ScriptedRunTree& tree, const std::string& scriptName) {
  const std::string program = tree.program();
  const vr2test::LauncherPrefs prefs(program.c_str());
  unsetenv("VR2_Root");
  const vr2test::Child child = vr2test::StartProgram(program.c_str(), {"-Init", scriptName});
  std::string output;
  if (child.pid <= 0) return {-1, "cannot start " + program};
  const int status = vr2test::FinishProgram(child, output);
  return {status, output};
}

ProgramRun runScript(const ScriptedRunTree& tree, const std::string& script) {
  tree.write("script.lua", script);
  return runProgram(tree, "script.lua");
}

TEST(ScriptedProgram, ABeforeAnswering0EndsTheProgramWithStatus0) {
  const ScriptedRunTree tree;
  const ProgramRun run = runScript(tree, "function SCRIPT_Before() return 0 end\n");
  EXPECT_NE(run.output.find("GAME -- Beginning FE"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("(script error)"), std::string::npos) << run.output;
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
}

TEST(ScriptedProgram, AScriptWithoutBeforeEndsTheProgramWithAFailingStatus) {
  const ScriptedRunTree tree;
  const ProgramRun run = runScript(tree, "x = 1\n");
  EXPECT_NE(run.output.find("FE -- (script error) 'SCRIPT_Before' failure (..\\script.lua)"), std::string::npos)
      << run.output;
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  EXPECT_NE(WEXITSTATUS(run.status), 0) << run.output;
}

// The script is outside input: one that never ends is stopped at the start-up budget, named,
// and the run ends with a failing status instead of hanging.
TEST(ScriptedProgram, AScriptThatNeverEndsIsStoppedAndEndsTheProgramWithAFailingStatus) {
  const ScriptedRunTree tree;
  const ProgramRun run = runScript(tree, "function SCRIPT_Before() return 0 end\nwhile 1 do end\n");
  EXPECT_NE(run.output.find("script.lua: script stopped after 50000000 steps"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("FE -- (script error) failed to initialize"), std::string::npos) << run.output;
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  EXPECT_NE(WEXITSTATUS(run.status), 0) << run.output;
}

TEST(ScriptedProgram, AMissingScriptIsNamedWithTheFolderItWasLookedFor) {
  const ScriptedRunTree tree;
  const ProgramRun run = runProgram(tree, "nosuch.lua");
  const std::string text = "FE -- (script error) the script 'nosuch.lua' does not exist in " + (tree.root() / "bin").string();
  EXPECT_NE(run.output.find(text), std::string::npos) << run.output;
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  EXPECT_NE(WEXITSTATUS(run.status), 0) << run.output;
}

TEST(ScriptedProgram, AScriptedRunDoesNotMakeItsProfileThePlayersNextOne) {
  const ScriptedRunTree tree;
  const ProgramRun run = runScript(tree, "function SCRIPT_Before() return 0 end\n");
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  ASSERT_EQ(WEXITSTATUS(run.status), 0) << run.output;
  // The run made a profile of its own (there was none) and used it.
  EXPECT_NE(run.output.find("GAME -- Using player profile"), std::string::npos) << run.output;
  std::ifstream ini(tree.root() / "bin" / "local.ini");
  const std::string settings((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  EXPECT_EQ(settings.find("CurrentProfile"), std::string::npos) << settings;
}

}  // namespace

// The program as a player starts it, without a display (SDL's off-screen driver, asked for
// explicitly): which named calls of its start-up answer through stand-ins, and where it keeps
// its files.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/run_paths.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vr2test::Wait;

struct ProgramRun {
  bool started = false;
  int status = -1;
  std::string output;
};

// Runs program until its first frame (every start-up row has run by then), then asks it to
// stop as the desktop does.
ProgramRun runToFirstFrame(const std::string& program, const vr2test::ProgramSetting& setting) {
  const vr2test::LauncherPrefs prefs(program.c_str());
  const vr2test::Child child = vr2test::StartProgram(program.c_str(), {}, setting);
  ProgramRun run;
  if (child.pid <= 0) return run;
  run.started = vr2test::WaitForOutput(child, run.output, "CmdLine:") == Wait::Found;
  if (run.started) kill(child.pid, SIGTERM);
  run.status = vr2test::FinishProgram(child, run.output);
  return run;
}

std::set<std::string> standInsTraced(const std::string& output) {
  std::set<std::string> names;
  std::istringstream lines(output);
  const std::string tail = ": not in this build";
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
      names.insert(line.substr(0, line.size() - tail.size()));
  }
  return names;
}

std::set<std::string> standInsListed() {
  std::set<std::string> names;
  std::ifstream in(fs::path(VR2_SOURCE_DIR) / "vr2" / "standins.txt");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') names.insert(line);
  }
  return names;
}

// A copy of the program in a folder of its own, by default beside the built one so that it
// finds the built data tree above it; removed afterwards.
class ProgramTree {
 public:
  explicit ProgramTree(const fs::path& parent = fs::path(vr2test::ProgramPath()).parent_path())
      : m_root(parent / ("program-tree-" + std::to_string(getpid()))) {
    fs::remove_all(m_root);
    fs::create_directories(m_root);
    std::error_code error;
    fs::create_hard_link(vr2test::ProgramPath(), program(), error);
    if (error) fs::copy_file(vr2test::ProgramPath(), program());
  }
  ~ProgramTree() {
    std::error_code error;
    fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(m_root, error);
  }
  std::string program() const { return (m_root / "vr2").string(); }
  const fs::path& root() const { return m_root; }

 private:
  fs::path m_root;
};

TEST(Vr2Program, OnlyTheListedCallsAnswerThroughStandIns) {
  const std::set<std::string> listed = standInsListed();
  ASSERT_FALSE(listed.empty());
  // A folder of its own, so that profiles a developer's own runs left beside the built program
  // do not change which calls are asked.
  const ProgramTree tree;
  const ProgramRun run = runToFirstFrame(tree.program(), vr2test::Offscreen());
  ASSERT_TRUE(run.started) << run.output;
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
  EXPECT_EQ(run.output.find("Install refused"), std::string::npos) << run.output;
  const std::set<std::string> traced = standInsTraced(run.output);
  for (const std::string& name : traced) EXPECT_TRUE(listed.count(name)) << name << " answers through a stand-in";
  for (const std::string& name : listed) EXPECT_TRUE(traced.count(name)) << name << " is listed but no stand-in";
  // The interface hands the icon rows its maker, and every bundled icon loads.
  for (const char* refusal : {"no maker for the icons", "Unable to load texture"})
    EXPECT_EQ(run.output.find(refusal), std::string::npos) << run.output;
  // The rows "Input", "System Input" and "video interface" reach their systems.
  for (const char* name : {"InputInterface::initialize", "InputInterface::denitialize", "SysInputInterface::Initialize",
                           "VideoInterface::InitInterface", "VideoInterface::ExitInterface"}) {
    EXPECT_FALSE(traced.count(name)) << name;
  }
}


std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

TEST(Vr2Program, AMissingWorkingFolderIsMadeAndNothingIsWrittenWhereThePlayerStartedIt) {
  const ProgramTree tree;
  const vr2test::TempDir elsewhere;
  fs::create_directories(elsewhere.path() / "here");
  vr2test::ProgramSetting setting = vr2test::Offscreen();
  setting.folder = elsewhere.path() / "here";
  setting.env.push_back({"VR2_Root", std::nullopt});
  const ProgramRun run = runToFirstFrame(tree.program(), setting);
  ASSERT_TRUE(run.started) << run.output;
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
  EXPECT_TRUE(fs::is_regular_file(tree.root() / "bin" / "release" / "write.txt"));
  EXPECT_TRUE(fs::is_directory(tree.root() / "bin" / "Profiles"));
  EXPECT_TRUE(namesIn(elsewhere.path() / "here").empty());
  EXPECT_EQ(namesIn(elsewhere.path()), std::vector<std::string>{"here"});
}

TEST(Vr2Program, AWorkingFolderThatCannotBeMadeStopsTheProgram) {
  struct Case {
    const char* name;
    void (*spoil)(const fs::path& root);
  };
  const Case cases[] = {
      {"a file where the folder bin belongs", [](const fs::path& root) { std::ofstream(root / "bin") << "x"; }},
      {"a read-only program folder", [](const fs::path& root) { chmod(root.c_str(), 0555); }},
  };
  for (const Case& c : cases) {
    // The system's administrator writes into any folder.
    if (std::string(c.name) == "a read-only program folder" && geteuid() == 0) continue;
    const ProgramTree tree;
    c.spoil(tree.root());
    const vr2test::TempDir elsewhere;
    vr2test::ProgramSetting setting = vr2test::Offscreen();
    setting.folder = elsewhere.path();
    const vr2test::Child child = vr2test::StartProgram(tree.program().c_str(), {}, setting);
    ASSERT_GT(child.pid, 0);
    std::string output;
    const int status = vr2test::FinishProgram(child, output);
    ASSERT_TRUE(WIFEXITED(status)) << c.name << "\n" << output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.name << "\n" << output;
    const std::string text = "Cannot use the working folder '" + (tree.root() / "bin" / "release").string() + "': ";
    EXPECT_NE(output.find(text), std::string::npos) << c.name << "\n" << output;
    EXPECT_TRUE(namesIn(elsewhere.path()).empty()) << c.name;
  }
}

TEST(Vr2Program, WithoutADataTreeTheStopSaysWhereItWasLookedFor) {
  const vr2test::TempDir outside;
  const ProgramTree tree(outside.path());
  vr2test::ProgramSetting setting = vr2test::Offscreen();
  setting.env.push_back({"VR2_Root", std::nullopt});
  const ProgramRun run = runToFirstFrame(tree.program(), setting);
  EXPECT_FALSE(run.started) << run.output;
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.output;
  const std::string text = "Error starting up Data path. No folder \"data\" holding \"Voidreach2.big\" or \"Custos.txt\" in " +
                           tree.root().string() + " or any folder above it";
  EXPECT_NE(run.output.find(text), std::string::npos) << run.output;
}

}  // namespace

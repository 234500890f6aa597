#pragma once
// Runs the program vr2 as a child process for end-to-end tests: its output (standard output
// and error together) is read through a pipe, and the launcher's preferences beside the
// program are set so that the launcher stays away.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vr2test {

/// A started program: its process and the read end of its output.
struct Child {
  pid_t pid = -1;
  int output = -1;
};

/// How the child starts beyond its arguments: environment settings (no value: removed) and
/// the folder it starts in (empty: the test's own).
struct ProgramSetting {
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::filesystem::path folder;
};

/// The setting under which tests without a display run the program (SDL's off-screen driver).
ProgramSetting Offscreen();

/// Starts program with args, leak checking off (the display's OpenGL drivers keep
/// process-long allocations the checker cannot name); pid -1 when it cannot start.
Child StartProgram(const char* program, const std::vector<std::string>& args = {},
                   const ProgramSetting& setting = {});

enum class Wait { Found, Ended, TimedOut };
/// Generous: a loaded machine under the sanitizers may take long to start.
inline constexpr int kProgramBoundMs = 120000;
/// Reads the child's output into seen until it holds text, the output ends or no output came
/// for boundMs.
Wait WaitForOutput(const Child& child, std::string& seen, const std::string& text, int boundMs = kProgramBoundMs);
/// Reads the output to its end (killing a child silent for boundMs), reaps the child
/// and closes the pipe; the wait status, or -1 when the child could not be reaped.
int FinishProgram(const Child& child, std::string& seen, int boundMs = kProgramBoundMs);

/// A copy of the program of its own in a fresh folder beside the built one (a hard link where
/// it can), so that it finds the data tree above and keeps its profiles and preferences to
/// itself; the folder, named name and the test process's id, goes with the object.
class ProgramCopy {
 public:
  explicit ProgramCopy(const std::string& name);
  ~ProgramCopy();
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;

  const std::filesystem::path& root() const { return m_root; }
  std::string program() const { return (m_root / "vr2").string(); }

 private:
  std::filesystem::path m_root;
};

/// A level of two fleets 1,600 units apart, the second in sight of the first's carrier: a
/// skirmish between them starts at once. The sensors view's camera keeps 4,000 to 40,000 away.
inline constexpr const char* kCloseLevelName = "CloseQuarters";
extern const char* const kCloseLevel;

/// Lays a data tree of its own into root/"data" (the program takes the first folder "data"
/// holding the main archive on its way up): links to the built archives (copies where links
/// cannot be made) and the level's text beside them as a loose "LevelData\Multiplayer\Skirmish"
/// file of that name.
void LayDataTreeWithLevel(const std::filesystem::path& root, const std::string& name, const char* text);

/// Script frames the bundled skirmish's starting fleets spend arriving out of hyperspace: until
/// their exit effect ends (at frame 759 of a script, ten frames a step) their ships stand
/// where they appear and orders to them wait, so scripts that play with the fleets begin later.
inline constexpr int kFleetArrivalFrames = 800;

/// An input script ("<frame> <x> <y> ..." lines, '#' comments) with every line's frame moved
/// frames later; before its first line the cursor rests at the centre with nothing held.
std::string ScriptLater(const std::string& script, int frames);

/// The launcher's preferences beside program, set for the object's life so that the launcher
/// stays away (as after a player ticked "only while Alt is held") and the game opens a window
/// of the display's first size; the file the folder held before is put back afterwards.
/// Test programs run side by side share that one file, so the object also holds an exclusive
/// lock beside it for its life: one test's preferences never change under another's program.
class LauncherPrefs {
 public:
  explicit LauncherPrefs(const char* program);
  ~LauncherPrefs();
  LauncherPrefs(const LauncherPrefs&) = delete;
  LauncherPrefs& operator=(const LauncherPrefs&) = delete;

 private:
  int m_lock;
  std::filesystem::path m_path;
  bool m_had;
  std::string m_old;
};

}  // namespace vr2test

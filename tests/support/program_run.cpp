/*
 * Starts a child process with its output on a pipe, then reads that pipe both to wait for a given
 * text and to notice the end of the child. StartProgram yields the pid and the read end;
 * WaitForOutput may then be called repeatedly with the same seen string, and FinishProgram must
 * come last because it reaps the process and closes the pipe. The remaining code prepares what a
 * child finds on disk: a data tree, a private copy of the program, locked preferences and shifted
 * input scripts.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/run_paths.h"

namespace vr2test {

const char* const kCloseLevel =
    "maxPlayers = 2\n"
    "levelDesc = \"$2400\"\n"
    "player = {}\n"
    "player[0] = { id = 0, raceID = 1, name = \"$2401\", resources = 3000, startPos = 1 }\n"
    "player[1] = { id = 1, raceID = 2, name = \"$2402\", resources = 3000, startPos = 1 }\n"
    "function DetermChunk()\n"
    "  addPoint(\"StartPos0\", { 0, 0, -800 }, { 0, 0, 0 })\n"
    "  addPoint(\"StartPos1\", { 0, 0, 800 }, { 0, 180, 0 })\n"
    "end\n"
    "function NonDetermChunk()\n"
    "  loadBackground(\"Deepfield\")\n"
    "  setWorldBoundsInner({ 0, 0, 0 }, { 6000, 3000, 6000 })\n"
    "  setSensorsManagerCameraDistances(4000, 40000)\n"
    "end\n";

void LayDataTreeWithLevel(const std::filesystem::path& root, const std::string& name, const char* text) {
  namespace fs = std::filesystem;
  const fs::path data = root / "data";
  const fs::path levels = data / "LevelData" / "Multiplayer" / "Skirmish";
  fs::create_directories(levels);
  for (const fs::directory_entry& entry : fs::directory_iterator(RunDataPath())) {
    if (!entry.is_regular_file()) continue;
    // The error_code overload reports a failed link, for instance across file systems, without
    // throwing, so the copy can take over.
    std::error_code error;
    fs::create_hard_link(entry.path(), data / entry.path().filename(), error);
    if (error) fs::copy_file(entry.path(), data / entry.path().filename());
  }
  // The temporary stream is flushed and closed at the end of this statement, so the level is
  // complete before a program starts.
  std::ofstream(levels / (name + ".level")) << text;
}

ProgramSetting Offscreen() { return ProgramSetting{{{"VR2_OFFSCREEN", "1"}}, {}}; }

Child StartProgram(const char* program, const std::vector<std::string>& args, const ProgramSetting& setting) {
  const char* asan = getenv("ASAN_OPTIONS");
  // The added option goes last because a later sanitizer option overrides an earlier one:
  // "verbosity=1" becomes "verbosity=1:detect_leaks=0".
  const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDERR_FILENO);
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    // Overwrites the inherited value, while the sound driver below is set only if absent. The
    // test's own settings follow both and so win over them.
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    // The program's sound goes to OpenAL's null driver unless a test names another.
    setenv("ALSOFT_DRIVERS", "null", 0);
    for (const auto& [name, value] : setting.env) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    // The folder changes before execv, so a relative program path is resolved from the new folder.
    // _exit leaves without running the test process's exit handlers or flushing its copied
    // streams; the caller sees such a failure as exit code 127, not as pid -1.
    if (!setting.folder.empty() && chdir(setting.folder.c_str()) != 0) _exit(127);
    execv(program, argv.data());
    _exit(127);
  }
  // While the parent held this write end open, read would never report the end of the output.
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    return {};
  }
  return {pid, pipeFds[0]};
}

Wait WaitForOutput(const Child& child, std::string& seen, const std::string& text, int boundMs) {
  char buffer[4096];
  // The whole of seen is searched first, so text that arrived with an earlier read is found at
  // once, even when split across two reads. The bound restarts with each read: it limits silence,
  // not total time.
  while (seen.find(text) == std::string::npos) {
    pollfd fd{child.output, POLLIN, 0};
    if (poll(&fd, 1, boundMs) <= 0) return Wait::TimedOut;
    const ssize_t got = read(child.output, buffer, sizeof buffer);
    if (got <= 0) return Wait::Ended;
    seen.append(buffer, static_cast<size_t>(got));
  }
  return Wait::Found;
}

int FinishProgram(const Child& child, std::string& seen, int boundMs) {
  // The output ends when the program has ended; one that hangs is killed.
  if (WaitForOutput(child, seen, "\x01never", boundMs) == Wait::TimedOut) kill(child.pid, SIGKILL);
  int status = 0;
  // Blocks until the child is gone, hence the kill above for a silent one. The status is the raw
  // one, to be taken apart with WIFEXITED and WEXITSTATUS.
  const bool reaped = waitpid(child.pid, &status, 0) == child.pid;
  close(child.output);
  return reaped ? status : -1;
}

namespace {
// Waits for the lock on the preferences of program's folder; -1 when it cannot be opened.
int lockPrefs(const char* program) {
  const std::string path = (std::filesystem::path(program).parent_path() / ".prefs.lock").string();
  // Close-on-exec matters: an flock lock belongs to the open file, so a started program that
  // inherited the descriptor would keep the lock after this process closed it.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  return fd;
}
}  // namespace

ProgramCopy::ProgramCopy(const std::string& name)
    : m_root(std::filesystem::path(ProgramPath()).parent_path() / (name + "-" + std::to_string(getpid()))) {
  std::filesystem::remove_all(m_root);
  std::filesystem::create_directories(m_root);
  std::error_code error;
  std::filesystem::create_hard_link(ProgramPath(), program(), error);
  if (error) std::filesystem::copy_file(ProgramPath(), program());
}

ProgramCopy::~ProgramCopy() {
  std::error_code error;
  std::filesystem::remove_all(m_root, error);
}

std::string ScriptLater(const std::string& script, int frames) {
  std::istringstream in(script);
  std::string out, line;
  while (std::getline(in, line)) {
    // Lines that begin with anything but a digit, such as comments, pass unchanged. With frames
    // 800, "12 400 300" becomes "812 400 300".
    const size_t digits = line.find_first_not_of("0123456789");
    if (digits != 0 && !line.empty()) line = std::to_string(std::stoi(line.substr(0, digits)) + frames) + line.substr(digits);
    out += line + "\n";
  }
  return out;
}

// Members initialise in declaration order, so the lock is held before the old file is looked for
// and read.
LauncherPrefs::LauncherPrefs(const char* program)
    : m_lock(lockPrefs(program)),
      m_path(std::filesystem::path(program).parent_path() / ".prefs"),
      m_had(std::filesystem::exists(m_path)) {
  if (m_had) {
    std::ifstream in(m_path, std::ios::binary);
    m_old.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Big-endian words: resolution 0, option word 0x08 (window, launcher only with Alt), 0,
  // then two empty input maps.
  const char bytes[20] = {0, 0, 0, 0, 0, 0, 0, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::ofstream(m_path, std::ios::binary).write(bytes, sizeof bytes);
}

LauncherPrefs::~LauncherPrefs() {
  if (m_had) {
    std::ofstream(m_path, std::ios::binary).write(m_old.data(), static_cast<std::streamsize>(m_old.size()));
  } else {
    std::filesystem::remove(m_path);
  }
  // Closing releases the lock, and comes after the restore so that the next holder reads the
  // original preferences.
  if (m_lock >= 0) close(m_lock);
}

}  // namespace vr2test

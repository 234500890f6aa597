#pragma once
// The cooperative task scheduler. Every periodic piece of work runs as a Task on the main
// thread; taskDispatch, called once per frame, runs in this order the deterministic tasks on a
// precomputed schedule of 1/240 s ticks, the non-deterministic tasks once per whole period
// that has elapsed, and the once-per-frame tasks with the frame's elapsed time.
//
// The deterministic schedule is computed in single precision exactly as written here: its
// offsets are the simulation's timing on every machine.
//
// Main thread only. Broken invariants are fatal: a task type outside 1 to 3, or a "before" or
// "after" task that is not in the list. Everything else fails by its return value.

#include <cstdint>
#include <string>
#include <vector>

class StatMonitor;
struct StatMonitorChannel;

/// The list a task runs in (values as stored).
enum TaskType : int32_t {
  TaskType_Deterministic = 1,
  TaskType_NonDeterministic = 2,
  TaskType_OncePerFrame = 3,
};

/// One deterministic tick, in seconds.
inline constexpr float TASK_TICK = 1.0f / 240.0f;
/// The longest frame the scheduler advances by, in seconds.
inline constexpr float TASK_MAX_ELAPSED = 0.1f;

class Task {
 public:
  Task() = default;
  /// Stops the task when the scheduler still runs (also when it is running right now).
  virtual ~Task();
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  /// The task's work; elapsed in seconds (its period, or the frame's time for once-per-frame
  /// tasks). Below 0 ends the task; n >= 0 skips its next n due runs.
  virtual int32_t taskFunction(float elapsed) = 0;

  /// Takes name when the task has none yet, sets period (seconds) and type and inserts the task
  /// in the list of its type: in front of before when given, else behind after when given,
  /// else at the end. False, nothing else changed, when the task is already in that list.
  bool startTask(const char* name, float period, TaskType type, Task* before = nullptr, Task* after = nullptr);
  /// Removes the task from its list; a task may stop itself during its run.
  void stopTask();
  /// Stores period unrounded and rebuilds the deterministic schedule.
  void setPeriod(float period);

  const char* getName() const { return m_name.c_str(); }
  float getPeriod() const { return m_period; }
  float getAccumulated() const { return m_accumulated; }
  TaskType getType() const { return m_type; }
  int32_t getSkipCount() const { return m_skip; }

 private:
  friend class TaskList;
  friend bool runTask(Task* task, float time);
  friend StatMonitorChannel* taskChannel(Task* task, StatMonitor& monitor);

  std::string m_name;
  float m_period = 0.0f;
  float m_accumulated = 0.0f;
  TaskType m_type = TaskType_OncePerFrame;
  int32_t m_skip = 0;
  // The task's statistics channel, found once per scheduler start and list type.
  StatMonitorChannel* m_channel = nullptr;
  uint32_t m_channelGeneration = 0;
  TaskType m_channelType = TaskType_OncePerFrame;
};

/// The three task lists and the deterministic schedule. The scheduler keeps a stack of lists;
/// every operation uses the top one.
class TaskList {
 public:
  struct Entry {
    Task* task;
    float offset;  ///< seconds into the cycle
  };

  /// Inserts task into the list of its type (see Task::startTask); a deterministic task's
  /// period is rounded to whole ticks first. False, nothing changed, when it is there already.
  bool addTaskRelative(Task* task, Task* before, Task* after);
  /// Removes the first occurrence of task (non-deterministic, once-per-frame, then deterministic
  /// list); true when it was in any.
  bool removeTask(Task* task);
  /// Rebuilds the deterministic schedule; returns its number of entries.
  int32_t updateDeterministicOrder();

  void dispatchDeterministic(float elapsed);
  void dispatchNonDeterministic(float elapsed);
  void dispatchOncePerFrame(float elapsed);

  const std::vector<Task*>& tasks(TaskType type) const;
  const std::vector<Entry>& schedule() const { return m_schedule; }
  float cycleLength() const { return m_cycleLength; }
  float scheduleClock() const { return m_clock; }
  size_t schedulePosition() const { return m_position; }

 private:
  std::vector<Task*>& list(TaskType type);
  // Keeps the dispatch position on the running task when the list being dispatched changes.
  void movedAt(TaskType type, size_t index, int change);

  std::vector<Task*> m_deterministic;
  std::vector<Task*> m_nonDeterministic;
  std::vector<Task*> m_oncePerFrame;
  std::vector<Entry> m_schedule;
  size_t m_position = 0;
  float m_clock = 0.0f;
  float m_cycleLength = 0.0f;
  size_t m_dispatchPosition = 0;
  int32_t m_dispatchType = 0;
};

/// Start-up row "Task Manager": timers, one empty list, the statistics monitors; the option
/// "superTurbo" switches super turbo on. True.
bool taskStartup();
/// Frees the lists, timers and monitors; tasks still alive may be destroyed afterwards. True.
bool taskShutdown();
/// Whether taskStartup ran and taskShutdown has not.
bool taskStarted();
/// Restarts both timers and forgets the task being dispatched.
void taskReset();
/// One frame of dispatch.
void taskDispatch();
/// Pauses the scheduler for good (not in a started multiplayer game unless a recording plays).
void taskPauseAll();
/// Whether taskPauseAll paused the scheduler.
bool taskPaused();
void taskSuperTurbo(bool on);
bool taskSuperTurbo();
/// Sets the fixed elapsed time of a frame (0: real time) and returns the previous value.
float taskSetFixedTimeElapsed(float seconds);
/// The fixed elapsed time of a frame, 0 when frames run on real time.
float taskFixedTimeElapsed();
/// The sum of every frame's elapsed time since start-up.
float taskTotalTimeElapsed();
/// The time handed to the task now running: its period, or the frame's elapsed time for
/// once-per-frame tasks.
float taskDeltaTimeElapsed();
/// Real time since this frame's dispatch began, at most twice taskDeltaTimeElapsed; 0 while
/// frames run on a fixed time.
float taskDispatchTimeElapsed();
/// The frame rate of the last dispatch (1 / elapsed).
float taskFrameRate();
/// Draws the statistics monitors that the monitor mask selects.
void taskRenderStatMonitors();
/// The top list; null while the scheduler is down.
TaskList* taskList();

/*
 * Keeps the whole scheduler state in one module-wide s_task and advances it once per frame.
 * taskDispatch turns the time since the last frame into an elapsed value and hands it to the top
 * TaskList, whose three passes decide which tasks are due and send each due run through runTask. A
 * task may stop or destroy itself during its run, so runTask learns of it through flags in s_task,
 * not from the task pointer. The lists hold plain pointers and do not own the tasks. taskStartup
 * has to run before startTask can add anything.
 */
#include "app/task.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "app/appcalls.h"
#include "core/debug.h"
#include "core/framestats.h"
#include "base/cmdline.h"
#include "base/tkstring.h"
#include "base/tktimer.h"

namespace {

constexpr int32_t kTaskRubricMultiplayer = 3;
// The schedule grows by this many entries at a time.
constexpr size_t kScheduleGrowth = 10;

// dispatching points at the task whose taskFunction is on the stack. stopTask and ~Task raise
// stopped and deleted for that task alone, and runTask reads and clears them. tickDelta keeps the
// time of the latest run after it has ended, and taskDispatchTimeElapsed uses it as its limit.
struct TaskModule {
  std::vector<std::unique_ptr<TaskList>> lists;
  std::unique_ptr<Timer> taskTimer;
  std::unique_ptr<Timer> frameTimer;
  std::unique_ptr<StatMonitor> monitors[3];
  float fixedElapsed = 0.0f;
  float frameRate = 0.0f;
  bool paused = false;
  Task* dispatching = nullptr;
  bool stopped = false;
  bool deleted = false;
  bool started = false;
  float totalElapsed = 0.0f;
  float tickDelta = 0.0f;
  bool superTurbo = false;
  uint32_t monitorMask = 0;
  // Counts scheduler starts, so that channels found under earlier monitors are found again.
  uint32_t generation = 0;
};

TaskModule s_task;

TaskList* topList() { return s_task.lists.empty() ? nullptr : s_task.lists.back().get(); }

// Types 1 to 3 map to monitors 0 to 2. The result is null for another type and while no monitors
// exist, so callers have to check it.
StatMonitor* monitorOf(int32_t type) {
  if (type < TaskType_Deterministic || type > TaskType_OncePerFrame) return nullptr;
  return s_task.monitors[type - 1].get();
}

// A deterministic period becomes a whole number of ticks; an exact half rounds down.
float roundPeriod(float period) {
  // 0.01 s is 2.4 ticks and becomes 2, while 2.6 ticks become 3. A period below one tick, zero and
  // negative ones included, becomes a single tick.
  const float ticks = period / TASK_TICK;
  if (ticks < 1.0f) return TASK_TICK;
  const float whole = std::trunc(ticks);
  const float frac = std::fabs(ticks - whole);
  if (frac == 0.0f) return period;
  if (frac > 0.5f) return (whole + 1.0f) * TASK_TICK;
  return whole * TASK_TICK;
}

}  // namespace

// The statistics channel named after task in monitor, created on the task's first run. The
// search by name happens once: a scan of every channel for every run would cost more than
// most tasks' own work.
StatMonitorChannel* taskChannel(Task* task, StatMonitor& monitor) {
  // The pointer belongs to a monitor of one scheduler start. A restart replaces the monitors and a
  // changed type selects another one, so either makes the kept pointer stale and forces a new
  // search.
  if (task->m_channel && task->m_channelGeneration == s_task.generation && task->m_channelType == task->m_type) {
    return task->m_channel;
  }
  const char* name = task->getName();
  monitor.startChannelTimer(name, 0.0f, 0.0f, false, nullptr);
  task->m_channel = nullptr;
  for (const auto& channel : monitor.channels()) {
    // The comparison ignores case, so tasks whose names differ only in case share a channel.
    if (lstrcmpi(channel->name.c_str(), name) == 0) {
      task->m_channel = channel.get();
      break;
    }
  }
  task->m_channelGeneration = s_task.generation;
  task->m_channelType = task->m_type;
  return task->m_channel;
}

// Runs one due run of task with time; false when the task ended (stopped, destroyed or a
// result below 0) and is no longer in its list.
bool runTask(Task* task, float time) {
  // A skipped run counts as done: the callers still move on in the schedule or use up the period.
  // After a result of 2 the next two due runs end here and the third calls taskFunction again.
  if (task->m_skip > 0) {
    --task->m_skip;
    return true;
  }
  s_task.tickDelta = time;
  s_task.dispatching = task;
  // The task may destroy itself, so its channel is held here, not reached through it.
  StatMonitor* monitor = monitorOf(task->m_type);
  StatMonitorChannel* channel = monitor ? taskChannel(task, *monitor) : nullptr;
  if (channel) channel->timer.m_startTime = Timer::getCurrentTime();
  const int32_t result = task->taskFunction(time);
  if (channel) {
    channel->timer.stop();
    channel->history[monitor->frame()] = channel->timer.getElapsedTimeReal() / 1000.0f;
    channel->timer.reset();
  }
  s_task.dispatching = nullptr;
  // Either flag means that the task left its list during its own run and may no longer exist, so
  // this test has to come before anything that reads or writes task.
  if (s_task.stopped || s_task.deleted) {
    s_task.stopped = false;
    s_task.deleted = false;
    return false;
  }
  if (result < 0) {
    task->m_accumulated = 0.0f;
    task->m_skip = 0;
    if (TaskList* top = topList()) top->removeTask(task);
    return false;
  }
  task->m_skip = result;
  return true;
}

// When a task destroys itself inside taskFunction, deleted tells the runTask further up the stack
// not to touch the object again.
Task::~Task() {
  if (s_task.dispatching == this) s_task.deleted = true;
  if (s_task.started) stopTask();
}

bool Task::startTask(const char* name, float period, TaskType type, Task* before, Task* after) {
  if (m_name.empty() && name) m_name = name;
  m_period = period;
  // Type and period are stored before the insertion because addTaskRelative takes both from the
  // task: the type picks the list, and the period is rounded and scheduled.
  m_type = type;
  m_accumulated = 0.0f;
  TaskList* list = topList();
  const bool added = list && list->addTaskRelative(this, before, after);
  // Adding a deterministic task rebuilds the schedule, which leaves the accumulator at a full
  // period, so it is cleared a second time.
  m_accumulated = 0.0f;
  m_skip = 0;
  return added;
}

void Task::stopTask() {
  if (s_task.dispatching == this) s_task.stopped = true;
  m_accumulated = 0.0f;
  m_skip = 0;
  if (TaskList* list = topList()) list->removeTask(this);
}

// Without rounding, a deterministic period of 0.01 s (2.4 ticks) is first reached on the third
// tick of the cycle, whereas startTask would have made it two ticks. The rebuild also happens for
// tasks of the other types and clears the pending skips of the deterministic ones.
void Task::setPeriod(float period) {
  m_period = period;
  if (TaskList* list = topList()) list->updateDeterministicOrder();
}

std::vector<Task*>& TaskList::list(TaskType type) {
  switch (type) {
    case TaskType_Deterministic:
      return m_deterministic;
    case TaskType_NonDeterministic:
      return m_nonDeterministic;
    default:
      return m_oncePerFrame;
  }
}

const std::vector<Task*>& TaskList::tasks(TaskType type) const { return const_cast<TaskList*>(this)->list(type); }

// With the position at 2, an insertion at 2 moves it to 3 and a removal at 1 moves it to 1, so it
// stays on the running task. A removal at 2 itself leaves it at 2, where the next task now stands.
// The deterministic pass walks the schedule instead, and its rebuild finds its own position.
void TaskList::movedAt(TaskType type, size_t index, int change) {
  if (m_dispatchType != type || type == TaskType_Deterministic) return;
  if (change > 0 && index <= m_dispatchPosition) ++m_dispatchPosition;
  if (change < 0 && index < m_dispatchPosition) --m_dispatchPosition;
}

bool TaskList::addTaskRelative(Task* task, Task* before, Task* after) {
  const TaskType type = task->m_type;
  if (type < TaskType_Deterministic || type > TaskType_OncePerFrame) {
    dbFatalf("Error adding task 0x%x to list 0x%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(task)),
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
  }
  std::vector<Task*>& tasks = list(type);
  if (std::find(tasks.begin(), tasks.end(), task) != tasks.end()) return false;
  size_t index = tasks.size();
  if (before) {
    auto found = std::find(tasks.begin(), tasks.end(), before);
    if (found == tasks.end()) dbFatalf("Can't add a task before '%s' which isn't in list.", before->getName());
    index = static_cast<size_t>(found - tasks.begin());
  } else if (after) {
    auto found = std::find(tasks.begin(), tasks.end(), after);
    if (found == tasks.end()) dbFatalf("Can't add a task after '%s' which isn't in list.", after->getName());
    index = static_cast<size_t>(found - tasks.begin()) + 1;
  }
  tasks.insert(tasks.begin() + static_cast<std::ptrdiff_t>(index), task);
  movedAt(type, index, +1);
  if (type == TaskType_Deterministic) {
    // Rounded before the rebuild, which compares the accumulated ticks with this period.
    task->m_period = roundPeriod(task->m_period);
    updateDeterministicOrder();
  }
  return true;
}

bool TaskList::removeTask(Task* task) {
  bool found = false;
  // Searches all three lists instead of the one for m_type, since startTask may have stored
  // another type after the task was added.
  for (TaskType type : {TaskType_NonDeterministic, TaskType_OncePerFrame, TaskType_Deterministic}) {
    std::vector<Task*>& tasks = list(type);
    auto at = std::find(tasks.begin(), tasks.end(), task);
    if (at == tasks.end()) continue;
    const size_t index = static_cast<size_t>(at - tasks.begin());
    tasks.erase(at);
    movedAt(type, index, -1);
    if (StatMonitor* monitor = monitorOf(type)) monitor->disableAllChannels();
    if (type == TaskType_Deterministic) updateDeterministicOrder();
    found = true;
  }
  return found;
}

// Plays through one cycle, as long as the longest period, tick by tick, and records an entry
// whenever a task has gathered its period. Periods of one and two ticks give a cycle of two ticks:
// the first task at offset 0, then both at 1/240 s in list order. The accumulators are only
// scratch space here.
int32_t TaskList::updateDeterministicOrder() {
  const bool hadSchedule = !m_schedule.empty();
  // An index means nothing in the rebuilt schedule, so the offset of the entry that was due next
  // is kept and looked up again below.
  const float remembered = hadSchedule ? m_schedule[std::min(m_position, m_schedule.size() - 1)].offset : 0.0f;
  m_schedule.clear();

  m_cycleLength = 0.0f;
  for (Task* task : m_deterministic) {
    m_cycleLength = std::max(m_cycleLength, task->m_period);
    task->m_accumulated = 0.0f;
    task->m_skip = 0;
  }
  for (float t = 0.0f; t < m_cycleLength; t += TASK_TICK) {
    for (Task* task : m_deterministic) {
      task->m_accumulated += TASK_TICK;
      if (task->m_accumulated >= task->m_period) {
        if (m_schedule.size() == m_schedule.capacity()) m_schedule.reserve(m_schedule.capacity() + kScheduleGrowth);
        m_schedule.push_back({task, t});
        task->m_accumulated = 0.0f;
      }
    }
  }
  for (Task* task : m_deterministic) task->m_accumulated = task->m_period;

  if (m_deterministic.empty() || m_schedule.empty()) {
    // With no entries left the clock returns to 0, so the next task added starts a fresh cycle
    // instead of inheriting old time.
    m_clock = 0.0f;
    m_position = 0;
  } else {
    // The last entry is the fallback when no new entry lies at or after the remembered offset.
    m_position = m_schedule.size() - 1;
    for (size_t k = 0; k < m_schedule.size(); ++k) {
      if (!(m_schedule[k].offset < remembered)) {
        m_position = k;
        break;
      }
    }
  }
  return static_cast<int32_t>(m_schedule.size());
}

// Runs entries while their offset is not past the clock. The cycle wraps as soon as its last entry
// has run, so the clock can turn negative: with entries at 0 and 1 tick in a cycle of two, a clock
// of 1.5 ticks runs both and becomes -0.5, and the next cycle waits for that half tick.
void TaskList::dispatchDeterministic(float elapsed) {
  m_dispatchType = TaskType_Deterministic;
  if (!m_schedule.empty()) {
    m_clock += elapsed;
    while (!m_schedule.empty()) {
      // A run can rebuild the schedule and leave this reference dangling, so entry must not be
      // read after runTask.
      const Entry& entry = m_schedule[m_position];
      if (entry.offset > m_clock) break;
      // An ended task rebuilt the schedule: the entry now at the position is due next.
      if (!runTask(entry.task, entry.task->m_period)) continue;
      if (++m_position >= m_schedule.size()) {
        m_position = 0;
        m_clock -= m_cycleLength;
      }
    }
  }
  m_dispatchType = 0;
}

void TaskList::dispatchNonDeterministic(float elapsed) {
  m_dispatchType = TaskType_NonDeterministic;
  for (m_dispatchPosition = 0; m_dispatchPosition < m_nonDeterministic.size();) {
    Task* task = m_nonDeterministic[m_dispatchPosition];
    // A task without a positive period would never use up its time: it runs once a frame.
    if (!(task->m_period > 0.0f)) {
      if (runTask(task, task->m_period)) ++m_dispatchPosition;
      continue;
    }
    // Time is counted in a local because the task may be gone after a run. With 0.015 s left over,
    // a frame of 0.05 s and a period of 0.02 s, the task runs three times and keeps 0.005 s.
    float acc = task->m_accumulated + elapsed;
    bool alive = true;
    while (acc >= task->m_period) {
      if (!runTask(task, task->m_period)) {
        alive = false;
        break;
      }
      acc -= task->m_period;
    }
    // The removal has already moved the next task to this position, so advancing would skip it.
    if (!alive) continue;
    task->m_accumulated = acc;
    ++m_dispatchPosition;
  }
  m_dispatchType = 0;
}

void TaskList::dispatchOncePerFrame(float elapsed) {
  m_dispatchType = TaskType_OncePerFrame;
  // The size is read again on each pass, so a task appended by a running one still gets its run in
  // this frame.
  for (m_dispatchPosition = 0; m_dispatchPosition < m_oncePerFrame.size();) {
    if (runTask(m_oncePerFrame[m_dispatchPosition], elapsed)) ++m_dispatchPosition;
  }
  m_dispatchType = 0;
}

bool taskStartup() {
  s_task.taskTimer = std::make_unique<Timer>(Timer::eSeconds);
  s_task.frameTimer = std::make_unique<Timer>(Timer::eSeconds);
  s_task.taskTimer->start();
  s_task.frameTimer->start();
  s_task.lists.clear();
  s_task.lists.push_back(std::make_unique<TaskList>());
  s_task.dispatching = nullptr;
  s_task.monitors[0] = std::make_unique<StatMonitor>("Deterministic", 0.0f, 0.8f, 0.33f, 0.15f);
  s_task.monitors[1] = std::make_unique<StatMonitor>("NonDeterministic", 0.33f, 0.8f, 0.33f, 0.15f);
  s_task.monitors[2] = std::make_unique<StatMonitor>("OncePerFrame", 0.66f, 0.8f, 0.3f, 0.15f);
  s_task.started = true;
  // The old monitors and their channels are gone, and the new number invalidates the channel
  // pointers that tasks still hold.
  ++s_task.generation;
  s_task.totalElapsed = 0.0f;
  if (CmdLine::Exist("superTurbo")) s_task.superTurbo = true;
  return true;
}

bool taskShutdown() {
  // Cleared first, so that a task destroyed from here on no longer calls stopTask.
  s_task.started = false;
  s_task.lists.clear();
  s_task.taskTimer.reset();
  s_task.frameTimer.reset();
  for (auto& monitor : s_task.monitors) monitor.reset();
  s_task.dispatching = nullptr;
  return true;
}

bool taskStarted() { return s_task.started; }

// Drops the time gathered since the last dispatch, so a long pause between frames is not charged
// to the next one.
void taskReset() {
  for (Timer* timer : {s_task.taskTimer.get(), s_task.frameTimer.get()}) {
    if (!timer) continue;
    timer->reset();
    timer->start();
  }
  s_task.dispatching = nullptr;
}

void taskDispatch() {
  TaskList* list = topList();
  if (s_task.paused || !list) return;
  float elapsed = s_task.taskTimer->getElapsedTimeReal();
  s_task.frameTimer->reset();
  s_task.frameTimer->start();
  if (s_task.fixedElapsed > 0.0f) elapsed = s_task.fixedElapsed;
  // Taken before the limit below: a frame of 0.25 s reports a rate of 4 while the tasks advance by
  // 0.1 s.
  s_task.frameRate = elapsed > 0.0f ? 1.0f / elapsed : 0.0f;
  s_task.taskTimer->reset();
  s_task.taskTimer->start();
  if (elapsed > TASK_MAX_ELAPSED) elapsed = TASK_MAX_ELAPSED;
  s_task.stopped = false;
  s_task.deleted = false;
  // Applied after the limit on purpose of order: a cycle longer than TASK_MAX_ELAPSED still passes
  // in full each frame.
  if (s_task.superTurbo) elapsed = std::max(elapsed, list->cycleLength());
  s_task.totalElapsed += elapsed;
  // list is held across all three passes, so a task must not call taskStartup or taskShutdown from
  // its run.
  list->dispatchDeterministic(elapsed);
  list->dispatchNonDeterministic(elapsed);
  list->dispatchOncePerFrame(elapsed);
  AppCall::TimerMapUpdate();
  s_task.dispatching = nullptr;
}

void taskPauseAll() {
  if (s_task.paused) return;
  if (AppCall::GameStarted() && AppCall::GetRubric() == kTaskRubricMultiplayer && !AppCall::RecorderPlayingBack()) return;
  s_task.paused = true;
  if (s_task.taskTimer) s_task.taskTimer->stop();
  if (s_task.frameTimer) s_task.frameTimer->stop();
  AppCall::TimerMapPause(true);
}

bool taskPaused() { return s_task.paused; }
void taskSuperTurbo(bool on) { s_task.superTurbo = on; }
bool taskSuperTurbo() { return s_task.superTurbo; }

// The previous value lets a caller put it back afterwards. Zero and negative values both mean real
// time, since the readers test for more than 0.
float taskSetFixedTimeElapsed(float seconds) {
  const float previous = s_task.fixedElapsed;
  s_task.fixedElapsed = seconds;
  return previous;
}

float taskFixedTimeElapsed() { return s_task.fixedElapsed; }

float taskTotalTimeElapsed() { return s_task.totalElapsed; }
float taskDeltaTimeElapsed() { return s_task.tickDelta; }
float taskFrameRate() { return s_task.frameRate; }

float taskDispatchTimeElapsed() {
  // A frame of fixed length (a scripted play, a movie being recorded) is drawn at its own time,
  // not later by however long this machine took to get to the drawing.
  if (s_task.fixedElapsed > 0.0f) return 0.0f;
  const float real = s_task.frameTimer ? s_task.frameTimer->getElapsedTimeReal() : 0.0f;
  // With a last run of 0.016 s, 0.05 s of real time is cut to 0.032 s. Before the first run
  // tickDelta is 0, and so is the result.
  return std::min(real, 2.0f * s_task.tickDelta);
}

// Bit k of the mask selects monitor k, so a mask of 5 draws the deterministic and the
// once-per-frame ones.
void taskRenderStatMonitors() {
  for (int k = 0; k < 3; ++k) {
    if ((s_task.monitorMask & (1u << k)) && s_task.monitors[k]) s_task.monitors[k]->display();
  }
}

TaskList* taskList() { return topList(); }

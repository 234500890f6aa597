/*
 * Drives the task scheduler with fixed frame times and checks which tasks run, in what order and
 * with what elapsed time. Probe tasks write their label to the shared list s_runs and keep the
 * times they were given, while the fixture starts the scheduler, sets the frame time and
 * dispatches frames. The tests cover the deterministic schedule, which is a cycle of entries at
 * tick offsets, the non-deterministic tasks, which save up time until a period is full, and the
 * tasks that run once per frame. The rest covers tasks that end during their own run, turbo mode
 * and requests that are fatal.
 */
#include "app/task.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Shared by all tasks of a test, so it shows the order between them, which the times kept in each
// Probe can't. SetUp empties it because it outlives a test.
std::vector<std::string> s_runs;

// A task that records each run as "name" and answers what its body says (0 by default).
class Probe : public Task {
 public:
  explicit Probe(std::string name, std::function<int32_t(Probe&, float)> body = {})
      : m_label(std::move(name)), m_body(std::move(body)) {}
  // The run is recorded before the body is called, so it counts whatever the body does. The result
  // goes back to the scheduler: 0 means run again when next due, a positive number skips that many
  // due runs.
  int32_t taskFunction(float elapsed) override {
    s_runs.push_back(m_label);
    times.push_back(elapsed);
    return m_body ? m_body(*this, elapsed) : 0;
  }
  const std::string& label() const { return m_label; }
  std::vector<float> times;

 private:
  std::string m_label;
  std::function<int32_t(Probe&, float)> m_body;
};

class TaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_runs.clear();
    ASSERT_TRUE(taskStartup());
    // A fixed frame time takes the real clock out of the tests; without it the run counts would
    // depend on the machine's speed.
    taskSetFixedTimeElapsed(1.0f / 60.0f);
  }
  void TearDown() override {
    taskSetFixedTimeElapsed(0.0f);
    taskShutdown();
  }
  // The frame time stays set after the call, so later dispatches in the same test go on using it.
  static void frames(int count, float elapsed) {
    taskSetFixedTimeElapsed(elapsed);
    for (int k = 0; k < count; ++k) taskDispatch();
  }
  static std::vector<float> offsets() {
    std::vector<float> result;
    for (const TaskList::Entry& entry : taskList()->schedule()) result.push_back(entry.offset);
    return result;
  }
  // The comparison gives 0 or 1, which is added to the count.
  static int runsOf(const std::string& name) {
    int count = 0;
    for (const std::string& run : s_runs) count += run == name;
    return count;
  }
};

TEST_F(TaskTest, OneDeterministicTaskOfATenthHasOneEntryAndRunsTenTimesASecond) {
  Probe task("sim");
  ASSERT_TRUE(task.startTask("sim", 0.1f, TaskType_Deterministic));
  ASSERT_EQ(taskList()->schedule().size(), 1u);
  // A period of 0.1 s is 24 ticks of 1/240 s, and the only entry sits on the last tick of the
  // cycle, number 23 counted from 0.
  EXPECT_FLOAT_EQ(taskList()->schedule()[0].offset, 23.0f * TASK_TICK);
  EXPECT_FLOAT_EQ(taskList()->cycleLength(), 24.0f * TASK_TICK);

  // Each frame is 4 ticks long, so 60 frames make 240 ticks, which is ten cycles of 24 with one
  // run each.
  frames(60, 1.0f / 60.0f);
  EXPECT_EQ(runsOf("sim"), 10);
  for (float time : task.times) EXPECT_EQ(time, task.getPeriod());

  // A long frame is cut to a tenth: one run.
  s_runs.clear();
  frames(1, 0.5f);
  EXPECT_EQ(runsOf("sim"), 1);
}

TEST_F(TaskTest, TwoPeriodsShareOneCycleOfThreeEntries) {
  Probe slow("slow"), fast("fast");
  slow.startTask("slow", 0.1f, TaskType_Deterministic);
  fast.startTask("fast", 0.05f, TaskType_Deterministic);
  // The periods are 24 and 12 ticks, so a cycle of 24 holds both: one entry for the slow task and
  // two for the fast one.
  EXPECT_FLOAT_EQ(taskList()->cycleLength(), 24.0f * TASK_TICK);
  ASSERT_EQ(taskList()->schedule().size(), 3u);
  int fastEntries = 0;
  for (const TaskList::Entry& entry : taskList()->schedule()) fastEntries += entry.task == &fast;
  EXPECT_EQ(fastEntries, 2);
}

TEST_F(TaskTest, DeterministicPeriodsAreRoundedToWholeTicks) {
  struct Case {
    float period;
    float ticks;
  };
  // In ticks of 1/240 s, 0.003 s is 0.72 and becomes 1, 0.0125 s is exactly 3, 0.01 s is 2.4 and
  // becomes 2, and 0.1 s is 24.
  for (const Case& c : {Case{0.003f, 1}, Case{0.0125f, 3}, Case{0.01f, 2}, Case{0.1f, 24}}) {
    Probe task("t");
    task.startTask("t", c.period, TaskType_Deterministic);
    EXPECT_FLOAT_EQ(task.getPeriod(), c.ticks * TASK_TICK) << c.period;
    task.stopTask();
  }
}

TEST_F(TaskTest, SetPeriodKeepsTheValueAndRebuildsTheCycle) {
  Probe task("sim");
  task.startTask("sim", 0.1f, TaskType_Deterministic);
  task.setPeriod(0.08f);
  // Unlike startTask, setPeriod doesn't round: 0.08 s is 19.2 ticks and is kept as it is, also as
  // the cycle length. Only the entry's offset lies on a whole tick, 19.
  EXPECT_EQ(task.getPeriod(), 0.08f);
  EXPECT_EQ(taskList()->cycleLength(), 0.08f);
  ASSERT_EQ(offsets().size(), 1u);
  EXPECT_FLOAT_EQ(offsets()[0], 19.0f * TASK_TICK);
}

TEST_F(TaskTest, NonDeterministicTaskRunsOncePerWholePeriodAndKeepsTheRest) {
  Probe task("nd");
  task.startTask("nd", 0.03f, TaskType_NonDeterministic);
  frames(1, 0.07f);
  EXPECT_EQ(runsOf("nd"), 2);
  // 0.07 s holds two periods of 0.03 s and leaves 0.01 s. The next frame starts from that rest:
  // 0.01 + 0.07 = 0.08 s, again two runs, with 0.02 s left over.
  EXPECT_NEAR(task.getAccumulated(), 0.01f, 1e-6f);
  frames(1, 0.07f);
  EXPECT_EQ(runsOf("nd"), 4);
  EXPECT_NEAR(task.getAccumulated(), 0.02f, 1e-6f);
  for (float time : task.times) EXPECT_EQ(time, 0.03f);
}

// No number of such periods would ever use up the frame's time, so the scheduler must not loop on
// them; three frames give three runs.
TEST_F(TaskTest, NonDeterministicTaskWithoutAPositivePeriodRunsOncePerFrame) {
  for (float period : {0.0f, -1.0f}) {
    s_runs.clear();
    Probe task("zero");
    task.startTask("zero", period, TaskType_NonDeterministic);
    frames(3, 0.05f);
    EXPECT_EQ(runsOf("zero"), 3) << period;
  }
}

TEST_F(TaskTest, OncePerFrameTasksGetTheFramesTimeInListOrder) {
  Probe a("a"), b("b"), c("c");
  a.startTask("a", 1.0f, TaskType_OncePerFrame);
  c.startTask("c", 1.0f, TaskType_OncePerFrame);
  // Started last but placed before c by the fourth argument, so b runs between a and c. The period
  // of 1 s has no effect on this kind of task.
  b.startTask("b", 1.0f, TaskType_OncePerFrame, &c);
  frames(1, 0.02f);
  EXPECT_EQ(s_runs, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(a.times, std::vector<float>{0.02f});
  EXPECT_FALSE(a.startTask("a", 1.0f, TaskType_OncePerFrame)) << "already in its list";
}

TEST_F(TaskTest, AResultSkipsThatManyDueRuns) {
  int calls = 0;
  // The first call answers 2 and the later ones 0, so of four frames the task runs in the first
  // and the fourth.
  Probe task("skip", [&](Probe&, float) { return ++calls == 1 ? 2 : 0; });
  task.startTask("skip", 1.0f, TaskType_OncePerFrame);
  frames(4, 0.02f);
  EXPECT_EQ(calls, 2) << "frames 2 and 3 were skipped";
}

// Ends itself during its run: by its result, by stopTask or by destroying itself.
class Ender : public Task {
 public:
  enum Way { Result, Stop, Destroy };
  explicit Ender(Way way) : m_way(way) {}
  int32_t taskFunction(float) override {
    s_runs.push_back("ender");
    switch (m_way) {
      case Result:
        return -1;
      case Stop:
        stopTask();
        return 0;
      case Destroy:
        // No member may be touched after this, so the function returns at once. The scheduler too
        // must not use the task again once the call is back.
        delete this;
        return 0;
    }
    return 0;
  }

 private:
  Way m_way;
};

// Whichever way a task ends itself, it leaves its list and the task behind it still runs in
// the same frame, in every list.
TEST_F(TaskTest, ATaskEndingItselfDuringItsRunLetsTheNextOneRun) {
  for (TaskType type : {TaskType_Deterministic, TaskType_NonDeterministic, TaskType_OncePerFrame}) {
    for (Ender::Way way : {Ender::Result, Ender::Stop, Ender::Destroy}) {
      s_runs.clear();
      // Made with new because the Destroy way deletes it from inside its own run; for the other
      // two ways the test deletes it further down.
      Ender* ender = new Ender(way);
      Probe next("next");
      ender->startTask("ender", 0.1f, type);
      next.startTask("next", 0.1f, type);
      frames(1, 0.1f);
      EXPECT_EQ(s_runs, (std::vector<std::string>{"ender", "next"})) << type << " " << way;
      for (TaskType list : {TaskType_Deterministic, TaskType_NonDeterministic, TaskType_OncePerFrame}) {
        // Only next may be left in any of the three lists. After Destroy this shows that the
        // destructor took the task out, since a leftover entry would point to freed memory.
        for (Task* task : taskList()->tasks(list)) EXPECT_EQ(task, &next);
      }
      if (way != Ender::Destroy) delete ender;
      next.stopTask();
    }
  }
}

TEST_F(TaskTest, FixedElapsedTimeAdvancesExactlyThatMuchPerFrame) {
  // The call returns the value it replaces, here the 1/60 s from SetUp.
  EXPECT_EQ(taskSetFixedTimeElapsed(1.0f / 30.0f), 1.0f / 60.0f);
  Probe task("frame");
  task.startTask("frame", 1.0f, TaskType_OncePerFrame);
  float total = 0.0f;
  for (int k = 0; k < 5; ++k) {
    taskDispatch();
    // Adds up the same float steps as the scheduler, so the totals can be compared exactly; 5 * (1
    // / 30) might be rounded differently.
    total += 1.0f / 30.0f;
    EXPECT_EQ(taskTotalTimeElapsed(), total);
    EXPECT_EQ(task.times.back(), 1.0f / 30.0f);
  }
}

TEST_F(TaskTest, SuperTurboAdvancesAWholeCycleEachFrame) {
  Probe task("sim");
  task.startTask("sim", 0.1f, TaskType_Deterministic);
  taskSuperTurbo(true);
  // Without turbo these three frames cover only 12 ticks and wouldn't reach the entry at tick 23.
  // With it each frame is a full cycle, so there are three runs.
  frames(3, 1.0f / 60.0f);
  taskSuperTurbo(false);
  EXPECT_EQ(runsOf("sim"), 3);
}

TEST_F(TaskTest, DeltaTimeIsWhatTheRunningTaskReceives) {
  std::vector<float> seen;
  Probe nd("nd", [&](Probe&, float) { return seen.push_back(taskDeltaTimeElapsed()), 0; });
  Probe frame("frame", [&](Probe&, float) { return seen.push_back(taskDeltaTimeElapsed()), 0; });
  nd.startTask("nd", 0.05f, TaskType_NonDeterministic);
  frame.startTask("frame", 1.0f, TaskType_OncePerFrame);
  frames(1, 0.06f);
  // The non-deterministic task sees its period of 0.05 s and not the frame's 0.06 s. The order of
  // the values also shows that it runs before the once-per-frame task.
  EXPECT_EQ(seen, (std::vector<float>{0.05f, 0.06f}));
}

TEST(TaskDeathTest, BrokenListRequestsAreFatal) {
  // This style runs the test program anew for the child process, which avoids forking a process
  // that may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Runs only inside the child process of EXPECT_DEATH, so the parent's scheduler isn't started
  // here. The stranger is in the deterministic list, so it can't serve as a neighbour in the
  // once-per-frame list.
  auto start = [](TaskType type, bool before, bool after) {
    taskStartup();
    Probe task("t"), stranger("stranger");
    stranger.startTask("stranger", 0.1f, TaskType_Deterministic);
    task.startTask("t", 1.0f, type, before ? &stranger : nullptr, after ? &stranger : nullptr);
  };
  EXPECT_DEATH(start(static_cast<TaskType>(4), false, false), "Error adding task 0x[0-9a-f]+ to list 0x[0-9a-f]+");
  EXPECT_DEATH(start(TaskType_OncePerFrame, true, false), "Can't add a task before 'stranger' which isn't in list.");
  EXPECT_DEATH(start(TaskType_OncePerFrame, false, true), "Can't add a task after 'stranger' which isn't in list.");
}

}  // namespace

// Pausing is one-way, so it has a test program of its own.
#include <gtest/gtest.h>

#include "app/appcalls.h"
#include "app/task.h"

namespace {

class Counter : public Task {
 public:
  // The comma expression counts the run and returns 0, so the task stays in its list and skips
  // nothing.
  int32_t taskFunction(float) override { return ++runs, 0; }
  int runs = 0;
};

TEST(TaskPauseTest, AfterPauseAllNothingRunsAgainOutsideAMultiplayerGame) {
  ASSERT_TRUE(taskStartup());
  taskSetFixedTimeElapsed(0.05f);
  Counter frame, periodic, sim;
  frame.startTask("frame", 1.0f, TaskType_OncePerFrame);
  periodic.startTask("periodic", 0.05f, TaskType_NonDeterministic);
  sim.startTask("sim", 0.05f, TaskType_Deterministic);
  taskDispatch();
  // The frame of 0.05 s is one full period for both periodic tasks, so each of the three tasks has
  // run exactly once.
  ASSERT_EQ(frame.runs + periodic.runs + sim.runs, 3);

  // A started multiplayer game cannot be paused, unless a recording plays.
  AppCall::GameStarted.install([] { return true; });
  AppCall::GetRubric.install([] { return 3; });
  taskPauseAll();
  EXPECT_FALSE(taskPaused());
  AppCall::RecorderPlayingBack.install([] { return true; });
  bool timersPaused = false;
  AppCall::TimerMapPause.install([&](bool pause) { timersPaused = pause; });
  taskPauseAll();
  EXPECT_TRUE(taskPaused());
  EXPECT_TRUE(timersPaused);
  AppSystemUninstallAll();
  for (int k = 0; k < 10; ++k) taskDispatch();
  EXPECT_EQ(frame.runs + periodic.runs + sim.runs, 3);
  EXPECT_EQ(taskTotalTimeElapsed(), 0.05f);
  taskShutdown();
}

}  // namespace

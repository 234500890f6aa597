/*
 * Runs real threads through the thread, semaphore and critical section classes and checks how they
 * start, wait and end. Two small TKThread subclasses supply the Main bodies: one returns at once
 * or when a gate is signalled, the other loops until it is told to stop. The tests call Run, watch
 * progress through atomics and wait for the end before comparing final counts, since a count read
 * while Main may still be running proves nothing. The semaphore and lock tests take their second
 * party from std::thread, so they do not depend on TKThread.
 */
#include "base/tkthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/platfile.h"

namespace {

// Counts its runs; Main returns once the gate opens (or at once without a gate).
class CountingThread : public TKThread {
 public:
  explicit CountingThread(TKSemaphore* gate = nullptr) : m_gate(gate) {}
  // The join belongs in this destructor and not in a base one: once it is over, runs and this Main
  // are gone, and a thread still inside Main would use a dead object.
  ~CountingThread() override { StopAndJoin(); }
  std::atomic<int> runs{0};

 protected:
  int Main() override {
    ++runs;
    if (m_gate) m_gate->Wait(TK_TIMEOUT_FOREVER);
    return 0;
  }

 private:
  // Not owned. The gate has to outlive the thread, so a test declares it first and signals it
  // before the thread object is destroyed.
  TKSemaphore* m_gate;
};

// Loops until a stop is requested, counting passes.
class PollingThread : public TKThread {
 public:
  ~PollingThread() override { StopAndJoin(); }
  std::atomic<int> passes{0};

 protected:
  int Main() override {
    while (!Terminated()) {
      ++passes;
      std::this_thread::yield();
    }
    return 0;
  }
};

TEST(TKThread, RunTwiceMakesOneThread) {
  CountingThread thread;
  EXPECT_EQ(thread.Run(), TK_STATUS_OK);
  EXPECT_EQ(thread.Run(), TK_STATUS_OK);
  EXPECT_EQ(thread.WaitForTermination(TK_TIMEOUT_FOREVER), TK_STATUS_OK);
  EXPECT_EQ(thread.runs.load(), 1);
  thread.WaitFor();  // Main has returned: at once
}

TEST(TKThread, WaitsOnAnUnstartedThreadReturnAtOnce) {
  CountingThread thread;
  EXPECT_EQ(thread.WaitForTermination(TK_TIMEOUT_FOREVER), TK_STATUS_OK);
  thread.WaitFor();
  EXPECT_EQ(thread.runs.load(), 0);
}

TEST(TKThread, WaitingEndsWhenMainReturns) {
  TKSemaphore gate(1, 0);
  CountingThread thread(&gate);
  ASSERT_EQ(thread.Run(), TK_STATUS_OK);
  // The gate starts at zero, so Main cannot have returned yet and this short wait can only time
  // out.
  EXPECT_EQ(thread.WaitForTermination(20), TK_STATUS_TIMEOUT);
  gate.Signal();
  thread.WaitFor();
  // WaitFor has already seen the end; a zero timeout still succeeds, so the ended state stays set
  // for later waits instead of being used up by the first.
  EXPECT_EQ(thread.WaitForTermination(0), TK_STATUS_OK);
  EXPECT_EQ(thread.runs.load(), 1);
}

TEST(TKThread, StopRequestEndsTheLoop) {
  PollingThread thread;
  EXPECT_FALSE(thread.Terminated());
  ASSERT_EQ(thread.Run(), TK_STATUS_OK);
  while (thread.passes.load() == 0) std::this_thread::yield();
  // The spin above guarantees one pass. A request made right after Run could arrive before the
  // first Terminated() check, and the loop body would never have run.
  thread.CleanTerminate();
  EXPECT_TRUE(thread.Terminated());
  EXPECT_EQ(thread.WaitForTermination(TK_TIMEOUT_FOREVER), TK_STATUS_OK);
}

TEST(TKThread, NothingWaitsForAThreadThatFailedToStart) {
  CountingThread thread;
  // Arms exactly one failure: the first Run below uses it up and the second one succeeds.
  tkFailNextThreadStarts(1);
  EXPECT_EQ(thread.Run(), TK_STATUS_FAILED);
  EXPECT_EQ(thread.WaitForTermination(TK_TIMEOUT_FOREVER), TK_STATUS_OK);
  thread.WaitFor();
  EXPECT_EQ(thread.runs.load(), 0);
  // The failure left the object unstarted, so it can still be run.
  EXPECT_EQ(thread.Run(), TK_STATUS_OK);
  thread.WaitFor();
  EXPECT_EQ(thread.runs.load(), 1);
}

TEST(TKThread, DestroyingARunningThreadStopsIt) {
  // Held by pointer so that reset() picks the moment of destruction. No stop was requested before
  // it, so the destructor itself has to end the loop.
  auto thread = std::make_unique<PollingThread>();
  ASSERT_EQ(thread->Run(), TK_STATUS_OK);
  thread.reset();
  // Each thread object carries its own completion: a fresh one can be waited for.
  CountingThread next;
  ASSERT_EQ(next.Run(), TK_STATUS_OK);
  EXPECT_EQ(next.WaitForTermination(TK_TIMEOUT_FOREVER), TK_STATUS_OK);
}

TEST(TKThread, ManyThreadsEndingTogetherEachSeeTheirOwnEnd) {
  std::vector<std::unique_ptr<CountingThread>> threads;
  for (int i = 0; i < 8; ++i) threads.push_back(std::make_unique<CountingThread>());
  for (auto& thread : threads) ASSERT_EQ(thread->Run(), TK_STATUS_OK);
  for (auto& thread : threads) EXPECT_EQ(thread->WaitForTermination(TK_TIMEOUT_FOREVER), TK_STATUS_OK);
  for (auto& thread : threads) EXPECT_EQ(thread->runs.load(), 1);
}

std::atomic<int> s_timerCalls{0};
std::atomic<uint32_t> s_timerUser{0};
void timerCallback(uint32_t id, uint32_t message, uint32_t user, uint32_t r1, uint32_t r2) {
  // One check covers four values: a bit set in any of them makes the OR nonzero.
  EXPECT_EQ(id | message | r1 | r2, 0u);
  // Stored before the count goes up, so whoever sees the count also sees the user value.
  s_timerUser = user;
  ++s_timerCalls;
}

std::atomic<int> s_funcCalls{0};
// Starts true and can only fall to false, so a single non-null argument in any call is remembered.
std::atomic<bool> s_funcArgumentWasNull{true};
void threadFunction(void* argument) {
  if (argument) s_funcArgumentWasNull = false;
  ++s_funcCalls;
}

TEST(TKThread, TimerAndFunctionThreadsCallUntilStopped) {
  auto timer = std::make_unique<TKThreadedTimer>(1, 0xBEEF, timerCallback);
  auto function = std::make_unique<TKFuncThread>(threadFunction);
  ASSERT_EQ(timer->Run(), TK_STATUS_OK);
  ASSERT_EQ(function->Run(), TK_STATUS_OK);
  while (s_timerCalls.load() < 3 || s_funcCalls.load() < 2) std::this_thread::yield();
  timer->CleanTerminate();
  function->CleanTerminate();
  EXPECT_EQ(timer->WaitForTermination(TK_TIMEOUT_FOREVER), TK_STATUS_OK);
  EXPECT_EQ(function->WaitForTermination(TK_TIMEOUT_FOREVER), TK_STATUS_OK);
  const int timerCalls = s_timerCalls.load();
  const int funcCalls = s_funcCalls.load();
  EXPECT_EQ(s_timerUser.load(), 0xBEEFu);
  EXPECT_TRUE(s_funcArgumentWasNull.load());
  // Destroying joins the system threads, so a call made after the wait ended would be counted.
  timer.reset();
  function.reset();
  EXPECT_EQ(s_timerCalls.load(), timerCalls) << "no call after the thread ended";
  EXPECT_EQ(s_funcCalls.load(), funcCalls) << "no call after the thread ended";
}

TEST(TKSemaphore, CountsBetweenZeroAndItsMaximum) {
  // Two signals raise the count from 0 to 2. The third is refused and leaves it at 2, so exactly
  // two waits pass and the last one times out.
  TKSemaphore semaphore(2, 0);
  EXPECT_EQ(semaphore.Wait(0), TK_STATUS_TIMEOUT);
  EXPECT_EQ(semaphore.Signal(), TK_STATUS_OK);
  EXPECT_EQ(semaphore.Signal(), TK_STATUS_OK);
  EXPECT_EQ(semaphore.Signal(), TK_STATUS_FAILED);
  EXPECT_EQ(semaphore.Wait(0), TK_STATUS_OK);
  EXPECT_EQ(semaphore.Wait(TK_TIMEOUT_FOREVER), TK_STATUS_OK);
  EXPECT_EQ(semaphore.Wait(5), TK_STATUS_TIMEOUT);

  TKSemaphore full(1, 1);
  EXPECT_EQ(full.Signal(), TK_STATUS_FAILED);
  EXPECT_EQ(full.Wait(0), TK_STATUS_OK);
}

TEST(TKSemaphore, ASignalReleasesAWaitingThread) {
  TKSemaphore semaphore(1, 0);
  std::atomic<bool> passed{false};
  std::thread waiter([&] {
    semaphore.Wait(TK_TIMEOUT_FOREVER);
    passed = true;
  });
  // May run before or after the waiter blocks. The semaphore keeps the count, so both orders let
  // it through.
  semaphore.Signal();
  waiter.join();
  EXPECT_TRUE(passed.load());
}

TEST(TKCriticalSection, HolderEntersAgainOthersWait) {
  TKCriticalSection section;
  EXPECT_TRUE(section.Create());
  ASSERT_EQ(section.Enter(TK_TIMEOUT_FOREVER), TK_STATUS_OK);
  ASSERT_EQ(section.Enter(0), TK_STATUS_OK);  // nested
  int other = TK_STATUS_OK;
  // A second thread has to try, because the holder would simply enter again. It is joined within
  // the statement, so the plain int can be read right after.
  std::thread([&] { other = section.Enter(10); }).join();
  EXPECT_EQ(other, TK_STATUS_TIMEOUT);
  section.Leave();
  std::thread([&] { other = section.Enter(10); }).join();
  EXPECT_EQ(other, TK_STATUS_TIMEOUT) << "one level is still held";
  section.Leave();
  std::thread([&] {
    other = section.Enter(TK_TIMEOUT_FOREVER);
    section.Leave();
  }).join();
  EXPECT_EQ(other, TK_STATUS_OK);
}

TEST(PlatCriticalLock, GuardsSharedStateAcrossThreads) {
  Plat::CriticalSection section;
  // Deliberately not atomic: only the lock keeps increments from being lost, and 4 threads of 5000
  // passes must give 20000.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        Plat::CriticalLock lock(section);
        ++counter;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, 20000);
}

}  // namespace

// One frame of task dispatch over 200 once-per-frame and 50 deterministic tasks, against a
// plain loop of virtual calls over the same tasks. The counter "allocs" is the number of heap
// allocations per dispatch (expected 0 once every statistics channel exists).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/task.h"

namespace {

std::atomic<long> s_allocations{0};

class Work : public Task {
 public:
  int32_t taskFunction(float elapsed) override {
    m_sum += elapsed;
    benchmark::DoNotOptimize(m_sum);
    return 0;
  }

 private:
  float m_sum = 0.0f;
};

struct Tasks {
  std::vector<std::unique_ptr<Work>> all;
  Tasks() {
    for (int k = 0; k < 250; ++k) {
      all.push_back(std::make_unique<Work>());
      const std::string name = "task" + std::to_string(k);
      if (k < 200) {
        all.back()->startTask(name.c_str(), 1.0f, TaskType_OncePerFrame);
      } else {
        // Periods of 1 to 10 ticks, so that entries fall due every frame.
        all.back()->startTask(name.c_str(), static_cast<float>(1 + k % 10) * TASK_TICK, TaskType_Deterministic);
      }
    }
  }
};

void BM_TaskDispatch(benchmark::State& state) {
  taskStartup();
  taskSetFixedTimeElapsed(1.0f / 60.0f);
  {
    Tasks tasks;
    // Every task runs once before the measurement, creating its statistics channel.
    for (int k = 0; k < 10; ++k) taskDispatch();
    long allocations = 0;
    for (auto _ : state) {
      const long before = s_allocations.load();
      taskDispatch();
      allocations += s_allocations.load() - before;
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  }
  taskSetFixedTimeElapsed(0.0f);
  taskShutdown();
}
BENCHMARK(BM_TaskDispatch);

void BM_PlainVirtualLoop(benchmark::State& state) {
  taskStartup();
  {
    Tasks tasks;
    std::vector<Task*> order;
    for (auto& task : tasks.all) order.push_back(task.get());
    for (auto _ : state) {
      for (Task* task : order) benchmark::DoNotOptimize(task->taskFunction(1.0f / 60.0f));
    }
  }
  taskShutdown();
}
BENCHMARK(BM_PlainVirtualLoop);

}  // namespace

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  s_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

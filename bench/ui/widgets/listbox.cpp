// Inserting into a capped list box that follows its bottom, as a chat log does: 10,000 items
// into a list box with "hugBottom" and "maxItems" 100, so that every insert past the hundredth
// drops the oldest item, against pushing the same items onto a std::deque and popping (and
// destroying) the oldest past 100. The items are made outside the counted part; the counter
// "allocs/insert" is the heap allocations of the insert alone.
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <vector>

#include "support/allocation_count.h"
#include "support/ui/fake_ui.h"
#include "ui/widgets/listbox.h"

namespace {

constexpr int kInserts = 10000;
constexpr int kCap = 100;

std::vector<UI::ListBoxItem*> MakeItems() {
  std::vector<UI::ListBoxItem*> items;
  items.reserve(kInserts);
  for (int i = 0; i < kInserts; ++i) {
    auto* item = new UI::TextListBoxItem("row", nullptr);
    item->Resize(180, 20);
    items.push_back(item);
  }
  return items;
}

void BM_ListBoxCappedHugBottomInserts(benchmark::State& state) {
  vr2test::FakeFont font;
  long allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto list = std::make_unique<UI::NewListBox>(nullptr, "log");
    list->Resize(200, 300);
    list->m_hugBottom = true;
    list->m_maxItems = kCap;
    const std::vector<UI::ListBoxItem*> items = MakeItems();
    state.ResumeTiming();
    for (UI::ListBoxItem* item : items) {
      vr2test::g_allocations = 0;
      vr2test::g_countAllocations = true;
      list->InsertListBoxItem(item, false);
      vr2test::g_countAllocations = false;
      allocations += vr2test::g_allocations;
    }
    benchmark::DoNotOptimize(list->m_scrollOffset);
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  state.counters["allocs/insert"] = static_cast<double>(allocations) / static_cast<double>(state.iterations() * kInserts);
}
BENCHMARK(BM_ListBoxCappedHugBottomInserts)->Unit(benchmark::kMillisecond);

void BM_DequeCappedPushAndPop(benchmark::State& state) {
  vr2test::FakeFont font;
  long allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::deque<UI::ListBoxItem*> log;
    const std::vector<UI::ListBoxItem*> items = MakeItems();
    state.ResumeTiming();
    for (UI::ListBoxItem* item : items) {
      vr2test::g_allocations = 0;
      vr2test::g_countAllocations = true;
      if (static_cast<int>(log.size()) >= kCap) {
        delete log.front();
        log.pop_front();
      }
      log.push_back(item);
      vr2test::g_countAllocations = false;
      allocations += vr2test::g_allocations;
    }
    benchmark::DoNotOptimize(log.back());
    state.PauseTiming();
    for (UI::ListBoxItem* item : log) delete item;
    state.ResumeTiming();
  }
  state.counters["allocs/insert"] = static_cast<double>(allocations) / static_cast<double>(state.iterations() * kInserts);
}
BENCHMARK(BM_DequeCappedPushAndPop)->Unit(benchmark::kMillisecond);

}  // namespace

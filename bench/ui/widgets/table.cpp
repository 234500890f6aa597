// Sorting a lobby-sized table by a text column: 5,000 rows whose first column's "lblDefaultCell"
// labels hold 8-letter names (some repeated), sorted ascending from the same shuffled order each
// time, layout of the sorted rows included; against std::stable_sort of the same names as
// std::wstring with the same character-code comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "lua/luaconfig.h"
#include "support/ui/fake_ui.h"
#include "ui/widgets/table.h"
#include "ui/widgets/text.h"
#include "ui/widgets/widgetsinstall.h"

namespace {

constexpr int kRows = 5000;

/// Names from a fixed sequence; every tenth repeats an earlier one.
std::vector<std::wstring> Names() {
  std::vector<std::wstring> names;
  uint32_t seed = 12345;
  for (int i = 0; i < kRows; ++i) {
    if (i % 10 == 9) {
      names.push_back(names[static_cast<size_t>(i / 2)]);
      continue;
    }
    std::wstring name;
    for (int c = 0; c < 8; ++c) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t letter = (seed >> 16) % 52;
      name += static_cast<wchar_t>(letter < 26 ? L'A' + letter : L'a' + letter - 26);
    }
    names.push_back(name);
  }
  return names;
}

std::unique_ptr<UI::Table> MakeTable(LuaConfig& state, const std::vector<std::wstring>& names) {
  state.RunString(
      "Root = { size = {300, 400}, showRowTitles = 0, defaultRowHeight = 16,"
      " DefaultCell = { [1] = { type = 'TextLabel', name = 'lblDefaultCell' } }, Columns = { { width = 200 } } }",
      false);
  state.PushTable("Root");
  auto table = std::make_unique<UI::Table>(state);
  state.PopTable();
  for (const std::wstring& name : names) {
    auto* row = new UI::TableRow(table.get(), nullptr);
    static_cast<UI::NewTextLabel*>(row->GetCellAt(0)->FindNamedElement("lblDefaultCell"))->SetText(name.c_str(), true);
    table->InsertRow(row, table->GetRowCount(), false);
  }
  table->Refresh();
  return table;
}

void BM_TableSortByTextColumn(benchmark::State& state) {
  vr2test::FakeFont font;
  widgetsInstall();
  LuaConfig lua("");
  std::unique_ptr<UI::Table> table = MakeTable(lua, Names());
  const std::vector<UI::TableRow*> shuffled = table->m_rows;
  for (auto _ : state) {
    state.PauseTiming();
    table->m_rows = shuffled;
    state.ResumeTiming();
    table->SortByColAlphabetically(0, UI::Table::SORT_ASCENDING);
    benchmark::DoNotOptimize(table->m_rows.front());
  }
}
BENCHMARK(BM_TableSortByTextColumn)->Unit(benchmark::kMicrosecond);

void BM_StableSortOfTheSameNames(benchmark::State& state) {
  const std::vector<std::wstring> names = Names();
  std::vector<std::wstring> sorted;
  for (auto _ : state) {
    state.PauseTiming();
    sorted = names;
    state.ResumeTiming();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::wstring& a, const std::wstring& b) { return std::wcscmp(a.c_str(), b.c_str()) < 0; });
    benchmark::DoNotOptimize(sorted.front());
  }
}
BENCHMARK(BM_StableSortOfTheSameNames)->Unit(benchmark::kMicrosecond);

}  // namespace

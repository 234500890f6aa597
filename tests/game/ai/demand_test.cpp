/*
 * Checks a table of demands kept by id: first storing, adding and clearing values, then the search
 * that picks an id among the highest demands a filter accepts. The searches receive a record whose
 * random stream has a fixed seed, so their picks repeat from run to run. One search gives a single
 * id, so the ids it can choose are gathered over many calls.
 */
#include "game/ai/demandsys.h"

#include <gtest/gtest.h>

#include <set>

#include "game/ai/cpucommon.h"
#include "game/players/gamerandom.h"

namespace {

// A record whose stream is seeded alike on every run.
struct Seeded {
  Seeded() {
    stream.seedSet(99);
    // The record points into this same object, so a copy of Seeded would still refer to the stream
    // of the one it was copied from.
    common.m_random = &stream;
  }
  RandomStream stream{false};
  CpuCommon common;
};

auto acceptAll = [](uint32_t) { return true; };

TEST(DemandSys, AddCreatesWithTheValueAndGetAnswersAbsent) {
  DemandSys table;
  EXPECT_EQ(table.get(7), -1000.0f);
  table.add(7, 2.5f);
  EXPECT_EQ(table.get(7), 2.5f) << "not -1000 plus the value";
  table.add(7, 1.0f);
  EXPECT_EQ(table.get(7), 3.5f);
  table.set(7, -4.0f);
  EXPECT_EQ(table.get(7), -4.0f);
  table.clear();
  EXPECT_EQ(table.get(7), -1000.0f);
}

TEST(DemandSys, TheSearchChoosesAmongTheHighestAcceptedDemands) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, float>> demands;
    // How far below the highest a demand may lie: with a top of 9 and a range of 1.5, 8 is in and
    // 5 is out.
    float range;
    // 0 refuses nothing here, as no case stores that id.
    uint32_t rejected;  // the filter refuses this id
    std::set<uint32_t> chosen;  // what 100 searches pick, together
    float highest;
  };
  const Case cases[] = {
      {"two tied at the top share the choice", {{1, 5.0f}, {2, 9.0f}, {3, 9.0f}}, 0.0f, 0, {2, 3}, 9.0f},
      {"one clearly highest is always chosen", {{1, 5.0f}, {2, 9.0f}, {3, 8.0f}}, 0.0f, 0, {2}, 9.0f},
      {"the range reaches lower demands", {{1, 5.0f}, {2, 9.0f}, {3, 8.0f}}, 1.5f, 0, {2, 3}, 9.0f},
      {"negatives stay out however wide the range", {{1, -1.0f}, {2, 0.0f}, {3, 2.0f}}, 100.0f, 0, {2, 3}, 2.0f},
      {"a refused top gives way to the next", {{1, 5.0f}, {2, 9.0f}, {3, 8.0f}}, 0.0f, 2, {3}, 8.0f},
  };
  for (const Case& c : cases) {
    Seeded s;
    DemandSys table;
    for (const auto& [id, demand] : c.demands) table.set(id, demand);
    table.m_range = c.range;
    std::set<uint32_t> chosen;
    float highest = -1000.0f;
    for (int i = 0; i < 100; ++i)
      chosen.insert(table.findhighest([&](uint32_t id) { return id != c.rejected; }, s.common, highest));
    EXPECT_EQ(chosen, c.chosen) << c.name;
    EXPECT_EQ(highest, c.highest) << c.name;
  }
}

TEST(DemandSys, NothingAcceptableAnswersZeroAndKeepsTheHighest) {
  Seeded s;
  DemandSys table;
  float highest = 123.0f;
  EXPECT_EQ(table.findhighest(acceptAll, s.common, highest), 0u) << "empty";
  table.set(4, -2.0f);
  table.set(5, 7.0f);
  // Id 5 is refused and id 4 is negative, so no candidate is left.
  EXPECT_EQ(table.findhighest([](uint32_t id) { return id != 5; }, s.common, highest), 0u);
  EXPECT_EQ(highest, 123.0f);
}

}  // namespace

/*
 * Keeps a demand per id and draws one id among the accepted demands nearest the top.
 */
#include "game/ai/demandsys.h"

#include <algorithm>

#include "game/ai/cpucommon.h"

float DemandSys::get(uint32_t id) const {
  const auto it = m_demands.find(id);
  return it != m_demands.end() ? it->second : kAbsent;
}

void DemandSys::add(uint32_t id, float value) {
  const auto [it, created] = m_demands.emplace(id, value);
  if (!created) it->second += value;
}

uint32_t DemandSys::choose(std::vector<std::pair<uint32_t, float>>& kept, CpuCommon& common, float& highest) const {
  if (kept.empty()) return 0;
  // Highest first; equal demands stay in id order, so the draw alone decides among them.
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  highest = kept.front().second;
  const float floor = highest - m_range;
  uint32_t count = 0;
  while (count < kept.size() && kept[count].second >= floor && kept[count].second >= 0.0f) ++count;
  // With a range of 10, demands 50, 45 and 38 leave two candidates, and a random 7 picks 45. A
  // single candidate still uses up a number of the stream.
  return kept[common.random() % count].first;
}

#include "game/world/sob/attackability.h"

#include <algorithm>

void AttackabilityChanges::note() {
  ++s_count;
  forgetUpTo(s_count);
}

void AttackabilityChanges::endUnlogged() {
  s_open = false;
  if (s_count == s_openFrom) return;
  if (s_unlogged.size() == kMostUnlogged) forgetOldest();
  s_unlogged.push_back({s_openFrom, s_count});
  // What passes from now on is told from what passed within.
  ++s_count;
}

void AttackabilityChanges::forgetOldest() {
  uint64_t upTo = s_keptFrom;
  if (s_ids.size() >= kMostKept / 2) upTo = std::max(upTo, s_counts[s_ids.size() / 2 - 1]);
  if (s_unlogged.size() >= kMostUnlogged / 2) upTo = std::max(upTo, s_unlogged[s_unlogged.size() / 2 - 1].to);
  forgetUpTo(upTo);
}

// A while that ends at the count stays: what passed at its last count passed within it.
void AttackabilityChanges::forgetUpTo(uint64_t count) {
  s_keptFrom = std::max(s_keptFrom, count);
  const auto ids = std::upper_bound(s_counts.begin(), s_counts.end(), s_keptFrom) - s_counts.begin();
  s_counts.erase(s_counts.begin(), s_counts.begin() + ids);
  s_ids.erase(s_ids.begin(), s_ids.begin() + ids);
  const auto stretches = std::partition_point(s_unlogged.begin(), s_unlogged.end(),
                                              [](const Stretch& s) { return s.to < s_keptFrom; }) -
                         s_unlogged.begin();
  s_unlogged.erase(s_unlogged.begin(), s_unlogged.begin() + stretches);
}

bool AttackabilityChanges::changedSince(uint64_t since, std::span<const uint32_t>& ids) {
  if (since < s_keptFrom || since > s_count || (s_open && s_count != s_openFrom)) return false;
  // A filter that passed within a while of unlogged changes saw what that while left undone.
  const auto after = std::partition_point(s_unlogged.begin(), s_unlogged.end(),
                                          [since](const Stretch& s) { return s.to < since; });
  if (after != s_unlogged.end() && since > after->from) return false;
  const auto first = std::upper_bound(s_counts.begin(), s_counts.end(), since);
  ids = std::span<const uint32_t>(s_ids).subspan(static_cast<std::size_t>(first - s_counts.begin()));
  return true;
}

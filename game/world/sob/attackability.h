#pragma once
// A count of the changes that can turn whether an object may be attacked: its health crossing
// zero, its dead, hyperspace and sleeping flags, a visibility level crossing zero, its owner, its
// type's data, the players' alliances, and loads. A filter by attackability that removed nothing
// from a list removes nothing again while the list gains no member and the count stands.
//
// Main thread only; not saved (it decides only whether a filter's repeat is run).

#include <cstdint>

struct AttackabilityChanges {
  static uint64_t count() { return s_count; }
  static void note() { ++s_count; }

 private:
  static inline uint64_t s_count = 0;
};

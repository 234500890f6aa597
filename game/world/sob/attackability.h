#pragma once
// A count of the changes that can turn whether an object may be attacked: its health crossing
// zero, its dead, hyperspace and sleeping flags, a visibility level crossing zero, its owner, its
// type's data, the players' alliances, and loads. A filter by attackability that removed nothing
// from a list removes nothing again while the list gains no member and the count stands.
//
// A change of one object's own state is noted with the object's id, and the ids of the latest
// such changes are kept: a filter that removed nothing then judges again only the objects
// changed since, while no change of another kind came between. Any other change (of a player,
// of the alliances, a load) is noted without one, and everything that passed before it is
// judged again whole.
//
// Changes may also be counted for a while without their objects (a refresh of what each player
// sees, which clears every level and spots again), to be noted after it only where they came to
// something: what passed within that while is judged again whole.
//
// Main thread only; not saved (it decides only whether a filter's repeat is run, and over what).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct AttackabilityChanges {
  static uint64_t count() { return s_count; }
  /// A change of no one object's own state: what passed before is judged again whole.
  static void note();
  /// A change of the own state of the object with this id (0, an object without one, is noted
  /// as a change of no one object's).
  static void note(uint32_t id) {
    if (id == 0) return note();
    ++s_count;
    // The changes of one object mostly come together (its health and its dead flag): one entry,
    // at the later count, stands for them.
    if (!s_ids.empty() && s_ids.back() == id) {
      s_counts.back() = s_count;
      return;
    }
    if (s_ids.size() == kMostKept) forgetOldest();
    s_counts.push_back(s_count);
    s_ids.push_back(id);
  }
  /// Opens a while in which changes are counted by noteUnlogged, their objects to be noted
  /// after endUnlogged where they came to something. Not nested.
  static void beginUnlogged() {
    s_open = true;
    s_openFrom = s_count;
  }
  static void noteUnlogged() { ++s_count; }
  /// Closes the while; its net changes are noted next.
  static void endUnlogged();
  /// The ids of the objects changed since the count stood at since, in the order of their
  /// changes (an object may come more than once). False when a change since then was of no one
  /// object's state, or the changes since then are no longer kept.
  static bool changedSince(uint64_t since, std::span<const uint32_t>& ids);

 private:
  // Past this many changes of objects, or whiles of unlogged ones, the older half is forgotten:
  // what passed before the last of those is judged again whole.
  static constexpr std::size_t kMostKept = 8192;
  static constexpr std::size_t kMostUnlogged = 256;
  static void forgetOldest();
  // Forgets what lies at or before the count.
  static void forgetUpTo(uint64_t count);

  static inline uint64_t s_count = 0;
  // The count from which on the changes are kept.
  static inline uint64_t s_keptFrom = 0;
  // The count after each logged change, and the id of its object.
  static inline std::vector<uint64_t> s_counts;
  static inline std::vector<uint32_t> s_ids;
  // The whiles of unlogged changes: from the count before the first to the count after the last;
  // and the one open now.
  struct Stretch {
    uint64_t from;
    uint64_t to;
  };
  static inline std::vector<Stretch> s_unlogged;
  static inline bool s_open = false;
  static inline uint64_t s_openFrom = 0;
};

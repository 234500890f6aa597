#pragma once
// The two state records of a body: each step writes the new state into the previous record
// and the two change roles, so the previous state stays readable (render interpolation,
// movement tests).
//
// The current state always sits in the first slot: the many askers of a body's position
// from elsewhere in a step then go straight to it, without first waiting for a note of which
// slot holds it, and what lies just before the pair shares its line. A change of roles
// exchanges the slots' contents instead. Saves keep the records in the order they would have
// had had the roles moved instead of the contents (record 0 and 1, and whether the current
// one is record 0): `reversed` says whether the slots now hold record 1 and record 0 rather
// than record 0 and record 1.

#include <cstddef>
#include <utility>

template <typename State>
class BodyStatePair {
 public:
  /// Both records default; the current one is record 1.
  BodyStatePair() = default;
  BodyStatePair(const BodyStatePair&) = delete;
  BodyStatePair& operator=(const BodyStatePair&) = delete;

  State& current() { return m_slots[0]; }
  const State& current() const { return m_slots[0]; }
  State& previous() { return m_slots[1]; }
  const State& previous() const { return m_slots[1]; }
  /// Record i (0 or 1), whichever role it plays.
  State& record(int i) { return m_slots[(i != 0) != m_reversed ? 1 : 0]; }
  /// Whether the current state is record 0 (what a save keeps).
  bool currentIsZero() const { return m_currentIsZero; }

  /// The previous record becomes the current one and the other way round.
  void swap() {
    exchangeSlots();
    m_currentIsZero = !m_reversed;
  }
  /// What writing next into the previous record and swap do: next becomes the current
  /// record and the current one the previous (a step, whose new state is all of next).
  void advance(const State& next) {
    m_slots[1] = m_slots[0];
    m_slots[0] = next;
    m_reversed = !m_reversed;
    m_currentIsZero = !m_reversed;
  }
  /// Sets the roles from a saved currentIsZero.
  void select(bool currentIsZero) {
    m_currentIsZero = currentIsZero;
    if (m_reversed == currentIsZero) exchangeSlots();
  }
  /// The flag a load writes (the roles follow it only through select).
  bool& savedCurrentIsZero() { return m_currentIsZero; }

  /// Runs write (a save of the rows at recordsOffset) with the slots holding record 0 and
  /// record 1 in that order, and puts them back after; returns what write returned.
  template <typename Write>
  bool withRecordsInOrder(Write write) {
    if (m_reversed) std::swap(m_slots[0], m_slots[1]);
    const bool written = write();
    if (m_reversed) std::swap(m_slots[0], m_slots[1]);
    return written;
  }
  /// A load wrote record 0 and record 1 into the slots in that order: the roles stay as they
  /// were until select.
  void recordsLoaded() {
    if (m_reversed) std::swap(m_slots[0], m_slots[1]);
  }

  /// Where the two records and the flag sit in the pair, for save tables.
  static constexpr std::size_t recordsOffset() { return offsetof(BodyStatePair, m_slots); }
  static constexpr std::size_t currentIsZeroOffset() { return offsetof(BodyStatePair, m_currentIsZero); }

 private:
  void exchangeSlots() {
    std::swap(m_slots[0], m_slots[1]);
    m_reversed = !m_reversed;
  }

  bool m_currentIsZero = false;
  // Record 1, the current one at first, lies in the first slot.
  bool m_reversed = true;
  State m_slots[2];
};

#pragma once
// The two state records of a body: each step writes the new state into the record that held
// the state before last and swaps, so the previous state stays readable (render
// interpolation, movement tests).

#include <cstddef>

template <typename State>
class BodyStatePair {
 public:
  /// Both records default; the current one is record 1.
  BodyStatePair() = default;
  // The pointers point into the object itself.
  BodyStatePair(const BodyStatePair&) = delete;
  BodyStatePair& operator=(const BodyStatePair&) = delete;

  State& current() { return *m_current; }
  const State& current() const { return *m_current; }
  State& previous() { return *m_previous; }
  const State& previous() const { return *m_previous; }
  /// Record i (0 or 1), whichever role it plays.
  State& record(int i) { return m_bodystates[i]; }
  /// Whether the current state is record 0 (what a save keeps instead of the pointers).
  bool currentIsZero() const { return m_currentIsZero; }

  /// The previous record becomes the current one and the other way round.
  void swap() {
    State* keep = m_current;
    m_current = m_previous;
    m_previous = keep;
    m_currentIsZero = m_current == &m_bodystates[0];
  }
  /// Sets the roles from a saved currentIsZero.
  void select(bool currentIsZero) {
    m_currentIsZero = currentIsZero;
    m_current = &m_bodystates[currentIsZero ? 0 : 1];
    m_previous = &m_bodystates[currentIsZero ? 1 : 0];
  }
  /// The flag a load writes (the roles follow it only through select).
  bool& savedCurrentIsZero() { return m_currentIsZero; }

  /// Where the two records and the flag sit in the pair, for save tables.
  static constexpr std::size_t recordsOffset() { return offsetof(BodyStatePair, m_bodystates); }
  static constexpr std::size_t currentIsZeroOffset() { return offsetof(BodyStatePair, m_currentIsZero); }

 private:
  // The roles first: they share a cache line with the start of the first record.
  State* m_current = &m_bodystates[1];
  State* m_previous = &m_bodystates[0];
  bool m_currentIsZero = false;
  State m_bodystates[2];
};

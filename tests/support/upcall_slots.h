#pragma once
// The one test every table of up-calls gets: each slot, called unfilled, answers its neutral
// value and traces once, naming itself. A table's test lists its slots with a call that turns
// the answer into text and the text of the neutral answer.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "support/report_capture.h"

namespace vr2test {

template <class Table>
struct UpCallSlot {
  const char* name;
  std::function<std::string(const Table&)> call;
  std::string neutral;
};

inline std::string UpCallText(bool b) { return b ? "true" : "false"; }
inline std::string UpCallText(const void* p) { return p == nullptr ? "null" : "object"; }
inline std::string UpCallText(int32_t i) { return std::to_string(i); }
inline std::string UpCallText(uint32_t u) { return std::to_string(u); }
inline std::string UpCallText(float f) { return std::to_string(f); }

/// A slot's call that answers nothing, as the text "done".
template <class Table, class F>
std::function<std::string(const Table&)> UpCallDone(F f) {
  return [f](const Table& calls) {
    f(calls);
    return std::string("done");
  };
}

/// Bytes of the storage of an absent object: more than any object of the game. The tests that
/// use it mostly see only a declaration of T, so its storage cannot be sized by T itself.
inline constexpr std::size_t kAbsentObjectBytes = 1 << 16;

/// Storage standing for an object an unfilled slot never looks at. It is larger and more
/// aligned than any T, so a reference to it never claims more than the storage holds (the
/// undefined-behaviour checker's object-size check compares the two where T is complete).
template <class T>
T& AbsentObject() {
  alignas(64) static unsigned char storage[kAbsentObjectBytes];
  return *reinterpret_cast<T*>(storage);
}

/// Calls every slot of a fresh table twice: both answer the neutral text and one line
/// "<table>.<slot>: not in this build" is traced.
template <class Table, std::size_t N>
void ExpectUnfilledSlotsAnswerNeutralAndTraceOnce(const char* table, const UpCallSlot<Table> (&slots)[N]) {
  for (const UpCallSlot<Table>& slot : slots) {
    SCOPED_TRACE(slot.name);
    const Table calls;
    ReportCapture reports;
    EXPECT_EQ(slot.call(calls), slot.neutral);
    EXPECT_EQ(slot.call(calls), slot.neutral);
    ASSERT_EQ(reports.lines().size(), 1u);
    EXPECT_EQ(reports.lines()[0], std::string(table) + "." + slot.name + ": not in this build");
  }
}

}  // namespace vr2test

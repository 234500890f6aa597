#pragma once
// UpCall: one slot of a layer's table of calls into higher layers (or into parts not built
// yet). Each layer that calls upward declares one such table in its own upcalls.h: a struct
// named <Layer>UpCalls of UpCall members, with set<Layer>UpCalls and <layer>UpCalls() beside
// it; the game's install and the program's composition root fill the slots.
//
// A slot holds a raw function pointer (a filled call costs one test and one indirect call,
// as a hand-made hook did). An unfilled slot answers its neutral value and traces once
// "<table>.<slot>: not in this build", so callers call without testing for null. Main
// thread only; nothing here is fatal.

#include <type_traits>
#include <utility>

/// Traces "<name>: not in this build"; the one line every unfilled slot writes.
void upCallTraceUnfilled(const char* name);

template <class Sig>
class UpCall;

template <class R, class... Args>
class UpCall<R(Args...)> {
  using Answer = std::conditional_t<std::is_void_v<R>, int, R>;

 public:
  using Function = R (*)(Args...);

  /// An unfilled slot named name ("<table>.<slot>") answering neutral (ignored for void).
  constexpr explicit UpCall(const char* name, Answer neutral = Answer{}) : m_name(name), m_neutral(neutral) {}

  R operator()(Args... args) const {
    if (m_function != nullptr) [[likely]]
      return m_function(std::forward<Args>(args)...);
    if (!m_traced) {
      m_traced = true;
      upCallTraceUnfilled(m_name);
    }
    if constexpr (!std::is_void_v<R>) return m_neutral;
  }
  /// Fills the slot (null empties it); the next unfilled call traces again.
  UpCall& operator=(Function function) {
    m_function = function;
    m_traced = false;
    return *this;
  }
  bool filled() const { return m_function != nullptr; }
  const char* name() const { return m_name; }
  /// What the slot answers unfilled.
  Answer neutral() const { return m_neutral; }

 private:
  const char* m_name;
  Function m_function = nullptr;
  Answer m_neutral;
  mutable bool m_traced = false;
};

#pragma once
// Reference-counted callable objects taking one argument and returning a result.

#include <cstdint>

#include "core/debug.h"

namespace Callback {

/// A reference-counted object; a new one holds one reference.
class CBBase {
 public:
  virtual ~CBBase() = default;
  void AddRef() { ++m_refCount; }
  /// Drops one reference; the last one destroys the object.
  void Release() {
    if (--m_refCount == 0) delete this;
  }
  int32_t RefCount() const { return m_refCount; }

 protected:
  CBBase() = default;
  CBBase(const CBBase&) = delete;
  CBBase& operator=(const CBBase&) = delete;

 private:
  int32_t m_refCount = 1;
};

/// A callback body: derive from it and implement Do.
template <typename R, typename A>
class Obj1wRetInternal : public CBBase {
 public:
  virtual R Do(A argument) const = 0;
};

/// A handle to a callback body, empty or bound; copies share the body.
template <typename R, typename A>
class Obj1wRet {
 public:
  Obj1wRet() = default;
  Obj1wRet(const Obj1wRet& other) : m_target(other.m_target) {
    if (m_target) m_target->AddRef();
  }
  Obj1wRet& operator=(const Obj1wRet& other) {
    Obj1wRetInternal<R, A>* target = other.m_target;  // read first: other may be this handle
    if (target) target->AddRef();
    reset();
    m_target = target;
    return *this;
  }
  ~Obj1wRet() { reset(); }

  /// Takes over the initial reference of a newly created target, dropping any earlier one.
  void Bind(Obj1wRetInternal<R, A>* target) {
    reset();
    m_target = target;
  }
  /// Releases the target (when there is one) and leaves the handle empty.
  void reset() {
    if (m_target) m_target->Release();
    m_target = nullptr;
  }
  bool IsBound() const { return m_target != nullptr; }
  /// Calls the target's Do; calling an empty handle is fatal.
  R operator()(A argument) const {
    dbAssert(m_target != nullptr);
    return m_target->Do(argument);
  }

 private:
  Obj1wRetInternal<R, A>* m_target = nullptr;
};

}  // namespace Callback

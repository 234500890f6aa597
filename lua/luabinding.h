#pragma once
// Binding of the program's free functions and member functions to Lua scripts.
//
// LuaBinding::Bind makes a function of zero to eight arguments callable under a global name
// from the scripts of one LuaConfig and returns a reference-counted handle (Obj). The function
// stays callable while a handle to its binding exists; releasing the last handle clears the
// name in the state's current table and frees the binding. Handles are released while their
// LuaConfig exists, with the global table current, and a member-function binding before its
// object goes.
//
// The closure that scripts call carries no address: its one upvalue is a handle (slot and
// serial) into a table of live bindings, checked on every call. A closure a script kept after
// its binding was released raises a Lua error instead of reaching freed memory.
//
// A script call checks the argument count ("[name]: invalid number of arguments\n"), converts
// each argument with ParmTraits (lua/luaconvert.h) and refuses a value of the wrong kind with a
// Lua error naming the function and the argument, followed by the binding's usage text. Lua
// errors unwind by the interpreter's own error handling; nothing here needs cleaning up.
//
// Bindings, handles and call objects are used on the main thread only.

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lua.h"
#include "lua/luaconvert.h"

class LuaConfig;

namespace LuaBinding {

/// The most arguments a bound function may take.
inline constexpr std::size_t kMaxArguments = 8;

/// The abstract binding object: name, usage text, state and reference count.
class ObjInternalBase {
 public:
  /// Stores the three (the texts by pointer: they must outlive the binding) with count 1.
  ObjInternalBase(LuaConfig* config, const char* name, const char* usage);
  virtual ~ObjInternalBase();
  ObjInternalBase(const ObjInternalBase&) = delete;
  ObjInternalBase& operator=(const ObjInternalBase&) = delete;

  /// Serves one script call with its arguments at stack positions 1..n; the number of results.
  virtual int Dispatch(lua_State* L) = 0;

  /// The usage text given at binding.
  const char* GetFunctionUsage() const { return m_usage; }
  /// The global name the function is bound under.
  const char* GetFunctionName() const { return m_name; }
  /// The state the function is bound in; null once that state has closed.
  LuaConfig* GetConfig() const { return m_config; }

  /// Returns when the stack holds exactly count values; otherwise raises the count error.
  void CheckArgs(lua_State* L, unsigned long count);
  /// Raises the Lua error for argument (1-based) not being of the expected kind; never returns.
  [[noreturn]] void UsageError(lua_State* L, int argument, const char* expected);

 private:
  friend class Obj;
  friend void CloseBindings(LuaConfig* config);

  const char* m_name;
  const char* m_usage;
  LuaConfig* m_config;
  int32_t m_refCount = 1;
  uint64_t m_liveHandle = 0;  ///< the closure's key into the table of live bindings
};

/// The reference-counted handle of one binding; empty when default-constructed.
class Obj {
 public:
  Obj() = default;
  /// Adopts the new binding's initial reference and registers its closure under its name.
  explicit Obj(ObjInternalBase* binding);
  /// Shares other's binding.
  Obj(const Obj& other);
  /// Takes other's reference, leaving other empty.
  Obj(Obj&& other) noexcept : m_binding(other.m_binding) { other.m_binding = nullptr; }
  /// Releases this handle's binding (as Reset) and shares other's; a no-op for the same binding.
  Obj& operator=(const Obj& other);
  /// Releases this handle's binding and takes other's reference, leaving other empty.
  Obj& operator=(Obj&& other) noexcept;
  /// As Reset.
  ~Obj() { Reset(); }

  /// Drops this handle's reference; the last one clears the name and frees the binding.
  void Reset();
  /// True when the handle refers to no binding.
  bool IsEmpty() const { return m_binding == nullptr; }

  /// The one host function of every binding: finds the live binding from its upvalue and hands
  /// it the call.
  static int Dispatcher(lua_State* L);

 private:
  ObjInternalBase* m_binding = nullptr;
};

/// Marks every binding of config dead as its state closes: their closures fail, and releasing
/// their handles afterwards frees the bindings without touching the state.
void CloseBindings(LuaConfig* config);

// ---- functors: the call of the bound function with converted arguments -------------------------

/// Calls a free function.
template <class R, class... Args>
struct FunctorFree {
  R (*function)(Args...);
  template <class... V>
  R operator()(V&&... values) const {
    return function(std::forward<V>(values)...);
  }
};

/// Calls a const member function on an object it does not own.
template <class C, class R, class... Args>
struct FunctorMemberConst {
  const C* object;
  R (C::*function)(Args...) const;
  template <class... V>
  R operator()(V&&... values) const {
    return (object->*function)(std::forward<V>(values)...);
  }
};

/// Calls a non-const member function on an object it does not own.
template <class C, class R, class... Args>
struct FunctorMemberNonConst {
  C* object;
  R (C::*function)(Args...);
  template <class... V>
  R operator()(V&&... values) const {
    return (object->*function)(std::forward<V>(values)...);
  }
};

/// The type an argument is converted into: parameters of const T& take a T.
template <class Arg>
using ArgValue = std::remove_cvref_t<Arg>;

/// The concrete binding object of a function with the arguments Args.
template <class R, class Functor, class... Args>
class ObjInternal final : public ObjInternalBase {
  static_assert(sizeof...(Args) <= kMaxArguments, "a bound function takes at most eight arguments");

 public:
  /// A binding of functor, with count 1, not yet registered.
  ObjInternal(LuaConfig* config, const char* name, const char* usage, Functor functor)
      : ObjInternalBase(config, name, usage), m_functor(functor) {}

  /// Checks the count, converts the arguments in order, calls the function, pushes its result.
  int Dispatch(lua_State* L) override {
    // The count comes first, so a wrong count is always the count error.
    CheckArgs(L, sizeof...(Args));
    return Convert(L, std::index_sequence_for<Args...>{});
  }

 private:
  template <std::size_t... I>
  int Convert(lua_State* L, std::index_sequence<I...>) {
    std::tuple<ArgValue<Args>...> values{};
    int failed = 0;
    // Stops at the first argument that does not convert; later ones are not looked at.
    (void)((ParmTraits<ArgValue<Args>>::Pop(std::get<I>(values), L, static_cast<int>(I) + 1) ||
            (failed = static_cast<int>(I) + 1, false)) &&
           ...);
    if (failed != 0) {
      static constexpr const char* expected[] = {ParmTraits<ArgValue<Args>>::kExpected..., nullptr};
      UsageError(L, failed, expected[failed - 1]);
    }
    if constexpr (std::is_void_v<R>) {
      m_functor(std::get<I>(values)...);
      return 0;
    } else {
      ParmTraits<std::remove_cvref_t<R>>::Push(m_functor(std::get<I>(values)...), L);
      return 1;
    }
  }

  Functor m_functor;
};

/// Binds a free function under name in config; the returned handle holds the only reference.
template <class R, class... Args>
Obj Bind(LuaConfig* config, const char* name, R (*function)(Args...), const char* usage) {
  using F = FunctorFree<R, Args...>;
  return Obj(new ObjInternal<R, F, Args...>(config, name, usage, F{function}));
}

/// Binds a const member function called on object (not owned: release the handle before it goes).
template <class C, class R, class... Args>
Obj Bind(LuaConfig* config, const char* name, const C* object, R (C::*function)(Args...) const, const char* usage) {
  using F = FunctorMemberConst<C, R, Args...>;
  return Obj(new ObjInternal<R, F, Args...>(config, name, usage, F{object, function}));
}

/// Binds a non-const member function called on object (not owned).
template <class C, class R, class... Args>
Obj Bind(LuaConfig* config, const char* name, C* object, R (C::*function)(Args...), const char* usage) {
  using F = FunctorMemberNonConst<C, R, Args...>;
  return Obj(new ObjInternal<R, F, Args...>(config, name, usage, F{object, function}));
}

}  // namespace LuaBinding

#include "lua/luabinding_call.h"

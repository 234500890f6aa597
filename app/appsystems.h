#pragma once
// The registry of named functions through which the application calls systems that live in
// higher layers or are not built yet (game object, front end, campaign, levels, lobby,
// profiles, renderer, sound, user interface ...). Every entry starts as a stand-in that
// answers success (or the neutral answer given with it) and traces once
// "<name>: not in this build"; a system installs its own function when it lands, and the
// program's composition root installs what exists.
//
// Entries are named by the constants of app/appcallnames.h, which callers and installers
// share; installing checks the name and the signature, and refuses (with a trace naming the
// call) a name that no entry declares or a wrong signature.
// Main thread only; nothing here is fatal.

#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "app/appcallnames.h"

/// One named entry, whatever its signature.
class AppSystemBase {
 public:
  AppSystemBase(const AppSystemBase&) = delete;
  AppSystemBase& operator=(const AppSystemBase&) = delete;

  const char* name() const { return m_name; }
  /// Whether a real function is installed.
  virtual bool installed() const = 0;
  /// Back to the stand-in; the next call traces again.
  virtual void uninstall() = 0;
  virtual const std::type_info& signature() const = 0;

 protected:
  explicit AppSystemBase(const AppCallName& name);
  ~AppSystemBase();
  /// Traces once per installation that the entry is a stand-in.
  void traceStandIn() const;

  const char* m_name;
  mutable bool m_traced = false;
};

template <class Sig>
class AppSystem;

template <class R, class... Args>
class AppSystem<R(Args...)> final : public AppSystemBase {
  using Answer = std::conditional_t<std::is_void_v<R>, int, R>;

 public:
  using Function = std::function<R(Args...)>;

  /// A stand-in named name answering standIn (ignored for void).
  explicit AppSystem(const AppCallName& name, Answer standIn = Answer{}) : AppSystemBase(name), m_standIn(standIn) {}

  R operator()(Args... args) const {
    if (m_function) return m_function(std::forward<Args>(args)...);
    traceStandIn();
    if constexpr (!std::is_void_v<R>) return m_standIn;
  }
  /// Installs function; an empty one restores the stand-in.
  void install(Function function) {
    m_function = std::move(function);
    m_traced = false;
  }
  /// What the stand-in answers.
  Answer standIn() const { return m_standIn; }
  bool installed() const override { return static_cast<bool>(m_function); }
  void uninstall() override { install(nullptr); }
  const std::type_info& signature() const override { return typeid(R(Args...)); }

 private:
  Answer m_standIn;
  Function m_function;
};

/// The entry named name (exact), or null.
AppSystemBase* AppSystemFind(const char* name);
/// Every entry, in the order they were created.
const std::vector<AppSystemBase*>& AppSystemList();
/// Uninstalls every entry.
void AppSystemUninstallAll();

/// The entries named name whose signature is signature; none (traced as a refused install
/// of name) when no entry has the name or none has that signature.
std::vector<AppSystemBase*> AppSystemEntriesToInstall(const char* name, const std::type_info& signature);

/// Installs function as every entry named name (a layer may declare its own entry of a call
/// another declares too); false, with a trace naming the call, when no entry declares the
/// name or its signature is not Sig.
template <class Sig>
bool AppSystemInstall(const AppCallName& name, std::function<Sig> function) {
  const std::vector<AppSystemBase*> entries = AppSystemEntriesToInstall(name.text, typeid(Sig));
  for (AppSystemBase* entry : entries) static_cast<AppSystem<Sig>*>(entry)->install(function);
  return !entries.empty();
}

/// A start-up table's row function that calls the entry Call.
template <AppSystem<bool()>* Call>
bool AppSystemRow() {
  return (*Call)();
}

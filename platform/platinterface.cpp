// The platform-interface list: the service instances, their start-up and shut-down, and the
// global object that runs them. Everything about the services' lifetime is in this one file,
// so any use of a service links it, and its order is the table's.

#include <SDL.h>
#include <signal.h>

#include <csignal>

#include "core/debug.h"
#include "platform/platimpl.h"
#include "platform/sysinput.h"
#include "platform/window.h"

// The instance pointers are constant-initialised (null before any constructor runs), so an
// accessor called during another file's static initialisation answers null, never garbage.
NamedInterfaceImpl* NamedInterfaceImpl::s_instance = nullptr;
MainImpl* MainImpl::s_instance = nullptr;
SharedLibraryImpl* SharedLibraryImpl::s_instance = nullptr;
SysDialogImpl* SysDialogImpl::s_instance = nullptr;
SysUtilImpl* SysUtilImpl::s_instance = nullptr;
SysInputImpl* SysInputImpl::s_instance = nullptr;
WindowManageImpl* WindowManageImpl::s_instance = nullptr;
InputImpl* InputImpl::s_instance = nullptr;

NamedInterface* NamedInterface::i() { return NamedInterfaceImpl::s_instance; }
MainInterface* MainInterface::i() { return MainImpl::s_instance; }
SharedLibraryInterface* SharedLibraryInterface::i() { return SharedLibraryImpl::s_instance; }
SysDialogInterface* SysDialogInterface::i() { return SysDialogImpl::s_instance; }
SysUtilInterface* SysUtilInterface::i() { return SysUtilImpl::s_instance; }
SysInputInterface* SysInputInterface::i() { return SysInputImpl::s_instance; }
WindowInterface* WindowInterface::i() { return WindowManageImpl::s_instance; }
InputInterface* InputInterface::i() { return InputImpl::s_instance; }

namespace {

// The list owns each service object between its start-up and its shut-down.
template <class Impl>
bool startService(const char* name) {
  if (Impl::s_instance) return true;
  Impl::s_instance = new Impl;
  dbAssert(NamedInterfaceImpl::s_instance != nullptr);
  NamedInterfaceImpl::s_instance->interfaceRegister(name, static_cast<void*>(Impl::s_instance));
  return true;
}

template <class Impl>
bool stopService(const char* name) {
  if (!Impl::s_instance) return true;
  if (NamedInterfaceImpl::s_instance) NamedInterfaceImpl::s_instance->interfaceUnregister(name);
  delete Impl::s_instance;
  Impl::s_instance = nullptr;
  return true;
}

struct InterfaceRow {
  const char* name;
  bool (*startup)();
  bool (*shutdown)();
};

// The registry comes first: every other start-up registers itself in it.
constexpr InterfaceRow g_InitInterfaceList[] = {
    {"NamedInterface", NamedInterfaceImpl::startup, NamedInterfaceImpl::shutdown},
    {"SharedLibrary", SharedLibraryImpl::startup, SharedLibraryImpl::shutdown},
    {"SysDialog", SysDialogImpl::startup, SysDialogImpl::shutdown},
    {"SysInput", SysInputImpl::startup, SysInputImpl::shutdown},
    {"SysUtil", SysUtilImpl::startup, SysUtilImpl::shutdown},
    {"WindowManage", WindowManageImpl::startup, WindowManageImpl::shutdown},
    {"Input", InputImpl::startup, InputImpl::shutdown},
    {"Main", MainImpl::startup, MainImpl::shutdown},
};

}  // namespace

bool NamedInterfaceImpl::startup() {
  if (!s_instance) s_instance = new NamedInterfaceImpl;
  return true;
}

bool NamedInterfaceImpl::shutdown() {
  delete s_instance;
  s_instance = nullptr;
  return true;
}

bool SharedLibraryImpl::startup() { return startService<SharedLibraryImpl>("SharedLibrary"); }
bool SharedLibraryImpl::shutdown() { return stopService<SharedLibraryImpl>("SharedLibrary"); }
bool SysDialogImpl::startup() { return startService<SysDialogImpl>("SysDialog"); }
bool SysDialogImpl::shutdown() { return stopService<SysDialogImpl>("SysDialog"); }
bool SysInputImpl::startup() { return startService<SysInputImpl>("SysIn"); }
bool SysInputImpl::shutdown() {
  if (s_instance) {
    SetInputLock(false);
    platEventHandlerRemove(InputEventHandlerProc, nullptr);
  }
  return stopService<SysInputImpl>("SysIn");
}
bool SysUtilImpl::startup() { return startService<SysUtilImpl>("SysUtil"); }
bool SysUtilImpl::shutdown() { return stopService<SysUtilImpl>("SysUtil"); }
bool InputImpl::startup() { return startService<InputImpl>("input"); }
bool InputImpl::shutdown() { return stopService<InputImpl>("input"); }

bool WindowManageImpl::startup() {
  if (!s_instance) platEventHandlerAdd(windowEventHandler, nullptr);
  return startService<WindowManageImpl>("WindowManage");
}

bool WindowManageImpl::shutdown() {
  if (s_instance) platEventHandlerRemove(windowEventHandler, nullptr);
  return stopService<WindowManageImpl>("WindowManage");
}

namespace {

// The interrupt and termination signals become the quit event at the next pump: a handler may
// only set a flag. SDL's own handlers would leave a signal alone that the program inherited
// ignored, so the program installs its own.
constexpr int kQuitSignals[] = {SIGINT, SIGTERM};
struct sigaction s_formerActions[2];
volatile std::sig_atomic_t s_quitSignalled = 0;

void onQuitSignal(int) { s_quitSignalled = 1; }

bool caught(int signal) {
  struct sigaction now {};
  sigaction(signal, nullptr, &now);
  return now.sa_handler == onQuitSignal;
}

}  // namespace

void platCatchQuitSignals() {
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  for (int k = 0; k < 2; ++k)
    if (!caught(kQuitSignals[k])) sigaction(kQuitSignals[k], &action, &s_formerActions[k]);
}

void platReleaseQuitSignals() {
  for (int k = 0; k < 2; ++k)
    if (caught(kQuitSignals[k])) sigaction(kQuitSignals[k], &s_formerActions[k], nullptr);
}

bool platTakeQuitSignal() {
  if (s_quitSignalled == 0) return false;
  s_quitSignalled = 0;
  return true;
}

bool MainImpl::startup() {
  if (s_instance) return true;
  // The event queue alone: the window service starts video when it opens the window.
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) dbTracef("Event queue not started: %s", SDL_GetError());
  platCatchQuitSignals();
  return startService<MainImpl>("main");
}

bool MainImpl::shutdown() {
  if (!s_instance) return true;
  stopService<MainImpl>("main");
  platReleaseQuitSignals();
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
  return true;
}

void PlatInterface::startup() {
  for (const InterfaceRow& row : g_InitInterfaceList) {
    if (row.startup) row.startup();
  }
}

void PlatInterface::shutdown() {
  for (auto row = std::rbegin(g_InitInterfaceList); row != std::rend(g_InitInterfaceList); ++row) {
    if (row->shutdown) row->shutdown();
  }
}

PlatInterface::PlatInterface() { startup(); }
PlatInterface::~PlatInterface() { shutdown(); }

// Built before, and destroyed after, every static object of default priority in any file,
// so code that runs during static initialisation (the application object) finds the services.
__attribute__((init_priority(1000))) PlatInterface g_PlatInterfaces;

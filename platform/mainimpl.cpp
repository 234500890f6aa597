#include <SDL.h>

#include "platform/alert.h"
#include "platform/platimpl.h"
#include "platform/sysinput.h"

namespace {

struct EventReceiver {
  PlatEventHandler handler;
  void* user;
};

// A plain array: it must outlive the services, which remove their receivers at process exit.
constexpr int MAX_EVENT_RECEIVERS = 16;
EventReceiver s_receivers[MAX_EVENT_RECEIVERS];
int s_receiverCount = 0;

int findReceiver(PlatEventHandler handler, void* user) {
  for (int k = 0; k < s_receiverCount; ++k) {
    if (s_receivers[k].handler == handler && s_receivers[k].user == user) return k;
  }
  return -1;
}

}  // namespace

bool platEventHandlerAdd(PlatEventHandler handler, void* user) {
  if (!handler || s_receiverCount == MAX_EVENT_RECEIVERS || findReceiver(handler, user) >= 0) return false;
  s_receivers[s_receiverCount++] = {handler, user};
  return true;
}

bool platEventHandlerRemove(PlatEventHandler handler, void* user) {
  int k = findReceiver(handler, user);
  if (k < 0) return false;
  for (--s_receiverCount; k < s_receiverCount; ++k) s_receivers[k] = s_receivers[k + 1];
  return true;
}

bool MainImpl::processMessages() {
  // Caps Lock reports only its changes as presses; its release comes here, one frame later.
  KeyPressHandler(BT_Key, SBS_Up, 20);
  if (platTakeQuitSignal()) platPostQuitEvent();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // The quit event ends the frame loop; what is queued behind it is left for whoever looks.
    if (event.type == SDL_QUIT) return false;
    for (int k = 0; k < s_receiverCount; ++k) s_receivers[k].handler(event, s_receivers[k].user);
  }
  return true;
}

void MainImpl::setActivateCallback(ActivateAppCallback callback) {
  m_activate = callback ? callback : activateAppCallbackNULL;
}

void MainImpl::setDeactivateCallback(ActivateAppCallback callback) {
  m_deactivate = callback ? callback : activateAppCallbackNULL;
}

void* MainImpl::getInstanceHandle() { return m_instance; }
uint32_t MainImpl::getProcessID() { return 0; }
int MainImpl::shellExecute(const char*, const char*, const char*, char*, unsigned long) { return 0; }

int Plat::App::PlatWinMain(void* instance, void*, const char*, int, AppInterface* app) {
  if (MainImpl::s_instance) MainImpl::s_instance->setInstanceHandle(instance);
  const char* error = app->Run();
  if (!error) return 0;
  platStopAlert(error);
  return 1;
}

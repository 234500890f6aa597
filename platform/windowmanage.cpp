// The window service over the game's display.

#include "platform/gldisplay.h"
#include "platform/platimpl.h"

bool WindowManageImpl::registerInstance(unsigned int const&, const char*) { return true; }
bool WindowManageImpl::unregisterInstance(unsigned int const&) { return false; }

bool WindowManageImpl::createWindow(unsigned int&, unsigned int const&, const char* title, unsigned int const&,
                                    unsigned int width, unsigned int height, unsigned int depth, bool fullscreen) {
  const int result = TKGLDisplay::EasyInit(fullscreen, static_cast<float>(width), static_cast<float>(height),
                                           static_cast<int>(depth), 8, 0, title);
  // The size and depth are stored as requested, even when EasyInit fails; the return value alone
  // tells the caller of the failure.
  m_requestedWidth = m_width = width;
  m_requestedHeight = m_height = height;
  m_requestedDepth = m_depth = depth;
  // Read after EasyInit, so the position is the one the display holds once it has been set up.
  m_left = TKGLDisplay::GetWindowPosX();
  m_top = TKGLDisplay::GetWindowPosY();
  return result == TKGL_OK;
}

int WindowManageImpl::attachWindow(unsigned int const&) { return 0; }
void WindowManageImpl::restoreWindow() {}
int WindowManageImpl::showWindow(unsigned int const&, int) { return 0; }

bool WindowManageImpl::deleteWindow(unsigned int const&, unsigned int const&) {
  TKGLDisplay::Destroy();
  return true;
}

bool WindowManageImpl::showMouse(bool show) {
  // Keeps the wish as a flag and leaves SDL's cursor alone; SetInputLock is what hides and shows
  // that.
  m_mouseHidden = !show;
  return true;
}

void WindowManageImpl::getWindowPos(int& left, int& top) {
  // Asked of the display each time, because windowEventHandler stores moves there and not in
  // m_left and m_top.
  left = TKGLDisplay::GetWindowPosX();
  top = TKGLDisplay::GetWindowPosY();
}

unsigned int WindowManageImpl::getWindowWidth() { return m_width; }
unsigned int WindowManageImpl::getWindowHeight() { return m_height; }
unsigned int WindowManageImpl::getWindowDepth() { return m_depth; }

float WindowManageImpl::getWindowAspect() {
  // The casts come before the division: 1920 by 1080 gives about 1.78, where whole numbers would
  // give 1. A height of 0 gives 1.0 instead of dividing by zero.
  return m_height > 0 ? static_cast<float>(m_width) / static_cast<float>(m_height) : 1.0f;
}

unsigned int WindowManageImpl::getWidth() { return getWindowWidth(); }
unsigned int WindowManageImpl::getHeight() { return getWindowHeight(); }
unsigned int WindowManageImpl::getDepth() { return getWindowDepth(); }
float WindowManageImpl::getAspect() { return getWindowAspect(); }
void* WindowManageImpl::getOSWindowHandle() { return nullptr; }

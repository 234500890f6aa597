#pragma once
// The one implementation of each platform service (see platform/platinterface.h). Each
// startup creates the object, stores it as the service's instance and registers it in the
// registry; each shutdown unregisters it, destroys it and clears the instance. Both return
// true; a second startup or shutdown in a row does nothing.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/platinterface.h"

class NamedInterfaceImpl : public NamedInterface {
 public:
  static bool startup();
  static bool shutdown();
  /// The started registry, or null.
  static NamedInterfaceImpl* s_instance;

  /// An empty registry; only the started one is the program's.
  NamedInterfaceImpl() = default;

  void* interfaceGet(const char* name) override;
  NamedFactory* factoryGet(const char* name) override;
  bool interfaceRegister(const char* name, void* iface) override;
  bool factoryRegister(const char* name, NamedFactory* factory) override;
  bool interfaceUnregister(const char* name) override;
  bool factoryUnregister(const char* name) override;
  void* interfaceFind(const char* name) override;

 private:
  std::vector<std::pair<std::string, void*>> m_interfaces;
  std::vector<std::pair<std::string, NamedFactory*>> m_factories;
};

class MainImpl : public MainInterface {
 public:
  /// Also starts the event queue of the window system and catches SIGINT and SIGTERM
  /// (platCatchQuitSignals), even when the program was started with them ignored (as a shell
  /// starts a job in the background), so that each arrives as the quit event; shutdown stops
  /// the queue and releases the signals.
  static bool startup();
  static bool shutdown();
  static MainImpl* s_instance;

  void setActivateCallback(ActivateAppCallback callback) override;
  void setDeactivateCallback(ActivateAppCallback callback) override;
  void* getInstanceHandle() override;
  /// Posts the quit event first when SIGINT or SIGTERM arrived since the last call.
  bool processMessages() override;
  uint32_t getProcessID() override;
  int shellExecute(const char* operation, const char* file, const char* parameters, char* buffer,
                   unsigned long size) override;

  /// Stores the handle getInstanceHandle answers.
  void setInstanceHandle(void* instance) { m_instance = instance; }

 private:
  static void activateAppCallbackNULL(uint32_t) {}

  void* m_instance = nullptr;
  ActivateAppCallback m_activate = activateAppCallbackNULL;
  ActivateAppCallback m_deactivate = activateAppCallbackNULL;
};

class SharedLibraryImpl : public SharedLibraryInterface {
 public:
  static bool startup();
  static bool shutdown();
  static SharedLibraryImpl* s_instance;

  /// Null: this platform loads no library.
  SharedLibraryHandle findSharedLibrary(const char* name) override;
  /// Fills the search list on the first call; null: this platform loads no library.
  SharedLibraryHandle loadSharedLibrary(const char* name) override;
  bool freeSharedLibrary(SharedLibraryHandle library) override;
  SharedLibraryHandle loadAndSetupSharedLibrary(const char* name, void* table, uint32_t id) override;
  void* getSharedLibraryFunctionAddress(SharedLibraryHandle library, const char* name, bool quiet) override;
};

class SysDialogImpl : public SysDialogInterface {
 public:
  static bool startup();
  static bool shutdown();
  static SysDialogImpl* s_instance;

  void Simple(const char* text, const char* caption) override;
  int Complex(int kind, const char* text, uint32_t flags) override;
  void FatalErrorWait(int code, const char* text, bool flag) override;

 private:
  uint32_t m_word0 = 0;
  uint32_t m_word1 = 0;
};

/// Makes SIGINT and SIGTERM set the flag platTakeQuitSignal reads, whatever handling the
/// program found; nothing more when they are caught already.
void platCatchQuitSignals();
/// Gives SIGINT and SIGTERM back the handling they had before they were caught.
void platReleaseQuitSignals();
/// Whether SIGINT or SIGTERM arrived since the last call.
bool platTakeQuitSignal();
/// Posts the quit event to the event queue.
void platPostQuitEvent();

class SysUtilImpl : public SysUtilInterface {
 public:
  static bool startup();
  static bool shutdown();
  static SysUtilImpl* s_instance;

  void shutdownMessagePost(uint32_t code) override;
  uint32_t getFileTimeStamp(const char* path) override;
  bool internetCrackURL(const char* url, char* host, char* path) override;
  unsigned long getExeFilename(char* buffer, unsigned long size) override;
};

class SysInputImpl : public SysInputInterface {
 public:
  /// Creates the service (no callbacks, windowClip true); shutdown releases the input lock,
  /// stops receiving events and destroys it.
  static bool startup();
  static bool shutdown();
  static SysInputImpl* s_instance;
  static SysInputImpl* i() { return s_instance; }

  int LoadACursor(const char* name) override;
  int DenormX(float x) override;
  int DenormY(float y) override;
  float NormX(int px) override;
  float NormY(int py) override;
  float NormDeltaY(int dy) override;
  bool Initialize() override;
  void GetCursorPos(float& x, float& y) override;
  void SetCursorPos(float x, float y) override;
  void SetCursorClip(float left, float right, float bottom, float top) override;
  void ActivateClip(bool activate) override;
  void WindowClip(bool clip) override;
  void SetKeyDownCB(SysKeyCallback callback) override;
  SysKeyCallback GetKeyDownCB() override;
  float GetDragThreshold() override;
  void SetSystemKeyCB(int key, SysKeyCallback callback) override;
  void SetCursor(unsigned int cursor) override;

  /// The window-clip flag.
  bool windowClip() const { return m_windowClip; }
  /// Calls every system-key callback registered for code, in order.
  void callSystemKeyCallbacks(unsigned int code) const;

 private:
  std::vector<std::pair<int, SysKeyCallback>> m_systemKeyCallbacks;
  SysKeyCallback m_keyDownCallback = nullptr;
  bool m_windowClip = true;
};

class WindowManageImpl : public WindowInterface {
 public:
  /// Also adds the window's event receiver; shutdown removes it.
  static bool startup();
  static bool shutdown();
  static WindowManageImpl* s_instance;

  bool registerInstance(unsigned int const& instance, const char* name) override;
  bool unregisterInstance(unsigned int const& instance) override;
  bool createWindow(unsigned int& window, unsigned int const& instance, const char* title,
                    unsigned int const& windowClass, unsigned int width, unsigned int height, unsigned int depth,
                    bool fullscreen) override;
  int attachWindow(unsigned int const& window) override;
  void restoreWindow() override;
  int showWindow(unsigned int const& window, int how) override;
  bool deleteWindow(unsigned int const& window, unsigned int const& instance) override;
  bool showMouse(bool show) override;
  void getWindowPos(int& left, int& top) override;
  unsigned int getWindowWidth() override;
  unsigned int getWindowHeight() override;
  unsigned int getWindowDepth() override;
  float getWindowAspect() override;
  unsigned int getWidth() override;
  unsigned int getHeight() override;
  unsigned int getDepth() override;
  float getAspect() override;
  void* getOSWindowHandle() override;

  /// Whether the cursor was last asked to be hidden.
  bool mouseHidden() const { return m_mouseHidden; }

 private:
  int m_left = 0;
  int m_top = 0;
  unsigned int m_width = 0;
  unsigned int m_height = 0;
  unsigned int m_depth = 0;
  unsigned int m_requestedWidth = 0;
  unsigned int m_requestedHeight = 0;
  unsigned int m_requestedDepth = 0;
  bool m_mouseHidden = false;
};

class InputImpl : public InputInterface {
 public:
  static bool startup();
  static bool shutdown();
  static InputImpl* s_instance;

  bool initialize() override;
  bool denitialize() override;
  void getCursorDelta(float& dx, float& dy) const override;
  void getCursorPosition(float& x, float& y) const override;
  void setCursorPosition(float x, float y) override;
  void resetCursor() override;
  void pollMouse() override;
  void setMouseLocked(bool lock) override;
  bool isMouseLocked() const override;
  void setKeyFunc(int key, KeyCallback callback, int userData) override;
  void removeKeyFunc(int key) override;
  void setGenericKeyFunc(KeyCallback callback, int userData) override;
  void removeGenericKeyFunc(KeyCallback callback) override;
  bool keyIsDown(int key) const override;
  void keyDownMousePos(int key, float& x, float& y) const override;
  void clearKeyHistory(int key) override;
  void clearKeyHistory() override;
  void acquireInput(bool acquire) override;
  bool setActive(bool active) override;
  bool getActive() const override;
  bool GetKeyLocalizedName(int key, wchar_t* out, unsigned long capacity) const override;

  /// Calls the generic callbacks in order with (key, event, their user values); an entry added
  /// during the calls is called too.
  void callGenericKeyFuncs(int key, KeyEvent event) const;

 private:
  struct KeyFuncData {
    int userData;
    KeyCallback func;
  };
  float m_cursorX = 0.0f;
  float m_cursorY = 0.0f;
  float m_lockSavedX = 0.0f;
  float m_lockSavedY = 0.0f;
  int32_t m_lockCount = 0;
  bool m_active = false;
  std::vector<KeyFuncData> m_genericFuncs;
};

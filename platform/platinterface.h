#pragma once
// The platform's named services. Eight interfaces, each implemented once, are started in a
// fixed order before main runs and shut down in reverse order when the process ends; code
// reaches a service through its accessor i() or by name through the registry.
//
// Start-up order (and the names the services register under):
//   NamedInterface (the registry itself), SharedLibrary "SharedLibrary", SysDialog
//   "SysDialog", SysInput "SysIn", SysUtil "SysUtil", WindowManage "WindowManage",
//   Input "input", Main "main".
//
// Main thread only. Looking up a name that was never registered with interfaceGet or
// factoryGet is a broken invariant of the program and ends it with a fatal report; every
// other operation fails by its return value.

#include <cstdint>

union SDL_Event;

/// A factory that the registry hands out by name.
class NamedFactory {
 public:
  virtual ~NamedFactory() = default;
};

/// The registry of named interfaces and factories. Names are exact and case-sensitive, unique
/// within each list; the registry owns neither the interfaces nor the factories.
class NamedInterface {
 public:
  /// The registry; null before start-up and after shut-down.
  static NamedInterface* i();

  /// The interface registered under name; a name never registered is fatal
  /// ("Cannot find interface '%s'").
  virtual void* interfaceGet(const char* name) = 0;
  /// The factory registered under name; a name never registered is fatal
  /// ("Cannot find factory '%s'").
  virtual NamedFactory* factoryGet(const char* name) = 0;
  /// Registers iface under name; false, keeping the first registration, when name is taken.
  virtual bool interfaceRegister(const char* name, void* iface) = 0;
  /// Registers factory under name; false, keeping the first registration, when name is taken.
  virtual bool factoryRegister(const char* name, NamedFactory* factory) = 0;
  /// Removes the registration of name; false when there is none.
  virtual bool interfaceUnregister(const char* name) = 0;
  /// Removes the registration of name; false when there is none.
  virtual bool factoryUnregister(const char* name) = 0;
  /// The interface registered under name, or null: for callers that only test whether a
  /// service is there.
  virtual void* interfaceFind(const char* name) = 0;
  virtual ~NamedInterface() = default;
};

/// Called with a value when the application is activated or deactivated.
using ActivateAppCallback = void (*)(uint32_t value);

/// The main event pump and the process services around it.
class MainInterface {
 public:
  /// The service; null before start-up and after shut-down.
  static MainInterface* i();

  /// Stores the activation callback (null: the one that does nothing). The pump never calls it.
  virtual void setActivateCallback(ActivateAppCallback callback) = 0;
  /// Stores the deactivation callback (null: the one that does nothing). The pump never calls it.
  virtual void setDeactivateCallback(ActivateAppCallback callback) = 0;
  /// The instance handle that PlatWinMain stored; null before.
  virtual void* getInstanceHandle() = 0;
  /// Dispatches every queued event to the event receivers, stopping at the quit event (which
  /// is not dispatched; events behind it stay queued). False when the quit event arrived
  /// during this call, true otherwise. Called once per frame.
  virtual bool processMessages() = 0;
  /// 0 on this platform.
  virtual uint32_t getProcessID() = 0;
  /// Does nothing and returns 0 on this platform.
  virtual int shellExecute(const char* operation, const char* file, const char* parameters, char* buffer,
                           unsigned long size) = 0;
  virtual ~MainInterface() = default;
};

/// Receives each event the pump dispatches; user is the value given with it.
using PlatEventHandler = void (*)(const SDL_Event& event, void* user);
/// Adds a receiver of dispatched events; every receiver sees every dispatched event, in the
/// order the receivers were added. False when the same pair is already there.
bool platEventHandlerAdd(PlatEventHandler handler, void* user);
/// Removes a receiver; false when it was not there.
bool platEventHandlerRemove(PlatEventHandler handler, void* user);

/// An opaque handle of a loaded shared library; null is no library.
using SharedLibraryHandle = void*;

/// Loading of plug-in libraries. Protocol of loadAndSetupSharedLibrary: a library answers
/// "getLibraryID" (uint32_t (*)()) with its identity and fills the caller's table in
/// "setupFunctionTable" (bool (*)(void* table)).
class SharedLibraryInterface {
 public:
  /// The service; null before start-up and after shut-down.
  static SharedLibraryInterface* i();

  /// The handle of a library already loaded under name, or null.
  virtual SharedLibraryHandle findSharedLibrary(const char* name) = 0;
  /// Loads the library name; null when it cannot be loaded.
  virtual SharedLibraryHandle loadSharedLibrary(const char* name) = 0;
  /// Frees a loaded library; false when the handle is no loaded library.
  virtual bool freeSharedLibrary(SharedLibraryHandle library) = 0;
  /// Loads name (at most 2,047 characters; longer names load nothing), checks its identity
  /// against id when id is not 0 and has it fill table; the handle, or null (the library
  /// freed again) when any step fails. Callers treat null as the absence of the plug-in.
  virtual SharedLibraryHandle loadAndSetupSharedLibrary(const char* name, void* table, uint32_t id) = 0;
  /// The address of the function name in library, or null; quiet leaves a miss unreported.
  virtual void* getSharedLibraryFunctionAddress(SharedLibraryHandle library, const char* name, bool quiet) = 0;
  virtual ~SharedLibraryInterface() = default;
};

/// System dialogs. Stop alerts of the program go through platStopAlert (platform/alert.h).
class SysDialogInterface {
 public:
  /// The service; null before start-up and after shut-down.
  static SysDialogInterface* i();

  /// Does nothing on this platform.
  virtual void Simple(const char* text, const char* caption) = 0;
  /// Does nothing and returns 0 on this platform.
  virtual int Complex(int kind, const char* text, uint32_t flags) = 0;
  /// Does nothing on this platform.
  virtual void FatalErrorWait(int code, const char* text, bool flag) = 0;
  virtual ~SysDialogInterface() = default;
};

/// Small system utilities.
class SysUtilInterface {
 public:
  /// The service; null before start-up and after shut-down.
  static SysUtilInterface* i();

  /// Posts the quit event: the next processMessages returns false. code is not used.
  virtual void shutdownMessagePost(uint32_t code) = 0;
  /// The modification time of the file at path (backslashes allowed, at most 2,047
  /// characters) in seconds since 1970, or 0 when it cannot be examined.
  virtual uint32_t getFileTimeStamp(const char* path) = 0;
  /// False, outputs untouched, on this platform.
  virtual bool internetCrackURL(const char* url, char* host, char* path) = 0;
  /// 0, nothing written, on this platform.
  virtual unsigned long getExeFilename(char* buffer, unsigned long size) = 0;
  virtual ~SysUtilInterface() = default;
};

/// A system-key callback, with the key code.
using SysKeyCallback = void (*)(unsigned int key);

/// The system input: mouse and keyboard events into the game's keys and a virtual cursor that
/// relative mouse movement drives while the input lock is held (platform/sysinput.h). Cursor
/// positions are normalised: x 0 at the window's left edge to 1 at its right edge, y 0 at
/// the bottom edge to 1 at the top edge.
class SysInputInterface {
 public:
  /// The service; null before start-up and after shut-down.
  static SysInputInterface* i();

  /// 0: no cursor is loaded on this platform.
  virtual int LoadACursor(const char* name) = 0;
  /// The screen pixel of a normalised position: wx + x * W and wy + (1 - y) * H, truncated.
  virtual int DenormX(float x) = 0;
  virtual int DenormY(float y) = 0;
  /// The normalised position of a screen pixel; 0 for a window one pixel wide (or high).
  virtual float NormX(int px) = 0;
  virtual float NormY(int py) = 0;
  /// dy / H, no sign change; 0 without a window height.
  virtual float NormDeltaY(int dy) = 0;
  /// Clears the key-down callback, takes the input lock and starts receiving events; true.
  virtual bool Initialize() = 0;
  /// The virtual cursor, normalised.
  virtual void GetCursorPos(float& x, float& y) = 0;
  /// Moves the virtual cursor (not the system cursor).
  virtual void SetCursorPos(float x, float y) = 0;
  /// Do nothing on this platform.
  virtual void SetCursorClip(float left, float right, float bottom, float top) = 0;
  virtual void ActivateClip(bool activate) = 0;
  /// Stores the window-clip flag (Ctrl-F11 toggles it); nothing else reads it.
  virtual void WindowClip(bool clip) = 0;
  /// Sets (null: clears) the callback that takes every key press instead of the key callbacks.
  virtual void SetKeyDownCB(SysKeyCallback callback) = 0;
  virtual SysKeyCallback GetKeyDownCB() = 0;
  /// The cursor distance, normalised, that a drag must exceed: 1/320.
  virtual float GetDragThreshold() = 0;
  /// Adds a callback for presses of key (0 to 255; others are ignored); there is no removal.
  virtual void SetSystemKeyCB(int key, SysKeyCallback callback) = 0;
  /// Does nothing on this platform.
  virtual void SetCursor(unsigned int cursor) = 0;
  virtual ~SysInputInterface() = default;
};

/// The game window and its OpenGL context (one per process). Window and instance handles
/// are the caller's values; this platform keeps none of its own.
class WindowInterface {
 public:
  /// The service; null before start-up and after shut-down.
  static WindowInterface* i();

  /// True; nothing is registered on this platform.
  virtual bool registerInstance(unsigned int const& instance, const char* name) = 0;
  /// False; nothing is registered on this platform.
  virtual bool unregisterInstance(unsigned int const& instance) = 0;
  /// Opens the game window (full screen or not) of width x height with a depth buffer of
  /// depth bits and 8 stencil bits, titled title (null: untitled); window and windowClass are
  /// not used. True when the window and its context are open and current.
  virtual bool createWindow(unsigned int& window, unsigned int const& instance, const char* title,
                            unsigned int const& windowClass, unsigned int width, unsigned int height,
                            unsigned int depth, bool fullscreen) = 0;
  /// 0; does nothing.
  virtual int attachWindow(unsigned int const& window) = 0;
  /// Does nothing.
  virtual void restoreWindow() = 0;
  /// 0; does nothing.
  virtual int showWindow(unsigned int const& window, int how) = 0;
  /// Closes the window and its context; true.
  virtual bool deleteWindow(unsigned int const& window, unsigned int const& instance) = 0;
  /// Remembers whether the cursor is wanted (the system input shows and hides it); true.
  virtual bool showMouse(bool show) = 0;
  /// The window's left and top on the screen, in pixels.
  virtual void getWindowPos(int& left, int& top) = 0;
  /// The size the window was opened with, in pixels, and its depth in bits.
  virtual unsigned int getWindowWidth() = 0;
  virtual unsigned int getWindowHeight() = 0;
  virtual unsigned int getWindowDepth() = 0;
  /// Width / height; 1 when the height is 0.
  virtual float getWindowAspect() = 0;
  /// The same as getWindowWidth, getWindowHeight, getWindowDepth and getWindowAspect.
  virtual unsigned int getWidth() = 0;
  virtual unsigned int getHeight() = 0;
  virtual unsigned int getDepth() = 0;
  virtual float getAspect() = 0;
  /// Null on this platform.
  virtual void* getOSWindowHandle() = 0;
  virtual ~WindowInterface() = default;
};

/// The kind of a key report.
enum KeyEvent {
  INKE_KeyDown = 0,    ///< the key went down
  INKE_KeyUp = 1,      ///< the key was released
  INKE_KeyRepeat = 2,  ///< a further down report while down (auto-repeat)
};

/// A key callback: the key code, the event and the user value given with it.
using KeyCallback = void (*)(int key, KeyEvent event, int userData);

/// The game's view of the 256 keys (platform/input.h) and of the cursor, in normalised
/// coordinates. Key codes are 0 to 255: an operation given another code does nothing (and
/// answers false); so do key operations before initialize and after denitialize.
class InputInterface {
 public:
  /// The service; null before start-up and after shut-down.
  static InputInterface* i();

  /// Creates the key array, activates, acquires input and centres the cursor; true.
  virtual bool initialize() = 0;
  /// Releases input, deactivates and destroys the key array; warns when generic key callbacks
  /// are left. True.
  virtual bool denitialize() = 0;
  /// The cursor's offset from the centre (less than a pixel reads 0), re-centring it.
  virtual void getCursorDelta(float& dx, float& dy) const = 0;
  /// The position stored by the last pollMouse or setCursorPosition.
  virtual void getCursorPosition(float& x, float& y) const = 0;
  /// Stores the position and moves the system input's cursor there.
  virtual void setCursorPosition(float x, float y) = 0;
  /// Moves the system input's cursor to the centre; the stored position stays.
  virtual void resetCursor() = 0;
  /// Stores the system input's cursor position.
  virtual void pollMouse() = 0;
  /// Takes (nested) or releases the mouse lock; the outermost take saves the cursor and the
  /// outermost release puts it back; every take centres it. Releasing an unheld lock is ignored.
  virtual void setMouseLocked(bool lock) = 0;
  virtual bool isMouseLocked() const = 0;
  /// Sets the key's own callback and user value (replacing the previous pair).
  virtual void setKeyFunc(int key, KeyCallback callback, int userData) = 0;
  virtual void removeKeyFunc(int key) = 0;
  /// Appends a callback called for every key, in the order added (duplicates allowed).
  virtual void setGenericKeyFunc(KeyCallback callback, int userData) = 0;
  /// Removes the first entry with this callback.
  virtual void removeGenericKeyFunc(KeyCallback callback) = 0;
  virtual bool keyIsDown(int key) const = 0;
  /// The cursor position at the key's latest down report; nothing written for a bad key.
  virtual void keyDownMousePos(int key, float& x, float& y) const = 0;
  /// Puts the key (or, without an argument, every key) up with count 0, calling nothing.
  virtual void clearKeyHistory(int key) = 0;
  virtual void clearKeyHistory() = 0;
  /// Asks the system input to clip the cursor (no effect on this platform).
  virtual void acquireInput(bool acquire) = 0;
  /// Stores the active flag; the previous value.
  virtual bool setActive(bool active) = 0;
  virtual bool getActive() const = 0;
  /// The key's English name into out (capacity wide characters, terminator included); false
  /// for key 0, a key without a name, or a capacity of 0 or of 2048 or more.
  virtual bool GetKeyLocalizedName(int key, wchar_t* out, unsigned long capacity) const = 0;
  virtual ~InputInterface() = default;
};

/// The application the platform hands control to.
class AppInterface {
 public:
  virtual ~AppInterface() = default;
  /// Runs the application until it ends; null, or the text of a failed start-up.
  virtual const char* Run() = 0;
};

/// The platform-interface list. The one global object g_PlatInterfaces starts the services
/// before main and shuts them down at process exit.
class PlatInterface {
 public:
  PlatInterface();
  ~PlatInterface();
  PlatInterface(const PlatInterface&) = delete;
  PlatInterface& operator=(const PlatInterface&) = delete;

  /// Starts each service in table order (results are ignored).
  static void startup();
  /// Shuts each service down from the last to the first; afterwards every accessor is null.
  static void shutdown();
};

namespace Plat::App {
/// Stores instance as the main interface's instance handle and runs app (not null). Returns
/// 0 when Run ends normally; when Run returns a start-up error text, the text is logged and
/// shown in a stop alert and the result is 1.
int PlatWinMain(void* instance, void* previousInstance, const char* commandText, int showCode, AppInterface* app);
}  // namespace Plat::App

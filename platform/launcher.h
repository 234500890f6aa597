#pragma once
// The launcher dialog shown before the game window opens: three panes in which the player
// picks the screen resolution, window or full screen, whether the launcher shows at the next
// start, and two players' key and gamepad bindings for fifteen actions. The program draws it
// itself (platform/launcherhost.cpp: SDL2 and OpenGL); the dialog's logic talks to its window
// only through a LauncherHost, so tests script its events, key polls and alerts.
//
// TKLauncher owns the window's controls and routes their events; VR2Launcher adds the
// resolution list and the two option check boxes. Main thread only. Nothing here fails: a
// window that cannot open ends the dialog as "quit".

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gameoptions.h"
#include "platform/launchercontrols.h"

class DIGamepad;
class EntryLauncher;

/// Results of the launcher dialog (0 while it runs).
inline constexpr int LAUNCHER_PLAY = 1;
inline constexpr int LAUNCHER_SAVE_AND_QUIT = 2;
inline constexpr int LAUNCHER_QUIT = 3;

/// What the launcher's window reports; keys are never reported (they are polled).
struct LauncherEvent {
  enum Kind { MouseDown, Wheel, Close, Redraw };
  Kind kind = Redraw;
  /// MouseDown and Wheel: the pointer in window pixels from the top-left corner.
  int x = 0, y = 0;
  /// Wheel: rows to scroll, positive downward.
  int rows = 0;
};

/// Draws rectangles in window pixels from the top-left corner.
class LauncherPainter {
 public:
  struct Colour {
    uint8_t r, g, b;
  };
  virtual ~LauncherPainter() = default;
  virtual void FillRect(const LauncherRect& rect, Colour colour) = 0;
};

/// The window the launcher runs in.
class LauncherHost {
 public:
  virtual ~LauncherHost() = default;
  /// Opens and shows the window; false when it cannot.
  virtual bool Open(const char* title, int width, int height) = 0;
  virtual void Close() = 0;
  /// The next event of the window, waiting at most seconds; false when none came.
  virtual bool WaitEvent(double seconds, LauncherEvent& event) = 0;
  /// Polls the whole keyboard into DIUtil's snapshot.
  virtual void PollKeyboard() = 0;
  /// A caution alert: 129 with one button, 130 with two. The button chosen, 1 or 2.
  virtual int Alert(int alertId, const char* text) = 0;
  /// Draws a frame with paint and shows it.
  virtual void Present(const std::function<void(LauncherPainter&)>& paint) = 0;
  /// Fills DIUtil's gamepad list before the dialog shows; the base leaves it as it is.
  virtual void ListGamepads() {}
};

/// One display mode as the system lists it.
struct TKDisplayMode {
  int width = 0, height = 0, refreshRate = 0, bitsPerPixel = 0;
};

namespace TKRes {
/// The main display's modes in the order the system lists them; none without a display.
std::vector<TKDisplayMode> GetDisplayModes();
}  // namespace TKRes

/// The resolution list: the display's sizes of 32 bits per pixel and at least 800 x 600, one
/// entry per size, sorted by width, then height; and the selection.
class VR2ResList {
 public:
  static constexpr int MAX_ENTRIES = 500;
  struct Entry {
    int width = 0, height = 0;
    std::string name;  ///< "%d x %d"
  };
  /// Builds the table from modes into the list control.
  void SetControls(LauncherControl* list, const std::vector<TKDisplayMode>& modes);
  /// Selects index, or entry 0 for an index outside the table, and scrolls it into view.
  void SetCurSel(int index);
  int GetCurSel() const { return m_curSel; }
  /// The selected entry's size; 0 with an empty table.
  int GetCurWidth() const;
  int GetCurHeight() const;
  const std::vector<Entry>& Entries() const { return m_entries; }
  /// Rows the list shows at once.
  int VisibleRows() const;
  /// Scrolls by rows, within the table.
  void Scroll(int rows);

 private:
  LauncherControl* m_list = nullptr;
  std::vector<Entry> m_entries;
  int m_curSel = 0;
};

/// The resolution table from display modes (see VR2ResList); false when there are none.
bool GetResolutionTable(const std::vector<TKDisplayMode>& modes, std::vector<VR2ResList::Entry>& table);

class TKLauncher {
 public:
  static constexpr int WIDTH = 800;
  static constexpr int HEIGHT = 560;
  static constexpr int ACTIONS = TKGameOptions::ACTIONS;

  /// Lays out the window's controls (the window opens in ShowModal). host outlives the launcher.
  explicit TKLauncher(LauncherHost& host);
  virtual ~TKLauncher();
  TKLauncher(const TKLauncher&) = delete;
  TKLauncher& operator=(const TKLauncher&) = delete;

  /// Options to controls.
  virtual void OnRefreshOptionControls(TKGameOptions& options) = 0;
  /// Controls to options.
  virtual void OnSaveSettings(TKGameOptions& options) = 0;

  /// Runs the dialog on options (kept, not owned, while it runs): 1 play, 2 save and quit,
  /// 3 quit. The controls are copied into options when a button ends it.
  int ShowModal(TKGameOptions* options);
  /// Empties both maps of the options and binds, per player and action, the key field's code
  /// (keyboard) and the gamepad field's code (gamepad).
  void SaveInputSettings();
  /// Loads every key field from slot 0 and every gamepad field from slot 1 of the maps.
  void UpdateKeyAndPadControls();
  /// The control, or null.
  LauncherControl* GetControl(uint32_t signature, int id);

  /// One event of the window.
  void HandleEvent(const LauncherEvent& event);
  /// One idle step: the keyboard poll and the gamepad step.
  void ProcessIdle();
  /// Draws the window.
  void Paint(LauncherPainter& painter) const;

  /// A new key press (DIUtil::mCurKeyCode) for the focused key field or the current gamepad field.
  void DIKeyPressed();
  /// Clears code from the other player's key fields once alert 130 allows it; false when the
  /// player declines.
  bool CheckIfScanKeyIsAlreadyUsed(int32_t code);
  /// A new gamepad button press for the current gamepad field.
  void DIPadPressed();
  /// Every gamepad field of the shown pad player holding code gets none, with its partner.
  void RemovePadDuplicate(int32_t code);
  /// Lists DIUtil's gamepads in the gamepad pop-up and gives players 1 and 2 the first two.
  void InitGamePads();
  /// Calibrates the current gamepad.
  void OnCalibrateAxis();

  CKeyEdit& KeyField(int action) { return *m_keyFields[action]; }
  CPadEdit& PadField(int action) { return *m_padFields[action]; }
  int Result() const { return m_result; }
  int KeyPlayer() const { return m_keyPlayer; }
  int PadPlayer() const { return m_padPlayer; }
  DIGamepad* CurrentGamepad() const { return m_curPad; }
  int CurrentTab() const;
  LauncherHost& Host() { return m_host; }
  /// The field with the keyboard focus (key or gamepad), or null.
  CEdit* FocusedField() const { return m_focus; }
  /// Moves the keyboard focus to field (null: none).
  void FocusField(CEdit* field);
  /// Whether the control is shown and usable: its own flags and its pane's.
  bool IsShown(const LauncherControl& control) const;
  bool IsEnabled(const LauncherControl& control) const;

 protected:
  LauncherControl& AddControl(const char (&signature)[5], int id, LauncherControlKind kind, int pane,
                              LauncherRect rect, const char* text = "");
  /// A click on a control the subclass owns; true when handled.
  virtual bool OnControlHit(LauncherControl& control, int x, int y) { return false; }
  /// Wheel rows over a control the subclass owns.
  virtual void OnControlWheel(LauncherControl& control, int rows) {}
  /// Ends the dialog with result, copying the controls into the options.
  void Finish(int result);
  void Invalidate() { m_dirty = true; }

 private:
  void OnTab(int value);
  void OnButton(int id);
  void OnPopUp(LauncherControl& popup, int index);
  void SelectPlayer(int player, bool fromPadPopUp);
  void OnAxisListClick(int y);
  void GamepadStep();
  void Redraw();

  LauncherHost& m_host;
  std::vector<std::unique_ptr<LauncherControl>> m_controls;
  std::unique_ptr<CKeyEdit> m_keyFields[ACTIONS];
  std::unique_ptr<CPadEdit> m_padFields[ACTIONS];
  CComboBox m_keyPlayerPopUp, m_padPlayerPopUp, m_padPopUp;
  CAxisListCtrl m_axisList;
  TKGameOptions* m_options = nullptr;
  CEdit* m_focus = nullptr;
  LauncherControl* m_openMenu = nullptr;
  DIGamepad* m_curPad = nullptr;
  DIGamepad* m_playerPad[TKGameOptions::PLAYERS] = {};
  int m_keyPlayer = 0;
  int m_padPlayer = 0;
  int m_result = 0;
  int m_tab = 1;
  bool m_keyWasDown = false;
  bool m_padButtonWasDown = false;
  bool m_padWasConnected = false;
  int32_t m_shownAxes[CAxisListCtrl::ROWS] = {};
  bool m_dirty = true;
};

class VR2Launcher : public TKLauncher {
 public:
  /// Builds the launcher and its resolution list from modes.
  VR2Launcher(LauncherHost& host, const std::vector<TKDisplayMode>& modes);

  void OnRefreshOptionControls(TKGameOptions& options) override;
  void OnSaveSettings(TKGameOptions& options) override;
  /// The selected resolution; 0 x 0 when the list is empty.
  virtual void GetResolution(int* width, int* height);
  VR2ResList& ResList() { return m_resList; }

 protected:
  bool OnControlHit(LauncherControl& control, int x, int y) override;
  void OnControlWheel(LauncherControl& control, int rows) override;

 private:
  VR2ResList m_resList;
};

/// The calibration of one gamepad: its axes in turn, each moved through its range.
class CCalibrateDlg {
 public:
  static constexpr int STEPS = 7;
  /// Runs over the launcher's window; 1 done (the gamepad's calibration replaced), 2 cancelled.
  static int ShowModal(TKLauncher& launcher, DIGamepad& pad);
  /// The gamepad has one of the calibratable axes (X, Y, Z, the rotations, the slider).
  static bool NeedToBeCalibrated(const DIGamepad& pad);
};

/// The launcher for the program entry: a VR2Launcher in host over modes, with its option record
/// in the file prefsPath.
std::unique_ptr<EntryLauncher> makeEntryLauncher(std::unique_ptr<LauncherHost> host, std::string prefsPath,
                                                 const std::vector<TKDisplayMode>& modes);

/// The program's launcher window: SDL2 with an OpenGL context (platform/launcherhost.cpp).
std::unique_ptr<LauncherHost> makeSDLLauncherHost();

#pragma once
// UI::NewTaskbar: the strip of buttons along the bottom of the game screen. This build holds its
// frame: the menu buttons that open the other in-game screens (their clicks are bound in the
// layout file; the screens press them while they are open), the rules of the game rubric over
// which buttons show, the four phases of the bottom interface with the profile's stored phase,
// and the wide-screen backdrop. There is one taskbar at a time (ms_taskbar). Main thread, render
// clock.

#include <array>
#include <cstdint>

#include "ui/screens/screen.h"

class LuaConfig;

namespace UI {

class NewButton;

class NewTaskbar : public NewUIScreen {
 public:
  /// The menu buttons, in the order of kMenuButtonNames.
  enum TaskbarButton : int32_t {
    btnFleet,
    btnStrike,
    btnTactics,
    btnEvents,
    btnEvents_wide,
    btnChat,
    btnMenu,
    btnMenu_wide,
    btnDiplomacy,
    btnObjectives,
    btnSensors,
    btnRecall,
    btnBuild,
    btnResearch,
    btnLaunch,
    kMenuButtonCount
  };
  static const std::array<const char*, kMenuButtonCount> kMenuButtonNames;

  explicit NewTaskbar(const char* name);
  ~NewTaskbar() override;

  static NewUIScreen* Make(const char* name) { return new NewTaskbar(name); }
  /// Registers the type "NewTaskbar" with the screen factory.
  static void Register();

  void Update(unsigned long milliseconds) override;
  void OnActivate(bool) override {}
  void OnLoad(LuaConfig& file) override;
  void OnPostLoad() override;

  /// Phase 0 shows the taskbar where it was loaded, 1 at "minimizedPos", 2 hides it with the
  /// companion menus except "ResourceMenu" and "UnitsMenu", 3 hides them too; above 3 is 0.
  /// With save the phase is written to the current profile, which is saved.
  void SetPhase(int32_t phase, bool save);
  int32_t GetPhase() const { return m_phase; }
  /// The next phase (3 wraps to 0), saved; nothing without a taskbar.
  static void Toggle();
  /// The pressed look of a menu button, when the layout has it.
  void SetMenuButtonPressed(TaskbarButton button, bool pressed);
  NewButton* GetMenuButton(TaskbarButton button) const;
  /// The opacity of "blackBg" (0 to 1).
  void SetBlackBgAlpha(float alpha);
  /// The phase restore of the next update ignores the profile's phase while ignore is set.
  void SetIgnoreProfilePhase(bool ignore);

  static void OnHideButton1(InterfaceElement*, int, int, unsigned long);
  static void OnHideButton2(InterfaceElement*, int, int, unsigned long);

  static NewTaskbar* ms_taskbar;

 private:
  /// Shows, hides, enables and disables the buttons the game rubric asks for.
  void applyRubricRules();

  std::array<NewButton*, kMenuButtonCount> m_menuButtons{};
  InterfaceElement* m_blackBg = nullptr;
  InterfaceElement* m_hide1 = nullptr;
  InterfaceElement* m_hide2 = nullptr;
  Vector_2i m_normalPos;
  Vector_2i m_minimizedPos;
  int32_t m_phase = 0;
  bool m_restorePending = true;
  bool m_ignoreProfilePhase = true;
};

}  // namespace UI

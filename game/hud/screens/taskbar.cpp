/*
 * Runs the taskbar and the screens that come and go with it. A phase from 0 to 3 decides what is
 * shown, and SetPhase is where it is applied, whether it comes from the toggle key, the hide
 * buttons or the player's profile. Which menu buttons appear depends instead on the kind of game
 * and on whether a recording is playing, and is settled once after loading. Static callbacks reach
 * the taskbar through ms_taskbar.
 */
#include "game/hud/screens/taskbar.h"

#include <algorithm>
#include <vector>

#include "app/appcalls.h"
#include "app/playerprofile.h"
#include "app/playerprofileman.h"
#include "game/session/recorder.h"
#include "lua/luaconfig.h"
#include "ui/screens/menufactory.h"
#include "ui/screens/screenmanager.h"
#include "ui/widgets/button.h"

namespace UI {

namespace {

constexpr int kTaskbarRubricCampaign = 1;
constexpr int kTaskbarRubricSkirmish = 2;

// The companion screens the phases show and hide.
constexpr const char* kResourceScreens[] = {"ResourceMenu", "UnitsMenu"};
constexpr const char* kOrderScreens[] = {"TacticsMenu", "StrikeGroupsMenu", "FleetMenu"};

// Does nothing for a screen that is not found or is already in the wanted state, so SetPhase can
// be repeated without activating a screen twice.
void setActive(NewUIScreenManager& manager, const char* name, bool active) {
  NewUIScreen* screen = manager.FindScreen(name, false);
  if (screen == nullptr || screen->m_active == active) return;
  if (active)
    manager.ActivateScreen(screen, ePopup);
  else
    manager.DeactivateScreen(screen);
}

void show(InterfaceElement* element, bool visible) {
  if (element != nullptr) element->m_visible = visible;
}

}  // namespace

const std::array<const char*, NewTaskbar::kMenuButtonCount> NewTaskbar::kMenuButtonNames = {
    "btnFleet",      "btnStrike",  "btnTactics", "btnEvents", "btnEvents_wide", "btnChat",     "btnMenu",  "btnMenu_wide",
    "btnDiplomacy",  "btnObjectives", "btnSensors", "btnRecall", "btnBuild",   "btnResearch", "btnLaunch"};

NewTaskbar* NewTaskbar::ms_taskbar = nullptr;

NewTaskbar::NewTaskbar(const char* name) : NewUIScreen(name) { ms_taskbar = this; }

NewTaskbar::~NewTaskbar() {
  // If a newer taskbar has already taken over the pointer, destroying the older one must not clear
  // it.
  if (ms_taskbar == this) ms_taskbar = nullptr;
}

void NewTaskbar::Register() { MenuFactory::RegisterType("NewTaskbar", &NewTaskbar::Make); }

void NewTaskbar::OnLoad(LuaConfig& file) {
  std::vector<int> position;
  if (file.GetIntArray("minimizedPos", position) && position.size() >= 2) m_minimizedPos = {position[0], position[1]};
}

void NewTaskbar::OnPostLoad() {
  // Taken before any phase moves the taskbar, since phase 0 returns to this position.
  m_normalPos = m_position;
  // A button that is missing from the layout, or is not a NewButton, leaves a null entry, which
  // the users of this array check for.
  for (size_t i = 0; i < m_menuButtons.size(); ++i)
    m_menuButtons[i] = dynamic_cast<NewButton*>(FindNamedElement(kMenuButtonNames[i]));
  m_blackBg = FindNamedElement("blackBg");
  m_hide1 = FindNamedElement("btnHide1");
  m_hide2 = FindNamedElement("btnHide2");
  if (m_hide1 != nullptr) m_hide1->m_mouseReleasedSignal.push_back(&OnHideButton1);
  if (m_hide2 != nullptr) m_hide2->m_mouseReleasedSignal.push_back(&OnHideButton2);
  applyRubricRules();
}

void NewTaskbar::applyRubricRules() {
  const int rubric = AppCall::GetRubric();
  const bool campaign = rubric == kTaskbarRubricCampaign, skirmish = rubric == kTaskbarRubricSkirmish;
  // Any rubric other than campaign or skirmish counts as multiplayer.
  const bool multiplayer = !campaign && !skirmish;
  auto button = [this](TaskbarButton b) -> InterfaceElement* { return m_menuButtons[b]; };
  show(button(btnRecall), campaign);
  show(button(btnDiplomacy), multiplayer);
  show(button(btnObjectives), campaign);
  show(button(btnChat), multiplayer);
  show(button(btnEvents), !skirmish);
  show(button(btnMenu), !skirmish);
  show(button(btnEvents_wide), skirmish);
  show(button(btnMenu_wide), skirmish);
  // The playback rules come last because they override the visibility set above: the wide events
  // and menu buttons replace the normal ones in every kind of game. Strike, tactics and diplomacy
  // are only disabled and keep their visibility, while chat is hidden too.
  if (!RecorderPlayingBack()) return;
  for (TaskbarButton b : {btnRecall, btnObjectives, btnEvents, btnMenu}) show(button(b), false);
  for (TaskbarButton b : {btnEvents_wide, btnMenu_wide}) show(button(b), true);
  for (TaskbarButton b : {btnStrike, btnTactics, btnDiplomacy, btnChat})
    if (InterfaceElement* e = button(b)) e->SetEnabled(false);
  show(button(btnChat), false);
}

void NewTaskbar::Update(unsigned long milliseconds) {
  NewUIScreenManager* manager = NewUIScreenManager::i();
  // The profile's phase is applied only once the manager holds no saved screen states. The flag is
  // cleared first, so this happens once per request, even when there is no current profile.
  // Passing false for save keeps the restored phase from being written back.
  if (m_restorePending && manager != nullptr && manager->GetSavedStateCount() == 0) {
    m_restorePending = false;
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    if (PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr)
      SetPhase(m_ignoreProfilePhase ? 0 : profile->GetTaskbarPhase(), false);
  }
  NewUIScreen::Update(milliseconds);
}

void NewTaskbar::SetPhase(int32_t phase, bool save) {
  // Out-of-range values, such as one read from a profile, fall back to the full taskbar.
  if (phase > 3 || phase < 0) phase = 0;
  m_phase = phase;
  if (NewUIScreenManager* manager = NewUIScreenManager::i()) {
    // Phase 0 shows everything, and phase 1 shows the same screens with the taskbar at its
    // minimized position. Phase 2 leaves only the resource screens, plus "PlaybackMenu" during
    // playback, and phase 3 closes those as well.
    setActive(*manager, m_name.c_str(), phase <= 1);
    for (const char* name : kResourceScreens) setActive(*manager, name, phase <= 2);
    for (const char* name : kOrderScreens) {
      setActive(*manager, name, phase <= 1);
      if (NewUIScreen* screen = manager->FindScreen(name, false))
        if (InterfaceElement* root = screen->FindNamedElement("rootFrame"))
          root->Move(0, phase == 1 ? m_minimizedPos.y - m_normalPos.y : 0);
    }
    if (RecorderPlayingBack()) setActive(*manager, "PlaybackMenu", phase <= 2);
  }
  // In phases 2 and 3 the taskbar is closed, so its position and hide buttons stay as they were.
  // Exactly one of the two hide buttons is visible in the phases that show it.
  if (phase <= 1) {
    Move(phase == 1 ? m_minimizedPos : m_normalPos);
    show(m_hide1, phase == 0);
    show(m_hide2, phase == 1);
  }
  if (!save) return;
  PlayerProfileMan* profiles = PlayerProfileMan::Instance();
  if (PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr) {
    profile->SetTaskbarPhase(phase);
    profile->Save();
  }
}

void NewTaskbar::Toggle() {
  // Steps 0, 1, 2, 3 and back to 0, saving each step to the profile.
  if (ms_taskbar != nullptr) ms_taskbar->SetPhase(ms_taskbar->m_phase >= 3 ? 0 : ms_taskbar->m_phase + 1, true);
}

NewButton* NewTaskbar::GetMenuButton(TaskbarButton button) const {
  // An index out of range gives null, just as a missing button does, so callers need a single
  // check.
  return button >= 0 && button < kMenuButtonCount ? m_menuButtons[button] : nullptr;
}

void NewTaskbar::SetMenuButtonPressed(TaskbarButton button, bool pressed) {
  if (NewButton* b = GetMenuButton(button)) b->SetPressed(pressed);
}

void NewTaskbar::SetBlackBgAlpha(float alpha) {
  if (m_blackBg != nullptr)
    m_blackBg->m_backgroundColor.a = static_cast<uint8_t>(static_cast<int>(255.0f * std::clamp(alpha, 0.0f, 1.0f)));
}

void NewTaskbar::SetIgnoreProfilePhase(bool ignore) {
  m_ignoreProfilePhase = ignore;
  // The phase does not change here; the request waits for Update. Ignoring the profile then means
  // phase 0.
  m_restorePending = true;
}

void NewTaskbar::OnHideButton1(InterfaceElement*, int, int, unsigned long) {
  // The two hide buttons switch only between phases 0 and 1, and the choice is saved.
  if (ms_taskbar != nullptr) ms_taskbar->SetPhase(1, true);
}

void NewTaskbar::OnHideButton2(InterfaceElement*, int, int, unsigned long) {
  if (ms_taskbar != nullptr) ms_taskbar->SetPhase(0, true);
}

}  // namespace UI

/*
 * Connects the in-game screens with the rest of the program, which reaches them through registered
 * type names and tables of callbacks. One function registers the screen types, and the other two
 * fill in the callback tables. The taskbar callbacks look up the current taskbar on each call, so
 * the tables can be filled while no taskbar exists.
 */
#include "game/hud/screens/hudscreensinstall.h"

#include "game/hud/screens/buildqueuemenu.h"
#include "game/hud/screens/chatscreen.h"
#include "game/hud/screens/speechrecall.h"
#include "game/hud/screens/subtitlescreen.h"
#include "game/hud/screens/taskbar.h"
#include "game/hud/upcalls.h"
#include "game/players/player.h"
#include "game/players/research.h"
#include "ui/widgets/upcalls.h"

void hudScreensInstall() {
  UI::BuildQueueMenu::Register();
  UI::ChatScreen::Register();
  UI::NewTaskbar::Register();
  UI::SpeechRecall::Register();
  UI::SubtitleScreen::Register();
}

void hudScreensFillHudUpCalls(HudUpCalls& hud) {
  hud.chatToggle = &UI::ChatScreen::Toggle;
  hud.taskbarToggle = &UI::NewTaskbar::Toggle;
  // The taskbar's black backdrop follows the wide-screen bars' slides.
  hud.setTaskbarBlackAlpha = [](float alpha) {
    // Without a taskbar the alpha is dropped, not kept for a taskbar created later.
    if (UI::NewTaskbar::ms_taskbar != nullptr) UI::NewTaskbar::ms_taskbar->SetBlackBgAlpha(alpha);
  };
  hud.taskbarChatButton = []() -> UI::NewButton* {
    return UI::NewTaskbar::ms_taskbar != nullptr ? UI::NewTaskbar::ms_taskbar->GetMenuButton(UI::NewTaskbar::btnChat)
                                                 : nullptr;
  };
  // The build-queue menu's research row shows the interface copy of the player's research.
  hud.researchFront = [](const Player& player, ResearchFront& out) {
    const ResearchManager& research = *player.getResearchManager();
    const auto& queue = research.getUIResearchQueue();
    // With nothing queued, out is left untouched, so the caller must go by the result. Otherwise
    // only the front item is reported.
    if (queue.empty()) return false;
    const ResearchData& item = *queue.front();
    out.hasJob = true;
    out.progress = item.m_nMoneySpent.raw;
    out.total = item.m_nCost;
    out.name = item.m_DisplayedName;
    out.researchId = item.m_researchId;
    return true;
  };
  hud.researchPaused = [](const Player& player) { return player.getResearchManager()->isUIPaused(); };
}

void hudScreensFillWidgetsUpCalls(WidgetsUpCalls& widgets) {
  widgets.subtitleScreenName = [] { return UI::SubtitleScreenView::NAME; };
}

#include "game/hud/screens/hudscreensinstall.h"

#include "game/hud/screens/buildqueuemenu.h"
#include "game/hud/screens/chatscreen.h"
#include "game/hud/screens/taskbar.h"
#include "game/hud/upcalls.h"

void hudScreensInstall() {
  UI::BuildQueueMenu::Register();
  UI::ChatScreen::Register();
  UI::NewTaskbar::Register();
}

void hudScreensFillHudUpCalls(HudUpCalls& hud) {
  hud.chatToggle = &UI::ChatScreen::Toggle;
  hud.taskbarToggle = &UI::NewTaskbar::Toggle;
  // The taskbar's black backdrop follows the wide-screen bars' slides.
  hud.setTaskbarBlackAlpha = [](float alpha) {
    if (UI::NewTaskbar::ms_taskbar != nullptr) UI::NewTaskbar::ms_taskbar->SetBlackBgAlpha(alpha);
  };
  hud.taskbarChatButton = []() -> UI::NewButton* {
    return UI::NewTaskbar::ms_taskbar != nullptr ? UI::NewTaskbar::ms_taskbar->GetMenuButton(UI::NewTaskbar::btnChat)
                                                 : nullptr;
  };
}

#include "game/hud/screens/hudscreensinstall.h"

#include "game/hud/screens/buildqueuemenu.h"
#include "game/hud/screens/chatscreen.h"
#include "game/hud/upcalls.h"

void hudScreensInstall() {
  UI::BuildQueueMenu::Register();
  UI::ChatScreen::Register();
}

void hudScreensFillHudUpCalls(HudUpCalls& hud) { hud.chatToggle = &UI::ChatScreen::Toggle; }

#pragma once
// The in-game interface's calls into the screens and systems above it or not built yet: the
// tactical overlay, the taskbar, the build, launch, research and filters menus,
// the chat screen, the pause screen, the campaign's save, the object-script reloads, the
// animatic and cinematic players, the order feedback's persistent drawing, the sensors view's
// switch, and what the main game region draws. An unfilled slot answers its neutral value and
// traces once (core/upcall.h); the program's composition root fills what exists. Main thread
// only, on the render clock.

#include <cstdint>
#include <string>

#include "core/upcall.h"

class Player;
namespace UI {
class NewButton;
}

/// The first entry of a player's research queue as the interface shows it.
struct ResearchFront {
  /// The entry holds a job; the fields below are its.
  bool hasJob = false;
  /// Progress so far, with 10 fraction bits.
  int32_t progress = 0;
  int32_t total = 0;
  std::wstring name;
  uint32_t researchId = 0;
};

struct HudUpCalls {
  // ---- the in-game screens ------------------------------------------------------------------
  /// Advances the tactical overlay to its next setting.
  UpCall<void()> tacticalOverlayIncrement{"HudUpCalls.tacticalOverlayIncrement"};
  UpCall<void()> taskbarToggle{"HudUpCalls.taskbarToggle"};
  UpCall<void()> buildMenuToggle{"HudUpCalls.buildMenuToggle"};
  UpCall<void()> buildMenuNextShip{"HudUpCalls.buildMenuNextShip"};
  UpCall<void()> launchMenuToggle{"HudUpCalls.launchMenuToggle"};
  UpCall<void()> launchMenuNextShip{"HudUpCalls.launchMenuNextShip"};
  UpCall<void()> researchMenuToggle{"HudUpCalls.researchMenuToggle"};
  UpCall<void()> filtersMenuToggle{"HudUpCalls.filtersMenuToggle"};
  UpCall<void()> chatToggle{"HudUpCalls.chatToggle"};
  /// Tells the build menu which production ship to show (before it is opened).
  UpCall<void(uint32_t shipId)> buildMenuSetShip{"HudUpCalls.buildMenuSetShip"};
  /// The taskbar's chat button; unfilled or without a taskbar: null.
  UpCall<UI::NewButton*()> taskbarChatButton{"HudUpCalls.taskbarChatButton", nullptr};
  /// Fills out with the first entry of player's research queue; false for an empty queue
  /// (unfilled: always empty).
  UpCall<bool(const Player& player, ResearchFront& out)> researchFront{"HudUpCalls.researchFront", false};
  /// The player's research is paused.
  UpCall<bool(const Player& player)> researchPaused{"HudUpCalls.researchPaused", false};
  /// Shows or hides the pause screen of a game that is not networked.
  UpCall<void(bool show)> showPauseScreen{"HudUpCalls.showPauseScreen"};
  /// True while an animatic takes the whole display; unfilled: never.
  UpCall<bool()> animaticRenderingExclusively{"HudUpCalls.animaticRenderingExclusively", false};

  // ---- the campaign, the cinematics and the object scripts -----------------------------------
  /// Saves the campaign game under name and the player's profile; unfilled: nothing saved.
  UpCall<void(const char* name)> campaignSaveGame{"HudUpCalls.campaignSaveGame"};
  /// A cinematic is playing; unfilled: none is.
  UpCall<bool()> nisPlaying{"HudUpCalls.nisPlaying", false};
  UpCall<void()> nisSkip{"HudUpCalls.nisSkip"};
  /// Reloads the ship and weapon definition scripts that changed since they were read.
  UpCall<void()> reloadSobStatics{"HudUpCalls.reloadSobStatics"};
  /// Makes the object-script state anew.
  UpCall<void()> reloadObjectScripts{"HudUpCalls.reloadObjectScripts"};

  // ---- the sensors view and the order feedback ----------------------------------------------
  /// Switches the sensors view on or off.
  UpCall<void()> sensorsManagerToggle{"HudUpCalls.sensorsManagerToggle"};
  /// Whether the order feedback is drawn all the time.
  UpCall<void(bool on)> orderFeedbackSetPersistentRender{"HudUpCalls.orderFeedbackSetPersistentRender"};

  // ---- drawing --------------------------------------------------------------------------------
  /// The game view under the heads-up display, drawn by the main game region.
  UpCall<void()> drawGameView{"HudUpCalls.drawGameView"};
  /// Ends the frame of the automatic level of detail after the game view is drawn.
  UpCall<void()> autoLODEndFrame{"HudUpCalls.autoLODEndFrame"};
};

void setHudUpCalls(const HudUpCalls& calls);
const HudUpCalls& hudUpCalls();

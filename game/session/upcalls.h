#pragma once
// The match's calls into higher layers and into parts not built yet: computer players, the
// network session and its peer transport, the level and its starting fleets, the camera, the
// game-over screens and dialogs, speech and the feedback of the local player's orders. An
// unfilled slot answers its neutral value and traces once (core/upcall.h): no computer
// player, no session, the level loaded, nothing shown. The program's composition root fills
// what exists. Main thread only.

#include <cstdint>

#include "core/upcall.h"

class CpuPlayer;
class INetwork;
class Order;

struct SessionUpCalls {
  // ---- computer players and the network session ----------------------------------------------
  /// A new computer player for the player slot, owned by the caller; null (and unfilled): that
  /// slot has none.
  UpCall<CpuPlayer*(int player)> makeCpuPlayer{"SessionUpCalls.makeCpuPlayer", nullptr};
  /// Whether the match runs in a network session; unfilled: no.
  UpCall<bool()> hasSession{"SessionUpCalls.hasSession", false};
  UpCall<uint32_t()> localSessionID{"SessionUpCalls.localSessionID", 0u};
  /// The session's peer-to-peer transport, owned by the caller; unfilled: none (the match
  /// then runs over the local one).
  UpCall<INetwork*()> makePeerNetwork{"SessionUpCalls.makePeerNetwork", nullptr};
  /// Before the first step of a game: a new proxy of the local player's economy, bound into the
  /// application's global script state in place of the previous one; dropped with the game.
  UpCall<void(int player)> bindLocalProxy{"SessionUpCalls.bindLocalProxy"};
  UpCall<void()> dropLocalProxy{"SessionUpCalls.dropLocalProxy"};
  /// The local role moved to player: the viewer takes it, the command interface attaches it and
  /// the selection is cleared; unfilled: nothing.
  UpCall<void(int player)> localPlayerChanged{"SessionUpCalls.localPlayerChanged"};

  // ---- the level and its fleets --------------------------------------------------------------
  /// Loads the chosen level (fresh false when restoring a save); unfilled: loaded.
  UpCall<bool(bool fresh)> loadLevel{"SessionUpCalls.loadLevel", true};
  /// The chosen level's start positions; unfilled: 0, the world's player count.
  UpCall<int()> levelMaxPlayers{"SessionUpCalls.levelMaxPlayers", 0};
  /// Places the player's starting fleet from the file at the start position; false when the
  /// fleet does not load, which fails the match's start. Unfilled: no fleet, loaded.
  UpCall<bool(int player, int position, const char* fleetFile)> loadStartFleet{"SessionUpCalls.loadStartFleet", true};
  /// Points the camera at the local player's fleet.
  UpCall<void()> focusOnFleet{"SessionUpCalls.focusOnFleet"};

  // ---- screens, dialogs, speech and order feedback -------------------------------------------
  UpCall<void(int screen)> showGameOverScreen{"SessionUpCalls.showGameOverScreen"};
  UpCall<void()> showContinueWatchingDialog{"SessionUpCalls.showContinueWatchingDialog"};
  /// Shows a localised text by its id.
  UpCall<void(int textID)> showErrorMessage{"SessionUpCalls.showErrorMessage"};
  UpCall<void(const char* event)> playSpeech{"SessionUpCalls.playSpeech"};
  /// The local player's orders, as sent and as they run.
  UpCall<void(const Order& order)> orderSent{"SessionUpCalls.orderSent"};
  UpCall<void(const Order& order)> orderReceived{"SessionUpCalls.orderReceived"};
};
void setSessionUpCalls(const SessionUpCalls& calls);
const SessionUpCalls& sessionUpCalls();

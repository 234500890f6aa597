#pragma once
// The orders the main game screen and the command handlers send that are not built from the
// order methods of MainUIImpl: pause, tactics, sensor ping, scuttle, retiring subsystems, and
// pausing and cancelling builds and research.
// The program's methods are the session's order senders (game/session/senders.h); tests put a
// recording sender in. Main thread, render clock.

#include <cstdint>

class Selection;
class SquadronList;

class OrderSenders {
 public:
  virtual ~OrderSenders() = default;
  /// The sender in use: the one set for a test, else the program's.
  static OrderSenders& i();
  /// Puts sender in place of the program's (null: the program's again); not owned.
  static void setForTests(OrderSenders* sender);

  virtual void sendPauseUniverse(bool pause, uint32_t player);
  virtual void sendSetTactics(const SquadronList& squadrons, int32_t tactics, uint32_t player);
  virtual void sendSensorPingOrder(const SquadronList& squadrons, uint32_t player);
  virtual void sendOrderScuttle(const Selection& ships, uint32_t player);
  virtual void sendRetireSubSystemsOrder(const Selection& subsystems, uint32_t player);
  /// Toggles the paused flag of buildType (0 ships, 1 subsystems) of the ship's queue.
  virtual void sendPauseQueueOrder(uint32_t shipId, uint32_t player, uint32_t buildType);
  virtual void sendCancelBuildOrder(uint32_t shipId, uint32_t player, uint32_t jobId);
  /// Toggles the player's research pause.
  virtual void sendPauseResearchOrder(uint32_t player);
  virtual void sendCancelResearchOrder(uint32_t researchId, uint32_t player);
};

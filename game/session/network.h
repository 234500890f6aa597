#pragma once
// The order transport of a match. The game object never sends or executes orders itself: it
// asks its transport how many steps may run, which orders the next frame holds, and has it run
// them just before the world advances. DummyNetwork carries the orders of a game on one
// machine, PlaybackNetwork those of a recording played back; the peer-to-peer transport of a
// networked game registers itself (see SetPeerNetworkFactory in gameobj.h).
//
// Each Execute advances the world's frame counter before the frame's orders run, so frame n's
// orders run with the counter at n + 1. Main thread only.

#include <memory>

#include "game/session/frameorders.h"


class INetwork {
 public:
  virtual ~INetwork() = default;
  /// Runs the current frame's orders and advances the frame counter; false when the match can
  /// no longer go on.
  virtual bool Execute() = 0;
  /// How many steps may run now.
  virtual int GetSimLoopCount() = 0;
  /// The orders the next Execute runs, or null; owned by the transport.
  virtual const FrameOrders* PeekNextFrameOrders() const = 0;
  /// Takes order over and queues it for a coming frame.
  virtual void SendOrder(std::unique_ptr<Order> order) = 0;
  /// Whether a remote player falls behind; never on a local transport.
  virtual bool IsPlayerLagging(unsigned long networkID) { return false; }
};

/// The transport of a game on one machine: orders sent since the last step run at the next.
class DummyNetwork : public INetwork {
 public:
  DummyNetwork();
  /// Stores order with the registered recorder, if recording, then appends it to the frame.
  void SendOrder(std::unique_ptr<Order> order) override;
  /// One step per speed repetition.
  int GetSimLoopCount() override { return 1; }
  const FrameOrders* PeekNextFrameOrders() const override { return m_frame.get(); }
  /// Advances the frame counter, runs the frame, starts an empty one; true.
  bool Execute() override;

 private:
  std::unique_ptr<FrameOrders> m_frame;
};

/// The transport of a recording played back: before each frame the recording sends the
/// orders it holds for it.
class PlaybackNetwork final : public DummyNetwork {
 public:
  /// False, running nothing, once the recording has ended; otherwise as DummyNetwork.
  bool Execute() override;
};

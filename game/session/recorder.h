#pragma once
// The recorded-game service as the match sees it: whether a game is being recorded or played
// back, the orders it stores and the orders of a frame it plays back. The recorder registers
// itself here; without one nothing is recorded or played back. Main thread only.

#include <cstdint>

class Order;

class Recorder {
 public:
  /// playRecordedGame's answer once the recording has ended.
  static constexpr int EndOfRecording = -6;

  virtual ~Recorder() = default;

  /// The registered recorder, or null.
  static Recorder* i();
  /// Registers recorder (not owned; null: none).
  static void set(Recorder* recorder);

  virtual bool isRecording() const = 0;
  virtual bool isPlayingBack() const = 0;
  /// Stores an order about to enter the current frame.
  virtual void savePacket(const Order& order) = 0;
  /// Sends the recorded orders of frame back through GameObj::SendOrder as coming from the
  /// recording; EndOfRecording when there are no more frames, else 0.
  virtual int playRecordedGame(uint32_t frame) = 0;
  /// Stores the game set-up at the start of a recorded match.
  virtual void saveGameSettings() = 0;
  /// During playback: follows the viewer's choice of player.
  virtual void updateSwitchPlayer() = 0;
  /// During playback: the player whose view the local player takes.
  virtual void setLocalPlayerID(int player) = 0;
  virtual int getLocalPlayerID() const = 0;
};

/// Whether a registered recorder plays a recording back.
inline bool RecorderPlayingBack() { return Recorder::i() != nullptr && Recorder::i()->isPlayingBack(); }
/// Whether a registered recorder records.
inline bool RecorderRecording() { return Recorder::i() != nullptr && Recorder::i()->isRecording(); }

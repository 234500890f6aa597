#pragma once
// The recorded-game service as the match sees it: whether a game is being recorded or played
// back, the orders it stores and the orders of a frame it plays back. The recorder registers
// itself here; without one nothing is recorded or played back. Main thread only.

#include <cstdint>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/streams/bytestream.h"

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
  /// recording; EndOfRecording when there are no more frames, else the records sent.
  virtual int playRecordedGame(uint32_t frame) = 0;
  /// Stores the game set-up at the start of a recorded match.
  virtual void saveGameSettings() = 0;
  /// During playback: follows the viewer's choice of player.
  virtual void updateSwitchPlayer() = 0;
  /// During playback: the player whose view the local player takes.
  virtual void setLocalPlayerID(int player) = 0;
  virtual int getLocalPlayerID() const = 0;
  /// The world has stepped to frame: a recording notes its checksum, a playback compares it.
  virtual void stepDone(uint32_t frame) {}
};

/// Whether a registered recorder plays a recording back.
inline bool RecorderPlayingBack() { return Recorder::i() != nullptr && Recorder::i()->isPlayingBack(); }
/// Whether a registered recorder records.
inline bool RecorderRecording() { return Recorder::i() != nullptr && Recorder::i()->isRecording(); }

/// The recorded-game service of the program: one recorder, made idle on first use, that
/// writes the running match's recording when armed and plays a recording back through the
/// playback transport.
///
/// The file ("player:playback\<name>"; the one being written is TempFile): a header of
/// 2,576 bytes, all numbers big-endian 32-bit: the magic 0x01011809, the data length (bytes after the header; 0xFFFFFFFF until finished), the local
/// player, the last frame, a snapshot's frame, then the game set-up image (GameSettings::
/// WriteImage). Records follow back to back: the frame the order was sent at (it runs in the
/// step from that frame to the next), the length n, the order's n wire bytes. Pause and
/// unpause are never recorded. Beside a recording, "<name>.sum" holds one line "<frame>
/// <checksum>" per frame stepped (the level-1 checksum in hex, as simrun prints it); a playback
/// compares its own frames with it.
///
/// Recordings are outside input: lengths are checked before anything is copied, a record
/// that runs past the data ends the playback with a trace, a set-up image that does not
/// validate fails the load. Main thread only.
class GameRecorder final : public Recorder {
 public:
  static constexpr uint32_t Magic = 0x01011809;
  static constexpr uint32_t HeaderSize = 2576;
  static constexpr uint32_t Unfinished = 0xFFFFFFFF;
  /// The load's answers (EndOfRecording, -6, is the playback's).
  enum Status : int {
    Loaded = -1,
    NoLength = -2,  ///< an unfinished recording: plays to the header's last frame
    CannotOpen = -3,
    TooOld = -4,
    WrongSize = -5,
    NothingLoaded = -8,
  };
  enum Mode : int { Idle = 0, Playback = 1, Recording = 2 };
  static constexpr const char* TempFile = "player:playback\\temp\\recGame-temp.rec";

  /// The recorder, made idle and registered on first use.
  static GameRecorder& i();
  /// Whether the recorder exists.
  static bool exists();
  /// The application's shut-down row: deletes the recorder.
  static bool shutdown();
  /// The match's game module row: makes sure the recorder exists and, when recording is armed
  /// (enableRecorder, or the command line's "-record"), starts recording.
  static bool startRecorderInGame();
  /// Finishes a recording (lengths, last frame, checksums), drops a playback, deletes the
  /// recorder.
  static bool shutdownRecorderInGame();

  ~GameRecorder() override;

  /// Loads "player:playback\" + name and asks the application to start its game; extreme
  /// sets the set-up's sync checking to level 2. Answers a Status.
  int loadRecordedGame(const char* name, bool extreme);
  /// As loadRecordedGame, from bytes (tests, fuzzing): no file, no start request.
  int loadRecordedBytes(std::vector<uint8_t> bytes, bool extreme);
  int playRecordedGame(uint32_t frame) override;
  uint32_t getMaxFrame() const;
  int getStatus() const { return m_status; }
  int getMode() const { return m_mode; }
  bool isRecording() const override { return m_mode == Recording; }
  bool isPlayingBack() const override { return m_mode == Playback; }
  void setLocalPlayerID(int player) override { m_localPlayer = static_cast<uint32_t>(player); }
  int getLocalPlayerID() const override { return static_cast<int>(m_localPlayer); }
  /// The scripts' request to follow the next player during playback.
  void requestSwitchPlayer() { m_switchPlayer = m_mode == Playback; }
  void updateSwitchPlayer() override;
  /// Copies the temporary recording and its checksums to file (an aliased or host path) and
  /// file + ".sum", each replaced only when whole; false when the recording cannot be read or
  /// a copy written.
  bool saveRecordedGameAs(const char* file) const;
  /// Arms (or disarms) recording of the next match; answers on.
  bool enableRecorder(bool on);
  void saveGameSettings() override;
  void savePacket(const Order& order) override;
  /// A copy of the recording so far, "player:playback\recGame-%08u-snapshot.rec", with its
  /// lengths set and frame at offset 16 when flagged, else at 12; false when not written.
  bool snapshot(uint32_t frame, bool flagged);
  void stepDone(uint32_t frame) override;
  /// The first frame whose checksum differed from the recording's companion (0: none).
  uint32_t divergedFrame() const { return m_divergedAt; }

 private:
  GameRecorder();
  void dropRecording();
  // Reads the checksum companion of the loaded file (none: playback unchecked).
  void loadChecksums(const std::string& path);
  void finishRecording();

  int m_status = NothingLoaded;
  int m_mode = Idle;
  bool m_extreme = false;
  uint32_t m_localPlayer = 0;
  bool m_switchPlayer = false;
  // Playback: the header, the data and the cursor into it.
  std::vector<uint8_t> m_header;
  std::vector<uint8_t> m_data;
  std::size_t m_cursor = 0;
  uint32_t m_lastFrame = 0;
  // Playback's companion: (frame, checksum) in file order, the next to compare.
  std::vector<std::pair<uint32_t, uint32_t>> m_sums;
  std::size_t m_nextSum = 0;
  bool m_checked = false;
  uint32_t m_divergedAt = 0;
  // Recording: the stream and the companion's lines.
  ByteStreamProxy m_stream;
  std::string m_sumLines;
};

/// Installs the recorder's application row, its game module row and the front end's playback
/// call; false when a row cannot be installed.
bool recorderInstall();

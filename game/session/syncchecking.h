#pragma once
// Out-of-sync checking: the value each copy of a networked game computes every frame to tell
// whether its world still matches the others'. Level 0 checks nothing, level 1 sums the ships'
// and awake objects' state cheaply, levels 2 to 4 take the CRC of a whole deterministic save
// kept in memory (as text, with CRC, or as raw bytes). When the copies disagree, the dumps
// of the current state and of the last frames' saves go to the folder behind "sync:".
//
// Main thread only. Nothing here reports: the transport decides what a disagreement means. A
// dump that cannot be written is skipped with a trace.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class SaveGameData;
class Sob;

/// What the check of a frame covers.
enum SyncCheckingLevel : int32_t {
  SCL_None = 0,
  SCL_Minimal = 1,
  SCL_ExtremeText = 2,
  SCL_ExtremeCRC = 3,
  SCL_ExtremeBinary = 4,
};

/// One kept check: a deterministic save and the frame it was taken at.
struct SyncCheckObj {
  std::unique_ptr<SaveGameData> save;
  int32_t frame = 0;
  SyncCheckObj();
  ~SyncCheckObj();
};

class SyncChecking {
 public:
  /// The sum a ship's build queue adds to the minimal checksum, given the counter c' of the
  /// ship; registered by the ships' layer (none: ships add nothing for their queues).
  using BuildQueueSum = uint32_t (*)(const Sob& ship, uint32_t counter);
  static void SetBuildQueueSum(BuildQueueSum sum);

  /// The level from the game set-up (1 without one), then reset.
  SyncChecking();
  ~SyncChecking();
  SyncChecking(const SyncChecking&) = delete;
  SyncChecking& operator=(const SyncChecking&) = delete;

  /// The value of this frame; draws once from the sync stream (11) first when this is the
  /// frame of the option "outOfSync".
  uint32_t process();
  /// The value of the world as it stands at the checker's level, drawing nothing.
  uint32_t check();
  SyncCheckingLevel getLevel() const { return m_level; }
  static bool isLevelValid(int32_t level) { return level >= 0 && level <= 4; }
  /// Writes "sync:sync-%08ld-saveDetGameOutOfSync-%s.sav" of the current state and
  /// "sync:sync-%08ld-%s.txt" of each kept check of the last frames.
  void dumpOutOfSync();
  /// Forgets every kept check; re-reads "outOfSync".
  void reset();
  /// In-game start: multiplayer from the rubric, the buffer size and level from the set-up.
  void startupInGame();
  void shutdownInGame() { reset(); }
  void setOutOfSync(int32_t frame) { m_outOfSyncFrame = frame; }
  int32_t getOutOfSyncFrame() const { return m_outOfSyncFrame; }
  /// The frames of the kept checks, oldest first (multiplayer games only).
  std::deque<int32_t> historyFrames() const;

  /// The level-1 checksum; the random streams are left out when noRandom.
  static uint32_t syncCheckingMinimal(bool noRandom);
  /// "COMPUTERNAME" as dump names take it: letters, digits, '.', '_' and '-', at most 32.
  static std::string ComputerName();

 private:
  uint32_t syncCheckingExtreme();
  void setLevel(int32_t level);

  SyncCheckingLevel m_level = SCL_Minimal;
  std::deque<std::unique_ptr<SyncCheckObj>> m_history;
  bool m_multiplayer = false;
  int32_t m_historyLength = 3;
  int32_t m_bufferSize = 50;
  SyncCheckObj m_single;
  int32_t m_outOfSyncFrame = -1;
};

/// The game's checker, or null outside a game.
extern SyncChecking* g_syncChecking;

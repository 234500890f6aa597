#pragma once
// The game's deterministic random streams. The simulation never calls the C library's
// generator: it draws from eighteen small generators of its own, one per area of the program,
// so that numbers drawn for sound, effects or drawing (which differ between the copies of a
// networked game) never disturb the streams of the simulation. Streams 0 to 11 belong to the
// simulation, and one draw from each of them is the synchronisation checksum the copies
// exchange; 12 to 17 may differ between copies.
//
// The set is one saved object, current through `randomStreams`, created by the application's
// start-up row "RandomStream" and reset at the start and end of every game (game module row
// "RandomStream"). Main thread only; nothing here fails.

#include <cstdint>

#include "app/savegame/saveobject.h"

/// One generator: a subtract-with-borrow lag generator combined with a congruential one, on
/// unsigned 32-bit words.
class RandomStream final {
 public:
  /// A stream at the fixed start state.
  explicit RandomStream(bool deterministic);
  virtual ~RandomStream() = default;
  RandomStream(const RandomStream&) = default;
  RandomStream& operator=(const RandomStream&) = default;

  /// The next number.
  virtual uint32_t hashRandom();
  /// Sets the five state words x, y, z, c, n.
  virtual void parametersSet(uint32_t x, uint32_t y, uint32_t z, uint32_t c, uint32_t n);
  /// Reads the five state words.
  virtual void parametersGet(uint32_t& x, uint32_t& y, uint32_t& z, uint32_t& c, uint32_t& n) const;
  /// The fixed start state every game begins from.
  virtual void parametersReset();
  /// Seeds the C standard's example generator with seed and takes its next five results as
  /// x, y, z, c and n.
  virtual void seedSet(uint32_t seed);

  /// Whether the stream belongs to the synchronised simulation.
  bool isDeterministic() const { return m_deterministic; }

 private:
  uint32_t m_x = 0;
  uint32_t m_y = 0;
  uint32_t m_z = 0;
  uint32_t m_c = 0;
  uint32_t m_n = 0;
  bool m_deterministic;
};

/// The eighteen streams, by index.
enum RandomStreamIndex : int {
  RS_Damage = 0,
  RS_Battle,
  RS_Static,
  RS_Game,
  RS_Commands,
  RS_Weapon,
  RS_Missile,
  RS_Sob,
  RS_AttackStyle,
  RS_Path,
  RS_Lua,
  RS_Sync,
  RS_AIPlayer,
  RS_ParticleStream,
  RS_ETG,
  RS_Sound,
  RS_Trails,
  RS_Render,
  RS_Count
};

/// Number of streams of the synchronised simulation (indices 0 to 11).
inline constexpr int RANDOM_SIMULATION_STREAMS = 12;

class GameRandomStreams : public Saveable {
 public:
  /// Streams 0 to 11 deterministic, the others not; all at the fixed start state. Registers
  /// under "gamerandom" in the platform's named-interface registry when that is up.
  GameRandomStreams();
  /// Leaves the named-interface registry.
  ~GameRandomStreams() override;
  GameRandomStreams(const GameRandomStreams&) = delete;
  GameRandomStreams& operator=(const GameRandomStreams&) = delete;

  /// The stream of an index 0 to 17 (fatal for another index: a program error).
  RandomStream& stream(int index);
  /// Every stream to the fixed start state, in index order; the last checksum to 0.
  void resetAllSeeds();
  /// seedSet(seed) on every stream in index order (so all start equal); the last checksum to 0.
  void setAllSeeds(uint32_t seed);
  /// The sum, modulo 2^32, of one draw from each of streams 0 to 11 in index order; it stays
  /// as the last checksum. Advances each simulation stream by one draw.
  uint32_t getChecksum();
  uint32_t lastChecksum() const { return m_lastChecksum; }

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "GameRandomStreams"; }
  bool isDeterministic() override { return true; }

  // The members by their save keys, in index order; m_lastChecksum sits after stream 11.
  RandomStream m_randyDamage{true};
  RandomStream m_randyBattle{true};
  RandomStream m_randyStatic{true};
  RandomStream m_randyGame{true};
  RandomStream m_randyCommands{true};
  RandomStream m_randyWeapon{true};
  RandomStream m_randyMissile{true};
  RandomStream m_randySob{true};
  RandomStream m_randyAttackStyle{true};
  RandomStream m_randyPath{true};
  RandomStream m_randyLua{true};
  RandomStream m_syncRandom{true};
  uint32_t m_lastChecksum = 0;
  RandomStream m_randyAIPlayer{false};
  RandomStream m_randyParticleStream{false};
  RandomStream m_randyETG{false};
  RandomStream m_randySound{false};
  RandomStream m_randyTrails{false};
  RandomStream m_randyRender{false};

 private:
  bool m_registered = false;
};

/// The current set, or null outside the application's life.
extern GameRandomStreams* randomStreams;

/// Application row "RandomStream": creates the set and makes it current; true.
bool initAllRandomStreams();
/// Deletes the current set; true.
bool shutdownAllRandomStreams();
/// Game row "RandomStream" (start-up and shut-down): resetAllSeeds, then, with "-useRandomSeed"
/// on the command line and outside a networked game, setAllSeeds with the clock's seconds;
/// true.
bool resetAllRandomStreamsSeeds();
/// Saves the current set (nothing without one); false when the save failed.
bool saveAllRandomStreams(SaveGameData* data, SaveType type);
/// Replaces the current set by a new one restored from data; false when the load failed.
bool restoreAllRandomStreams(SaveGameData* data);

/*
 * Implements the small generator behind every stream and the set that holds eighteen of them. The
 * set reaches its streams by index through one table, and seeding, resetting and the checksum all
 * walk that table, so its order matters. Free functions create, replace, reseed, save and delete
 * the set held in randomStreams. Drawing a number changes a stream's state, so copies of a game
 * stay in step only if they make the same simulation draws.
 */
#include "game/players/gamerandom.h"

#include <cstddef>
#include <ctime>

#include "app/gamesettings.h"
#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "core/stdrandom.h"
#include "base/cmdline.h"
#include "platform/platinterface.h"

GameRandomStreams* randomStreams = nullptr;

RandomStream::RandomStream(bool deterministic) : m_deterministic(deterministic) { parametersReset(); }

// Advances both halves of the state and returns their sum modulo 2^32. From the fixed start state
// s is 521288630, which is above m_y, so m_c becomes 1 and t is 158852543; m_n becomes 2061989128,
// and the first draw is 2220841671.
uint32_t RandomStream::hashRandom() {
  const uint32_t s = m_x + m_c;
  uint32_t t;
  // The comparison has to come before the subtraction: the words are unsigned, so a difference
  // below zero would wrap and could not be told from a large one.
  if (m_y > s) {
    m_c = 0;
    t = m_y - s;
  } else {
    m_c = 1;
    t = s - m_y - 18u;
  }
  // The three words shift along by one, oldest first; in another order a word would be overwritten
  // before it was passed on.
  m_x = m_y;
  m_y = m_z;
  m_z = t;
  m_n = m_n * 69069u + 1013904243u;
  return t + m_n;
}

void RandomStream::parametersSet(uint32_t x, uint32_t y, uint32_t z, uint32_t c, uint32_t n) {
  m_x = x;
  m_y = y;
  m_z = z;
  m_c = c;
  m_n = n;
}

void RandomStream::parametersGet(uint32_t& x, uint32_t& y, uint32_t& z, uint32_t& c, uint32_t& n) const {
  x = m_x;
  y = m_y;
  z = m_z;
  c = m_c;
  n = m_n;
}

void RandomStream::parametersReset() { parametersSet(521288629u, 362436069u, 1613801u, 1u, 1131199209u); }

void RandomStream::seedSet(uint32_t seed) {
  StdSrand(seed);
  // Five separate statements fix the order of the draws. As arguments of a single call they could
  // be evaluated in any order, and the same seed could then give different streams under different
  // compilers.
  const uint32_t x = static_cast<uint32_t>(StdRand());
  const uint32_t y = static_cast<uint32_t>(StdRand());
  const uint32_t z = static_cast<uint32_t>(StdRand());
  // This is a whole draw, not just 0 or 1; the first hashRandom adds it to m_x as it is and leaves
  // 0 or 1 behind.
  const uint32_t c = static_cast<uint32_t>(StdRand());
  const uint32_t n = static_cast<uint32_t>(StdRand());
  parametersSet(x, y, z, c, n);
}

namespace {

const char* const kNamedInterface = "gamerandom";

// One row per stream plus the checksum, in the save's key order: the twelve simulation
// streams and the checksum are deterministic, the rest are not.
const SaveData kRows[19] = {
    VR2_SAVE_ROW(GameRandomStreams, m_randyDamage, 1, sizeof(RandomStream), SK_RandomStates, SDF_Deterministic),
    VR2_SAVE_ROW(GameRandomStreams, m_randyBattle, 1, sizeof(RandomStream), SK_RandomStates, SDF_Deterministic),
    VR2_SAVE_ROW(GameRandomStreams, m_randyStatic, 1, sizeof(RandomStream), SK_RandomStates, SDF_Deterministic),
    VR2_SAVE_ROW(GameRandomStreams, m_randyGame, 1, sizeof(RandomStream), SK_RandomStates, SDF_Deterministic),
    VR2_SAVE_ROW(GameRandomStreams, m_randyCommands, 1, sizeof(RandomStream), SK_RandomStates, SDF_Deterministic),
    VR2_SAVE_ROW(GameRandomStreams, m_randyWeapon, 1, sizeof(RandomStream), SK_RandomStates, SDF_Deterministic),
    VR2_SAVE_ROW(GameRandomStreams, m_randyMissile, 1, sizeof(RandomStream), SK_RandomStates, SDF_Deterministic),
    VR2_SAVE_ROW(GameRandomStreams, m_randySob, 1, sizeof(RandomStream), SK_RandomStates, SDF_Deterministic),
    VR2_SAVE_ROW(GameRandomStreams, m_randyAttackStyle, 1, sizeof(RandomStream), SK_RandomStates, SDF_Deterministic),
    VR2_SAVE_ROW(GameRandomStreams, m_randyPath, 1, sizeof(RandomStream), SK_RandomStates, SDF_Deterministic),
    VR2_SAVE_ROW(GameRandomStreams, m_randyLua, 1, sizeof(RandomStream), SK_RandomStates, SDF_Deterministic),
    VR2_SAVE_ROW(GameRandomStreams, m_syncRandom, 1, sizeof(RandomStream), SK_RandomStates, SDF_Deterministic),
    VR2_SAVE_ROW(GameRandomStreams, m_lastChecksum, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(GameRandomStreams, m_randyAIPlayer, 1, sizeof(RandomStream), SK_RandomStates, 0),
    VR2_SAVE_ROW(GameRandomStreams, m_randyParticleStream, 1, sizeof(RandomStream), SK_RandomStates, 0),
    VR2_SAVE_ROW(GameRandomStreams, m_randyETG, 1, sizeof(RandomStream), SK_RandomStates, 0),
    VR2_SAVE_ROW(GameRandomStreams, m_randySound, 1, sizeof(RandomStream), SK_RandomStates, 0),
    VR2_SAVE_ROW(GameRandomStreams, m_randyTrails, 1, sizeof(RandomStream), SK_RandomStates, 0),
    VR2_SAVE_ROW(GameRandomStreams, m_randyRender, 1, sizeof(RandomStream), SK_RandomStates, 0),
};

}  // namespace

GameRandomStreams::GameRandomStreams() {
  resetAllSeeds();
  // Without a registry m_registered stays false, and the destructor then leaves the name alone.
  if (NamedInterface* registry = NamedInterface::i()) m_registered = registry->interfaceRegister(kNamedInterface, this);
}

GameRandomStreams::~GameRandomStreams() {
  NamedInterface* registry = NamedInterface::i();
  if (m_registered && registry) registry->interfaceUnregister(kNamedInterface);
}

RandomStream& GameRandomStreams::stream(int index) {
  // The streams are separate members with m_lastChecksum between them, so an index cannot simply
  // be an offset. The order must match RandomStreamIndex, with the simulation streams in the first
  // twelve places, because getChecksum draws from indices 0 to 11.
  static RandomStream GameRandomStreams::* const kStreams[RS_Count] = {
      &GameRandomStreams::m_randyDamage,   &GameRandomStreams::m_randyBattle,     &GameRandomStreams::m_randyStatic,
      &GameRandomStreams::m_randyGame,     &GameRandomStreams::m_randyCommands,   &GameRandomStreams::m_randyWeapon,
      &GameRandomStreams::m_randyMissile,  &GameRandomStreams::m_randySob,        &GameRandomStreams::m_randyAttackStyle,
      &GameRandomStreams::m_randyPath,     &GameRandomStreams::m_randyLua,        &GameRandomStreams::m_syncRandom,
      &GameRandomStreams::m_randyAIPlayer, &GameRandomStreams::m_randyParticleStream, &GameRandomStreams::m_randyETG,
      &GameRandomStreams::m_randySound,    &GameRandomStreams::m_randyTrails,     &GameRandomStreams::m_randyRender,
  };
  if (index < 0 || index >= RS_Count) dbFatalf("Random stream %d does not exist", index);
  return this->*kStreams[index];
}

void GameRandomStreams::resetAllSeeds() {
  for (int i = 0; i < RS_Count; ++i) stream(i).parametersReset();
  m_lastChecksum = 0;
}

void GameRandomStreams::setAllSeeds(uint32_t seed) {
  for (int i = 0; i < RS_Count; ++i) stream(i).seedSet(seed);
  m_lastChecksum = 0;
}

// Since this draws from the simulation streams, one extra call in one copy of a game shifts its
// later numbers; lastChecksum reads the result again without drawing. Right after resetAllSeeds
// all twelve draws are 2220841671, so the sum wraps to 880296276.
uint32_t GameRandomStreams::getChecksum() {
  m_lastChecksum = 0;
  for (int i = 0; i < RANDOM_SIMULATION_STREAMS; ++i) m_lastChecksum += stream(i).hashRandom();
  return m_lastChecksum;
}

bool GameRandomStreams::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "GameRandomStreams", kRows, 19);
}

bool GameRandomStreams::restore(SaveGameData* data) { return restoreDescribed(data, "GameRandomStreams", kRows, 19); }

bool initAllRandomStreams() {
  // Deleting first frees the registered name for the new set. References to streams of the old set
  // end here.
  delete randomStreams;
  randomStreams = new GameRandomStreams;
  return true;
}

bool shutdownAllRandomStreams() {
  delete randomStreams;
  randomStreams = nullptr;
  return true;
}

bool resetAllRandomStreamsSeeds() {
  if (!randomStreams) return true;
  // Runs before the option is looked at, so the fixed start state stands whenever the clock is not
  // used.
  randomStreams->resetAllSeeds();
  if (CmdLine::Exist("-useRandomSeed")) {
    // Each copy of a networked game would read its own clock and lose step at once.
    const GameSettings* settings = GameSettings::Instance();
    // Rubric 3 is the networked case. Without settings the game counts as not networked, and the
    // clock seeds the streams.
    if (settings && settings->getGameRubric() == 3) {
      dbTracef("-useRandomSeed is ignored in a networked game");
    } else {
      randomStreams->setAllSeeds(static_cast<uint32_t>(std::time(nullptr)));
    }
  }
  return true;
}

bool saveAllRandomStreams(SaveGameData* data, SaveType type) {
  return randomStreams ? randomStreams->save(data, type) : true;
}

bool restoreAllRandomStreams(SaveGameData* data) {
  // The old set leaves the named-interface registry before the new one takes the name.
  delete randomStreams;
  randomStreams = new GameRandomStreams;
  // The new set stays current even when this fails; the old one is already gone.
  return randomStreams->restore(data);
}

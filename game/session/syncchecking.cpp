/*
 * Computes a number each frame that stands for the state of the world, so that copies of a game
 * can compare theirs. process may first draw from the sync random stream on a chosen frame, then
 * check picks the method by level: a running sum over ships, awake objects and save tokens, or the
 * CRC of a complete deterministic save. In multiplayer those saves are kept for the last few
 * frames in m_history, and dumpOutOfSync writes them out beside a fresh save. startupInGame must
 * run after the set-up is known, because reset puts the checker back to single-player defaults.
 */
#include "game/session/syncchecking.h"

#include <bit>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "app/gamesettings.h"
#include "app/savegame/gameio.h"
#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "game/players/gamerandom.h"
#include "game/players/player.h"
#include "game/world/itweak.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"
#include "base/cmdline.h"

SyncChecking* g_syncChecking = nullptr;

namespace {

SyncChecking::BuildQueueSum g_buildQueueSum = nullptr;

constexpr int32_t SyncRubricMultiplayer = 3;
constexpr std::size_t ComputerNameCap = 32;

// Floats are compared by their exact bits, so a difference in the last bit shows. Adding the bits
// as unsigned integers wraps on overflow and gives the same result everywhere.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }
uint32_t positionBits(const Sob& sob) {
  const vector3& p = sob.getPosition();
  return bits(p.x) + bits(p.y) + bits(p.z);
}

// One ship's share; c is the running counter, advanced by one.
uint32_t shipSum(const Sob& ship, uint32_t& c) {
  // The position is mixed with c and everything else with c + 1. A first ship with c = 1 uses 1
  // and 2 and leaves c at 2, so the next uses 2 and 3. The counter makes the sum depend on the
  // order in which ships are visited.
  const uint32_t c2 = c + 1;
  uint32_t sum = c ^ positionBits(ship);
  sum += c2 ^ bits(ship.getCurrentHealth());
  const matrix3& m = ship.getCoordSys();
  uint32_t orientation = 0;
  for (float element : m.m) orientation += bits(element);
  sum += c2 ^ orientation;
  if (g_buildQueueSum != nullptr) sum += g_buildQueueSum(ship, c2);
  sum += c2 ^ ship.getSobID().getID();
  c = c2;
  return sum;
}

uint32_t hashToken(const char* token) {
  uint32_t h = 0;
  // The cast to signed char fixes the sign of characters above 127, which plain char leaves to the
  // platform. For "ab" the steps give 97, then 98 + 97 * 31 = 3105.
  for (const char* ch = token; *ch != '\0'; ++ch) h = static_cast<uint32_t>(static_cast<signed char>(*ch)) + h * 31;
  return h;
}

// Save tokens are the classes' constant names, so a few dozen addresses stand for every object of
// a battle: each is hashed once, then found by its address.
uint32_t tokenHash(const char* token) {
  struct Entry {
    const char* token = nullptr;
    uint32_t hash = 0;
  };
  static Entry cache[256];
  // The low three address bits are dropped and the next eight pick the slot, so addresses 2048
  // bytes apart share one. The newcomer then replaces the old entry and is hashed again, which
  // costs time but never changes the value. Only the text enters the result, so addresses may
  // differ between machines.
  Entry& entry = cache[(reinterpret_cast<uintptr_t>(token) >> 3) & 255u];
  if (entry.token != token) entry = {token, hashToken(token)};
  return entry.hash;
}

}  // namespace

// Defined here, where SaveGameData is a complete type, because the unique_ptr member needs that to
// delete it.
SyncCheckObj::SyncCheckObj() = default;
SyncCheckObj::~SyncCheckObj() = default;

void SyncChecking::SetBuildQueueSum(BuildQueueSum sum) { g_buildQueueSum = sum; }

SyncChecking::SyncChecking() {
  setLevel(GameSettings::Started() ? GameSettings::Instance()->getSyncCheckingLevel() : SCL_Minimal);
  reset();
}

SyncChecking::~SyncChecking() { reset(); }

void SyncChecking::setLevel(int32_t level) { m_level = isLevelValid(level) ? SyncCheckingLevel(level) : SCL_Minimal; }

void SyncChecking::reset() {
  int frame = -1;
  // Minus one stands for no chosen frame, both when the option is absent and in the test in
  // process.
  m_outOfSyncFrame = CmdLine::Get("outOfSync", frame) ? frame : -1;
  m_historyLength = 3;
  m_bufferSize = 50;
  m_multiplayer = false;
  m_history.clear();
  m_single.save.reset();
}

void SyncChecking::startupInGame() {
  GameSettings* settings = GameSettings::Started() ? GameSettings::Instance() : nullptr;
  // Multiplayer and level are settled first because the test below depends on both.
  m_multiplayer = settings != nullptr && settings->getGameRubric() == SyncRubricMultiplayer;
  if (settings != nullptr) {
    m_bufferSize = settings->getSyncCheckingBufferSize();
    setLevel(settings->getSyncCheckingLevel());
  }
  // A single-player game at level 2 or above gets its save object here; syncCheckingExtreme later
  // replaces it at each check.
  if (!m_multiplayer && m_level >= SCL_ExtremeText && !m_single.save) {
    const SaveStreamType type = m_level == SCL_ExtremeCRC ? SST_MemoryCRC : SST_Memory;
    const auto mode = m_level == SCL_ExtremeText ? SSWM_Text : SaveStreamWriteMode(getSaveMode());
    m_single.save = std::make_unique<SaveGameData>(nullptr, SM_Write, type, mode);
  }
}

uint32_t SyncChecking::process() {
  const uint32_t frame = universe != nullptr ? universe->getFrameCount() : 0;
  // The -1 test comes first, since cast to unsigned it would be a real frame number, 4294967295.
  // The draw precedes check so that this frame's value is taken after it.
  if (m_outOfSyncFrame != -1 && uint32_t(m_outOfSyncFrame) == frame && randomStreams != nullptr)
    randomStreams->m_syncRandom.hashRandom();
  return check();
}

uint32_t SyncChecking::check() {
  switch (m_level) {
    case SCL_None:
      return 0;
    case SCL_Minimal:
      // The random streams stay out of the level 1 value.
      return syncCheckingMinimal(true);
    default:
      return syncCheckingExtreme();
  }
}

uint32_t SyncChecking::syncCheckingMinimal(bool noRandom) {
  uint32_t sum = 0;
  if (universe != nullptr) {
    uint32_t c = 1;
    for (uint32_t p = 0; p < universe->playerCount(); ++p) {
      Player* player = universe->getPlayer(static_cast<int>(p));
      if (player == nullptr) continue;
      // Sleeping ships come before awake ones and c runs on across players. A ship that sleeps on
      // one copy and is awake on another can therefore change the sum even when its state is
      // equal.
      for (Sob* ship : player->getSleepingShips()) sum += shipSum(*ship, c);
      for (Sob* ship : player->getAwakeShips()) sum += shipSum(*ship, c);
    }
    uint32_t d = 1;
    uint32_t i = 0;
    for (Sob* sob : universe->getAwakeSobs()) {
      // Way points are the interface's: a path being drawn on one machine only.
      if (sob->getSobType() == SobType::Waypoint) continue;
      // For a second object with id 7, d is 2 and i is 1: the first term is 2 ^ 7 = 5 and its
      // position is mixed with 3. Skipped way points advance neither counter, so drawing a path
      // leaves the sum unchanged.
      const uint32_t d2 = d + 1;
      sum += d ^ (i * sob->getSobID().getID());
      sum += d2 ^ positionBits(*sob);
      d = d2;
      ++i;
    }
  }
  if (!noRandom && randomStreams != nullptr) sum += randomStreams->getChecksum();
  if (universe != nullptr) sum += universe->getFrameCount();
  if (ITweak::i() != nullptr) sum += ITweak::i()->GetSyncToken();
  uint32_t e = 1;
  for (auto it = SaveObject::s_listBegin(); it != SaveObject::s_listEnd(); ++it) {
    // Objects outside the deterministic set are skipped before e advances, so their number and
    // place in the list do not matter.
    if (!(*it)->isDeterministic()) continue;
    sum += e ^ tokenHash((*it)->saveToken());
    ++e;
  }
  return sum;
}

uint32_t SyncChecking::syncCheckingExtreme() {
  SyncCheckObj* check = &m_single;
  if (m_multiplayer) {
    m_history.push_back(std::make_unique<SyncCheckObj>());
    check = m_history.back().get();
  }
  // The old save is released before the next is made, so single-player checks do not hold two
  // whole saves at once.
  check->save.reset();
  const bool host = true;  // the networked host's role arrives with the peer-to-peer transport
  const SaveStreamType type = m_level != SCL_ExtremeCRC ? SST_Memory : host ? SST_MemoryCRC : SST_CRC;
  const auto mode = m_level == SCL_ExtremeText ? SSWM_Text : SSWM_Binary;
  check->save = std::make_unique<SaveGameData>(nullptr, SM_Write, type, mode);
  // Stays zero when there is no GameIO or the save could not be generated.
  uint32_t value = 0;
  if (GameIO::i() != nullptr && GameIO::i()->generateSaveGame(check->save.get(), ST_Deterministic))
    value = check->save->getInfo().crc;
  const int32_t frame = universe != nullptr ? static_cast<int32_t>(universe->getFrameCount()) : 0;
  // The frame must be set before the trimming, which reads it. At frame 100 with a length of 3,
  // entries before 97 go; the newest always stays, so check remains valid.
  check->frame = frame;
  while (!m_history.empty() && m_history.front()->frame < frame - m_historyLength) m_history.pop_front();
  return value;
}

std::deque<int32_t> SyncChecking::historyFrames() const {
  std::deque<int32_t> frames;
  for (const auto& check : m_history) frames.push_back(check->frame);
  return frames;
}

std::string SyncChecking::ComputerName() {
  // A name from the environment must not steer the dump outside its folder.
  const char* env = std::getenv("COMPUTERNAME");
  std::string name;
  // The cap counts kept characters, not those read. "PC/../x" becomes "PC..x", and an unset
  // variable gives an empty name.
  for (const char* p = env != nullptr ? env : ""; *p != '\0' && name.size() < ComputerNameCap; ++p) {
    // isalnum is undefined for negative values, hence the unsigned char.
    const unsigned char ch = static_cast<unsigned char>(*p);
    if (std::isalnum(ch) || ch == '.' || ch == '_' || ch == '-') name += static_cast<char>(ch);
  }
  return name;
}

void SyncChecking::dumpOutOfSync() {
  const long frame = universe != nullptr ? static_cast<long>(universe->getFrameCount()) : 0;
  const std::string host = ComputerName();
  char path[256];
  std::snprintf(path, sizeof(path), "sync:sync-%08ld-saveDetGameOutOfSync-%s.sav", frame, host.c_str());
  if (GameIO::i() == nullptr || GameIO::i()->saveGame(path, ST_Deterministic) != 0)
    dbTracef("SyncChecking: '%s' not written", path);
  // At frame 120 with a length of 3 this looks for 120, 119 and 118. Early in a game it stops
  // below frame 0. A single-player game has no history, so only the save above is written.
  for (int32_t k = 0; k < m_historyLength; ++k) {
    const long f = frame - k;
    if (f < 0) break;
    for (const auto& check : m_history) {
      if (check->frame != f || !check->save) continue;
      std::snprintf(path, sizeof(path), "sync:sync-%08ld-%s.txt", f, host.c_str());
      if (!check->save->writeToDisk(path)) dbTracef("SyncChecking: '%s' not written", path);
    }
  }
}

/*
 * Gives the parts of one computer player a log, a clock and random numbers, and chains the saving
 * of two of its managers. Messages are put into a fixed buffer, then stamped with time and player
 * index by one writer. Clock and random draw each ask a replacement function shared by all
 * computer players first. Saving and restoring run through a table with a single callback row.
 */
#include "game/ai/cpucommon.h"

#include <cstdarg>
#include <cstdio>

#include "app/savegame/savegamedata.h"
#include "game/ai/cpufleetcommand.h"
#include "game/ai/cpumanagers.h"
#include "game/ai/cpuresourcemanager.h"
#include "game/players/player.h"
#include "game/players/gamerandom.h"
#include "game/world/universe.h"

// The row's field is the record itself (offset 0): the callbacks reach its managers.
const SaveData CpuCommon::kSaveRows[1] = {
    {"cpuComponents", 1, 0, 0, SK_Callback, 0, &CpuCommon::saveComponents, &CpuCommon::restoreComponents},
};

namespace {
float (*s_clock)() = nullptr;
uint32_t (*s_testDraw)() = nullptr;
}  // namespace

// Reads only self's ally mask, so the answer can differ when the two are swapped. Bit n stands for
// player index n: a mask of 4 makes player 2 an ally. Indices outside 0 to 15 are never allied,
// except to themselves.
bool CpuIsAllied(const Player* self, const Player* other) {
  if (self == nullptr || other == nullptr) return false;
  if (other == self) return true;
  const int index = other->getPlayerIndex();
  return index >= 0 && index < 16 && (self->getAllies() & (1u << index)) != 0;
}

void CpuCommon::setGameTimeForTests(float (*clock)()) { s_clock = clock; }
void CpuCommon::setRandomDrawForTests(uint32_t (*draw)()) { s_testDraw = draw; }

uint32_t CpuCommon::random() {
  if (s_testDraw != nullptr) return s_testDraw();
  return m_random != nullptr ? m_random->hashRandom() : 0;
}

void CpuCommon::aiprintf(const char* format, ...) {
  if (!m_log.IsOpened()) return;
  char message[kMessageSize];
  va_list args;
  va_start(args, format);
  // A message longer than 1023 characters is cut here, not written past the buffer.
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  writeLine(message);
}

void CpuCommon::aitrace(const char* text) {
  if (!m_log.IsOpened() || text == nullptr) return;
  char message[kMessageSize];
  std::snprintf(message, sizeof message, "%s", text);
  writeLine(message);
}

float CpuCommon::gameTime() {
  return s_clock != nullptr ? s_clock() : universe != nullptr ? universe->getTotalTime() : 0.0f;
}

// A game time of 3725.9 is cut to 3725 seconds and printed as 1, 2 and 5. A negative time prints
// as zeros, a missing player as -1.
void CpuCommon::writeLine(const char* message) {
  const float total = gameTime();
  const int seconds = total > 0.0f ? static_cast<int>(total) : 0;
  m_log.printf("%2d:%2d:%2d(%d): %s", seconds / 3600, seconds / 60 % 60, seconds % 60,
               m_player != nullptr ? static_cast<int>(m_player->getPlayerIndex()) : -1, message);
}

bool CpuCommon::save(SaveGameData* data, SaveType type) { return saveDescribed(data, type, "CpuCommon", kSaveRows, 1); }

bool CpuCommon::restore(SaveGameData* data) { return restoreDescribed(data, "CpuCommon", kSaveRows, 1); }

// A null manager is skipped and counts as success. restoreComponents skips by the same test and in
// the same order, so reading matches writing when the same managers exist both times.
bool CpuCommon::saveComponents(void* field, SaveGameData* data, SaveType type) {
  auto* common = static_cast<CpuCommon*>(static_cast<Saveable*>(field));
  if (common->m_fleetCommand != nullptr && !data->writeSaveable("fleetCommand", common->m_fleetCommand, type)) return false;
  return common->m_resourceManager == nullptr || data->writeSaveable("resourceManager", common->m_resourceManager, type);
}

bool CpuCommon::restoreComponents(void* field, SaveGameData* data) {
  auto* common = static_cast<CpuCommon*>(static_cast<Saveable*>(field));
  if (common->m_fleetCommand != nullptr && !data->readSaveable("fleetCommand", common->m_fleetCommand)) return false;
  return common->m_resourceManager == nullptr || data->readSaveable("resourceManager", common->m_resourceManager);
}

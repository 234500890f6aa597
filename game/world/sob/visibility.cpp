#include "game/world/sob/visibility.h"

#include <algorithm>

namespace {

Visibility::CloakBreaker s_cloakBreaker = nullptr;
Visibility::PlayerSlots s_playerSlots = nullptr;
// Player slots while the game settings have not installed theirs.
constexpr unsigned kDefaultPlayerSlots = 8;

}  // namespace

Visibility::Visibility() : Visibility(s_playerSlots ? s_playerSlots() : kDefaultPlayerSlots) {}

Visibility::Visibility(unsigned players) : m_cloakLevel(players, 0.0f), m_detectionLevel(players, 0.0f), m_visiblity(players, 0) {}

void Visibility::SetCloakBreaker(CloakBreaker breaker) { s_cloakBreaker = breaker; }
void Visibility::SetPlayerSlots(PlayerSlots slots) { s_playerSlots = slots; }

void Visibility::secondarySensorsSpot(unsigned player) {
  if (m_visiblity[player] < 1) m_visiblity[player] = 1;
}

void Visibility::detectByPlayer(unsigned player, float level) {
  m_detectionLevel[player] = std::max(m_detectionLevel[player], level);
}

void Visibility::cloakByPlayer(unsigned player, float level) {
  for (float& cloak : m_cloakLevel) cloak = std::max(cloak, level);
  detectByPlayer(player, level);
}

bool Visibility::isCloaked() const {
  return std::any_of(m_cloakLevel.begin(), m_cloakLevel.end(), [](float c) { return c > 0.0f; });
}

void Visibility::clearAll() {
  std::fill(m_visiblity.begin(), m_visiblity.end(), 0);
  std::fill(m_detectionLevel.begin(), m_detectionLevel.end(), 0.0f);
  clearCloaking();
}

void Visibility::clearVisibilityAndDetectionBy(unsigned player) {
  m_visiblity[player] = 0;
  m_detectionLevel[player] = 0.0f;
}

void Visibility::clearCloaking() { std::fill(m_cloakLevel.begin(), m_cloakLevel.end(), 0.0f); }

void Visibility::finaliseVisibilityForThisUpdate() {
  const unsigned n = std::min<unsigned>(s_playerSlots ? s_playerSlots() : kDefaultPlayerSlots, getPlayerCount());
  Sob* managed = m_managedSobID.getSobPtr();
  if (managed && s_cloakBreaker && s_cloakBreaker(managed)) std::fill_n(m_cloakLevel.begin(), n, 0.0f);
  for (unsigned j = 0; j < n; ++j) {
    if (m_cloakLevel[j] > 0.0f && m_detectionLevel[j] < m_cloakLevel[j]) m_visiblity[j] = 0;
  }
}

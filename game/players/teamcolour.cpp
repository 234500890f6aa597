/*
 * Holds one team's colours and texture names, with a checksum over the part made of base colour,
 * stripe colour and badge. The setters keep two rules: the trail colour is clamped and the burn
 * colour copies it, and the checksum is computed again whenever something it covers may have
 * changed. Saving and restoring go through one row table, after which postRestore brings a loaded
 * object back under the same rules.
 */
#include "game/players/teamcolour.h"

#include <cstddef>

#include "app/savegame/savegamedata.h"
#include "core/crc.h"
#include "core/debug.h"
#include "game/players/teamcolourregistry.h"
#include "game/players/upcalls.h"

namespace {
vector4 Clamped(vector4 colour) {
  playersUpCalls().clampTrailColour(colour);
  return colour;
}
}  // namespace

// The row count 7 is repeated in save and restore, so a new row must raise it there too. The
// 16-byte rows are vectors of four floats.
const SaveData TeamColour::kRows[7] = {
    VR2_SAVE_ROW(TeamColour, m_teamBaseColour, 1, 16, SK_Records, 0),
    VR2_SAVE_ROW(TeamColour, m_teamStripeColour, 1, 16, SK_Records, 0),
    VR2_SAVE_ROW(TeamColour, m_teamTrailColour, 1, 16, SK_Records, 0),
    VR2_SAVE_ROW(TeamColour, m_burnColour, 1, 16, SK_Records, 0),
    VR2_SAVE_ROW(TeamColour, m_crc, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(TeamColour, m_badgeTextureName, 1, 0, SK_Strings, 0),
    VR2_SAVE_ROW(TeamColour, m_trailColourTextureName, 1, 0, SK_Strings, 0),
};

TeamColour::TeamColour(int slot, bool listed) : SaveObject(listed) {
  SlotDefaults defaults;
  playersUpCalls().teamColourSlotDefaults(slot, &defaults);
  m_teamBaseColour = defaults.base;
  m_teamStripeColour = defaults.stripe;
  m_teamTrailColour = Clamped(defaults.trail);
  m_burnColour = m_teamTrailColour;
  m_badgeTextureName = defaults.badge;
  computeCRC();
  setTrailColourTexture(defaults.trailTexture.c_str());
}

TeamColour::TeamColour(SaveGameData*) : SaveObject(true) {}

TeamColour::~TeamColour() { TeamColourRegistry::forgetUnadopted(this); }

TeamColour::TeamColour(const TeamColour& other) : SaveObject(true) { *this = other; }

// The checksum is copied, not computed, because everything it covers is copied unchanged.
TeamColour& TeamColour::operator=(const TeamColour& other) {
  if (this == &other) return *this;
  m_teamBaseColour = other.m_teamBaseColour;
  m_teamStripeColour = other.m_teamStripeColour;
  m_teamTrailColour = Clamped(other.m_teamTrailColour);
  m_burnColour = m_teamTrailColour;
  m_crc = other.m_crc;
  m_badgeTextureName = other.m_badgeTextureName;
  m_trailColourTextureName = other.m_trailColourTextureName;
  return *this;
}

void TeamColour::setTeamColours(const vector4& base, const vector4& stripe) {
  m_teamBaseColour = base;
  m_teamStripeColour = stripe;
  computeCRC();
}

void TeamColour::setTrailColour(const vector4& colour) {
  m_teamTrailColour = Clamped(colour);
  m_burnColour = m_teamTrailColour;
}

void TeamColour::setBadgeTexture(const char* name) {
  std::string found = name ? name : "";
  // The lookup may rewrite found, and that form is kept. If nothing is found the previous badge
  // stays; a null name is looked up as an empty one.
  if (playersUpCalls().badgeTextureFound(found.c_str(), &found)) m_badgeTextureName = found;
  computeCRC();
}

void TeamColour::setTrailColourTexture(const char* name) {
  if (name == nullptr || *name == '\0') return;
  if (playersUpCalls().trailColourTextureFound(name)) m_trailColourTextureName = name;
}

// Hashes the bytes of eight floats, 32 in all, and then the badge name. Their order is part of the
// result. Trail colour and trail texture are left out, so their setters need not call this.
void TeamColour::computeCRC() {
  CRC crc;
  const float values[8] = {m_teamBaseColour.x,   m_teamBaseColour.y,   m_teamBaseColour.z,   m_teamBaseColour.w,
                           m_teamStripeColour.x, m_teamStripeColour.y, m_teamStripeColour.z, m_teamStripeColour.w};
  crc.AddValues(values, sizeof values);
  crc.AddValues(m_badgeTextureName.data(), m_badgeTextureName.size());
  m_crc = crc.GetCRC();
}

bool TeamColour::save(SaveGameData* data, SaveType type) { return saveDescribed(data, type, "TeamColour", kRows, 7); }

bool TeamColour::restore(SaveGameData* data) { return restoreDescribed(data, "TeamColour", kRows, 7); }

void TeamColour::postRestore() {
  // A badge saved under a name that no longer loads gives way to the default badge.
  if (!m_badgeTextureName.empty()) {
    std::string found = m_badgeTextureName;
    if (playersUpCalls().badgeTextureFound(found.c_str(), &found)) {
      m_badgeTextureName = found;
    } else {
      dbTracef("TeamColour: the restored badge '%s' does not load; the default badge is drawn", m_badgeTextureName.c_str());
      m_badgeTextureName.clear();
    }
  }
  // Runs after the badge is settled, because the lookup may have changed or cleared the name; the
  // result replaces the restored checksum.
  computeCRC();
  m_teamTrailColour = Clamped(m_teamTrailColour);
  m_burnColour = m_teamTrailColour;
}

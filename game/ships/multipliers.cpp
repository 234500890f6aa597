#include "game/ships/multipliers.h"

#include <cstddef>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "core/prefetch.h"
#include "game/world/itweak.h"
#include "base/tkstring.h"

namespace {

// Index = MultiplierType; entry 0 has no name.
const char* const kNames[NUMBER_MultiplierTypes] = {
    nullptr,
    "MAXHEALTH",
    "SPEED",
    "BUILDSPEED",
    "SHIPHOLDREPAIRSPEED",
    "HEALTHREGENERATIONRATE",
    "WEAPONACCURACY",
    "WEAPONDAMAGE",
    "SHIELDREGENERATIONRATE",
    "MAXSHIELD",
    "HYPERSPACERECOVERYTIME",
    "HYPERSPACETIME",
    "HYPERSPACECOST",
    "HYPERSPACEABORTDAMAGE",
    "CAPTURE",
    "SENSORDISTORTION",
    "CLOAKINGTIME",
    "CLOAKINGSTRENGTH",
    "CLOAKDETECTION",
    "MAXSPEED",
    "VISUALRANGE",
    "PRIMARYSENSORSRANGE",
    "SECONDARYSENSORSRANGE",
    "DUSTCLOUDSENSITIVITY",
    "NEBULASENSITIVITY",
    "RESOURCECOLLECTIONRATE",
    "RESOURCEDROPOFFRATE",
    "RESOURCECAPACITY",
    "DEFENSEFIELDTIME",
};

// The containers whose temporary factors may differ from 1 since the last reset; every other
// live container holds 1 in each already. The step's reset visits these alone (it does the same
// to each, so the order of the list is nobody's concern).
std::vector<MultiplierContainer*>& markedContainers() {
  static std::vector<MultiplierContainer*> list;
  return list;
}

}  // namespace

MultiplierType getMultiplierTypeFromString(const char* name) {
  if (name == nullptr) return MT_None;
  // The names are all capitals, so a case-blind match is a match of the upper-cased text.
  for (int32_t i = 1; i < NUMBER_MultiplierTypes; ++i)
    if (lstrcmpi(name, kNames[i]) == 0) return static_cast<MultiplierType>(i);
  return MT_None;
}

const char* multiplierTypeName(int32_t type) {
  return (type > 0 && type < NUMBER_MultiplierTypes) ? kNames[type] : nullptr;
}

const SaveData MultiplierContainer::kSaveRows[1] = {
    VR2_SAVE_ROW(MultiplierContainer, m_multipliers, NUMBER_MultiplierTypes, sizeof(Pair), SK_Records,
                 SDF_Deterministic),
};

MultiplierContainer::MultiplierContainer() = default;

// A marked container that dies leaves the list: its own place, filled by the last entry,
// rather than a search and a shift of the whole list.
MultiplierContainer::~MultiplierContainer() {
  if (m_markedSlot == kUnmarked) return;
  auto& list = markedContainers();
  MultiplierContainer* last = list.back();
  list[m_markedSlot] = last;
  last->m_markedSlot = m_markedSlot;
  list.pop_back();
}

void MultiplierContainer::markTemporaries() {
  m_allOne = false;
  if (m_markedSlot != kUnmarked) return;
  auto& list = markedContainers();
  m_markedSlot = list.size();
  list.push_back(this);
}

void MultiplierContainer::addTemporaryMultiplier(MultiplierType type, float factor) {
  markTemporaries();
  float& temporary = m_multipliers[slot(type)].temporary;
  temporary *= factor;
  if (const ITweak* tweak = ITweak::i()) {
    const float cap = tweak->multiplierCap.caps[slot(type)];
    if (temporary > cap) temporary = cap;
  }
}

void MultiplierContainer::cleanAllTemporaryMultipliers() {
  // The containers lie in their ships, apart in memory: each is asked for some entries ahead
  // of its turn (its place is known from the list alone), so the writes do not wait one by one.
  constexpr std::size_t kAhead = 8;
  std::vector<MultiplierContainer*>& list = markedContainers();
  const std::size_t count = list.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) PrefetchBytes<1>(list[i + kAhead]->m_multipliers.data(), sizeof(m_multipliers));
    MultiplierContainer* c = list[i];
    bool basesOne = true;
    for (Pair& p : c->m_multipliers) {
      p.temporary = 1.0f;
      basesOne = basesOne && p.base == 1.0f;
    }
    c->m_allOne = basesOne;
    c->m_markedSlot = kUnmarked;
  }
  list.clear();
}

bool MultiplierContainer::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "MultiplierContainer", kSaveRows, 1);
}

bool MultiplierContainer::restore(SaveGameData* data) {
  // The image's temporary factors, whole or in part, may be other than 1.
  markTemporaries();
  return restoreDescribed(data, "MultiplierContainer", kSaveRows, 1);
}

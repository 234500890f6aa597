/*
 * Keeps three lists indexed by player slot (level, cloak, detection) and applies the rule that
 * joins them: a cloak stronger than a player's detection sets that player's level to 0. During
 * play the levels change through setLevel, which reports each crossing of zero to the
 * attackability bookkeeping. A load writes the lists directly, so restore reports a change itself
 * and then checks that the lists agree in length. Cloaks and loads also raise a program-wide flag
 * that lets callers skip cloak work until it is needed.
 */
#include "game/world/sob/visibility.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstddef>
#include <new>
#include <type_traits>

#include "app/savegame/savegamedata.h"
#include "core/fixedalloc.h"
#include "game/world/sob/sob.h"
#include "game/world/upcalls.h"

namespace {

Visibility::PlayerSlots s_playerSlots = nullptr;
// Player slots while the game settings have not installed theirs.
constexpr unsigned kDefaultPlayerSlots = 8;

}  // namespace

// The slot count is read once, when the record is made; a later change of the setting does not
// resize it.
Visibility::Visibility() : Visibility(s_playerSlots ? s_playerSlots() : kDefaultPlayerSlots) {}

Visibility::Visibility(unsigned players) {
  m_cloakLevel.resize(players, 0.0f);
  m_detectionLevel.resize(players, 0.0f);
  m_visiblity.resize(players, 0);
}

void Visibility::setPlayerSlotsForTests(PlayerSlots slots) { s_playerSlots = slots; }

void Visibility::secondarySensorsSpot(unsigned player) {
  if (m_visiblity[player] < 1) setLevel(player, 1);
}

void Visibility::detectByPlayer(unsigned player, float level) {
  // The strongest detection counts, so a weaker detector asked later does not lower it.
  m_detectionLevel[player] = std::max(m_detectionLevel[player], level);
}

void Visibility::cloakByPlayer(unsigned player, float level) {
  // Raised whatever the level is, so the flag may be up without a cloak.
  s_cloaksRaised = true;
  for (float& cloak : m_cloakLevel) cloak = std::max(cloak, level);
  // Equal detection is enough to see through a cloak. If player 2 cloaks an uncloaked object at
  // 0.5, every slot gets cloak 0.5 and slot 2 also detection 0.5, so the later finalising leaves
  // player 2's level alone.
  detectByPlayer(player, level);
}

bool Visibility::isCloaked() const {
  return std::any_of(m_cloakLevel.begin(), m_cloakLevel.end(), [](float c) { return c > 0.0f; });
}

void Visibility::clearAll() {
  // Levels go through setLevel so that each drop to 0 is noted; the other two lists have no such
  // note and are filled directly.
  for (unsigned j = 0; j < getPlayerCount(); ++j) setLevel(j, 0);
  std::fill(m_detectionLevel.begin(), m_detectionLevel.end(), 0.0f);
  clearCloaking();
}

void Visibility::clearVisibilityAndDetectionBy(unsigned player) {
  setLevel(player, 0);
  m_detectionLevel[player] = 0.0f;
}

void Visibility::noteTurned() const {
  if (Sob* managed = m_managedSobID.getSobPtr()) {
    managed->noteVisibilityCrossing();
  } else {
    AttackabilityChanges::note();
  }
}

void Visibility::clearCloaking() { std::fill(m_cloakLevel.begin(), m_cloakLevel.end(), 0.0f); }

void Visibility::finaliseVisibilityForThisUpdate() {
  // A loaded record keeps its saved number of slots, which may differ from the game's; the smaller
  // count keeps the index inside the lists.
  const unsigned n = std::min<unsigned>(s_playerSlots ? s_playerSlots() : kDefaultPlayerSlots, getPlayerCount());
  Sob* managed = m_managedSobID.getSobPtr();
  // Must come before the loop: with the cloaks at 0 no level is taken away in this update.
  if (managed && worldUpCalls().breaksCloak(managed)) std::fill_n(m_cloakLevel.begin(), n, 0.0f);
  for (unsigned j = 0; j < n; ++j) {
    // With cloak 0.5, detection 0.3 hides the object and detection 0.5 does not. The cloak itself
    // stays for the next update.
    if (m_cloakLevel[j] > 0.0f && m_detectionLevel[j] < m_cloakLevel[j]) setLevel(j, 0);
  }
}

namespace {

// A vector of 32-bit values: the count, then each value.
template <class T>
bool SaveValues(void* field, SaveGameData* data, SaveType) {
  // The loader checks the remaining save against four bytes per entry, so both sides depend on
  // this size.
  static_assert(sizeof(T) == 4);
  const auto& values = *static_cast<const Visibility::PerPlayer<T>*>(field);
  SaveStream& s = *data->stream();
  s.Write(static_cast<unsigned int>(values.size()));
  for (const T& v : values) {
    if constexpr (std::is_same_v<T, float>) {
      s.Write(v);
    } else {
      s.Write(static_cast<unsigned int>(v));
    }
  }
  return true;
}

template <class T>
bool LoadValues(void* field, SaveGameData* data) {
  auto& values = *static_cast<Visibility::PerPlayer<T>*>(field);
  SaveStream& s = *data->stream();
  unsigned int count = 0;
  if (!s.Read(count)) return false;
  // Checked before the loop, so a damaged count cannot make the list grow far beyond what the save
  // can hold.
  if (!s.canHold(count, 4)) return data->fail("A visibility list of %u entries is longer than the save", count);
  // Drops the constructor's zeros, so the list ends with the saved number of entries. A read that
  // fails midway leaves it partly filled.
  values.resize(0);
  for (unsigned int i = 0; i < count; ++i) {
    if constexpr (std::is_same_v<T, float>) {
      float v = 0.0f;
      if (!s.Read(v)) return false;
      values.push_back(v);
    } else {
      unsigned int v = 0;
      if (!s.Read(v)) return false;
      values.push_back(static_cast<T>(v));
    }
  }
  return true;
}

}  // namespace

const SaveData Visibility::kSaveRows[4] = {
    VR2_SAVE_ROW(Visibility, m_cloakLevel, 1, 0, SK_Callback, SDF_Deterministic, &SaveValues<float>, &LoadValues<float>),
    VR2_SAVE_ROW(Visibility, m_detectionLevel, 1, 0, SK_Callback, SDF_Deterministic, &SaveValues<float>,
                 &LoadValues<float>),
    VR2_SAVE_ROW(Visibility, m_visiblity, 1, 0, SK_Callback, SDF_Deterministic, &SaveValues<VisibilityLevel>,
                 &LoadValues<VisibilityLevel>),
    VR2_SAVE_ROW(Visibility, m_managedSobID, 1, 4, SK_SobID, SDF_Deterministic),
};

bool Visibility::save(SaveGameData* data, SaveType type) { return saveDescribed(data, type, "Visibility", kSaveRows, 4); }

bool Visibility::restore(SaveGameData* data) {
  // The rows overwrite levels without setLevel, so no crossing is noted one by one; this general
  // note stands in for them.
  AttackabilityChanges::note();
  const bool restored = restoreDescribed(data, "Visibility", kSaveRows, 4);
  // Whatever was read, even by a load that fails.
  for (float cloak : m_cloakLevel) {
    // Compares bits because -0 equals 0 as a float, yet clearing would still change it to +0.
    if (std::bit_cast<uint32_t>(cloak) != 0u) s_cloaksRaised = true;
  }
  if (!restored) return false;
  // The three lists index the same player slots.
  if (m_cloakLevel.size() != m_visiblity.size() || m_detectionLevel.size() != m_visiblity.size()) {
    return data->fail("The saved visibility lists differ in length (%u, %u, %u)", m_cloakLevel.size(),
                      m_detectionLevel.size(), m_visiblity.size());
  }
  return true;
}

// Made at program start and never destroyed, so records of objects of static lifetime can
// still be freed at exit.
static FixedSizeObjAllocator<Visibility, 1000>& s_visibilityPool = *new FixedSizeObjAllocator<Visibility, 1000>;

void* Visibility::operator new(std::size_t size) noexcept {
  // An object of another size, such as a derived class, does not fit the pool's slots. operator
  // delete repeats this test, so memory goes back where it came from. As the function is noexcept,
  // a null result makes the new expression yield null without running the constructor.
  if (size != sizeof(Visibility)) return ::operator new(size, std::nothrow);
  return s_visibilityPool.Allocate();
}

void Visibility::operator delete(void* p, std::size_t size) {
  if (size != sizeof(Visibility)) {
    ::operator delete(p);
    return;
  }
  s_visibilityPool.Deallocate(p);
}

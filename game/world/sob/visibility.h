#pragma once
// Per-player visibility of one space object: how well each player sees it, how strongly it is
// cloaked against each player and how strongly each player has detected the cloak. The fog of
// war rewrites it every update and then finalises it; cloaking raises the cloak levels.
//
// Main thread only; part of the deterministic state.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/savegame/saveobject.h"
#include "core/containers/smallvector.h"
#include "game/world/sob/attackability.h"
#include "game/world/sob/sobid.h"

class Sob;
struct SaveData;

/// 0 not seen, 1 seen by secondary sensors, 2 seen by primary sensors or visually.
using VisibilityLevel = int32_t;

class Visibility : public Saveable {
 public:
  /// One value per player slot, held inside the record up to the usual number of slots: a
  /// target test reads a level of every object it looks at, and a separate block per list
  /// cost it a cache miss each.
  template <typename T>
  using PerPlayer = smallvector<T, 8>;
  /// A number of player slots (the program keeps the default, 8).
  using PlayerSlots = unsigned (*)();

  /// A record with every level 0 for each player slot.
  Visibility();
  explicit Visibility(unsigned players);

  /// While one lives, a level that crosses zero is counted as a change of attackability but
  /// not noted with its object: the one who opened it notes, by noteTurned, each record whose
  /// levels it leaves in another sign than it found them (a refresh that clears every level
  /// and spots again turns few). What passed a filter while it lived is judged whole again
  /// (AttackabilityChanges). Not nested.
  class CrossingsDeferred {
   public:
    CrossingsDeferred() {
      s_deferring = true;
      AttackabilityChanges::beginUnlogged();
    }
    ~CrossingsDeferred() {
      s_deferring = false;
      AttackabilityChanges::endUnlogged();
    }
    CrossingsDeferred(const CrossingsDeferred&) = delete;
    CrossingsDeferred& operator=(const CrossingsDeferred&) = delete;
  };
  /// Notes that a level crossed zero as a change of the attackability of the managed object,
  /// also while crossings are deferred.
  void noteTurned() const;

  /// Test seam: the number of player slots of new records (null: the default).
  static void setPlayerSlotsForTests(PlayerSlots slots);

  void visualSpot(unsigned player) { setLevel(player, 2); }
  void primarySensorsSpot(unsigned player) { setLevel(player, 2); }
  /// Raises the level to 1; a level 2 stays.
  void secondarySensorsSpot(unsigned player);
  void detectByPlayer(unsigned player, float level);
  /// Cloaks the object against every player at least to level; the cloaking player always
  /// detects its own cloak.
  void cloakByPlayer(unsigned player, float level);
  bool isCloaked() const;
  bool isCloakDetected(unsigned player) const { return m_detectionLevel[player] >= m_cloakLevel[player]; }
  /// Every level, detection and cloak to 0.
  void clearAll();
  void clearVisibilityAndDetectionBy(unsigned player);
  void clearCloaking();
  /// After the fog of war's update: a cloak-breaking ship (WorldUpCalls.breaksCloak) decloaks,
  /// and a player who has not
  /// detected a cloak does not see the object.
  void finaliseVisibilityForThisUpdate();
  /// Whether any record may have held a cloak level other than +0 since the program started (a
  /// cloak or a load of one raised it): until then clearCloaking and the finalising change no
  /// record, and the fog of war skips them.
  static bool cloaksRaised() { return s_cloaksRaised; }
  /// Test seam: forgets the raised cloaks; only while every record's cloak levels are +0.
  static void forgetRaisedCloaksForTests() { s_cloaksRaised = false; }

  VisibilityLevel getLevel(unsigned player) const { return m_visiblity[player]; }
  float getCloakLevel(unsigned player) const { return m_cloakLevel[player]; }
  float getDetectionLevel(unsigned player) const { return m_detectionLevel[player]; }
  unsigned getPlayerCount() const { return static_cast<unsigned>(m_visiblity.size()); }
  void setManagedSobID(const SobID& id) { m_managedSobID = id; }

  /// The chunk "Visibility"; all of it is deterministic state. A load takes the saved number
  /// of player slots.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "Visibility"; }

  /// Records allocated by themselves come from a pool of 1000-record blocks.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);

 private:
  static const SaveData kSaveRows[4];

  // Every write of a level: one crossing zero is an attackability change.
  void setLevel(unsigned player, VisibilityLevel level) {
    if ((m_visiblity[player] > 0) != (level > 0)) noteCrossing();
    m_visiblity[player] = level;
  }

  // A level crossed zero: a change of the attackability of the managed object (of every object,
  // when the record manages none), or only counted while crossings are deferred.
  void noteCrossing() const {
    if (s_deferring) return AttackabilityChanges::noteUnlogged();
    noteTurned();
  }
  static inline bool s_deferring = false;

  // A flag of the program, not a count of the records: a record has no room for a mark of its
  // own, and most matches never cloak.
  static inline bool s_cloaksRaised = false;

  PerPlayer<float> m_cloakLevel;
  PerPlayer<float> m_detectionLevel;
  PerPlayer<VisibilityLevel> m_visiblity;
  SobID m_managedSobID;
};

#pragma once
// A world of stand-in ships for the modifier tests: each has the factors and ability marks a
// ship has, applies the effects it is given from its own position (with its own cache when asked), and
// belongs to a player; players 0 and 1 are allies, 2 and 3 their enemies.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/ships/modifiers.h"
#include "game/world/itweak.h"
#include "game/world/upcalls.h"
#include "support/temp_dir.h"
#include "tests/game/world/universe_test.h"

namespace modtest {

inline std::map<const Sob*, int>& Owners() {
  static std::map<const Sob*, int> owners;
  return owners;
}

class FakeShip : public vr2test::WorldSob, public ModifierTarget, public ModifierSource {
 public:
  FakeShip(int player, const vector3& position, const ModifierApplier* effects = nullptr)
      : WorldSob(SobType::Ship, position), m_player(player), m_effects(effects),
        m_cache(effects != nullptr ? effects->size() : 0) {}
  ~FakeShip() override { Owners().erase(this); }

  MultiplierContainer& getMultipliers() override { return m_multipliers; }
  void setTemporaryAbility(AbilityType ability, bool enable) override {
    (enable ? m_granted : m_removed)[ability] = true;
  }
  void removeTemporaryAbilities() override {
    m_granted.fill(false);
    m_removed.fill(false);
  }
  void applyMultipliersAndAbilities() override {
    if (m_effects != nullptr) m_effects->applyModifierEffects(this, m_player, getPosition(), 1.0f, m_useCache ? &m_cache : nullptr);
  }

  int m_player;
  const ModifierApplier* m_effects;
  MultiplierContainer m_multipliers;
  ModifierTargetCache m_cache;
  bool m_useCache = false;
  std::array<bool, NUMBER_AbilityTypes> m_granted{};
  std::array<bool, NUMBER_AbilityTypes> m_removed{};
};

class ModifierWorld : public vr2test::UniverseGame {
 protected:
  void SetUp() override {
    UniverseGame::SetUp();
    Owners().clear();
    WorldUpCalls hooks = worldUpCalls();
    hooks.ownerOf = [](const Sob* sob, int* index) {
      auto it = Owners().find(sob);
      if (it == Owners().end()) return false;
      *index = it->second;
      return true;
    };
    hooks.isAllied = [](int a, int b) { return a >= 0 && b >= 0 && a / 2 == b / 2; };
    setWorldUpCalls(hooks);
  }
  void TearDown() override {
    Owners().clear();
    ITweak::shutdown();
    UniverseGame::TearDown();
  }

  /// An awake ship of player at position (seen by every player), applying effects.
  FakeShip* Ship(int player, const vector3& position, const ModifierApplier* effects = nullptr) {
    auto* ship = new FakeShip(player, position, effects);
    for (unsigned p = 0; p < 4; ++p) ship->getVisibility()->visualSpot(p);
    if (player != kNoOwner) Owners()[ship] = player;
    universe->addAwakeSob(ship);
    return ship;
  }
  /// Loads the tuning from the Lua text as the game's tuning values.
  void Tuning(const std::string& lua) {
    m_tuning.write("scripts/tuning.lua", lua);
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "tuning", 10, FilePathHD::Create(m_tuning.path().c_str(), SM_Read)));
    WorldUpCalls world = worldUpCalls();
    world.multiplierType = &modifierMultiplierType;
    setWorldUpCalls(world);
    ITweak::shutdown();
    ASSERT_TRUE(ITweak::initialize());
    FilePath::RemoveAllAliases();
  }

  static constexpr int kNoOwner = -100;
  vr2test::TempDir m_tuning;
};

}  // namespace modtest

#pragma once
// RenderModelScars: the battle scars of one object drawn through a render model, the scar
// owner its visual keeps. It holds one list of scar handles per joint of the object's dynamic
// hierarchy (made when the object first has one) and the object's BattleScarStats; it hands
// weapon hits to the manager with one target per decal reference mesh of each joint, moves and
// queues its scars each drawn frame, heals them after a repair, and saves its lists with the
// object (the manager saves the scars themselves).
//
// Its handles belong to the manager that was current when they were made: when that manager
// is gone, the lists are emptied rather than read. Main thread only. A fill with scars fails
// (with a message) for an object without a collision mesh; nothing else here fails.

#include <cstdint>
#include <string>
#include <vector>

#include "game/shipfx/battlescarmanager.h"
#include "game/shipfx/battlescarstats.h"
#include "game/view/visuals/battlescarowner.h"

class HierarchyDynamic;
class Sob;

class RenderModelScars final : public BattleScarOwner {
 public:
  /// A new object's scars (restored: lists, health and statistics come from its save).
  RenderModelScars(const Sob* sob, bool restored);
  /// Destroys every scar of every list.
  ~RenderModelScars() override;
  RenderModelScars(const RenderModelScars&) = delete;
  RenderModelScars& operator=(const RenderModelScars&) = delete;

  /// A weapon hit: result Nothing, and nothing asked of the manager, without a hierarchy, a
  /// manager, a triangle cap or a decal reference mesh.
  void onWeaponHit(const char* typeName, const BattleScarManager::DamageInfo& hit, float time, uint64_t sourceId,
                   BattleScarManager::DamageResult& result);
  /// Synthetic hits of the type on random points of the collision mesh until count scars were
  /// made, the caps refuse, or 50 attempts made nothing; false with why set without a
  /// collision mesh.
  bool fillScar(const char* typeName, unsigned long count, std::string* why);
  /// A random hit on the root joint's collision mesh, damage 0; false without one.
  bool genDamageEvent(BattleScarManager::DamageInfo& hit) const;
  /// The integer part of battleScarMaxTriBase + battleScarMaxTriInc × the manager's detail.
  int triangleCap() const;
  /// Moves every list with its joint and queues it for drawing.
  void updateTransformAndVis();

  void updateBattleScars(const Camera& camera, float renderTime) override;
  void onHealthChange() override;
  bool save(SaveGameData* data) const override;
  bool restore(SaveGameData* data) override;
  void postRestore() override;
  void removeAllScars() override;
  void removeBattleScarFX() override;
  void directRender(const Camera& camera) override;

  std::vector<BattleScarManager::HandleList>& lists() { return m_lists; }
  const BattleScarStats& stats() const { return m_stats; }

 private:
  /// The current manager when the lists are its own (emptying them when they are not); null
  /// without a manager.
  BattleScarManager* manager();
  const HierarchyDynamic* hierarchy() const;
  /// One list per joint once the object has a hierarchy.
  void ensureLists(const HierarchyDynamic& hierarchy);
  float maxHealth() const;

  const Sob* m_sob;
  unsigned m_managerId = 0;
  float m_clock = 0.0f;
  float m_lastHealth = 0.0f;
  BattleScarStats m_stats;
  std::vector<BattleScarManager::HandleList> m_lists;
};

/*
 * Resolves family names to list indices for a type's build queue, answers membership queries on
 * those indices, and builds the modifier effects of a defense field's shield.
 */
#include "game/ships/commandstaticinfo.h"

#include <algorithm>

#include "game/defs/familylistmgr.h"

namespace {

// Nothing is appended for a null or unknown name. A known name is appended even if already
// present, so repeats stay in the list.
bool AddIndex(FamilyListMgr::ListIndex list, const char* name, std::vector<uint32_t>& out) {
  if (name == nullptr) return false;
  const int32_t index = FamilyListMgr::instance()->List(list).FindFamilyIndex(name);
  if (index < 0) return false;
  out.push_back(static_cast<uint32_t>(index));
  return true;
}

bool Holds(const std::vector<uint32_t>& list, uint32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// Each factor is compared on its own: a dust factor of 1 with a nebula factor of 0.5 adds just the
// nebula effect. With both at 1 the applier gets no effect.
DefenseFieldShieldStatic::DefenseFieldShieldStatic(float radius, float dustFactor, float nebulaFactor) {
  // A factor of exactly 1 would change nothing.
  if (dustFactor != 1.0f)
    applier.addEffect(std::make_unique<ModifierMultiplier>(MT_DustCloudSensitivity, IT_OwnShipsWithinRadius, AR_Constant,
                                                           dustFactor, dustFactor, radius));
  if (nebulaFactor != 1.0f)
    applier.addEffect(std::make_unique<ModifierMultiplier>(MT_NebulaSensitivity, IT_OwnShipsWithinRadius, AR_Constant,
                                                           nebulaFactor, nebulaFactor, radius));
}

// Build and display families are indexed in separate lists, so an index from one must not be
// looked up in the other.
bool BuildQueueStatic::addBuildableFamily(const char* name) { return AddIndex(FamilyListMgr::Build, name, m_buildableFamilies); }
bool BuildQueueStatic::addBuildableDisplayFamily(const char* name) {
  return AddIndex(FamilyListMgr::Display, name, m_buildableDisplayFamilies);
}
bool BuildQueueStatic::canBuildFamily(uint32_t family) const { return Holds(m_buildableFamilies, family); }
bool BuildQueueStatic::canBuildDisplayFamily(uint32_t family) const { return Holds(m_buildableDisplayFamilies, family); }

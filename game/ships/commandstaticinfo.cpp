#include "game/ships/commandstaticinfo.h"

#include <algorithm>

#include "game/defs/familylistmgr.h"

namespace {

AttackStyleType (*s_styleLoader)(const char*) = nullptr;
SpecialAttackId (*s_specialAttackLookup)(const char*) = nullptr;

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

AttackCommandStaticInfo::AttackCommandStaticInfo(uint32_t familyCount)
    : BaseCommandStaticInfo(COMMAND_Attack), m_familyStyles(familyCount, kAttackStyleUnknown) {}

AttackStyleType AttackCommandStaticInfo::loadAttackStyle(const char* name, int32_t family) {
  if (name == nullptr || s_styleLoader == nullptr) return kAttackStyleUnknown;
  if (family >= static_cast<int32_t>(m_familyStyles.size()) || family < -1) return kAttackStyleUnknown;
  const AttackStyleType style = s_styleLoader(name);
  if (style == kAttackStyleUnknown) return style;
  if (family == -1)
    std::fill(m_familyStyles.begin(), m_familyStyles.end(), style);
  else
    m_familyStyles[static_cast<size_t>(family)] = style;
  return style;
}

AttackStyleType AttackCommandStaticInfo::GetAttackStyleForFamilyIndex(int32_t family) const {
  if (family < 0 || family >= static_cast<int32_t>(m_familyStyles.size())) return m_defaultAttackStyle;
  return m_familyStyles[static_cast<size_t>(family)];
}

void AttackCommandStaticInfo::setStyleLoader(AttackStyleType (*load)(const char*)) { s_styleLoader = load; }
void AttackCommandStaticInfo::setSpecialAttackLookup(SpecialAttackId (*lookUp)(const char*)) {
  s_specialAttackLookup = lookUp;
}
SpecialAttackId AttackCommandStaticInfo::lookUpSpecialAttack(const char* name) {
  return (s_specialAttackLookup != nullptr && name != nullptr) ? s_specialAttackLookup(name) : kNoSpecialAttack;
}

DefenseFieldShieldStatic::DefenseFieldShieldStatic(float radius, float dustFactor, float nebulaFactor) {
  // A factor of exactly 1 would change nothing.
  if (dustFactor != 1.0f)
    applier.addEffect(std::make_unique<ModifierMultiplier>(MT_DustCloudSensitivity, IT_OwnShipsWithinRadius, AR_Constant,
                                                           dustFactor, dustFactor, radius));
  if (nebulaFactor != 1.0f)
    applier.addEffect(std::make_unique<ModifierMultiplier>(MT_NebulaSensitivity, IT_OwnShipsWithinRadius, AR_Constant,
                                                           nebulaFactor, nebulaFactor, radius));
}

bool BuildQueueStatic::addBuildableFamily(const char* name) { return AddIndex(FamilyListMgr::Build, name, m_buildableFamilies); }
bool BuildQueueStatic::addBuildableDisplayFamily(const char* name) {
  return AddIndex(FamilyListMgr::Display, name, m_buildableDisplayFamilies);
}
bool BuildQueueStatic::canBuildFamily(uint32_t family) const { return Holds(m_buildableFamilies, family); }
bool BuildQueueStatic::canBuildDisplayFamily(uint32_t family) const { return Holds(m_buildableDisplayFamilies, family); }

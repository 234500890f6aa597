#include "game/weapons/weaponstatic.h"

#include "game/defs/familylistmgr.h"

WeaponStatic::WeaponStatic(const std::string& name) : WeaponStaticBase(name) {
  FamilyListMgr* families = FamilyListMgr::instance();
  accuracy.assign(static_cast<size_t>(families->attackFamily().GetCount()), 1.0f);
  alwaysHit.assign(accuracy.size(), 0);
  armourPenetration.assign(static_cast<size_t>(families->armourFamily().GetCount()), 1.0f);
}

WeaponStatic* WeaponStatic::Create(const std::string& name, WeaponStatic* existing, bool reload) {
  return dynamic_cast<WeaponStatic*>(WeaponStaticBase::Create(name, existing, reload));
}
WeaponStatic* WeaponStatic::Find(const std::string& name) {
  return dynamic_cast<WeaponStatic*>(WeaponStaticBase::Find(name));
}
void WeaponStatic::Clear() { WeaponStaticBase::staticClose(); }
void WeaponStatic::staticLoadChangedStatics() { WeaponStaticBase::staticLoadChangedStatics(); }
bool WeaponStatic::scriptInit() { return true; }
float WeaponStatic::shieldPenetrationValue(ShieldPenetration) { return 1.0f; }
void WeaponStatic::resetShieldPenetrations() {}
void WeaponStatic::initialiseShieldPenetration(const char*) {}
float WeaponStatic::calculatePentrationVs(int32_t) const { return 1.0f; }
float WeaponStatic::getAccuracy(int32_t) const { return 0.0f; }
bool WeaponStatic::getAlwaysHit(int32_t) const { return false; }
float WeaponStatic::getPerSecondDamageRating() const { return 0.0f; }
void WeaponStatic::resetDefinition() { WeaponStaticBase::resetDefinition(); }
std::string WeaponStatic::checkDefinition() const { return {}; }
void WeaponClassSpecificInfo::bindStaticCoordSys() {}
WeaponStaticInfo* weaponStaticInfoOf(SobStatic&, bool) { return nullptr; }
WeaponFireType convertStrintIntoWeaponFireType(const char*) { return WeaponFireType::Bullet; }
WeaponResultType convertStringIntoWeaponResultType(const char*) { return WRT_DamageHealth; }
void weaponStaticInstall() {}
void weaponStaticUninstall() {}

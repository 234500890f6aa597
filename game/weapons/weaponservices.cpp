/*
 * Keeps one unowned services pointer and falls back to a silent instance, so callers need no null
 * test.
 */
#include "game/weapons/weaponservices.h"

namespace {

WeaponServices s_silent;
WeaponServices* s_services = nullptr;

}  // namespace

void weaponSetServices(WeaponServices* services) { s_services = services; }
WeaponServices& weaponServices() { return s_services != nullptr ? *s_services : s_silent; }

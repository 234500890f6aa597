/*
 * Holds the program's one table of world calls and finds in a given table the slot that makes a
 * kind's statics. Installing assigns the whole table, so to change a few slots, copy
 * worldUpCalls(), edit the copy and install that.
 */
#include "game/world/upcalls.h"

namespace {
WorldUpCalls s_calls;
}  // namespace

void setWorldUpCalls(const WorldUpCalls& calls) { s_calls = calls; }
const WorldUpCalls& worldUpCalls() { return s_calls; }

// The result points into calls itself, so it is valid only while that table lives.
WorldUpCalls::StaticCreate* staticCreateSlot(WorldUpCalls& calls, SobType type) {
  switch (type) {
    case SobType::Ship:
      return &calls.createShipStatic;
    case SobType::WeaponFire:
      return &calls.createWeaponFireStatic;
    case SobType::Asteroid:
      return &calls.createAsteroidStatic;
    case SobType::Salvage:
      return &calls.createSalvageStatic;
    case SobType::DustCloud:
      return &calls.createDustCloudStatic;
    case SobType::Formation:
      return &calls.createFormationStatic;
    case SobType::Missile:
      return &calls.createMissileStatic;
    case SobType::SubSystem:
      return &calls.createSubSystemStatic;
    case SobType::Nebula:
      return &calls.createNebulaStatic;
    case SobType::Pebble:
      return &calls.createPebbleStatic;
    case SobType::Cloud:
      return &calls.createCloudStatic;
    // Without a default label, compilers that check enum switches can report a new SobType left
    // out here.
    case SobType::Volume:
    case SobType::Weapon:
    case SobType::DefenseField:
    case SobType::Waypoint:
      break;
  }
  return nullptr;
}

const WorldUpCalls::StaticCreate* staticCreateSlot(const WorldUpCalls& calls, SobType type) {
  // The cast is harmless because the other overload only takes a member's address and writes
  // nothing.
  return staticCreateSlot(const_cast<WorldUpCalls&>(calls), type);
}

#pragma once
// The kinds of space object and the data folder of each kind's files.

#include <cstdint>

/// The kind of a space object; the low four bits of every id. Scoped, so that the kinds'
/// names stay free for their classes.
enum class SobType : int32_t {
  Ship = 0,
  WeaponFire = 1,
  Volume = 2,
  Asteroid = 3,
  Salvage = 4,
  DustCloud = 5,
  Formation = 6,
  Missile = 7,
  Weapon = 8,
  SubSystem = 9,
  Nebula = 10,
  DefenseField = 11,
  Waypoint = 12,
  Pebble = 13,
  Cloud = 14,
};

/// Number of kinds; tables indexed by kind have this many entries.
inline constexpr int32_t NUMBER_SobTypes = 15;
/// The kinds below this one (Ship to DefenseField) make up the synchronised simulation.
inline constexpr int32_t NUMBER_DetermSobTypes = 12;

/// The folder under "data:" of each kind's files, backslash-separated, indexed by kind.
extern const char* const SobTypePath[NUMBER_SobTypes];

/// The kind's name ("Ship", "WeaponFire", ...), or "?" outside the table; for reports.
const char* SobTypeName(SobType type);

/// Whether objects of the kind carry a model: ships, resources, dust clouds, missiles,
/// subsystems, nebulae, pebbles and clouds.
bool SobTypeCarriesMesh(SobType type);

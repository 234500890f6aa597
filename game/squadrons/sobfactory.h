#pragma once
// SobFactory: where new ships and squadrons are made and entered into the world. Ships start
// asleep and are woken by whoever placed them (their squadron when it is launched or
// deployed, the level loader). Lower layers (ship holds, the world) reach it through the
// world's up-calls, which SobFactory::fillUpCalls fills.
//
// Main thread only. A ship type that does not exist is a data error: createSquadron writes
// "Error: Universe::createSquadron: could not find ship type (%s)" and returns null, so the
// level or script naming it fails its load. A player index that names no player gives no
// ship (and a squadron without ships, which the next world step deletes).

#include <cstdint>

class DefenseField;
class SaveGameData;
class SobID;
struct ShipsUpCalls;
struct WorldUpCalls;
struct vector3;
class Ship;
class Sob;
class SobVis;
class Squadron;
class Waypoint;
struct vector3;

class SobFactory {
 public:
  /// The factory, created on first use.
  static SobFactory* instance();
  /// The application row "SobFactory": deletes the factory; true.
  static bool shutdown();
  /// Installs the row's shut-down; false when the row is missing.
  static bool install();
  /// Makes the factory the world's maker of squadrons and ships and of the objects' visuals.
  static void fillUpCalls(WorldUpCalls& world);
  /// Makes createDefenseField the ship layer's maker of defense fields.
  static void fillUpCalls(ShipsUpCalls& ships);

  /// The visual companion of sob (data: the image being loaded), by the object's kind: a ship
  /// visual, a weapon-fire visual, a render-model visual for the other drawn kinds, none for
  /// volumes, formations, weapons, defense fields, way points and null. The view's makers
  /// (SquadronsUpCalls) build them; unfilled, none.
  SobVis* createSobVis(Sob* sob, SaveGameData* data);
  /// A sleeping squadron named name of count ships of the type for the player (count 0: the
  /// type's squadron size; above it, the size with a trace line), added to the world and to
  /// its owner, the ships upgraded by the owner's research; null for an unknown type.
  Squadron* createSquadron(const char* name, const char* typeName, int32_t player, uint32_t count);
  /// A sleeping ship of the type for the player in the world; null when no player has the
  /// index.
  Ship* createShip(const char* typeName, int32_t player);
  /// A way point at position with its visual, entered awake into the world (when there is
  /// one); the caller's path takes it over.
  Waypoint* createWayPoint(const vector3& position);
  /// A new awake defense field of the ship at centre with radius, in the world.
  DefenseField* createDefenseField(const vector3& centre, float radius, const SobID& ship);
};

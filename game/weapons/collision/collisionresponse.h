#pragma once
// What happens when the world step's collision pass finds two objects touching: a missile
// strikes what it meets (or a defense field decides), dust clouds and nebulae react to the
// ship inside them, and two ships bump. Bumping ships take collision damage from each other's
// health, then their velocities are corrected by their collision classes (the numParam of the
// type's collision family): an "Unmoveable" ship pushes the other off, a bigger class pushes a
// smaller ship out of its hull box, and equal classes exchange momentum or glance off.
//
// Pairs are answered in the pass's order; nothing here draws random numbers. A ship type
// without a collision family and a collision family list without "Unmoveable" or "Small" are
// refused when they load (shipstatic.cpp, familylistmgr.cpp); a ship without a family can
// therefore meet another only where no collision families are defined, and such a pair is left
// alone. Main thread only.

#include "core/math/collision.h"
#include "core/math/vector.h"

class Ship;
class Sob;
struct WorldUpCalls;

/// The collision pass's response to a touching pair with the contact point; nothing for a pair
/// where either object is dead, or for kinds that do not react to each other.
void CollisionCallback(Sob* a, Sob* b, const Collision::Point& contact);
/// The response of two touching ships.
void CollisionCallbackShipShip(Ship* a, Ship* b);
/// True when a must not collide with other: what its formation or its commands fly to or
/// from, a latched a, or two formations docking with, launching from or latching onto the same
/// object.
bool triviallyRejectShipCollision(Ship* a, Ship* other);
/// Both ships take the damage of their collision, computed from their healths before either
/// hit; none between allies.
void calculateCollisionDamage(Ship* a, Ship* b);
/// Two ships of the small class: momentum exchanged when flying the same way, otherwise each
/// keeps its speed and veers away from the other.
void CollisionSmallShipSmallShip(Ship* a, Ship* b);
/// Two ships of one bigger class: momentum exchanged when they approach, and pushed apart at
/// 10 units per second either way.
void CollisionBigShipBigShip(Ship* a, Ship* b);
/// The point q of the box (local space) nearest to the local point p, and the box's normal k
/// there: an inside point goes to its nearest face (the first of equals), an outside point is
/// clamped to the faces it lies beyond and k is the normalised sum of their normals.
void GetClosestPointOnOBB(const Collision::OBB& box, const vector3& p, vector3& q, vector3& k);

/// Installs CollisionCallback as the world's collision response.
void collisionResponseFillUpCalls(WorldUpCalls& world);

/*
 * Turns one touching pair from the world step into damage and new velocities. CollisionCallback
 * picks the response by object kind, and a pair of ships goes on to CollisionCallbackShipShip,
 * which drops pairs that are meant to touch, deals damage, then chooses one velocity correction by
 * collision class. The correction helpers share one convention: a unit vector n from the first
 * ship to the second and the closing speed s along it, negative while they approach. No state is
 * kept between pairs; the results live in the ships and their bodies.
 */
#include "game/weapons/collision/collisionresponse.h"

#include "core/math/matrix.h"
#include "game/commands/attackcommand.h"
#include "game/defs/familylistmgr.h"
#include "game/players/alliance.h"
#include "game/players/player.h"
#include "game/ships/dustcloud.h"
#include "game/ships/nebula.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/command.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationcommand.h"
#include "game/squadrons/squadron.h"
#include "game/weapons/missiles/missile.h"
#include "game/world/itweak.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/upcalls.h"

namespace {

// The speed at which a push-off or a big-ship separation moves the ships apart, units per
// second, on top of their own velocities for one step.
constexpr float kSeparationSpeed = 10.0f;

bool IsType(const Sob* sob, SobType type) { return sob->getSobType() == type; }

// The unit vector from one position to another; (0, 0, 1) when they coincide.
vector3 UnitFromTo(const vector3& from, const vector3& to) {
  vector3 n = to - from;
  return n.Normalize();
}

// Velocities set by hand bypass the body's step: the cached orientation is converted again.
void ResetMotionStamp(Ship& ship) { ship.invalidateCoordSys(); }

// Reads through the family pointer without a test, so CollisionCallbackShipShip must turn away
// ships without a family first.
int32_t CollisionClass(const Ship& ship) { return ship.getStatic()->GetCollisionFamily()->numParam; }

float MassOf(const Ship& ship) { return ship.getStatic()->m_mass; }

// The exchange of momentum along n when A and B approach at s (< 0) along it, scaled by
// factor, by the share of each type's mass.
void ExchangeMomentum(Ship& a, Ship& b, const vector3& n, float s, float factor) {
  // After the exchange the relative speed along n is s * (1 - factor), and total momentum is
  // unchanged. With masses 1 and 3, s = -10 and factor 2, scaled is -20 and f is 0.25: A gains -15
  // along n, B gains +5, and the closing speed of 10 becomes a parting speed of 10.
  const float scaled = factor * s;
  const float f = MassOf(a) / (MassOf(a) + MassOf(b));
  a.setVelocity(a.getVelocity() + n * scaled * (1.0f - f));
  b.setVelocity(b.getVelocity() + n * (-scaled * f));
}

// M is pushed off the unmovable ship F: its approach is removed, it stops steering for a
// second and moves away at the separation speed.
void PushOffUnmoveable(Ship& m, Ship& f) {
  const vector3 n = UnitFromTo(m.getPosition(), f.getPosition());
  ResetMotionStamp(m);
  ResetMotionStamp(f);
  RigidBody* body = m.getRigidBody();
  if (body == nullptr || f.getRigidBody() == nullptr) return;
  // n points from M to F, so a negative s means the gap is closing; adding n * s takes just that
  // part out of M's velocity and leaves its sideways motion. F's velocity is read but never
  // changed.
  const float s = dot(f.getVelocity() - m.getVelocity(), n);
  if (s < 0.0f) m.setVelocity(m.getVelocity() + n * s);
  m.m_disabledSteeringTime = 1.0f;
  body->setAdditionalVelocity(-n * kSeparationSpeed);
}

// The smaller ship M, moving inwards relative to the hull of the bigger ship G, is turned
// out through the nearest face of G's box.
void PushOutOfBox(Ship& m, Ship& g) {
  const matrix3& axes = g.getCoordSys();
  const vector3 rel = m.getPosition() - g.getPosition();
  // The rows of the orientation are G's axes in world space, so these three dot products express
  // M's offset in G's own frame, where the box is given.
  const vector3 p(dot(axes.GetRow(0), rel), dot(axes.GetRow(1), rel), dot(axes.GetRow(2), rel));
  vector3 q, k;
  GetClosestPointOnOBB(g.getStatic()->m_localBox, p, q, k);
  // The face point's own velocity is used rather than G's, so the test below is relative to that
  // spot of the hull.
  const vector3 v = g.getVelocityOfBSPosition(q);
  // Row vector times matrix takes the local normal back to world space.
  const vector3 w = k * axes;
  const float s = dot(m.getVelocity() - v, w);
  if (s >= 0.0f) return;
  // The factor 1.5 cancels the inward speed and adds half of it outwards: at s = -8 the ship gains
  // 12 along w and leaves at 4 relative to the hull. M's position is not touched, so it takes
  // following steps to get out.
  m.setVelocity(m.getVelocity() + w * (-s) * 1.5f);
  m.m_disabledSteeringTime = 0.3f;
}

// The velocity of a ship that keeps its speed and veers away from the object at offset d.
vector3 Veer(const vector3& velocity, const vector3& d, float bounce) {
  const float speed = velocity.length();
  vector3 u = velocity;
  if (speed != 0.0f) u = velocity * (1.0f / speed);
  // This is the part of d across the flight direction, reversed, so it points sideways away from
  // the other object. For u = (0, 0, 1) and d = (1, 0, 1) it is (-1, 0, 0); a bounce of 0.6 then
  // gives the heading (-0.6, 0, 1) before it is normalised and scaled back to the old speed.
  vector3 side = u * dot(u, d) - d;
  side.NormalizeToLength(bounce);
  vector3 turned = u + side;
  return turned.Normalize() * speed;
}

// False for a ship without an owner, and index is then left as it was.
bool OwnerIndex(const Ship& ship, uint32_t& index) {
  const Player* owner = ship.getPlayerOwner();
  if (owner == nullptr) return false;
  index = static_cast<uint32_t>(owner->getPlayerIndex());
  return true;
}

// A squadron with no attack command gives a null that dynamic_cast passes through, so it counts as
// not ramming.
bool Rams(const Ship& ship) {
  Squadron* squadron = ship.getSquadron();
  if (squadron == nullptr) return false;
  const auto* attack = dynamic_cast<const AttackCommand*>(squadron->tryToGetCommand(COMMAND_Attack));
  return attack != nullptr && attack->isKamikaze();
}

bool IsDockLaunchOrLatch(const FormationCommand* command) {
  if (command == nullptr) return false;
  const FormationCommandType type = command->getType();
  return type == FC_Dock || type == FC_Launch || type == FC_Latch;
}

const FormationCommand* FormationCommandOf(const Ship& ship) {
  const Formation* formation = ship.getFormation();
  return formation != nullptr ? formation->getCommand() : nullptr;
}

}  // namespace

// Faces are numbered min x, y, z then max x, y, z, so face % 3 is the axis. Distances are positive
// on the inner side of a face. For a box of extents 1 about the origin, the point (3, 0, -2) lies
// beyond max x and min z, giving q = (1, 0, -1) and k = (0.71, 0, -0.71); the inside point (0.5,
// 0, 0) gives q = (1, 0, 0) and k = (1, 0, 0).
void GetClosestPointOnOBB(const Collision::OBB& box, const vector3& p, vector3& q, vector3& k) {
  static const vector3 kNormals[6] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const vector3 min = box.center - box.extents;
  const vector3 max = box.center + box.extents;
  const float faces[6] = {min.x, min.y, min.z, max.x, max.y, max.z};
  const float distances[6] = {p.x - min.x, p.y - min.y, p.z - min.z, max.x - p.x, max.y - p.y, max.z - p.z};
  auto setAxis = [](vector3& v, int axis, float value) { (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value; };
  q = p;
  k = vector3::zero;
  bool outside = false;
  for (int face = 0; face < 6; ++face) {
    if (distances[face] >= 0.0f) continue;
    outside = true;
    setAxis(q, face % 3, faces[face]);
    k += kNormals[face];
  }
  if (outside) {
    k.Normalize();
    return;
  }
  int nearest = 0;
  for (int face = 1; face < 6; ++face)
    if (distances[face] < distances[nearest]) nearest = face;
  setAxis(q, nearest % 3, faces[nearest]);
  k = kNormals[nearest];
}

// Looks at the formation, commands and latch of a alone, so the caller asks it both ways round.
bool triviallyRejectShipCollision(Ship* a, Ship* other) {
  const Formation* formation = a->getFormation();
  if (formation != nullptr && formation->getSobToNotCollideWith() == other) return true;
  if (const Squadron* squadron = a->getSquadron()) {
    const Command* active = squadron->getActiveCommand();
    if (active != nullptr && active->getSobToNotCollideWith() == other) return true;
    const Command* suspended = squadron->getInactiveCommand();
    if (suspended != nullptr && suspended->getSobToNotCollideWith() == other) return true;
  }
  if (a->isLatched()) return true;
  const FormationCommand* mine = FormationCommandOf(*a);
  const FormationCommand* theirs = FormationCommandOf(*other);
  // The two kind tests are false for null, which is what guards the calls through mine and theirs
  // after them.
  return IsDockLaunchOrLatch(mine) && IsDockLaunchOrLatch(theirs) && mine->getSobToNotAvoid() == theirs->getSobToNotAvoid();
}

// One ramming ship switches both sides to the ramming multipliers. With the fallback of 0.01 and
// healths of 1000 and 200, B takes 10 and A takes 2. A pair in which either ship has no owner is
// never treated as allied.
void calculateCollisionDamage(Ship* a, Ship* b) {
  uint32_t ownerA = 0, ownerB = 0;
  if (OwnerIndex(*a, ownerA) && OwnerIndex(*b, ownerB) && Alliance::instance()->isAllied(ownerA, ownerB)) return;
  const float hA = a->getCurrentHealth();
  const float hB = b->getCurrentHealth();
  const ITweak* tweak = ITweak::i();
  float damageToB = 0.0f, damageToA = 0.0f;
  if (Rams(*a) || Rams(*b)) {
    const float multiplier = tweak != nullptr ? tweak->collisionInfo.kamikazeDamageMultiplier : 1.5f;
    damageToB = hA * multiplier * a->getStatic()->m_kamikazeCollisionDamageMultiplier;
    damageToA = hB * multiplier * b->getStatic()->m_kamikazeCollisionDamageMultiplier;
  } else {
    const float multiplier = tweak != nullptr ? tweak->collisionInfo.normalCollisionDamageMultiplier : 0.01f;
    damageToB = hA * multiplier;
    damageToA = hB * multiplier;
  }
  b->takeDamage(damageToB, static_cast<WeaponFire*>(nullptr));
  a->takeDamage(damageToA, static_cast<WeaponFire*>(nullptr));
}

void CollisionSmallShipSmallShip(Ship* a, Ship* b) {
  const vector3 n = UnitFromTo(a->getPosition(), b->getPosition());
  const vector3 vA = a->getVelocity();
  const vector3 vB = b->getVelocity();
  const float s = dot(vB - vA, n);
  if (s >= 0.0f) return;
  // A positive dot product means headings less than 90 degrees apart. A ship standing still gives
  // 0 and so takes the veering branch.
  if (dot(vA, vB) > 0.0f) {
    ResetMotionStamp(*a);
    ResetMotionStamp(*b);
    if (a->getRigidBody() != nullptr && b->getRigidBody() != nullptr) ExchangeMomentum(*a, *b, n, s, 2.0f);
    return;
  }
  const ITweak* tweak = ITweak::i();
  const float bounce = tweak != nullptr ? tweak->shipController.glancingBounceFactor : 0.6f;
  const vector3 d = b->getPosition() - a->getPosition();
  // Both turns use the velocities and offset read at the start, so the order of the two calls does
  // not matter.
  a->setVelocity(Veer(vA, d, bounce));
  b->setVelocity(Veer(vB, -d, bounce));
}

void CollisionBigShipBigShip(Ship* a, Ship* b) {
  const vector3 n = UnitFromTo(a->getPosition(), b->getPosition());
  ResetMotionStamp(*a);
  ResetMotionStamp(*b);
  RigidBody* bodyA = a->getRigidBody();
  RigidBody* bodyB = b->getRigidBody();
  if (bodyA == nullptr || bodyB == nullptr) return;
  const float s = dot(b->getVelocity() - a->getVelocity(), n);
  if (s < 0.0f) ExchangeMomentum(*a, *b, n, s, 1.2f);
  // Taken again after the exchange, as the separation always was.
  const vector3 apart = UnitFromTo(a->getPosition(), b->getPosition());
  // Set even when the ships are not approaching, so an overlapping pair at rest still drifts
  // apart.
  bodyA->setAdditionalVelocity(-apart * kSeparationSpeed);
  bodyB->setAdditionalVelocity(apart * kSeparationSpeed);
}

void CollisionCallbackShipShip(Ship* a, Ship* b) {
  if (triviallyRejectShipCollision(a, b) || triviallyRejectShipCollision(b, a)) return;
  // Types without a family load only where no collision families are defined: no classes to
  // answer by.
  if (a->getStatic()->GetCollisionFamily() == nullptr || b->getStatic()->GetCollisionFamily() == nullptr) return;
  const int32_t cA = CollisionClass(*a);
  const int32_t cB = CollisionClass(*b);
  FamilyList& families = FamilyListMgr::instance()->collisionFamily();
  const int32_t unmoveable = families.GetFamilyIndex("Unmoveable");
  const int32_t small = families.GetFamilyIndex("Small");

  // Damage comes before the class branches, so it also applies to two unmoveable ships, whose
  // velocities are then left alone.
  calculateCollisionDamage(a, b);

  if (cA == unmoveable || cB == unmoveable) {
    if (cA != unmoveable) PushOffUnmoveable(*a, *b);
    else if (cB != unmoveable) PushOffUnmoveable(*b, *a);
    return;
  }
  // A higher class number stands for the bigger ship, whose box is used; the unmoveable class has
  // to be handled above, before numbers are compared.
  if (cA > cB) PushOutOfBox(*b, *a);
  else if (cB > cA) PushOutOfBox(*a, *b);
  else if (cA == small) CollisionSmallShipSmallShip(a, b);
  else CollisionBigShipBigShip(a, b);
}

void CollisionCallback(Sob* a, Sob* b, const Collision::Point& contact) {
  if (a->isDead() || b->isDead()) return;
  const bool missileA = IsType(a, SobType::Missile), missileB = IsType(b, SobType::Missile);
  if (missileA != missileB) {
    missileCollision(*static_cast<Missile*>(missileA ? a : b), missileA ? b : a, contact);
    return;
  }
  // The two flags are equal here, so this means two missiles, which ignore each other.
  if (missileA) return;
  const bool dustA = IsType(a, SobType::DustCloud), dustB = IsType(b, SobType::DustCloud);
  if (dustA != dustB) {
    static_cast<DustCloud*>(dustA ? a : b)->doCollision(dustA ? b : a);
    return;
  }
  const bool nebulaA = IsType(a, SobType::Nebula), nebulaB = IsType(b, SobType::Nebula);
  if (nebulaA != nebulaB) {
    static_cast<Nebula*>(nebulaA ? a : b)->doCollision(nebulaA ? b : a);
    return;
  }
  if (IsType(a, SobType::Ship) && IsType(b, SobType::Ship)) CollisionCallbackShipShip(a->getShipPtr(), b->getShipPtr());
}

void collisionResponseFillUpCalls(WorldUpCalls& world) { world.collisionResponse = &CollisionCallback; }

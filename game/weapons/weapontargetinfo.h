#pragma once
// WeaponTargetInfo: the target record handed from the attack code through formations and ships
// to weapons, and kept by every weapon, projectile and missile: which object is aimed at, the
// aimed point and its surface normal in the target's own frame (so they move and turn with
// it), and a world position of the target for the range tests.
//
// Main thread only. A record never dangles: the object is held by its handle, and the world
// queries of a dead or missing target answer the zero vector.

#include "app/savegame/saveobject.h"
#include "core/math/vector.h"
#include "game/world/sob/sobid.h"

class Sob;
class Weapon;
struct SaveData;

class WeaponTargetInfo : public Saveable {
 public:
  /// No object, zero vectors.
  WeaponTargetInfo() = default;
  /// The record of an object; a null object gives the empty record whatever the vectors.
  WeaponTargetInfo(Sob* sob, const vector3& localPoint, const vector3& localNormal, const vector3& rangeTarget);
  WeaponTargetInfo(const WeaponTargetInfo& other);
  WeaponTargetInfo& operator=(const WeaponTargetInfo& other);
  ~WeaponTargetInfo() override = default;

  /// The empty target (no object, zero vectors), for firing without a target.
  static const WeaponTargetInfo zero;

  /// Points the handle at the object (null: no object) and copies the vectors in every case.
  void reset(Sob* sob, const vector3& localPoint, const vector3& localNormal, const vector3& rangeTarget);

  /// The aimed point in the world; the origin for a missing or dead target.
  vector3 getWSTargetPosition() const;
  /// The aimed point's normal in the world; the zero vector for a missing or dead target.
  vector3 getWSTargetNormal() const;
  /// The aimed point as weapon leads it: with its velocity prediction on, the target's point
  /// moved by its velocity over the flight time of a second estimate; the origin for a missing
  /// or dead target.
  vector3 getWSTargetPosition(const Weapon& weapon) const;
  /// The same with the weapon's mount already placed at gun (its getWSPosition()), for tests
  /// that place it themselves.
  vector3 getWSTargetPosition(const Weapon& weapon, const vector3& gun) const;

  /// The point at localPoint on the live object sob as weapon leads it from its mount placed at
  /// gun: what getWSTargetPosition(weapon, gun) answers for a record of sob with that point.
  static vector3 leadPoint(const Sob& sob, const vector3& localPoint, const Weapon& weapon, const vector3& gun);

  /// The object while it lives, else null.
  Sob* getTarget() const { return m_sobID.getAliveSobPtr(); }

  /// The chunk "WeaponTargetInfo".
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "WeaponTargetInfo"; }
  bool isDeterministic() override { return true; }

  SobID m_sobID;
  vector3 m_localPoint;
  vector3 m_localNormal;
  vector3 m_rangeTarget;

 private:
  static const SaveData kSaveRows[];
};

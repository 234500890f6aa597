#pragma once
// The root of every simulated space object: its kind, name, id, deterministic flags,
// bounding sphere and the selections that hold it.
//
// Main thread only. The layers above (moving bodies, meshes, ships, weapon fire, ...) derive
// from it and override the virtual operations.

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vector.h"
#include "game/world/collision/collision.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobtype.h"

class Selection;
class Ship;
class SobWithMesh;

class Sob {
 public:
  /// Deterministic flag bits.
  static constexpr uint32_t FlagDead = 0x1;
  static constexpr uint32_t FlagSleeping = 0x100;

  /// A new object of a kind and type name; it takes the next id of its kind.
  Sob(SobType type, const char* name);
  /// Leaves every selection that holds it, then clears its id record.
  virtual ~Sob();
  Sob(const Sob&) = delete;
  Sob& operator=(const Sob&) = delete;

  /// The mesh-carrying layer of the object, null in this base.
  virtual SobWithMesh* getSobMeshPtr() { return nullptr; }
  /// The world position; the zero vector in this base.
  virtual const vector3& getPosition() const { return vector3::zero; }
  /// The object as a ship: null unless a ship class answers.
  virtual Ship* getShipPtr() { return nullptr; }

  SobType getSobType() const { return m_sobType; }
  const std::string& getSobName() const { return m_sobName; }
  const SobID& getSobID() const { return m_sobID; }
  SobID& getSobID() { return m_sobID; }

  bool isDead() const { return (m_deterministicFlags & FlagDead) != 0; }
  /// Sets or clears the dead bit only.
  void setDead(bool on) { SetFlag(FlagDead, on); }
  /// Sets or clears the sleeping bit only.
  void setSleepingFlag(bool on) { SetFlag(FlagSleeping, on); }
  uint32_t getDeterministicFlags() const { return m_deterministicFlags; }

  /// The world bounding sphere.
  const Collision::Sphere& GetBoundingSphere() const { return m_boundingSphere; }
  void SetBoundingSphere(const Collision::Sphere& sphere) { m_boundingSphere = sphere; }
  /// The geometric centre drawn for the frame between two simulation steps.
  const vector3& getInterpolatedGeometricCenter() const { return m_interpolatedCenter; }
  void setInterpolatedGeometricCenter(const vector3& centre) { m_interpolatedCenter = centre; }

  /// The tracking selections that hold the object, kept by the selections themselves.
  const std::vector<Selection*>& getObservers() const { return m_observers; }
  /// Records a tracking selection; called by Selection only.
  void AddObserver(Selection* selection) { m_observers.push_back(selection); }
  /// Forgets one entry of the selection, searching from the back and moving the last entry
  /// into its place; called by Selection only, for a selection in the list.
  void RemoveObserver(Selection* selection);

 protected:
  void SetFlag(uint32_t bit, bool on) {
    m_deterministicFlags = on ? (m_deterministicFlags | bit) : (m_deterministicFlags & ~bit);
  }

  std::vector<Selection*> m_observers;
  std::string m_sobName;
  SobID m_sobID;
  uint32_t m_deterministicFlags = 0;
  SobType m_sobType;
  Collision::Sphere m_boundingSphere;
  vector3 m_interpolatedCenter;
};

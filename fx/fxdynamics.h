#pragma once
// The motion models of effect particles. A creator primes the manager's shared prototype of a
// model (position, velocity, drag) and creates the particle with it; the manager keeps a clone
// with the particle and moves it by the clone at each of its update passes.
// - FXDynamicsNewton: gravity, the wind shared by every Newtonian particle, and drag.
// - FXDynamicsGravwell: a pull of constant strength toward the parent effect.
// - FXDynamicsLocal: motion in the parent's frame, riding along with it.
// - FXDynamicsPlanar: placement on a plane (y = 0 by default); such particles do not move.
// The collision surfaces answer no collision, and the Newtonian collision responses carry no
// behaviour: every particle passes through everything, whatever its response.
//
// Main thread only. Nothing fails: a local particle whose parent has died asks to be stopped,
// a gravity-well particle whose parent has died coasts on.

#include <memory>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "fx/fxmanager.h"

struct FXDynamicsSetup;

/// The common drag step: the velocity keeps 1 − (1 − drag) × min(dt / 0.1, 1) of itself, at
/// least nothing; drag 1 keeps it, drag 0 stops it within one 0.1 s step.
void FXApplyDrag(vector3& velocity, float drag, float dt);

/// A surface particles could collide with.
class FXCollisionSurf {
 public:
  virtual ~FXCollisionSurf();
  virtual bool Inside(const vector3& point) const = 0;
  virtual bool FindCollision(const vector3& from, const vector3& to, vector3& point, vector3& normal) const = 0;
};

/// The default surface: nothing is inside it and nothing collides with it.
class FXCollisionSurfPlanar final : public FXCollisionSurf {
 public:
  bool Inside(const vector3& point) const override;
  bool FindCollision(const vector3& from, const vector3& to, vector3& point, vector3& normal) const override;
};

class FXDynamicsNewton final : public FXManager::Dynamics {
 public:
  /// What a particle would do on a surface; kept, not acted upon.
  enum CollisionResponse : int { COLLISION_NONE = 0, COLLISION_BOUNCE = 1, COLLISION_STICK = 2, COLLISION_DIE = 3 };

  /// Gravity and wind modifiers 1, drag 0, no collision response, the default surface.
  FXDynamicsNewton() = default;

  std::unique_ptr<FXManager::Dynamics> Clone() const override;
  void InitialPosition(const vector3& position) override { m_position = position; }
  void InitialVelocity(const vector3& velocity) override { m_velocity = velocity; }
  /// Stored without a check, over what SetDrag set.
  void InitialDrag(float drag) override { m_drag = drag; }
  /// Gravity and wind, the drag step, the move; the object faces along its velocity. False.
  bool MoveObject(FXManager::Object* object, float dt) override;
  /// False: no surface stops a particle.
  bool CheckCollision(vector3& point, vector3& normal, const vector3& from, const vector3& to,
                      const vector3& velocity, float radius) const;

  /// Values from 0 to 1; others are ignored.
  void SetModifierGravity(float modifier);
  void SetModifierWind(float modifier);
  /// Values of at least 0; others are ignored.
  void SetDrag(float drag);
  /// Responses 0 to 3; others are ignored.
  void SetCollision(int response);

  float GetModifierGravity() const { return m_gravityModifier; }
  float GetModifierWind() const { return m_windModifier; }
  float GetDrag() const { return m_drag; }
  CollisionResponse GetCollision() const { return m_collision; }
  const vector3& GetPosition() const { return m_position; }
  const vector3& GetVelocity() const { return m_velocity; }

  /// Replaces the wind every Newtonian particle feels.
  static void SetWind(const vector3& wind);
  static const vector3& GetWind() { return s_wind; }
  /// Six times 9.81 world units per second squared, downward.
  static const vector3 s_gravity;

 private:
  static vector3 s_wind;
  static const FXCollisionSurfPlanar s_defaultColSurf;

  float m_gravityModifier = 1.0f;
  float m_windModifier = 1.0f;
  float m_drag = 0.0f;
  vector3 m_position;
  vector3 m_velocity;
  CollisionResponse m_collision = COLLISION_NONE;
  const FXCollisionSurf* m_surface = &s_defaultColSurf;
};

/// The state of the models that follow their parent effect: the parent, bound at the first
/// move, and the particle's position, velocity and drag as the creator primed them.
class FXDynamicsLinked : public FXManager::Dynamics {
 public:
  void InitialPosition(const vector3& position) override { m_position = position; }
  void InitialVelocity(const vector3& velocity) override { m_velocity = velocity; }
  void InitialDrag(float drag) override { m_drag = drag; }

  const vector3& GetPosition() const { return m_position; }
  const vector3& GetVelocity() const { return m_velocity; }

 protected:
  FXManager::Handle m_reference = FXManager::InvalidHandle;
  vector3 m_position;
  vector3 m_velocity;
  float m_drag = 0.0f;
};

/// Pulled toward the parent effect by its gravity-well strength.
class FXDynamicsGravwell final : public FXDynamicsLinked {
 public:
  std::unique_ptr<FXManager::Dynamics> Clone() const override;
  /// The pull (none from a dead parent or at its centre), the drag step, the move; the
  /// object's axes stay. False.
  bool MoveObject(FXManager::Object* object, float dt) override;
};

/// Moves in the frame of the parent effect; at the first move the primed world position and
/// velocity become frame values.
class FXDynamicsLocal final : public FXDynamicsLinked {
 public:
  std::unique_ptr<FXManager::Dynamics> Clone() const override;
  /// True (stop the particle) once the parent is dead; otherwise the object takes the parent's
  /// axes, placed at its frame position. False.
  bool MoveObject(FXManager::Object* object, float dt) override;
};

/// Placed on the plane normal·p + distance = 0, its y axis along the normal.
class FXDynamicsPlanar final : public FXManager::Dynamics {
 public:
  std::unique_ptr<FXManager::Dynamics> Clone() const override;
  /// Stores the position projected onto the plane.
  void InitialPosition(const vector3& position) override;
  void InitialVelocity(const vector3& velocity) override { m_velocity = velocity; }
  void InitialDrag(float) override {}
  /// Sets the object's transform; false.
  bool MoveObject(FXManager::Object* object, float dt) override;
  void SetMoveable(bool moveable) { m_moveable = moveable; }

 private:
  bool m_moveable = false;
  vector3 m_position;
  vector3 m_velocity;
  vector3 m_normal{0.0f, 1.0f, 0.0f};
  float m_distance = 0.0f;
};

/// The makers of the manager's dynamics table (fx/fxregistry.h); the Newtonian one applies the
/// setup through the checked setters.
std::unique_ptr<FXManager::Dynamics> FXMakeNewton(const FXDynamicsSetup& setup);
std::unique_ptr<FXManager::Dynamics> FXMakePlanar(const FXDynamicsSetup& setup);
std::unique_ptr<FXManager::Dynamics> FXMakeLocal(const FXDynamicsSetup& setup);
std::unique_ptr<FXManager::Dynamics> FXMakeGravwell(const FXDynamicsSetup& setup);

#pragma once
// The animators of an object's joint hierarchy: the player of one animation of the type's
// animation file (AnimatorMad) and its parameter-driven form (AnimatorParam), the turret
// animator that turns and recoils a gun joint (AnimatorGun), and the gun-track marker of the
// animation scripts (AnimatorWeaponTrack). Animators push their joints onto the hierarchy's
// stacks (the last pushed wins; nothing blends) and the hierarchy advances and owns them.
//
// Determinism: an animation player's time, loop jumps, pauses and deterministic joint matrices
// change only in update, which the world step calls with its period; render matrices read the
// render clock (AnimClock, handed over by the world each step and frame) and never write
// simulation state. Main thread only.

#include <cstdint>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "model/hierarchy/meshanim.h"

class AnimCurve;
class HierarchyDynamic;
class HierarchyJoint;
class MadHeader;
struct MadAnimation;

/// The clocks the render matrices read: the step length, the fraction of the step elapsed at
/// the frame being drawn, and the simulated time.
struct AnimClock {
  float deltaTime = 0.1f;
  float simulationFraction = 0.0f;
  float totalTime = 0.0f;
};
void animSetClock(const AnimClock& clock);
const AnimClock& animClock();

/// The length of one world step.
inline constexpr float kAnimUpdatePeriod = 0.1f;

/// What an animator needs of the object whose joints it drives.
class MadOwner {
 public:
  virtual HierarchyDynamic* madHierarchy() const = 0;
  /// The type's animation file, or null.
  virtual const MadHeader* madHeader() const = 0;
  virtual bool madIsZombie() const = 0;

 protected:
  ~MadOwner() = default;
};

/// What a turret animator reads of its weapon.
class GunSource {
 public:
  /// The gun's turn about its vertical axis and its elevation from rest, radians.
  virtual float gunAzimuth() const = 0;
  virtual float gunDeclination() const = 0;
  /// Seconds between shots, and until the next one.
  virtual float gunFireInterval() const = 0;
  virtual float gunTimeTillNextFire() const = 0;
  virtual bool gunIsTargeted() const = 0;
  /// Whether the object carrying the weapon is a zombie.
  virtual bool gunOwnerIsZombie() const = 0;

 protected:
  ~GunSource() = default;
};

class AnimatorMad;

/// One driven joint of an animation player.
class AnimJointMad : public MeshAnimJoint {
 public:
  explicit AnimJointMad(AnimatorMad* animator);
  /// The joint's local transform at time t: curves where given, the rest pose elsewhere.
  void Evaluate(const HierarchyJoint* joint, float t, matrix4& out) const;
  const matrix4* updateCoordSys(const HierarchyJoint* joint) override;
  const matrix4* GetDeterministicMatrix(const HierarchyJoint* joint) override;

  /// Takes a curve by its channel (0 is ignored; a later curve of a channel replaces).
  void setCurve(AnimCurve* curve);
  /// The animation time of the deterministic matrix (−1 before the first evaluation), and
  /// setting it again after a load (the matrix is evaluated at that time).
  float getDeterministicTime() const { return m_deterministicTime; }
  void restoreDeterministicTime(const HierarchyJoint* joint, float t);

 private:
  AnimatorMad* m_owner;
  AnimCurve* m_curves[6] = {};
  bool m_hasTranslation = false;
  bool m_hasRotation = false;
  matrix4 m_renderMatrix;
  matrix4 m_deterministicMatrix;
  float m_deterministicTime = -1.0f;
};

class AnimatorMad : public MeshAnimator {
 public:
  enum CallbackEvent : int { EndReached = 0, PauseReached = 1, DestroyedEarly = 2 };
  using Callback = void (*)(MadOwner* owner, AnimatorMad* animator, CallbackEvent event);

  /// Starts at the animation's start, pushes its joints and registers with the owner's hierarchy.
  AnimatorMad(const MadAnimation* animation, MadOwner* owner, Callback callback);
  /// Reports EndReached at or after the end time, else DestroyedEarly.
  ~AnimatorMad() override;

  bool update(float dt) override;
  void flagForDeletion() override;

  /// Pauses or resumes; resuming clears the pause time.
  void pause(bool paused);
  void setPauseTime(float time) { m_pauseTime = time; }
  void setLoopCount(int count) { m_loopCount = count; }
  void setCurrentTime(float time) { m_time = time; }
  void setCallback(Callback callback) { m_callback = callback; }
  void setUserData(int32_t data) { m_userData = data; }

  const MadAnimation* getAnimation() const { return m_animation; }
  MadOwner* getOwner() const { return m_owner; }
  float getCurrentTime() const { return m_time; }
  float getPauseTime() const { return m_pauseTime; }
  int getLoopCount() const { return m_loopCount; }
  int32_t getUserData() const { return m_userData; }
  bool isPaused() const { return m_bPaused; }
  bool isToBeDeleted() const { return m_toBeDeleted; }
  /// A restored animator (made on its animation like a new one) takes its saved fields.
  void setRestored(float time, float pauseTime, int loopCount, int32_t userData, bool paused, bool toBeDeleted);
  /// The animation's end time (0 without one).
  float getEndTime() const;
  /// The times of the joints' deterministic matrices, in joint-map order; a load gives them
  /// back (after a loop jump a joint holds its last pose, which a load must keep).
  std::vector<float> getJointTimes() const;
  void restoreJointTimes(const std::vector<float>& times);

 protected:
  void createJointsFromJointMap();

  MadOwner* m_owner;
  const MadAnimation* m_animation = nullptr;
  float m_time = 0.0f;
  float m_pauseTime;
  int m_loopCount = 0;
  AnimJointMad* m_joints = nullptr;  // array of the animation's joint count
  int m_jointCount = 0;
  Callback m_callback = nullptr;
  int32_t m_userData = 0;
  bool m_bPaused = false;
  bool m_toBeDeleted = false;
};

/// An animation whose time follows a parameter of the owner in [0, 1], smoothed.
class AnimatorParam : public AnimatorMad {
 public:
  using Source = float (*)(MadOwner* owner, AnimatorParam* animator);
  AnimatorParam(const MadAnimation* animation, MadOwner* owner, Callback callback);
  /// Never ends by itself and ignores its pause.
  bool update(float dt) override;
  void setParamCallback(Source source) { m_source = source; }
  Source getParamCallback() const { return m_source; }

 private:
  float m_value = 0.0f;
  float m_smoothed = 0.0f;
  float m_rate = 0.5f;
  Source m_source = nullptr;
  bool m_firstUpdate = true;
};

class AnimatorGun;

/// The gun's joint: turned by the weapon's aim, recoiling after each shot. Drawing blends the
/// aim of the last two steps; the deterministic matrix is the aim now, without recoil.
class AnimJointGun : public MeshAnimJoint {
 public:
  explicit AnimJointGun(AnimatorGun* animator);
  const matrix4* updateCoordSys(const HierarchyJoint* joint) override;
  const matrix4* GetDeterministicMatrix(const HierarchyJoint* joint) override;

 private:
  friend class AnimatorGun;
  // The rest orientation turned by the weapon's current aim.
  quat aimed(const HierarchyJoint* joint) const;

  const GunSource* m_weapon = nullptr;
  float m_recoilDistance = 0.0f;
  uint8_t m_flags = 0;
  quat m_previous;
  quat m_current;
  matrix4 m_renderMatrix;
  matrix4 m_deterministicMatrix;
  float m_lastUpdate = -1.0f;
};

class AnimatorGun : public MeshAnimator {
 public:
  enum Flags : uint8_t { TurnAzimuth = 1, TurnDeclination = 2, Recoil = 4 };
  /// The recoil profile over the firing interval: a kick to −1, then a smooth return to 0.
  static float m_weaponRecoilTable[256];

  /// Aims the joint from the weapon now (unless its carrier is a zombie), pushes it and
  /// registers with the hierarchy.
  AnimatorGun(HierarchyJoint* joint, float recoilDistance, uint8_t flags, const GunSource* weapon,
              HierarchyDynamic* hierarchy);
  bool update(float) override { return true; }
  AnimJointGun& getJoint() { return m_joint; }
  const GunSource* getWeapon() const { return m_joint.m_weapon; }

 private:
  AnimJointGun m_joint;
};

/// Marks a gun joint for an animation script; never ends by itself. Its destruction reports
/// 0 when the tracked gun's weapon has a target, else 1.
class AnimatorWeaponTrack : public MeshAnimator {
 public:
  using Callback = void (*)(MadOwner* owner, AnimatorWeaponTrack* track, int event);
  AnimatorWeaponTrack(HierarchyJoint* joint, MadOwner* owner, float a, float b, Callback callback);
  ~AnimatorWeaponTrack() override;
  /// Stays until removed.
  bool update(float) override { return !isFlaggedForDeletion(); }
  void setUserData(int32_t data) { m_userData = data; }
  int32_t getUserData() const { return m_userData; }

 private:
  MadOwner* m_owner;
  AnimatorGun* m_gun = nullptr;  // the gun whose joint was on top of the joint's stack, or null
  float m_a;
  float m_b;
  int32_t m_userData = 0;
  Callback m_callback;
};

/// The start-up row's calls: the recoil table; both answer true.
bool madStartup();
bool madShutdown();

#pragma once
// The animator side of a joint hierarchy: an animated joint gives one joint's local transform
// (for drawing and at the simulation time), an animator advances its joints and owns them.
// The played animations, gun aiming and weapon tracking derive from these; the hold joints
// give each joint its rest pose at the bottom of its stack. Main thread only.

#include "core/math/matrix.h"
#include "core/math/vector.h"

class HierarchyJoint;
class MeshAnimator;

class MeshAnimJoint {
 public:
  explicit MeshAnimJoint(MeshAnimator* animator) : m_animator(animator) {}
  virtual ~MeshAnimJoint() = default;
  MeshAnimJoint(const MeshAnimJoint&) = delete;
  MeshAnimJoint& operator=(const MeshAnimJoint&) = delete;

  /// The joint's current local transform for drawing (rotation, translation in row 3); never null.
  virtual const matrix4* updateCoordSys(const HierarchyJoint* joint) = 0;
  /// The joint's local transform at the current simulation time; never null.
  virtual const matrix4* GetDeterministicMatrix(const HierarchyJoint* joint) = 0;

  MeshAnimator* getAnimator() const { return m_animator; }

 private:
  MeshAnimator* m_animator;
};

class MeshAnimator {
 public:
  MeshAnimator() = default;
  virtual ~MeshAnimator() = default;
  MeshAnimator(const MeshAnimator&) = delete;
  MeshAnimator& operator=(const MeshAnimator&) = delete;

  /// Advances by dt seconds; false when the animator has finished (its hierarchy then drops it).
  virtual bool update(float dt) = 0;
  /// Asks to be dropped after the running update pass.
  virtual void flagForDeletion() { m_flaggedForDeletion = true; }
  bool isFlaggedForDeletion() const { return m_flaggedForDeletion; }

 private:
  bool m_flaggedForDeletion = false;
};

/// One fixed transform for drawing and for the simulation: a joint's rest pose.
class AnimJointHold : public MeshAnimJoint {
 public:
  AnimJointHold();
  void setMatrixToHold(const matrix3& rotation, const vector3& position) { m_matrix = matrix4(rotation, position); }
  const matrix4* updateCoordSys(const HierarchyJoint*) override { return &m_matrix; }
  const matrix4* GetDeterministicMatrix(const HierarchyJoint*) override { return &m_matrix; }

 private:
  matrix4 m_matrix;
};

/// The animator of every hold joint: one for the program, never finished, never deleted.
class AnimatorHold : public MeshAnimator {
 public:
  static AnimatorHold* instance();
  bool update(float) override { return true; }
};

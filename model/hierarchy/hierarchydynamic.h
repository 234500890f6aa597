#pragma once
// The per-object mirror of a model's joint tree: one stack of animated joints per joint (the
// joint's hold joint, its rest pose, at the bottom; the top decides its local transform) and
// each joint's current model-space transform. Animators push joints; the object advances them
// each simulation step; the frame setup recomputes the transforms; drawing, the simulation's
// deterministic joint queries and segment tests against joint boxes and meshes read them.
//
// The stacks are kept in pre-order with a pop count per joint, so the transform update walks
// them once with a small stack of parent transforms instead of following tree links. Main
// thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/collision.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"

class Camera;
class AnimJointHold;
class HierarchyJoint;
class HierarchyStatic;
class MeshAnimJoint;
class MeshAnimator;
class MeshInstance;
class MeshRenderProxy;

class JointAnimStack {
 public:
  /// Puts joint on top and marks the stack changed.
  void push(MeshAnimJoint* joint) {
    stack.push_back(joint);
    dirty = true;
  }
  /// Tests a model-space segment against the joint's collision mesh, else its box; point keeps
  /// the nearer hit (in model space). Whether the joint was hit.
  bool DetectCollision(const Collision::Segment& segment, Collision::Point& point) const;
  /// The same keeping the entry (smallest t) and exit (largest t) hits.
  bool DetectCollisions(const Collision::Segment& segment, Collision::PointPair& points) const;

  const HierarchyJoint* joint = nullptr;
  matrix4 transform;                  ///< the joint's current model-space transform
  std::vector<MeshAnimJoint*> stack;  ///< not owned; [0] is the hold joint
  uint8_t popCount = 255;             ///< levels the pre-order walk climbs after this joint
  bool visible = true;
  bool hasMeshes = false;  ///< the joint has sub-meshes (goblins alone do not count)
  bool dirty = false;

 private:
  // The top joint's deterministic local transform split into rotation and translation, and
  // the segment brought into the joint's frame.
  void toJointFrame(const Collision::Segment& segment, matrix3& rotation, vector3& translation,
                    Collision::Segment& local) const;
};

class HierarchyDynamic {
 public:
  HierarchyDynamic();
  /// Deletes every animator but the shared hold animator.
  ~HierarchyDynamic();
  HierarchyDynamic(const HierarchyDynamic&) = delete;
  HierarchyDynamic& operator=(const HierarchyDynamic&) = delete;

  /// Builds one stack per joint of hierarchy (which must have no importError; nothing is
  /// built for one that has) and computes every transform.
  void mirrorStatic(const HierarchyStatic* hierarchy);
  /// Recomputes the transforms of joints that are animated, changed or under a recomputed
  /// joint; force recomputes all.
  void updateJointTxfm(bool force);
  /// The joint's model-space transform at the simulation time; false without a stack for it.
  bool getConcatenatedDeterministicMatrix(const HierarchyJoint* joint, matrix4& out) const;
  /// Draws every visible joint with meshes with world × its transform; nothing at alpha 0.
  void render(const Camera* camera, const matrix4& world, MeshRenderProxy& proxy, const MeshInstance* instance,
              unsigned int lod, float alpha, float goblinAlpha, const vector4& colour, int flags) const;
  /// Calls fn on every stack in order.
  void walk(void (*fn)(const JointAnimStack*, void*), void* user) const;
  JointAnimStack* findStackByStatic(const HierarchyJoint* joint);
  const JointAnimStack* findStackByStatic(const HierarchyJoint* joint) const;
  /// Pushes onto the joint's stack; nothing when the joint has none.
  void pushAnimJoint(MeshAnimJoint* animJoint, HierarchyJoint* joint);
  /// Shows or hides the joint and its subtree.
  void setJointVisible(const HierarchyJoint* joint, bool visible);
  /// Appends; the hierarchy owns the animator from now on.
  void addAnimator(MeshAnimator* animator);
  /// Removes and deletes the animator and its joints (only flags it during updateAnimators);
  /// false when it is not in the list.
  bool removeAnimator(MeshAnimator* animator);
  /// Advances every animator by dt seconds; finished ones are removed and deleted.
  void updateAnimators(float dt);
  /// Tests a world-space segment against the joints of an object at position with orientation
  /// (rows are its axes); point keeps the nearest hit, in world space.
  bool DetectCollision(const matrix3& orientation, const vector3& position, const Collision::Segment& segment,
                       Collision::Point& point) const;
  bool DetectCollisions(const matrix3& orientation, const vector3& position, const Collision::Segment& segment,
                        Collision::PointPair& points) const;

  const HierarchyStatic* getStatic() const { return m_static; }
  const std::vector<JointAnimStack>& getStacks() const { return m_stacks; }
  const std::vector<MeshAnimator*>& getAnimators() const { return m_animators; }
  /// Whether the hold animator, which changes nothing, is the only one.
  bool playsOnlyTheHold() const { return m_onlyHold; }
  /// Keeps *flag equal to whether updateAnimators would do nothing now (the hold alone, and no
  /// update under way), from now on: the owner's step reads the flag, on its own lines, instead
  /// of the tree. Null stops it; the tree's deletion may still write it.
  void keepIdleFlag(bool* flag);

 private:
  void removeJointsOf(MeshAnimator* animator);
  // After each change of the list.
  void noteWhetherOnlyTheHold();
  // After each change of the list or of the updating flag.
  void noteIdle() {
    if (m_idle != nullptr) *m_idle = m_onlyHold && !m_updating;
  }

  const HierarchyStatic* m_static = nullptr;
  std::unique_ptr<AnimJointHold[]> m_holds;
  std::vector<MeshAnimator*> m_animators;
  // Written around each update of the animators: beside their list, not on a line of its
  // own.
  bool m_updating = false;
  // The list is the hold alone: its update does nothing, so the step need not read the list.
  bool m_onlyHold = false;
  bool* m_idle = nullptr;
  std::vector<JointAnimStack> m_stacks;
};

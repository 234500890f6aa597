#pragma once
// The joint tree of a model, read from the "HIER" chunk of its file and shared by every
// object of the type: named joints with their rest transforms (relative to the parent and in
// model space), the sub-meshes and goblin meshes that hang on them, their collision box and
// mesh, and their battle-scar reference meshes. Objects that move joints mirror it into a
// HierarchyDynamic.
//
// Model files are outside input: a chunk cut short fails import; a joint left out of the tree
// (a parent not read before it, a second root) or a tree deeper than the dynamic hierarchy's
// walk does not stop the import but is reported by importError, and the model's loader fails
// that model. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/collision.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"

class Camera;
class DecalRefMesh;
class IFFChunk;
class JointAnimStack;
class AnimJointHold;
class MeshInstance;
class MeshRenderProxy;
class ParentMesh;
class HierarchyStatic;

/// Joints deeper than this (the root is level 1) cannot be walked by a dynamic hierarchy.
inline constexpr int HIERARCHY_MAX_DEPTH = 31;

class HierarchyJoint {
 public:
  HierarchyJoint();
  /// Deletes the children (and their subtrees), the decal meshes and the collision mesh.
  ~HierarchyJoint();
  HierarchyJoint(const HierarchyJoint&) = delete;
  HierarchyJoint& operator=(const HierarchyJoint&) = delete;

  /// This joint or the first of its subtree named name (exact), in pre-order; null if none.
  HierarchyJoint* getJoint(const char* name);
  const HierarchyJoint* getJoint(const char* name) const;
  /// The model-space position.
  void getConcatTranslation(vector3* out) const { *out = m_modelTransform.GetRow(3); }
  /// Recomputes the model-space transforms of this joint and its subtree from the parent's.
  void updateTransform(const vector3& parentPosition, const matrix3& parentRotation);

  /// Draws this joint's sub-meshes (flags bit 0) and goblins (bit 1) with world × joint.
  void render(const Camera* camera, const matrix4& world, const matrix4& joint, MeshRenderProxy& proxy,
              const MeshInstance* instance, unsigned int lod, float alpha, float goblinAlpha,
              const vector4& colour, int flags) const;
  /// Draws this joint and its subtree in pre-order, each with the identity joint transform.
  void renderSubHierarchy(const Camera* camera, const matrix4& world, MeshRenderProxy& proxy,
                          const MeshInstance* instance, unsigned int lod, float alpha, float goblinAlpha,
                          const vector4& colour, int flags) const;

  /// Takes ownership and appends.
  void addDecalRefMesh(DecalRefMesh* mesh);
  /// Takes ownership, replacing (and deleting, unless it is the same) the current mesh.
  void SetCollisionMesh(Collision::Mesh* mesh);
  /// Deletes the decal meshes of this joint's subtree.
  void releaseDecalRefMeshes();

  /// Fills holds and stacks for this subtree in pre-order; the number of joints filled.
  unsigned walkToMirror(AnimJointHold* holds, JointAnimStack* stacks) const;

  const std::string& getName() const { return m_name; }
  const HierarchyStatic* getOwner() const { return m_owner; }
  const HierarchyJoint* getParent() const { return m_parent; }
  const HierarchyJoint* getFirstChild() const { return m_firstChild; }
  const HierarchyJoint* getNextSibling() const { return m_nextSibling; }
  const vector3& getRotationAngles() const { return m_rotationAngles; }
  const matrix3& getLocalRotation() const { return m_localRotation; }
  const vector3& getLocalPosition() const { return m_localPosition; }
  const matrix4& getModelTransform() const { return m_modelTransform; }
  const std::vector<unsigned>& getSubMeshIndices() const { return m_subMeshes; }
  const std::vector<unsigned>& getGoblinIndices() const { return m_goblins; }
  const Collision::OBB& getCollisionBox() const { return m_collisionBox; }
  void setCollisionBox(const Collision::OBB& box) { m_collisionBox = box; }
  const Collision::Mesh* getCollisionMesh() const { return m_collisionMesh; }
  const std::vector<DecalRefMesh*>& getDecalRefMeshes() const { return m_decalRefMeshes; }

 private:
  friend class HierarchyStatic;

  std::string m_name;
  const HierarchyStatic* m_owner = nullptr;
  vector3 m_rotationAngles;
  matrix3 m_localRotation;
  vector3 m_localPosition;
  matrix4 m_modelTransform;
  std::vector<unsigned> m_subMeshes;
  std::vector<unsigned> m_goblins;
  HierarchyJoint* m_parent = nullptr;
  HierarchyJoint* m_firstChild = nullptr;
  HierarchyJoint* m_nextSibling = nullptr;
  Collision::OBB m_collisionBox{vector3::zero, vector3::zero};
  Collision::Mesh* m_collisionMesh = nullptr;
  std::vector<DecalRefMesh*> m_decalRefMeshes;
};

class HierarchyStatic {
 public:
  HierarchyStatic();
  /// Deletes the tree and the joints left out of it.
  ~HierarchyStatic();
  HierarchyStatic(const HierarchyStatic&) = delete;
  HierarchyStatic& operator=(const HierarchyStatic&) = delete;

  /// Reads a HIER chunk; false when the chunk is cut short (the joints read so far stay).
  /// A tree that breaks the invariants still imports: importError says why.
  bool import(IFFChunk* chunk);
  /// Why the tree cannot be mirrored ("" when it can): a joint outside the tree or one deeper
  /// than HIERARCHY_MAX_DEPTH.
  const std::string& importError() const { return m_error; }
  /// Records the mesh (not owned) and hangs its sub-meshes and goblins on the joints they
  /// name (the root for an empty name); always true.
  bool setParentMesh(ParentMesh* mesh);
  ParentMesh* getParentMesh() const { return m_parentMesh; }
  /// Links joint under the joint named parentName; an empty name makes it the root when there
  /// is none. False when the parent is not found.
  bool attachChildToParent(HierarchyJoint* joint, const char* parentName);

  HierarchyJoint* getRoot() const { return m_root; }
  /// The joint named name (exact), first in pre-order; null if none.
  HierarchyJoint* getJoint(const char* name);
  const HierarchyJoint* getJoint(const char* name) const;
  bool getJointPosition(const char* name, vector3& out) const;
  bool getJointOrientation(const char* name, matrix3& out) const;
  /// Every joint in file order (its index is the joint's index).
  const std::vector<HierarchyJoint*>& getJointList() const { return m_joints; }

  /// Draws every joint's meshes at the rest pose (identity joint transforms) in pre-order.
  void render(const Camera* camera, const matrix4& world, MeshRenderProxy& proxy, const MeshInstance* instance,
              unsigned int lod, float alpha, float goblinAlpha, const vector4& colour, int flags) const;
  /// Deletes every joint's decal reference meshes.
  void releaseDecalRefMeshes();

 private:
  void checkTree();

  HierarchyJoint* m_root = nullptr;
  std::vector<HierarchyJoint*> m_joints;
  ParentMesh* m_parentMesh = nullptr;
  std::string m_error;
};

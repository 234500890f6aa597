/*
 * Builds a model's joint tree from a file chunk and holds its rest pose, from which per-object
 * mirrors are made. import reads the joints in order, hangs each under a parent already read,
 * combines the local placements from the root down and lets checkTree record why a tree cannot be
 * used. setParentMesh then hands the mesh's parts to the joints they name, for the render methods
 * to draw. Ownership runs through the tree: a joint deletes its children, its decal reference
 * meshes and its collision mesh.
 */
#include "model/hierarchy/hierarchystatic.h"

#include <cstdint>

#include "core/iff.h"
#include "core/math/scalar.h"
#include "model/hierarchy/decalrefmesh.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/meshanim.h"
#include "model/hierarchy/meshrenderproxy.h"
#include "model/mesh/parentmesh.h"

namespace {

bool readVector(IFFChunk* chunk, vector3& out) {
  float v[3];
  if (!chunk->read(v, 3, 4)) return false;
  out = vector3(v[0], v[1], v[2]);
  return true;
}

}  // namespace

HierarchyJoint::HierarchyJoint() = default;

HierarchyJoint::~HierarchyJoint() {
  for (HierarchyJoint* child = m_firstChild; child != nullptr;) {
    HierarchyJoint* next = child->m_nextSibling;
    delete child;
    child = next;
  }
  for (DecalRefMesh* mesh : m_decalRefMeshes) delete mesh;
  delete m_collisionMesh;
}

HierarchyJoint* HierarchyJoint::getJoint(const char* name) {
  return const_cast<HierarchyJoint*>(static_cast<const HierarchyJoint*>(this)->getJoint(name));
}

// Depth first with the joint itself before its children, so among joints of one name the first in
// pre-order wins.
const HierarchyJoint* HierarchyJoint::getJoint(const char* name) const {
  if (m_name == name) return this;
  for (const HierarchyJoint* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
    if (const HierarchyJoint* found = child->getJoint(name)) return found;
  }
  return nullptr;
}

// The local position is turned by the parent's rotation before it is added. Under an unrotated
// parent at (10, 0, 0) a child placed at (0, 2, 0) ends at (10, 2, 0).
void HierarchyJoint::updateTransform(const vector3& parentPosition, const matrix3& parentRotation) {
  const vector3 position = parentPosition + m_localPosition * parentRotation;
  const matrix3 rotation = parentRotation * m_localRotation;
  m_modelTransform = matrix4(rotation);
  m_modelTransform.PutVector3InRow(3, position);
  for (HierarchyJoint* child = m_firstChild; child != nullptr; child = child->m_nextSibling)
    child->updateTransform(position, rotation);
}

// Flag value 1 draws sub-meshes and 2 draws goblins, so 3 draws both. Goblins use goblinAlpha, yet
// an alpha of 0 stops them too.
void HierarchyJoint::render(const Camera*, const matrix4& world, const matrix4& joint, MeshRenderProxy& proxy,
                            const MeshInstance* instance, unsigned int lod, float alpha, float goblinAlpha,
                            const vector4& colour, int flags) const {
  if (m_subMeshes.empty() && (m_goblins.empty() || goblinAlpha == 0.0f)) return;
  if (alpha == 0.0f) return;
  const ParentMesh* mesh = m_owner != nullptr ? m_owner->getParentMesh() : nullptr;
  if (mesh == nullptr) return;
  const matrix4 drawing = world * joint;
  if (flags & 1) {
    for (unsigned index : m_subMeshes) {
      if (SubMesh* subMesh = mesh->getDrawnSubMesh(static_cast<int>(index), lod))
        proxy.Render(subMesh, drawing, instance, lod, alpha, colour, false);
    }
  }
  if (ParentMesh::areGoblinsVisible() && goblinAlpha > 0.0f && !m_goblins.empty() && (flags & 2)) {
    for (unsigned index : m_goblins) {
      if (SubMesh* goblin = mesh->getGoblin(static_cast<int>(index)))
        proxy.Render(goblin, drawing, instance, lod, goblinAlpha, colour, true);
    }
  }
}

void HierarchyJoint::renderSubHierarchy(const Camera* camera, const matrix4& world, MeshRenderProxy& proxy,
                                        const MeshInstance* instance, unsigned int lod, float alpha,
                                        float goblinAlpha, const vector4& colour, int flags) const {
  render(camera, world, matrix4::ident, proxy, instance, lod, alpha, goblinAlpha, colour, flags);
  for (const HierarchyJoint* child = m_firstChild; child != nullptr; child = child->m_nextSibling)
    child->renderSubHierarchy(camera, world, proxy, instance, lod, alpha, goblinAlpha, colour, flags);
}

void HierarchyJoint::addDecalRefMesh(DecalRefMesh* mesh) { m_decalRefMeshes.push_back(mesh); }

void HierarchyJoint::SetCollisionMesh(Collision::Mesh* mesh) {
  // Setting the same mesh again must not delete it; any other, null included, replaces and frees
  // the old one.
  if (mesh != m_collisionMesh) delete m_collisionMesh;
  m_collisionMesh = mesh;
}

void HierarchyJoint::releaseDecalRefMeshes() {
  for (DecalRefMesh* mesh : m_decalRefMeshes) delete mesh;
  m_decalRefMeshes.clear();
  for (HierarchyJoint* child = m_firstChild; child != nullptr; child = child->m_nextSibling)
    child->releaseDecalRefMeshes();
}

// Slot 0 of both arrays is this joint and its subtree fills the slots after it, giving pre-order;
// the return value is the number of slots used. The arrays must have room for the whole subtree. A
// joint with children sets its own pop count to 0, a leaf's is set by its parent, and a lone
// root's is 1.
unsigned HierarchyJoint::walkToMirror(AnimJointHold* holds, JointAnimStack* stacks) const {
  holds[0].setMatrixToHold(m_localRotation, m_localPosition);
  JointAnimStack& stack = stacks[0];
  stack.stack.clear();
  stack.push(&holds[0]);
  stack.joint = this;
  stack.transform = m_modelTransform;
  if (m_firstChild != nullptr)
    stack.popCount = 0;
  else if (m_parent == nullptr)
    stack.popCount = 1;
  stack.hasMeshes = !m_subMeshes.empty();
  unsigned count = 1;
  for (const HierarchyJoint* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
    const unsigned n = child->walkToMirror(holds + count, stacks + count);
    if (child->m_firstChild == nullptr) {
      unsigned pops = 1;
      // The last child also closes its parent, and each further ancestor that is itself a last
      // child. If the root has children P and Q and P has the single child C, C pops 2 levels,
      // itself and P, because P's sibling Q stops the climb.
      if (child->m_nextSibling == nullptr) {
        // Climb from this joint until a joint with a next sibling, or the root, is passed.
        for (const HierarchyJoint* up = this; up != nullptr; up = up->m_parent) {
          ++pops;
          if (up->m_nextSibling != nullptr || up->m_parent == nullptr) break;
        }
      }
      stacks[count].popCount = static_cast<uint8_t>(pops);
    }
    count += n;
  }
  return count;
}

HierarchyStatic::HierarchyStatic() = default;

HierarchyStatic::~HierarchyStatic() {
  // Joints left out of the tree are owned by no parent.
  for (HierarchyJoint* joint : m_joints) {
    // attachChildToParent finds parents only from the root down, so such a joint has no children
    // and nothing is deleted twice.
    if (joint != m_root && joint->m_parent == nullptr) delete joint;
  }
  delete m_root;
}

// False means the chunk ended early; the joints read so far stay, but no model transforms are
// computed from them. True can still leave an import error, so a caller has to look at both.
bool HierarchyStatic::import(IFFChunk* chunk) {
  std::string notFinite;  // the first joint placed by a number that is not finite
  uint32_t count = 0;
  if (!chunk->read(&count, 1, 4)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    std::string name, parentName;
    vector3 position, rotation, unused, axis;
    uint8_t trailing[3];
    if (!chunk->read(name) || !chunk->read(parentName) || !readVector(chunk, position) ||
        !readVector(chunk, rotation) || !readVector(chunk, unused) || !readVector(chunk, axis) ||
        !chunk->read(trailing, 3, 1)) {
      checkTree();
      return false;
    }
    const float placing[9] = {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, axis.x, axis.y, axis.z};
    if (notFinite.empty() && !allFinite(placing, 9)) notFinite = name;
    auto* joint = new HierarchyJoint;
    joint->m_name = name;
    joint->m_owner = this;
    joint->m_localPosition = position;
    matrix3 a, b;
    a.MakeRotateXYZ(-rotation.x, -rotation.y, -rotation.z);
    b.MakeRotateXYZ(-axis.x, -axis.y, -axis.z);
    joint->m_localRotation = a * b;
    joint->m_rotationAngles = rotation + axis;
    // The result can be ignored: an unattached joint still enters m_joints, where checkTree
    // reports it and the destructor frees it.
    attachChildToParent(joint, parentName.c_str());
    m_joints.push_back(joint);
  }
  if (m_root != nullptr) {
    m_root->m_modelTransform = matrix4(m_root->m_localRotation);
    m_root->m_modelTransform.PutVector3InRow(3, m_root->m_localPosition);
    for (HierarchyJoint* child = m_root->m_firstChild; child != nullptr; child = child->m_nextSibling)
      child->updateTransform(m_root->m_localPosition, m_root->m_localRotation);
  }
  checkTree();
  if (m_error.empty() && !notFinite.empty())
    m_error = "joint '" + notFinite + "': its position or rotation is not a finite number";
  return true;
}

// The root has depth 1. Climbing from a joint must end at m_root; a missing parent or a second
// joint without a parent name ends elsewhere. The depth limit is what the fixed arrays of
// HierarchyDynamic's walks are sized for.
void HierarchyStatic::checkTree() {
  m_error.clear();
  for (const HierarchyJoint* joint : m_joints) {
    int depth = 1;
    const HierarchyJoint* up = joint;
    for (; up->m_parent != nullptr; up = up->m_parent) ++depth;
    if (up != m_root) {
      m_error = "joint '" + joint->m_name + "' is not in the joint tree (its parent is missing or comes later)";
      return;
    }
    if (depth > HIERARCHY_MAX_DEPTH) {
      m_error = "joint '" + joint->m_name + "' lies deeper than " + std::to_string(HIERARCHY_MAX_DEPTH) + " levels";
      return;
    }
  }
}

// A parent has to be in the tree already, so joints must come after their parents. The first joint
// with an empty parent name becomes the root; a later one answers true but stays outside the tree.
bool HierarchyStatic::attachChildToParent(HierarchyJoint* joint, const char* parentName) {
  if (parentName == nullptr || parentName[0] == '\0') {
    if (m_root == nullptr) m_root = joint;
    return true;
  }
  HierarchyJoint* parent = m_root != nullptr ? m_root->getJoint(parentName) : nullptr;
  if (parent == nullptr) return false;
  joint->m_parent = parent;
  // Appending at the end keeps siblings in file order; the pointer to the link covers the empty
  // list too.
  HierarchyJoint** link = &parent->m_firstChild;
  while (*link != nullptr) link = &(*link)->m_nextSibling;
  *link = joint;
  return true;
}

// An empty joint name means the root, and a part naming an unknown joint is left out. Indices are
// appended, so a second call with a mesh adds to what the first left.
bool HierarchyStatic::setParentMesh(ParentMesh* mesh) {
  m_parentMesh = mesh;
  if (mesh == nullptr) return true;
  auto jointOf = [this](const std::string& name) -> HierarchyJoint* {
    if (name.empty()) return m_root;
    return m_root != nullptr ? m_root->getJoint(name.c_str()) : nullptr;
  };
  for (int k = 0; k < mesh->numSubMesh(); ++k) {
    if (HierarchyJoint* joint = jointOf(mesh->getSubMesh(k)->jointName)) joint->m_subMeshes.push_back(static_cast<unsigned>(k));
  }
  for (int k = 0; k < mesh->numGoblins(); ++k) {
    if (HierarchyJoint* joint = jointOf(mesh->getGoblin(k)->jointName)) joint->m_goblins.push_back(static_cast<unsigned>(k));
  }
  return true;
}

HierarchyJoint* HierarchyStatic::getJoint(const char* name) { return m_root != nullptr ? m_root->getJoint(name) : nullptr; }

const HierarchyJoint* HierarchyStatic::getJoint(const char* name) const {
  return m_root != nullptr ? static_cast<const HierarchyJoint*>(m_root)->getJoint(name) : nullptr;
}

// The position is in model space and in the rest pose; out keeps its value when the joint is
// unknown.
bool HierarchyStatic::getJointPosition(const char* name, vector3& out) const {
  const HierarchyJoint* joint = getJoint(name);
  if (joint == nullptr) return false;
  out = joint->m_modelTransform.GetRow(3);
  return true;
}

bool HierarchyStatic::getJointOrientation(const char* name, matrix3& out) const {
  const HierarchyJoint* joint = getJoint(name);
  if (joint == nullptr) return false;
  out = static_cast<matrix3>(joint->m_modelTransform);
  return true;
}

void HierarchyStatic::render(const Camera* camera, const matrix4& world, MeshRenderProxy& proxy,
                             const MeshInstance* instance, unsigned int lod, float alpha, float goblinAlpha,
                             const vector4& colour, int flags) const {
  if (m_root != nullptr) m_root->renderSubHierarchy(camera, world, proxy, instance, lod, alpha, goblinAlpha, colour, flags);
}

void HierarchyStatic::releaseDecalRefMeshes() {
  if (m_root != nullptr) m_root->releaseDecalRefMeshes();
}

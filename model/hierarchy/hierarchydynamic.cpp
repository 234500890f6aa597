/*
 * Keeps one object's moving copy of a joint tree and answers drawing and segment tests from it.
 * mirrorStatic fills a flat pre-order list of stacks from the static tree; animators then push
 * joints onto those stacks, updateAnimators advances them, and updateJointTxfm turns the top of
 * each stack into the model-space transform that render reads. Segment tests carry the segment
 * from world to model to joint space and the hit back again. An animator's joints leave the stacks
 * before it is deleted.
 */
#include "model/hierarchy/hierarchydynamic.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/debug.h"
#include "model/hierarchy/hierarchystatic.h"
#include "model/hierarchy/meshanim.h"

namespace {

// Levels of the pre-order walk's parent stack; level 0 is never written.
constexpr int kWalkLevels = HIERARCHY_MAX_DEPTH + 1;

// v in the frame whose axes are the rows of m (the transpose applied).
vector3 intoFrame(const vector3& v, const matrix3& m) { return {dot(v, m.GetRow(0)), dot(v, m.GetRow(1)), dot(v, m.GetRow(2))}; }

// The reported normal is the segment's direction reversed, not the normal of the box face that was
// crossed.
vector3 boxNormal(const vector3& direction) {
  vector3 n = -direction;
  n.Normalize();
  return n;
}

// A box crossing at p offered to a point: it takes the crossing when nearer than what it holds.
struct BoxHit {
  vector3 position;
  float distanceSqr;
  // Fraction of the segment's length, so hits of one segment compare across joints: a crossing 3
  // units along a 12-unit segment has distanceSqr 9 and t 0.25.
  float t;
};

BoxHit boxHit(const vector3& p, const Collision::Segment& local) {
  const vector3 d = p - local.origin;
  const float distanceSqr = d.lengthSquared();
  const float t = distanceSqr == 0.0f ? 0.0f : std::sqrt(distanceSqr) / local.direction.length();
  return {p, distanceSqr, t};
}

void take(Collision::Point& point, const BoxHit& hit, const vector3& normal) {
  point.position = hit.position;
  point.distanceSqr = hit.distanceSqr;
  point.t = hit.t;
  point.normal = normal;
}

// A hit in the joint's frame carried to model space (rotation, then translation).
void toModel(Collision::Point& point, const matrix3& rotation, const vector3& translation) {
  point.position = point.position * rotation + translation;
  point.normal = point.normal * rotation;
}

void toWorld(Collision::Point& point, const matrix3& orientation, const vector3& position) {
  point.position = point.position * orientation + position;
  point.normal = point.normal * orientation;
}

// Climbs from the stack's joint towards the root, so the requested joint itself is included. The
// cast is needed because walk hands out const stacks.
void setVisibilityIfSubTreeOf(const JointAnimStack* stack, void* user) {
  auto* request = static_cast<std::pair<const HierarchyJoint*, bool>*>(user);
  for (const HierarchyJoint* up = stack->joint; up != nullptr; up = up->getParent()) {
    if (up == request->first) {
      const_cast<JointAnimStack*>(stack)->visible = request->second;
      return;
    }
  }
}

}  // namespace

// The inverse is taken by dotting with the rows, which undoes the rotation only while they are
// perpendicular and of unit length. The origin loses the translation first; the direction is only
// rotated.
void JointAnimStack::toJointFrame(const Collision::Segment& segment, matrix3& rotation, vector3& translation,
                                  Collision::Segment& local) const {
  const matrix4& t = *stack.back()->GetDeterministicMatrix(joint);
  rotation = static_cast<matrix3>(t);
  translation = t.GetRow(3);
  local = Collision::Segment(intoFrame(segment.origin - translation, rotation), intoFrame(segment.direction, rotation));
}

// True means the segment met this joint, even when point already held a nearer hit and stays
// unchanged. point.t must be set before the call, since it is the limit a new hit has to beat.
bool JointAnimStack::DetectCollision(const Collision::Segment& segment, Collision::Point& point) const {
  if (joint == nullptr || stack.empty()) return false;
  matrix3 rotation;
  vector3 translation;
  Collision::Segment local;
  toJointFrame(segment, rotation, translation, local);
  if (const Collision::Mesh* mesh = joint->getCollisionMesh()) {
    Collision::Point hit;
    hit.position = hit.normal = vector3::zero;
    if (!mesh->FindIntersection(local, hit)) return false;
    if (!(hit.t < point.t)) return true;
    toModel(hit, rotation, translation);
    point = hit;
    return true;
  }
  const Collision::OBB& box = joint->getCollisionBox();
  if (box.extents.lengthSquared() == 0.0f) return false;
  int count = 0;
  vector3 crossings[2];
  if (!Collision::FindIntersection(local, box, count, crossings)) return false;
  for (int i = 0; i < count; ++i) {
    const BoxHit hit = boxHit(crossings[i], local);
    if (hit.t < point.t) {
      // Carried back to model space like a mesh hit, so boxes of moved joints report true points.
      Collision::Point p;
      take(p, hit, boxNormal(local.direction));
      toModel(p, rotation, translation);
      point = p;
    }
  }
  return true;
}

bool JointAnimStack::DetectCollisions(const Collision::Segment& segment, Collision::PointPair& points) const {
  if (joint == nullptr || stack.empty()) return false;
  matrix3 rotation;
  vector3 translation;
  Collision::Segment local;
  toJointFrame(segment, rotation, translation, local);
  if (const Collision::Mesh* mesh = joint->getCollisionMesh()) {
    Collision::PointPair hits;
    hits.nearPoint.position = hits.nearPoint.normal = vector3::zero;
    hits.farPoint.position = hits.farPoint.normal = vector3::zero;
    hits.farPoint.t = hits.farPoint.distanceSqr = FLT_MIN;
    if (!mesh->FindIntersection(local, hits)) return false;
    toModel(hits.nearPoint, rotation, translation);
    toModel(hits.farPoint, rotation, translation);
    if (hits.nearPoint.t < points.nearPoint.t) points.nearPoint = hits.nearPoint;
    if (hits.farPoint.t > points.farPoint.t) points.farPoint = hits.farPoint;
    return true;
  }
  const Collision::OBB& box = joint->getCollisionBox();
  if (box.extents.lengthSquared() == 0.0f) return false;
  int count = 0;
  vector3 crossings[2];
  if (!Collision::FindIntersection(local, box, count, crossings)) return false;
  for (int i = 0; i < count; ++i) {
    const BoxHit hit = boxHit(crossings[i], local);
    Collision::Point p;
    take(p, hit, boxNormal(local.direction));
    toModel(p, rotation, translation);
    if (hit.t < points.nearPoint.t) points.nearPoint = p;
    if (hit.t > points.farPoint.t) points.farPoint = p;
  }
  return true;
}

HierarchyDynamic::HierarchyDynamic() = default;

HierarchyDynamic::~HierarchyDynamic() {
  // With the flag set, removeAnimator would only mark the animator, the list would not shrink and
  // the loop below would not end.
  m_updating = false;
  while (m_animators.size() > 1) removeAnimator(m_animators.back());
}

// Call it outside updateAnimators, since the first loop needs removeAnimator to shrink the list.
// The animators go before the stacks and holds because taking their joints off asks every stacked
// joint, the hold joints included, for its animator.
void HierarchyDynamic::mirrorStatic(const HierarchyStatic* hierarchy) {
  while (m_animators.size() > 1) removeAnimator(m_animators.back());
  m_animators.clear();
  noteWhetherOnlyTheHold();
  m_stacks.clear();
  m_holds.reset();
  m_static = hierarchy;
  if (hierarchy == nullptr || !hierarchy->importError().empty()) return;
  const std::size_t n = hierarchy->getJointList().size();
  m_holds = std::make_unique<AnimJointHold[]>(n);
  m_stacks.assign(n, JointAnimStack());
  m_animators.push_back(AnimatorHold::instance());
  noteWhetherOnlyTheHold();
  if (hierarchy->getRoot() != nullptr) hierarchy->getRoot()->walkToMirror(m_holds.get(), m_stacks.data());
  updateJointTxfm(true);
}

// One pass suffices because parents precede their children. d is the number of ancestors, m[d + 1]
// the current joint's transform and m[d] its parent's. For a root with leaves A and B the pop
// counts are 0, 1 and 2, so d is 0, 1, 1 and ends at 0.
void HierarchyDynamic::updateJointTxfm(bool force) {
  if (m_stacks.empty()) return;
  matrix4 m[kWalkLevels];
  bool a[kWalkLevels + 1] = {};
  int d = 0;
  for (JointAnimStack& s : m_stacks) {
    dbAssert(d >= 0 && d + 1 < kWalkLevels);
    bool animated = s.stack.size() > 1;
    // A joint whose parent was recomputed must follow it, even with nothing but its hold joint on
    // the stack.
    if (!animated && d > 0) animated = a[d];
    const bool recompute = animated || s.dirty;
    a[d + 1] = recompute;
    if (recompute || force) {
      const matrix4& local = *s.stack.back()->updateCoordSys(s.joint);
      m[d + 1] = d == 0 ? local : m[d] * local;
      s.transform = m[d + 1];
      s.dirty = false;
    } else if (s.popCount == 0) {
      // Children may still need the unchanged transform as their parent's; a leaf skips the copy
      // because nothing reads it.
      m[d + 1] = s.transform;
    }
    d = d + 1 - s.popCount;
  }
}

// Recomputes the animated joints and those below them and takes the stored transform for the rest,
// so after joints were removed from a stack updateJointTxfm must run first. The stored transforms
// are not changed, and the walk can stop at the wanted joint because its ancestors come before it.
bool HierarchyDynamic::getConcatenatedDeterministicMatrix(const HierarchyJoint* joint, matrix4& out) const {
  if (m_stacks.empty()) return false;
  matrix4 m[kWalkLevels];
  bool a[kWalkLevels + 1] = {};
  int d = 0;
  for (const JointAnimStack& s : m_stacks) {
    dbAssert(d >= 0 && d + 1 < kWalkLevels);
    bool animated = s.stack.size() > 1;
    if (!animated && d > 0) animated = a[d];
    a[d + 1] = animated;
    if (animated) {
      const matrix4& local = *s.stack.back()->GetDeterministicMatrix(s.joint);
      m[d + 1] = d == 0 ? local : m[d] * local;
    } else {
      m[d + 1] = s.transform;
    }
    if (s.joint == joint) {
      out = m[d + 1];
      return true;
    }
    d = d + 1 - s.popCount;
  }
  return false;
}

void HierarchyDynamic::render(const Camera* camera, const matrix4& world, MeshRenderProxy& proxy,
                              const MeshInstance* instance, unsigned int lod, float alpha, float goblinAlpha,
                              const vector4& colour, int flags) const {
  if (alpha == 0.0f) return;
  for (const JointAnimStack& s : m_stacks) {
    if (s.visible && s.hasMeshes && s.joint != nullptr)
      s.joint->render(camera, world, s.transform, proxy, instance, lod, alpha, goblinAlpha, colour, flags);
  }
}

void HierarchyDynamic::walk(void (*fn)(const JointAnimStack*, void*), void* user) const {
  for (const JointAnimStack& s : m_stacks) fn(&s, user);
}

JointAnimStack* HierarchyDynamic::findStackByStatic(const HierarchyJoint* joint) {
  return const_cast<JointAnimStack*>(static_cast<const HierarchyDynamic*>(this)->findStackByStatic(joint));
}

const JointAnimStack* HierarchyDynamic::findStackByStatic(const HierarchyJoint* joint) const {
  for (const JointAnimStack& s : m_stacks) {
    if (s.joint == joint && joint != nullptr) return &s;
  }
  return nullptr;
}

void HierarchyDynamic::pushAnimJoint(MeshAnimJoint* animJoint, HierarchyJoint* joint) {
  if (JointAnimStack* s = findStackByStatic(joint)) s->push(animJoint);
}

void HierarchyDynamic::setJointVisible(const HierarchyJoint* joint, bool visible) {
  std::pair<const HierarchyJoint*, bool> request(joint, visible);
  walk(setVisibilityIfSubTreeOf, &request);
}

void HierarchyDynamic::addAnimator(MeshAnimator* animator) {
  m_animators.push_back(animator);
  noteWhetherOnlyTheHold();
}

void HierarchyDynamic::noteWhetherOnlyTheHold() {
  m_onlyHold = m_animators.size() == 1 && m_animators[0] == AnimatorHold::instance();
  noteIdle();
}

void HierarchyDynamic::keepIdleFlag(bool* flag) {
  m_idle = flag;
  noteIdle();
}

// Asks the stacked joints for their animator, so they must still be alive. The remaining joints
// keep their order, and dirty makes the next updateJointTxfm replace the pose that the removed
// ones left in transform.
void HierarchyDynamic::removeJointsOf(MeshAnimator* animator) {
  for (JointAnimStack& s : m_stacks) {
    const auto end = std::remove_if(s.stack.begin(), s.stack.end(),
                                    [animator](MeshAnimJoint* j) { return j->getAnimator() == animator; });
    if (end != s.stack.end()) {
      s.stack.erase(end, s.stack.end());
      s.dirty = true;
    }
  }
}

bool HierarchyDynamic::removeAnimator(MeshAnimator* animator) {
  const auto it = std::find(m_animators.begin(), m_animators.end(), animator);
  if (it == m_animators.end()) return false;
  // updateAnimators may be inside this very animator's update, so neither the animator nor the
  // list is touched beyond a flag.
  if (m_updating) {
    animator->flagForDeletion();
    return true;
  }
  removeJointsOf(animator);
  if (animator != AnimatorHold::instance()) delete animator;
  *it = m_animators.back();
  // The last animator has filled the gap, so order is not kept: [hold, A, B, C] without A becomes
  // [hold, C, B].
  m_animators.pop_back();
  noteWhetherOnlyTheHold();
  return true;
}

void HierarchyDynamic::updateAnimators(float dt) {
  // The hold's update answers "running" and changes nothing: with it alone there is nothing
  // to do (a call from inside an update still clears the flag, as the walk would).
  if (m_onlyHold && !m_updating) return;
  m_updating = true;
  noteIdle();
  // Indexed, with the size read on each turn, because an update may add animators and so move the
  // vector's storage; those added are advanced in this same pass. After a removal j stays, since
  // the last animator now sits in its slot.
  for (std::size_t j = 0; j < m_animators.size();) {
    MeshAnimator* animator = m_animators[j];
    if (animator->update(dt)) {
      ++j;
      continue;
    }
    removeJointsOf(animator);
    delete animator;
    m_animators[j] = m_animators.back();
    m_animators.pop_back();
  }
  m_updating = false;
  noteWhetherOnlyTheHold();
}

bool HierarchyDynamic::DetectCollision(const matrix3& orientation, const vector3& position,
                                       const Collision::Segment& segment, Collision::Point& point) const {
  const Collision::Segment local(intoFrame(segment.origin - position, orientation), intoFrame(segment.direction, orientation));
  bool hit = false;
  // The call stands left of || so that every joint is tested after a hit too; sharing point keeps
  // the nearest.
  for (const JointAnimStack& s : m_stacks) hit = s.DetectCollision(local, point) || hit;
  if (hit) toWorld(point, orientation, position);
  return hit;
}

bool HierarchyDynamic::DetectCollisions(const matrix3& orientation, const vector3& position,
                                        const Collision::Segment& segment, Collision::PointPair& points) const {
  const Collision::Segment local(intoFrame(segment.origin - position, orientation), intoFrame(segment.direction, orientation));
  bool hit = false;
  for (const JointAnimStack& s : m_stacks) hit = s.DetectCollisions(local, points) || hit;
  if (hit) {
    toWorld(points.nearPoint, orientation, position);
    toWorld(points.farPoint, orientation, position);
  }
  return hit;
}

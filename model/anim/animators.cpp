/*
 * Computes local matrices for animated joints and gun joints. Constructing a player or a gun
 * pushes its joints onto the hierarchy's stacks and registers the animator there; update then
 * moves a player's time, and the joints evaluate their curves at that time when a matrix is asked
 * for. Joints keep two matrices: the render one also reads s_clock, the deterministic one depends
 * only on simulation values. madStartup must fill the recoil table before guns are drawn, since a
 * table of zeros shows no recoil.
 */
#include "model/anim/animators.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "model/anim/animcurve.h"
#include "model/anim/madheader.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/hierarchystatic.h"

namespace {

// Shared by all joints for their render matrices, so it must be set before a frame's matrices are
// asked for.
AnimClock s_clock;

}  // namespace

void animSetClock(const AnimClock& clock) { s_clock = clock; }
const AnimClock& animClock() { return s_clock; }

// ---- animated joints of an animation ------------------------------------------------------

AnimJointMad::AnimJointMad(AnimatorMad* animator) : MeshAnimJoint(animator), m_owner(animator) {}

void AnimJointMad::setCurve(AnimCurve* curve) {
  const int channel = curve->getChannel();
  if (channel < kChannelTranslateX || channel > kChannelRotateZ) return;
  curve->startEvaluation();
  // Slots 0 to 2 hold the position curves and 3 to 5 the rotation curves, which relies on the
  // channels being numbered from 1 in that order.
  m_curves[channel - 1] = curve;
  if (channel <= kChannelTranslateZ) {
    m_hasTranslation = true;
  } else {
    m_hasRotation = true;
  }
}

void AnimJointMad::Evaluate(const HierarchyJoint* joint, float t, matrix4& out) const {
  // Starts from the rest position, so a joint with only an x curve keeps its rest y and z.
  vector3 position = joint->getLocalPosition();
  if (m_hasTranslation) {
    if (m_curves[0] != nullptr) position.x = m_curves[0]->evaluate(t);
    if (m_curves[1] != nullptr) position.y = m_curves[1]->evaluate(t);
    if (m_curves[2] != nullptr) position.z = m_curves[2]->evaluate(t);
  }
  // With no rotation curve the rest matrix is used as it is, without a detour through angles.
  if (!m_hasRotation) {
    out = matrix4(joint->getLocalRotation(), position);
    return;
  }
  // One rotation curve is enough to rebuild the whole matrix, so the axes without a curve need
  // their rest angles.
  const vector3& rest = joint->getRotationAngles();
  const float ax = m_curves[3] != nullptr ? m_curves[3]->evaluate(t) : rest.x;
  const float ay = m_curves[4] != nullptr ? m_curves[4]->evaluate(t) : rest.y;
  const float az = m_curves[5] != nullptr ? m_curves[5]->evaluate(t) : rest.z;
  matrix3 rotation;
  rotation.MakeRotateXYZ(ax, ay, az);
  out = matrix4(rotation, position);
}

const matrix4* AnimJointMad::updateCoordSys(const HierarchyJoint* joint) {
  float t = m_owner->getCurrentTime();
  // Draws ahead of the last step: at time 1.0 with a step of 0.1 and a fraction of 0.5 the pose is
  // that of 1.05. A paused player must stand still, so it gets no advance, and the end time caps
  // the result.
  if (!m_owner->isPaused()) t += s_clock.deltaTime * s_clock.simulationFraction;
  t = std::min(t, m_owner->getEndTime());
  Evaluate(joint, t, m_renderMatrix);
  return &m_renderMatrix;
}

void AnimJointMad::restoreDeterministicTime(const HierarchyJoint* joint, float t) {
  m_deterministicTime = t;
  // A negative time means the matrix was never evaluated. It is left so, and the next
  // GetDeterministicMatrix with a time of 0 or more fills it.
  if (t >= 0.0f && joint != nullptr) Evaluate(joint, t, m_deterministicMatrix);
}

const matrix4* AnimJointMad::GetDeterministicMatrix(const HierarchyJoint* joint) {
  // Only forward: after a loop jump the last pose holds until the time passes it again.
  const float t = std::min(m_owner->getCurrentTime(), m_owner->getEndTime());
  // The strict test also lets repeated calls within one step reuse the matrix.
  if (t > m_deterministicTime) {
    Evaluate(joint, t, m_deterministicMatrix);
    m_deterministicTime = t;
  }
  return &m_deterministicMatrix;
}

// ---- animation players -------------------------------------------------------------------

AnimatorMad::AnimatorMad(const MadAnimation* animation, MadOwner* owner, Callback callback)
    : m_owner(owner), m_animation(animation), m_time(animation->startTime), m_pauseTime(FLT_MAX), m_callback(callback) {
  // Runs last because it reads the owner and the animation. The pause time of FLT_MAX set above
  // means that no pause is due.
  createJointsFromJointMap();
}

AnimatorMad::~AnimatorMad() {
  // Called while the joints still exist, so the callback can read the animator. The event depends
  // on the time alone: a player removed by request at its end time still reports EndReached.
  if (m_callback != nullptr) m_callback(m_owner, this, m_time >= getEndTime() ? EndReached : DestroyedEarly);
  // The hierarchy has taken the joints off its stacks already.
  for (int j = 0; j < m_jointCount; ++j) m_joints[j].~AnimJointMad();
  ::operator delete[](m_joints);
}

float AnimatorMad::getEndTime() const { return m_animation != nullptr ? m_animation->endTime : 0.0f; }

void AnimatorMad::createJointsFromJointMap() {
  const MadHeader* header = m_owner->madHeader();
  HierarchyDynamic* hierarchy = m_owner->madHierarchy();
  m_jointCount = m_animation->jointCount;
  // Raw storage, because the joints have no default constructor and need this animator. The
  // destructor must therefore destroy them one by one and release the block with the matching
  // operator. The block must not move, since the hierarchy holds pointers into it.
  m_joints = static_cast<AnimJointMad*>(::operator new[](sizeof(AnimJointMad) * static_cast<std::size_t>(m_jointCount)));
  for (int j = 0; j < m_jointCount; ++j) new (&m_joints[j]) AnimJointMad(this);
  for (int j = 0; j < m_jointCount; ++j) {
    const MadJointMapEntry& entry = m_animation->joints[j];
    if (header != nullptr) {
      for (int32_t c = 0; c < entry.curveCount; ++c) m_joints[j].setCurve(header->getCurve(entry.curves[c]));
    }
    // An entry without a joint still takes its place in the array, so indices keep matching the
    // joint map that restoreJointTimes walks.
    if (entry.joint != nullptr && hierarchy != nullptr) hierarchy->pushAnimJoint(&m_joints[j], entry.joint);
  }
  if (hierarchy != nullptr) hierarchy->addAnimator(this);
}

std::vector<float> AnimatorMad::getJointTimes() const {
  std::vector<float> times;
  times.reserve(static_cast<std::size_t>(m_jointCount));
  for (int j = 0; j < m_jointCount; ++j) times.push_back(m_joints[j].getDeterministicTime());
  return times;
}

void AnimatorMad::restoreJointTimes(const std::vector<float>& times) {
  // Stops at the shorter of the two lists; joints beyond the saved times keep their fresh state.
  for (int j = 0; j < m_jointCount && static_cast<std::size_t>(j) < times.size(); ++j)
    m_joints[j].restoreDeterministicTime(m_animation->joints[j].joint, times[static_cast<std::size_t>(j)]);
}

void AnimatorMad::setRestored(float time, float pauseTime, int loopCount, int32_t userData, bool paused,
                              bool toBeDeleted) {
  m_time = time;
  m_pauseTime = pauseTime;
  m_loopCount = loopCount;
  m_userData = userData;
  // Set directly and not through pause, which would overwrite the restored pause time when
  // resuming.
  m_bPaused = paused;
  m_toBeDeleted = toBeDeleted;
}

void AnimatorMad::flagForDeletion() {
  MeshAnimator::flagForDeletion();
  // update reads this flag, so a stop asked for in a callback during an update takes effect in
  // that update's result.
  m_toBeDeleted = true;
}

void AnimatorMad::pause(bool paused) {
  // Without this reset the next update would find the pause time reached and pause again at once.
  // The test needs the old flag, so it comes before the assignment.
  if (m_bPaused && !paused) m_pauseTime = FLT_MAX;
  m_bPaused = paused;
}

bool AnimatorMad::update(float dt) {
  // The result false asks for removal, so a paused player can still be removed.
  if (m_bPaused) return !m_toBeDeleted;
  // The time stays where it was, up to one step short of the pause time: at 0.95 with a step of
  // 0.1 and a pause at 1.0 it holds 0.95. The flag is set before the callback, which may therefore
  // resume the player.
  if (m_time + dt >= m_pauseTime) {
    m_bPaused = true;
    if (m_callback != nullptr) m_callback(m_owner, this, PauseReached);
    return !m_toBeDeleted;
  }
  if (m_loopCount > 0 && m_time + dt >= m_animation->loopEnd) {
    m_loopCount -= 1;
    // Keeps the overshoot across the jump. With a loop from 1 to 3, time 2.95 and a step of 0.1,
    // this gives 0.95, and the addition below makes it 1.05. A loop count of 2 jumps back twice,
    // then the animation plays on to its end.
    m_time = m_animation->loopStart - (m_animation->loopEnd - m_time);
  }
  m_time += dt;
  // The time may stand past the end here; the joints cap it themselves and the destructor tests
  // for at or after the end.
  if (m_time >= m_animation->endTime) return false;
  return !m_toBeDeleted;
}

AnimatorParam::AnimatorParam(const MadAnimation* animation, MadOwner* owner, Callback callback)
    : AnimatorMad(animation, owner, callback) {}

bool AnimatorParam::update(float dt) {
  if (m_source != nullptr) m_value = m_source(m_owner, this);
  // Bounds whatever the source returned, so the time computed below stays within the animation.
  m_value = std::clamp(m_value, 0.0f, 1.0f);
  // The first update takes the value at once, so the joint does not glide in from 0.
  if (m_firstUpdate) {
    m_smoothed = m_value;
    m_firstUpdate = false;
  } else if (m_smoothed < m_value) {
    // Moves by at most rate times step and never past the target. At the default rate of 0.5 and a
    // step of 0.1 that is 0.05, so going from 0 to 1 takes about 20 updates.
    m_smoothed += std::min(m_rate * dt, m_value - m_smoothed);
  } else {
    m_smoothed -= std::min(m_rate * dt, m_smoothed - m_value);
  }
  const float start = m_animation->startTime;
  const float end = m_animation->endTime;
  // Maps the parameter onto the animation's span: from 2 to 6, a smoothed value of 0.25 gives time
  // 3. The clamp catches rounding at the ends.
  m_time = std::clamp(start + m_smoothed * (end - start), start, end);
  // It never ends by itself; a stop asked during an update still removes it.
  return !m_toBeDeleted;
}

// ---- guns ---------------------------------------------------------------------------------

float AnimatorGun::m_weaponRecoilTable[256];

AnimJointGun::AnimJointGun(AnimatorGun* animator) : MeshAnimJoint(animator) {}

quat AnimJointGun::aimed(const HierarchyJoint* joint) const {
  // Uses the weapon without a null test, so callers check it first. Azimuth is multiplied in
  // before declination; matrix products do not commute, so the order matters.
  matrix3 orientation = joint->getLocalRotation();
  matrix3 turn;
  if ((m_flags & AnimatorGun::TurnAzimuth) != 0) orientation = orientation * turn.MakeRotateY(m_weapon->gunAzimuth());
  if ((m_flags & AnimatorGun::TurnDeclination) != 0)
    orientation = orientation * turn.MakeRotateX(m_weapon->gunDeclination());
  quat q;
  q.FromMatrix(orientation);
  return q;
}

AnimatorGun::AnimatorGun(HierarchyJoint* joint, float recoilDistance, uint8_t flags, const GunSource* weapon,
                         HierarchyDynamic* hierarchy)
    : m_joint(this) {
  m_joint.m_weapon = weapon;
  m_joint.m_recoilDistance = recoilDistance;
  m_joint.m_flags = flags;
  // A carrier that is already a zombie shows the rest orientation.
  if (joint != nullptr) {
    quat rest;
    rest.FromMatrix(joint->getLocalRotation());
    m_joint.m_current = weapon != nullptr && !weapon->gunOwnerIsZombie() ? m_joint.aimed(joint) : rest;
    // Equal orientations keep the first drawn frames from swinging in from an unset aim.
    m_joint.m_previous = m_joint.m_current;
    // Gives a zombie's gun a valid pose, since GetDeterministicMatrix will not compute one for it.
    m_joint.m_current.quatToMatrix4(&m_joint.m_deterministicMatrix);
  }
  if (hierarchy != nullptr) {
    if (joint != nullptr) hierarchy->pushAnimJoint(&m_joint, joint);
    hierarchy->addAnimator(this);
  }
}

const matrix4* AnimJointGun::updateCoordSys(const HierarchyJoint* joint) {
  const bool zombie = m_weapon == nullptr || m_weapon->gunOwnerIsZombie();
  // Several frames can be drawn within one step. Shifting the aims once per new total time keeps
  // the pair apart; a second shift would make both equal and lose the blend.
  if (s_clock.totalTime != m_lastUpdate) {
    m_lastUpdate = s_clock.totalTime;
    m_previous = m_current;
    if (!zombie) m_current = aimed(joint);
  }
  quat(m_previous, m_current, s_clock.simulationFraction).quatToMatrix4(&m_renderMatrix);
  vector3 position = joint->getLocalPosition();
  if ((m_flags & AnimatorGun::Recoil) != 0 && !zombie) {
    const float interval = m_weapon->gunFireInterval();
    // Time since the last shot, carried on by the elapsed part of the step so that recoil moves
    // smoothly between steps.
    const float elapsed =
        interval - m_weapon->gunTimeTillNextFire() + kAnimUpdatePeriod * s_clock.simulationFraction;
    // No recoil once the gun could fire again; the interval test also guards the division below.
    if (elapsed < interval && interval > 0.0f) {
      // With an interval of 2, 1.5 left and a fraction of 0.5, elapsed is 0.55 and 255 * 0.55 / 2
      // = 70.1 picks entry 70.
      const int index = std::clamp(static_cast<int>(255.0f * std::max(elapsed, 0.0f) / interval), 0, 255);
      // Table values are 0 or below, so a positive distance pushes the gun backwards along row 2
      // of the blended orientation.
      position += m_recoilDistance * AnimatorGun::m_weaponRecoilTable[index] * m_renderMatrix.GetRow(2);
    }
  }
  m_renderMatrix.PutVector3InRow(3, position);
  return &m_renderMatrix;
}

const matrix4* AnimJointGun::GetDeterministicMatrix(const HierarchyJoint* joint) {
  // The weapon's aim at this step, never the orientation the drawing last blended to: game
  // logic must not depend on how many frames were drawn. A zombie's gun keeps its last aim.
  if (m_weapon != nullptr && !m_weapon->gunOwnerIsZombie()) aimed(joint).quatToMatrix4(&m_deterministicMatrix);
  return &m_deterministicMatrix;
}

// ---- gun tracks ---------------------------------------------------------------------------

AnimatorWeaponTrack::AnimatorWeaponTrack(HierarchyJoint* joint, MadOwner* owner, float a, float b, Callback callback)
    : m_owner(owner), m_a(a), m_b(b), m_callback(callback) {
  HierarchyDynamic* hierarchy = owner->madHierarchy();
  if (hierarchy == nullptr) return;
  // Looked up once, so the gun must be on the joint's stack before the track is made; one pushed
  // later is not picked up.
  if (const JointAnimStack* stack = hierarchy->findStackByStatic(joint); stack != nullptr && !stack->stack.empty()) {
    // The top of the stack may be an animation player's joint, in which case m_gun stays null.
    if (auto* gun = dynamic_cast<AnimJointGun*>(stack->stack.back())) m_gun = static_cast<AnimatorGun*>(gun->getAnimator());
  }
  hierarchy->addAnimator(this);
}

AnimatorWeaponTrack::~AnimatorWeaponTrack() {
  if (m_callback == nullptr) return;
  // The gun may have gone before the track (its weapon removed, or the hierarchy going):
  // only a gun still in the hierarchy is asked.
  const HierarchyDynamic* hierarchy = m_owner->madHierarchy();
  const GunSource* weapon = nullptr;
  if (m_gun != nullptr && hierarchy != nullptr) {
    const auto& animators = hierarchy->getAnimators();
    // Only compares the pointer, and follows it once it is found among the hierarchy's animators.
    if (std::find(animators.begin(), animators.end(), m_gun) != animators.end()) weapon = m_gun->getWeapon();
  }
  m_callback(m_owner, this, weapon != nullptr && weapon->gunIsTargeted() ? 0 : 1);
}

// ---- the start-up row ----------------------------------------------------------------------

bool madStartup() {
  // The sample steps by 1/255 in single precision, added up as it goes.
  float u = 0.0f;
  int i = 0;
  // The kick: at u = 0, k is -1 and the entry is 0; k nears 0 as u nears 0.05, so entry 12, the
  // last one here, is about -0.997.
  for (; i < 255 && u < 0.05f; ++i, u += 0.003921569f) {
    const float k = 20.0f * (u - 0.05f);
    AnimatorGun::m_weaponRecoilTable[i] = -(1.0f - k * k);
  }
  // Goes on with i and u from the kick. The constants fit the arctangent so that back is about 1
  // at u = 0.05 and about 0 at u = 1; at u = 0.4 it is about 0.53.
  for (; i < 255; ++i, u += 0.003921569f) {
    const double back = (0.5 - std::atan(8.0 * (static_cast<double>(u) - 0.4)) / 3.1415927 - 0.06538) / 0.825433;
    AnimatorGun::m_weaponRecoilTable[i] = static_cast<float>(-back);
  }
  // Set exactly to 0, so the gun ends its recoil at its rest position.
  AnimatorGun::m_weaponRecoilTable[255] = 0.0f;
  return true;
}

// The recoil table is static storage, so there is nothing to release.
bool madShutdown() { return true; }

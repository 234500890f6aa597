/*
 * Emits particles over an emitter's life and gives each a place, a velocity and a starting offset
 * in time. Type holds the settings and hands their addresses to the property list; Obj reads them
 * back through its type pointer on every update. Update advances the age, turns it into a fraction
 * of the duration, applies the spin and then calls GenerateParticles, which reads the curves at
 * that fraction. Two values carry over between updates: the fraction of a particle still owed and
 * the point where emission last stopped. Spin must come before emission, since the particles are
 * placed with the turned transform.
 */
#include "fx/fxspray.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fx/fxmath.h"
#include "fx/fxrandom.h"

namespace FXSpray {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kPi = 3.1415927f;
// Added at each wrap of a looping emitter, so that its age never lands exactly on 0 again.
constexpr float kWrapNudge = 0.00001f;

using FloatLimit = FXPropPredLimit<float>;
using IntLimit = FXPropPredLimit<int32_t>;
using FloatCurve = FXPropLimitTimeArray<float, FloatLimit>;

// A curve of two keys. Times run from 0 to 1 because the curves are read at the fraction of the
// emitter's life, not at its age in seconds.
std::vector<FXTimeFloat> Keys(float first, float last) { return {{0.0f, first}, {1.0f, last}}; }
std::vector<FXTimeVector3> ZeroVectorKeys() { return {{0.0f, vector3::zero}, {1.0f, vector3::zero}}; }

// Each component divided, as the emission path and the normalisation are written.
vector3 Divided(const vector3& v, float d) { return {v.x / d, v.y / d, v.z / d}; }

}  // namespace

Type::Type(const char* name) : FXPropertyType(name) {
  SetDefaults();
  SetProperties();
}

void Type::SetDefaults() {
  m_duration = 5.0f;
  m_loop = false;
  m_scaleSpeed = false;
  m_direction = 0;
  m_inheritVelocity = 0.0f;
  m_drag = 1.0f;
  m_rate = Keys(50.0f, 0.0f);
  m_rateLOD = Keys(0.0f, 0.0f);
  m_deviation = Keys(0.0f, 180.0f);
  m_volume = ZeroVectorKeys();
  m_offset = ZeroVectorKeys();
  m_speed = Keys(10.0f, 10.0f);
  m_rotRate = Keys(0.0f, 0.0f);
  m_particleFx = "dot";
  m_dynamics = 0;
  m_gravwell = Keys(9.81f, 9.81f);
  m_particleScale = Keys(1.0f, 1.0f);
  m_forceFirst = false;
}

// Each property keeps the address of a member of this very object, so the list is of use only
// while this Type stays alive and in place.
void Type::SetProperties() {
  auto& p = m_props;
  p.push_back(std::make_unique<FXPropLimit<float, FloatLimit>>("Emitter_Duration", "Emitter duration, in seconds",
                                                                &m_duration, FloatLimit{0.0f, 30.0f}));
  p.push_back(std::make_unique<FXPropLimit<bool>>("Emitter_Loop", "", &m_loop));
  p.push_back(std::make_unique<FXPropLimit<bool>>(
      "Emitter_ScaleSpeed", "Scale the speed of particles by the fx_scale parameter", &m_scaleSpeed));
  // GenerateParticles tests for 1 and 2 only; another value behaves like 0 and emits along the
  // emitter's own Z axis.
  p.push_back(std::make_unique<FXPropLimit<int32_t, IntLimit>>(
      "Emitter_Direction", "0: Normal, 1: World Up, 2: World Down", &m_direction, IntLimit{0, 2}));
  p.push_back(std::make_unique<FXPropLimit<float, FloatLimit>>(
      "Emitter_InheritVelocity", "Percentage of parents velocity that is inherited by particles.  0.0 to 1.0",
      &m_inheritVelocity, FloatLimit{0.0f, 1.0f}));
  p.push_back(std::make_unique<FXPropLimit<float, FloatLimit>>(
      "Emitter_Drag", "Speed at which the velocity of a particle decays.  0.0 to 1.0", &m_drag, FloatLimit{0.0f, 1.0f}));
  p.push_back(std::make_unique<FloatCurve>("Emitter_Rate", "Number of particles emitted in a second", &m_rate,
                                           FloatLimit{0.0f, 10000.0f}));
  p.push_back(std::make_unique<FloatCurve>("Emitter_Rate_LOD%", "Percentage of the rate that we can reduce emission to.",
                                           &m_rateLOD, FloatLimit{0.0f, 100.0f}));
  p.push_back(std::make_unique<FloatCurve>("Emitter_Deviation", "Cone of emission, in degrees", &m_deviation,
                                           FloatLimit{0.0f, 360.0f}));
  p.push_back(std::make_unique<FXPropLimitTimeArray<vector3, FXPropPredVolume>>("Emitter_Volume", "", &m_volume));
  p.push_back(std::make_unique<FXPropLimitTimeArray<vector3>>("Emitter_Offset", "", &m_offset));
  p.push_back(std::make_unique<FloatCurve>("Particle_Speed", "", &m_speed, FloatLimit{0.0f, 1000000.0f}));
  p.push_back(std::make_unique<FloatCurve>("Emitter_RotRate", "Emitter rotation rate, in degrees / second", &m_rotRate,
                                           FloatLimit{-720.0f, 720.0f}));
  p.push_back(std::make_unique<FXPropLimit<std::string>>("Particle_Fx", "Name of fx to be used as a particle",
                                                         &m_particleFx));
  p.push_back(std::make_unique<FXPropLimit<int32_t, IntLimit>>(
      "Particle_Dynamics",
      "0:Forw, 1:Grav(Die), 2:Grav(Bounce) 3:Grav(Stick), 4:Wind, 5:Water, 6:Local, 7:Land, 8:Grav(Ignore), "
      "9:Surface, 10:Gravwell",
      &m_dynamics, IntLimit{0, 10}));
  p.push_back(std::make_unique<FloatCurve>("Gravwell_Strength", "The strength at which a Gravwell dynamic is applied",
                                           &m_gravwell, FloatLimit{-10000.0f, 10000.0f}));
  p.push_back(std::make_unique<FloatCurve>("Particle_Scale",
                                           "Multiplies the scale of spawned fx depending on the age of the emitter",
                                           &m_particleScale, FloatLimit{0.0f, 10000.0f}));
  p.push_back(std::make_unique<FXPropLimit<bool>>("Force_First", "Force a spawn of one particle the first frame",
                                                  &m_forceFirst));
}

float Type::GetMaximumDuration() const { return m_loop ? std::numeric_limits<float>::max() : m_duration; }

void Type::CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const {
  Build<Obj>(place, this, own, parent, argument);
}

void Type::Precache() {
  if (FXManager* manager = FXManager::Instance()) manager->TypePrecache(m_particleFx.c_str());
}

// Replaces what the caller's list held rather than adding to it.
void Type::LinkedFx(std::vector<std::string>& names) const {
  names.clear();
  names.push_back(m_particleFx);
}

// The type pointer is kept by the base class and cast back without a check in SprayType, so an Obj
// must be built with a spray Type.
Obj::Obj(const Type* type, FXManager::Handle own, FXManager::Handle parent, int argument)
    : FXManager::Object(type, own, parent, argument) {}

bool Obj::Update(float dt) {
  if (m_stopped) return true;
  const Type& type = SprayType();
  bool forceFirst = false;
  // An age of 0 marks the first update. The path has to start at the emitter's present place, or
  // the first particles would be strung out from whatever point the member held before.
  if (m_age == 0.0f) {
    m_previousEmission = fxmath::GetTranslation(m_transform);
    forceFirst = type.m_forceFirst;
  }
  // Nothing to emit over, and a loop that could never leave its wrap.
  if (!(type.m_duration > 0.0f)) return true;
  m_age += dt;
  // A looping age wraps instead of ending: with a duration of 2, an age of 2.25 becomes 0.25001.
  // Repeating the subtraction covers a dt longer than the whole duration. Landing on 0 would count
  // as a first update again and repeat the forced particle.
  if (type.m_loop) {
    while (m_age >= type.m_duration) m_age = m_age - type.m_duration + kWrapNudge;
  }
  // The last step of a one-shot emitter can overshoot its duration; the clamp makes it read the
  // end of each curve.
  const float f = std::min(m_age / type.m_duration, 1.0f);

  const float spin = FXCurveValue(type.m_rotRate, f, 0.0f);
  if (spin != 0.0f) {
    // About the world origin: a spinning spray's position turns as well.
    const float angle = spin * dt;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Turns the X and Z columns of all four rows, so the axes and the translation in the last row
    // move together. x and z are read before either is written, as both results need the old
    // values.
    matrix4 turned = m_transform;
    for (int row = 0; row < 4; ++row) {
      const float x = turned(row, 0);
      const float z = turned(row, 2);
      turned(row, 0) = x * c - z * s;
      turned(row, 2) = x * s + z * c;
    }
    SetTransform(turned);
  }
  m_gravwellStrength = FXCurveValue(type.m_gravwell, f, 0.0f);
  GenerateParticles(dt, f, forceFirst);
  // A looping age is below the duration after its wrap, so only a one-shot emitter ends here,
  // after its last particles have been emitted.
  return m_age >= type.m_duration;
}

void Obj::GenerateParticles(float dt, float f, bool forceFirst) {
  const Type& type = SprayType();
  const vector3 offset = FXCurveValue(type.m_offset, f, vector3::zero);
  const float rate = FXCurveValue(type.m_rate, f, 0.0f);
  // The fraction left over is carried to the next update, so low rates still emit. With a rate of
  // 12 and a dt of 0.125 the sum is 1.5: one particle now and 0.5 kept, then 2.0 and two particles
  // next time.
  m_remainder += dt * rate;
  int count = static_cast<int>(m_remainder);
  m_remainder -= static_cast<float>(count);
  // The forced particle replaces the computed count instead of adding to it: a first step due five
  // particles still emits one, and a rate of 0 emits one as well.
  if (forceFirst) {
    count = 1;
    m_remainder = 0.0f;
  }

  // A working copy: the offset and the walk along the path below move m, while the object's own
  // transform stays as it is.
  matrix4 m = m_transform;
  const float s = m_scale;
  fxmath::AddTranslation(m, fxmath::GetXAxis(m) * (offset.x * s) + fxmath::GetYAxis(m) * (offset.y * s) +
                                fxmath::GetZAxis(m) * (offset.z * s));
  FXManager* manager = FXManager::Instance();
  if (count > 0 && manager != nullptr) {
    vector3 volume = FXCurveValue(type.m_volume, f, vector3::zero);
    float speed = FXCurveValue(type.m_speed, f, 0.0f);
    const float deviation = FXCurveValue(type.m_deviation, f, 0.0f);
    const float particleScale = FXCurveValue(type.m_particleScale, f, 1.0f);
    if (type.m_scaleSpeed) speed *= s;

    const vector3 current = fxmath::GetTranslation(m);
    // The path since the last update is cut into count equal steps, starting at the old point.
    // Four particles over 2 units are born at 0, 0.5, 1 and 1.5; the end point is left for the
    // next update to start from. The enclosing test for count > 0 also guards this division.
    const vector3 step = Divided(current - m_previousEmission, static_cast<float>(count));
    fxmath::SetTranslation(m, m_previousEmission);
    vector3 direction;
    if (type.m_direction == 1) {
      direction = vector3(0.0f, 1.0f, 0.0f);
    } else if (type.m_direction == 2) {
      direction = vector3(0.0f, -1.0f, 0.0f);
    } else {
      direction = fxmath::GetZAxis(m);
    }
    volume *= s;
    const float cone = deviation * kDegreesToRadians;

    // The manager's prototype stays untouched: each particle is primed on this copy, which
    // creation copies again.
    const FXManager::Dynamics* prototype = manager->DynamicsGet(type.m_dynamics);
    std::unique_ptr<FXManager::Dynamics> dynamics = prototype != nullptr ? prototype->Clone() : nullptr;
    float t = dt;
    const float length = m_length;
    const bool visible = m_visible;
    const FXManager::Handle own = m_handle;
    for (int i = 0; i < count; ++i) {
      // The volume is a full extent centred on the path: a draw of 0.5 gives no shift, and a draw
      // of 0 shifts by minus half the extent. The shift runs along the emitter's axes, not the
      // world's.
      vector3 jitter = vector3::zero;
      if (volume.x != 0.0f) jitter.x = volume.x * FXRandUnit() - volume.x * 0.5f;
      if (volume.y != 0.0f) jitter.y = volume.y * FXRandUnit() - volume.y * 0.5f;
      if (volume.z != 0.0f) jitter.z = volume.z * FXRandUnit() - volume.z * 0.5f;
      const vector3 birth = fxmath::GetXAxis(m) * jitter.x + fxmath::GetYAxis(m) * jitter.y +
                            fxmath::GetZAxis(m) * jitter.z + fxmath::GetTranslation(m);
      // Without dynamics the velocity stays zero and no direction is drawn, so such a particle
      // uses up fewer random numbers.
      vector3 velocity = vector3::zero;
      if (dynamics != nullptr) {
        velocity = GetInitialVelocity(direction, cone, speed) + m_velocity * type.m_inheritVelocity;
        dynamics->InitialVelocity(velocity);
        dynamics->InitialPosition(birth);
        dynamics->InitialDrag(type.m_drag);
      }
      const FXManager::Handle particle =
          manager->ObjectCreateLink(type.m_particleFx.c_str(), dynamics.get(), own, t);
      // A failed creation skips only this setup. The step and the time below still advance, so the
      // remaining particles keep their places.
      if (particle != FXManager::InvalidHandle) {
        manager->ObjectSetLength(particle, length);
        manager->ObjectSetScale(particle, particleScale * s);
        manager->ObjectSetVisible(particle, visible);
        matrix4 placed;
        fxmath::MakeAlignZAxis(placed, velocity, birth);
        manager->ObjectSetTransform(particle, placed);
      }
      fxmath::AddTranslation(m, step);
      // Later particles are born further along the path and so start with less time behind them:
      // at a rate of 50 and a dt of 0.1 the values are about 0.1, 0.08, 0.06, 0.04 and 0.02. The
      // test for a rate above 0 matters for a forced particle at rate 0, which would otherwise
      // divide by zero.
      t = rate > 0.0f ? std::max(0.0f, t - 1.0f / rate) : 0.0f;
    }
  }
  // After the loop m has reached the current point; with no particles due it was there already.
  // Either way the next path begins here, so distance covered without emitting is not filled in
  // later.
  m_previousEmission = fxmath::GetTranslation(m);
}

vector3 GetInitialVelocity(const vector3& direction, float cone, float speed) {
  matrix3 basis;
  // With Y laid along the direction, the basis X and Z axes span the plane across it, and b picks
  // the heading in that plane.
  fxmath::MakeAlignYAxis(basis, direction);
  // Half the cone is the largest tilt: a deviation of 180 degrees reaches 90 degrees off the axis.
  // The angle itself is drawn evenly, so directions crowd towards the axis rather than covering
  // the cap evenly.
  const float a = cone * FXRandUnit() * 0.5f;
  const float b = kPi * FXRandUnit() * 2.0f;
  vector3 v = direction * std::cos(a) + fxmath::GetZAxis(basis) * (std::sin(a) * std::sin(b)) +
              fxmath::GetXAxis(basis) * (std::sin(a) * std::cos(b));
  const float length = v.length();
  // A sum of zero length cannot be normalised, so +Z stands in for it.
  v = length > 0.0f ? Divided(v, length) : vector3(0.0f, 0.0f, 1.0f);
  return v * speed;
}

std::unique_ptr<FXManager::Type> Make(const char* name) { return std::make_unique<Type>(name); }

}  // namespace FXSpray

/*
 * Adds a drifting offset of the look-at point and a random shake to the orbit camera.
 * updateCameraFloat and updateCameraShake only store an offset and a rotation, which update brings
 * into the view, so they affect a frame only when they run before its update.
 */
#include "game/view/camera/cameravq.h"

#include <cmath>
#include <cstdlib>

#include "game/view/camera/cameratuning.h"

void CameraVQ::update() {
  CameraOrbitTarget::update();
  if (!(m_shake == matrix3::ident)) {
    const matrix4 shake(m_shake);
    m_viewMatrix *= shake;
    m_orientMatrix *= shake;
  }
  createFrustum(m_frustum);
}

void CameraVQ::updateCameraFloat(float dt) {
  static const CameraTuning kDefaults;
  const CameraTuning& tuning = CameraTuning::i() != nullptr ? *CameraTuning::i() : kDefaults;
  // The ramp takes floatEnableTime seconds from 0 to 1, so the float fades in and out; a time of 0
  // or less switches it at once.
  const float rate = tuning.floatEnableTime > 0.0f ? dt / tuning.floatEnableTime : 1.0f;
  if (m_floatEnabled && m_floatRamp < 1.0f)
    m_floatRamp += rate;
  else if (!m_floatEnabled && m_floatRamp > 0.0f)
    m_floatRamp -= rate;
  m_floatRamp = m_floatRamp < 0.0f ? 0.0f : (m_floatRamp > 1.0f ? 1.0f : m_floatRamp);
  m_floatTime += dt;
  const float theta = m_floatTime * tuning.floatFrequency;
  vector3 up, right;
  getUpVector(up);
  getRightVector(right);
  // The offset traces a rose curve: with shape 2 it has four petals and returns to the centre
  // between them. At frequency 0.3 one full round takes 2π / 0.3, about 21 seconds.
  const float s = std::sin(theta * tuning.floatShape);
  m_floatOffset = right * (s * std::cos(theta) * tuning.floatAmplitude[0]) + up * (s * std::sin(theta) * tuning.floatAmplitude[1]);
  // Beyond a certain distance the offset grows in proportion, so it stays visible: with factor
  // 0.002 that starts at 500 units, and at 1500 it is tripled.
  const float k = getDistance() * tuning.floatDistanceFactor;
  if (k > 1.0f) m_floatOffset *= k;
  m_floatOffset *= m_floatRamp;
}

void CameraVQ::updateCameraShake(float dt) {
  if (m_shakeTime > 0.0f) {
    const float m = m_shakeTime > 1.0f ? 1.0f : m_shakeTime;
    // Full strength until the last second, then a linear fade: with 0.5 s left g is halved. Each
    // angle falls between -g / 2 and g / 2.
    const float g = 0.049087346f * m;
    float angle[3];
    for (float& a : angle) a = g * static_cast<float>(std::rand() % 32768) / 32767.0f - g / 2.0f;
    m_shake.MakeRotateXYZ(angle[0], angle[1], angle[2]);
    m_shakeTime -= dt;
  } else {
    m_shake = matrix3::ident;
  }
}

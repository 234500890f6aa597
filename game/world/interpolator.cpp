#include "game/world/interpolator.h"

#include <algorithm>

#include "model/anim/animators.h"

namespace {

// The animated joints read the clocks when they are drawn.
void HandToJoints() {
  animSetClock(AnimClock{Interpolator::m_deltaTime, Interpolator::m_simulationFraction, Interpolator::m_totalTime});
}

}  // namespace

float Interpolator::m_totalTime = 0.0f;
float Interpolator::m_deltaTime = 0.0f;
float Interpolator::m_renderTime = 0.0f;
float Interpolator::m_oldTime = 0.0f;
float Interpolator::m_simulationFraction = 0.0f;
float Interpolator::m_timeDistortion = 1.0f;
int32_t Interpolator::m_nRenderedFrames = 0;
float Interpolator::m_realTimeDistortion = 1.0f;
float Interpolator::m_lastTime = 0.0f;
float Interpolator::m_realRenderTime = 0.0f;
bool Interpolator::m_bPaused = false;

void Interpolator::reset() {
  m_totalTime = 0.0f;
  m_deltaTime = 0.0f;
  m_renderTime = 0.0f;
  m_oldTime = 0.0f;
  m_timeDistortion = 1.0f;
  m_nRenderedFrames = 0;
  m_realTimeDistortion = 1.0f;
  m_lastTime = 0.0f;
  m_realRenderTime = 0.0f;
  m_bPaused = false;
  HandToJoints();
}

void Interpolator::nextSimulateFrame(float dt) {
  // Without a drawn frame the old time stays, so the next blend spans every
  // step since then; a shortfall of render time is carried over at 95 % and
  // absorbed gradually.
  if (m_nRenderedFrames > 0) {
    m_oldTime = m_totalTime;
    m_renderTime = m_renderTime > dt ? 0.0f : (m_renderTime - dt) * 0.95f;
  }
  m_deltaTime = dt;
  m_nRenderedFrames = 0;
  m_totalTime += dt;
  HandToJoints();
}

void Interpolator::nextRenderFrame(float dt) {
  m_nRenderedFrames += 1;
  m_renderTime += dt * m_timeDistortion;
  m_realRenderTime = std::min(dt, m_renderTime);
  m_lastTime += dt;
  m_renderTime = std::min(m_renderTime, m_deltaTime);
  if (m_totalTime == m_oldTime) {
    m_simulationFraction = 0.0f;
  } else {
    m_simulationFraction = std::clamp(m_renderTime / (m_totalTime - m_oldTime), 0.0f, 1.0f);
  }
  HandToJoints();
}

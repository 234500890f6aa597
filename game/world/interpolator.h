#pragma once
// The clocks that relate drawn frames to simulation steps: the world step
// advances the simulation clock, every drawn frame the render clock, and the
// blend factor between the last two steps follows from both.
//
// Main thread only: the world step and the frame drawing run one after the
// other.

#include <cstdint>

struct Interpolator {
  static float m_totalTime;  ///< seconds simulated, advanced by every step
  static float m_deltaTime;  ///< length of the latest step
  /// Render time since the latest step began (scaled by m_timeDistortion); at
  /// most the step, negative after a step the frames did not keep up with.
  static float m_renderTime;
  static float m_oldTime;             ///< the simulation clock at the previous drawn step
  static float m_simulationFraction;  ///< blend between the previous step (0)
                                      ///< and the latest (1)
  static float m_timeDistortion;      ///< the smaller of the game speed and 1
  static int32_t m_nRenderedFrames;   ///< frames drawn since the latest step
  static float m_realTimeDistortion;  ///< the script slow-down ratio
  static float m_lastTime;            ///< real seconds of all drawn frames
  static float m_realRenderTime;      ///< the smaller of the latest frame and m_renderTime
  static bool m_bPaused;              ///< the player has paused the game

  /// The state at the start or load of a match (m_simulationFraction stays).
  static void reset();
  /// At the start of each world step of dt seconds.
  static void nextSimulateFrame(float dt);
  /// Once per drawn frame of dt real seconds.
  static void nextRenderFrame(float dt);
};

#pragma once
// Automatic level of detail: keeps the frame rate near a wanted value by scaling the camera
// distances at which objects switch to simpler meshes. Every drawn frame's real time goes into
// a ring of the last 512 frames; their average is classified against the wanted frame time and
// a small state machine starts raising the scale (everything looks farther, cheaper) after
// enough slow time, or lowering it after enough fast time. It also decides the alpha of a
// ship's goblin mesh.
//
// One instance per game (the game row "AutoLOD"). It reads real frame time for drawing choices
// only: nothing here touches the simulation. Main thread only; nothing here fails.

#include <array>
#include <memory>

#include "base/tktimer.h"

class Ship;
class Sob;
struct ViewUpCalls;

/// The player's options, read when the instance is created.
class AutoLODOption {
 public:
  static void SetScalingEnable(bool on);
  static bool GetScalingEnable();
  static void SetGoblinEnable(bool on);
  static bool GetGoblinEnable();
};

/// The zone and state machine over the average frame time.
class AutoLODState {
 public:
  enum State : int { S_Stable = 0, S_ReducingGeometry = 1, S_IncreasingGeometry = 2 };
  enum Zone : int { Z_Min = 0, Z_NeedSpeed = 1, Z_Sufficient = 2, Z_Max = 3 };

  /// The thresholds of a wanted frame rate: 1/(f − 4), 1/f, 1/(f + 4); for f ≤ 5 no frame is
  /// ever slow or fast enough.
  void SetDesiredFPS(float fps);
  /// Classifies the average, accumulates it and steps the machine: 1 reduce geometry, 2
  /// increase it, 0 stay.
  int Update(float average);
  /// "Zone = <zone>, State = <state>, minAccum = %g, maxAccum = %g".
  void GetDebugString(char* buffer, unsigned long size) const;

  int state() const { return m_state; }
  int zone() const { return m_zone; }

 private:
  void resetAccumulators() { m_accum = {0.0f, 0.0f, 0.0f, 0.0f}; }

  int m_state = S_Stable;
  int m_zone = Z_Max;
  float m_t0, m_t1, m_t2;
  float m_reduceLimit = 10.0f;
  float m_increaseLimit = 3.0f;
  std::array<float, 4> m_accum = {0.0f, 0.0f, 0.0f, 0.0f};

 public:
  AutoLODState();
};

class AutoLOD {
 public:
  static constexpr unsigned kSamples = 512;
  /// Frames longer than this (a load, a dialog) do not enter the average.
  static constexpr float kLongestFrame = 4.0f;
  /// The mesh alpha of a cloaked ship is multiplied by this.
  static constexpr float kCloakedAlpha = 0.2f;

  /// Creates the instance unless one exists (then false).
  static bool Startup();
  /// Destroys it; true.
  static bool Shutdown();
  /// The instance; null outside a game.
  static AutoLOD* Instance();

  /// The tuning "AutoLODInfo" (defaults when there is none) and the player's options.
  AutoLOD();

  /// The real time since the last call enters Adjust, or the task system's fixed frame time
  /// while it runs on one (a scripted play, a movie being recorded); the timer restarts.
  void EndFrame();
  /// One frame of t seconds: the ring, the average, the state machine and the scale.
  void Adjust(float t);
  /// 0 for an object whose level of detail is locked; else its static data's level for the
  /// distance times the scale (1 while disabled), given the previous level.
  unsigned GetLOD(const Sob& object, float distance, unsigned previous) const;
  /// The ship's mesh alpha (× 0.2 cloaked) and its goblin alpha (0 without goblins), never
  /// above the mesh alpha.
  void GetRenderAlphas(const Ship& ship, float distance, float& meshAlpha, float& goblinAlpha) const;
  void SetDesiredFPS(float fps) { m_state.SetDesiredFPS(fps); }
  void SetEnabled(bool on) { m_enabled = on; }
  bool IsEnabled() const { return m_enabled; }
  void SetAllowGoblins(bool on) { m_allowGoblins = on; }
  bool AllowsGoblins() const { return m_allowGoblins; }
  /// "  scale(%.5f), rendertime(%.5f), " and the state machine's string.
  void GetDebugString(char* buffer, unsigned long size) const;

  float scale() const { return m_scale; }
  float averageFrameTime() const { return m_average; }
  const AutoLODState& state() const { return m_state; }

 private:
  float effectiveScale() const { return m_enabled ? m_scale : 1.0f; }

  float m_scale = 1.0f;
  float m_step;
  float m_minScale;
  float m_maxScale;
  float m_average = 0.0f;
  bool m_allowGoblins;
  bool m_enabled = true;
  Timer m_timer{Timer::eSeconds};
  unsigned m_count = 0;
  unsigned m_write = 0;
  std::array<float, kSamples> m_samples{};
  AutoLODState m_state;
};

/// The game rows "AutoLOD" and the profile's "AutoLOD::Enable".
void autoLODInstall();
/// Ships ask the level of detail and the render alphas of the instance (the static data's
/// level at scale 1 and the visual's alpha outside a game).
void autoLODFillViewUpCalls(ViewUpCalls& view);

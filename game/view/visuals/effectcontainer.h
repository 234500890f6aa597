#pragma once
// The effects that follow one space object (impact flashes on a hit ship, the bullet or beam of
// a weapon fire), kept by the object's visual. The view owns this interface; the effects system
// implements it and makes one per visual through EffectsUpCalls::makeContainer (null while no
// effects system is installed, and then the visual keeps no container).
//
// An attached effect is named by its index, 1 and up; 0 names none and every operation on it
// does nothing. Drawing only: nothing here writes simulation state. Main thread only; nothing
// here fails (an effect that cannot be made gives index 0).

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"

class Camera;
class Sob;

/// A filter on whether an object's attached effects may show.
class EffectContainerVisUpdate {
 public:
  virtual ~EffectContainerVisUpdate() = default;
  virtual bool IsVisible(const Sob* sob) = 0;
};

class EffectContainerBase {
 public:
  virtual ~EffectContainerBase() = default;

  /// Attaches up to min(count, 4) copies of the effect type at the attach point ("root",
  /// "center"/"centre", "random", "relative", a marker name; null or empty: where it was made);
  /// the effect's index, 0 when none was made (an empty type name makes none).
  virtual unsigned attachEffect(const char* type, const char* attach, unsigned long count, float scale,
                                const vector3& offset, const matrix3& orientation) = 0;
  /// Per drawn frame: moves, sizes and shows every effect with its object; nothing while dt ≤ 0.
  virtual void update(const Camera& camera, float renderTime, float dt, bool visible) = 0;
  /// Moves, sizes and shows every effect with its object as update does, whatever the elapsed
  /// time: for pictures drawn outside the game's frame clock, whose frames take no time while
  /// the objects move.
  virtual void place(const Camera& camera, bool visible) = 0;
  /// Ends the effect at once and frees its index.
  virtual void deleteEffect(unsigned index) = 0;
  virtual void setEffectFarMode(unsigned index, bool on) = 0;
  virtual void setEffectScale(unsigned index, float scale) = 0;
  virtual void setEffectFadeT(unsigned index, float fade) = 0;
  virtual void setEffectLength(unsigned index, float length) = 0;
  /// The effect's on-screen size factor (negative: 0).
  virtual void setEffectNlips(unsigned index, float nlips) = 0;
  /// Sets flag bit (0 to 31): 0 sizes with the object's size factor, 1 with the effect's, 2 with
  /// the effect's depth in front of the camera; the lowest of the three set decides.
  virtual void addEffectFlag(unsigned index, unsigned bit) = 0;
  /// Appends a filter asked after the object's own visibility (not owned; null ignored).
  virtual void addVisUpdate(EffectContainerVisUpdate* filter) = 0;
};

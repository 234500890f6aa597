#pragma once
// The game view's calls into the effects system, which sits above it: effect instances by
// handle and the lens flares placed in the sky. Until an effect manager fills the table, a
// created effect is the invalid handle and everything else does nothing, so what plays
// effects stays idle. Main thread only; nothing here fails.

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/upcall.h"

/// An effect instance of the effect manager; kInvalidEffect names none.
using EffectHandle = uint32_t;
inline constexpr EffectHandle kInvalidEffect = 0;

struct EffectsUpCalls {
  /// A new instance of the effect type, with no dynamics and the creation argument; unfilled
  /// or for an unknown type: kInvalidEffect.
  UpCall<EffectHandle(const char* type, int argument)> objectCreate{"EffectsUpCalls.objectCreate", kInvalidEffect};
  /// The same, started in far mode.
  UpCall<EffectHandle(const char* type, int argument)> objectCreateFarMode{"EffectsUpCalls.objectCreateFarMode",
                                                                           kInvalidEffect};
  /// Lets the instance finish by itself.
  UpCall<void(EffectHandle effect)> objectStop{"EffectsUpCalls.objectStop"};
  UpCall<void(EffectHandle effect, float scale)> objectSetScale{"EffectsUpCalls.objectSetScale"};
  UpCall<void(EffectHandle effect, const matrix4& transform)> objectSetTransform{"EffectsUpCalls.objectSetTransform"};
  UpCall<void(EffectHandle effect)> objectForceDynamicsUpdate{"EffectsUpCalls.objectForceDynamicsUpdate"};
  /// Ends the instance at once.
  UpCall<void(EffectHandle effect)> objectDestroy{"EffectsUpCalls.objectDestroy"};
  UpCall<void(EffectHandle effect, bool visible)> objectSetVisible{"EffectsUpCalls.objectSetVisible"};
  /// Whether the instance has ended; unfilled: yes, so that nothing waits on it.
  UpCall<bool(EffectHandle effect)> objectIsDead{"EffectsUpCalls.objectIsDead", true};
  /// Advances the instance once.
  UpCall<void(EffectHandle effect)> objectForceUpdate{"EffectsUpCalls.objectForceUpdate"};
  /// The instance's current colour; false (colour unchanged) when it has none.
  UpCall<bool(EffectHandle effect, vector4& colour)> objectGetColour{"EffectsUpCalls.objectGetColour", false};
  /// Adds a lens flare of the type at the position (at infinite distance when infinite).
  UpCall<void(const char* type, const vector3& position, bool infinite)> lensFlareCreate{
      "EffectsUpCalls.lensFlareCreate"};
};
void setEffectsUpCalls(const EffectsUpCalls& calls);
const EffectsUpCalls& effectsUpCalls();

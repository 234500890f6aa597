#pragma once
// The effects attached to space objects, and the program's EffectServices over the effects
// manager, the objects' visuals and the sound manager.
//
// Until the object visuals keep effect containers of their own, every drawn object has this
// simple one: an attached effect follows its object's interpolated transform each frame (at
// its local position and orientation for the attach point "relative", on the object itself
// otherwise) and is stopped when the object goes; every effect name is its own level of
// detail and no spawn is culled. Nothing here feeds the simulation. Main thread only.

#include <cstddef>
#include <cstdint>

class EffectServices;

/// The program's services (game/shipfx/effectcreate.h).
EffectServices& programEffectServices();

/// Moves every attached effect to its object's render transform; an effect whose object has
/// gone is stopped and dropped, one that has ended is dropped. The scene frame calls it before
/// the effects manager's update.
void attachedEffectsUpdate();
/// Drops every attached effect without touching the effects (the manager destroys them).
void attachedEffectsClear();
/// The number of effects attached now.
std::size_t attachedEffectsCount();

#pragma once
// The program's EffectServices (game/shipfx/effectcreate.h): free-standing effects go to the
// effects manager; the level of detail is LodFX's and the spawn culling CullFX's (fx/lodfx.h;
// while they are down every name is its own level of detail and nothing is culled); attached
// effects go to the effect container of the object's visual, which moves them with the object
// each drawn frame and stops them when the visual goes; the sounds go to the sound manager.
// Nothing here feeds the simulation. Main thread only.

class EffectServices;

/// The program's services.
EffectServices& programEffectServices();

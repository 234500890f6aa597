#pragma once
// Where the effect creation answers the lower layers' calls: the weapons' effect and emitter
// calls, the world's death effect, the ships' switched effects and the effect half of their
// removal, the scene frame's attached effects and the view's level of detail. The composition
// roots (vr2, and simrun when it draws) fill their tables with these once.

struct EffectsUpCalls;
struct SceneFrameUpCalls;
struct ShipsUpCalls;
struct WeaponsUpCalls;
struct WorldUpCalls;

/// Effect types load ahead of use; bullets, beams, muzzle flashes, fire events, hits and
/// blow-throughs go through EffectCreate; emitters go to the sound manager. The scar calls
/// answer "no scar" and the engine trails' state does nothing until those systems exist.
void shipfxFillWeaponsUpCalls(WeaponsUpCalls& weapons);
/// A dying object's death effect.
void shipfxFillWorldUpCalls(WorldUpCalls& world);
/// Radiation, charged dust clouds and full holds start and stop their effects; a removed ship's
/// attached effects stop.
void shipfxFillShipsUpCalls(ShipsUpCalls& ships);
/// The frame's effect step moves the attached effects with their objects, then advances the
/// effects manager (in place of the manager's own step, fx/fxinstall.h).
void shipfxFillSceneUpCalls(SceneFrameUpCalls& scene);
/// Every effect name is its own level of detail.
void shipfxFillEffectsUpCalls(EffectsUpCalls& effects);

/// Fills, over what the tables hold now, the view's effect calls (the effects manager's, fx/
/// fxinstall.h, and the level of detail above), the weapons', the world's and the ships' calls
/// above, and the team colours' hooks (game/shipfx/teamcolours.h). The composition roots call it
/// once their own fills of those tables are done.
void shipfxInstall();

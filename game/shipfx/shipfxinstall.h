#pragma once
// Where the effect creation answers the lower layers' calls: the weapons' effect and emitter
// calls, the world's death effect, the ships' switched effects and the effect half of their
// removal, and the scene frame's engine trails. The composition
// roots (vr2, and simrun when it draws) fill their tables with these once.

struct DefsUpCalls;
struct EffectsUpCalls;
struct SceneFrameUpCalls;
struct RenderModelUpCalls;
struct ShipsUpCalls;
struct ViewUpCalls;
struct WeaponsUpCalls;
struct WorldUpCalls;

/// Effect types load ahead of use; bullets, beams, muzzle flashes, fire events, hits and
/// blow-throughs go through EffectCreate; emitters go to the sound manager. The scar calls
/// answer "no scar" until that system exists; the engine trails' state goes to the ship's trails.
void shipfxFillWeaponsUpCalls(WeaponsUpCalls& weapons);
/// A dying object's death effect; every mesh-carrying object's engine trails.
void shipfxFillWorldUpCalls(WorldUpCalls& world);
/// What the definitions need of the ship effects: models read their trail shapes (ETSH) and
/// count their nozzles, and read and register their battle-scar reference meshes (BSRM), and
/// definition scripts get setEngineTrail. Drawn or not, every program
/// that loads the bundled ships installs these (shipfxInstallDefinitions), so that the scripts
/// load the same everywhere.
void shipfxFillDefinitionUpCalls(WorldUpCalls& world, DefsUpCalls& defs);
void shipfxInstallDefinitions();
/// The view's per-frame step of each object's engine trails.
void shipfxFillViewUpCalls(ViewUpCalls& view);
/// Radiation, charged dust clouds and full holds start and stop their effects; a removed ship's
/// attached effects stop; the ships' trail states go to their trails, and a ship whose disabling
/// ended follows its thrust again.
void shipfxFillShipsUpCalls(ShipsUpCalls& ships);
/// The 3-D pass draws the engine trails.
void shipfxFillSceneUpCalls(SceneFrameUpCalls& scene);
/// A render model's events load their effect types and level-of-detail variants as the model
/// loads, so the first event does not wait for them (while no effect manager runs, nothing).
void shipfxFillRenderModelUpCalls(RenderModelUpCalls& calls);

/// The ships' engine and continuous sounds go to the sound manager's positional emitters
/// (game/ships/shipsound.h); while no manager runs they start nothing.
void shipfxFillShipSounds(ShipsUpCalls& ships);

/// Fills, over what the tables hold now, the view's effect calls (the effects manager's with
/// its containers and level of detail, fx/fxinstall.h), the weapons', the world's and the ships' calls
/// above, the definitions' and the view's engine-trail calls, the application row
/// "DecalRefMeshRegistry", the game module row "Engine Trails", the team colours' hooks (game/shipfx/teamcolours.h) and the ships' sounds above. The
/// composition roots call it once their own fills of those tables are done.
void shipfxInstall();

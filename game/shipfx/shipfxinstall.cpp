/*
 * Connects the call tables through which the weapons, world, ships, view, scene and definitions
 * ask for effects, battle scars, engine trails and sounds to the code that makes them. The fill
 * functions write entries into a table that the caller owns. shipfxInstall copies the tables in
 * force, fills the copies and sets them back, so entries made earlier by others survive. Entries
 * that need a manager look it up at the moment of the call, so filling may come before the
 * managers start, and a call made while its manager is absent does nothing or returns a "none"
 * value.
 */
#include "game/shipfx/shipfxinstall.h"

#include <cstring>

#include "app/appsystems.h"
#include "fx/fxinstall.h"
#include "fx/fxmanager.h"
#include "fx/lodfx.h"
#include "game/shipfx/battlescarmanager.h"
#include "game/shipfx/decalrefmeshregistry.h"
#include "game/shipfx/rendermodelscars.h"
#include "game/shipfx/effectservices.h"
#include "game/defs/upcalls.h"
#include "game/players/upcalls.h"
#include "game/shipfx/effectcreate.h"
#include "game/shipfx/engineburns.h"
#include "game/shipfx/engineglows.h"
#include "game/shipfx/enginetrails.h"
#include "game/shipfx/teamcolours.h"
#include "game/ships/ship.h"
#include "game/ships/shipsound.h"
#include "game/ships/subsystem.h"
#include "game/ships/upcalls.h"
#include "game/view/passes/shippass.h"
#include "game/view/rendermodel/rendermodel.h"
#include "game/view/upcalls.h"
#include "game/view/visuals/sobvisuals.h"
#include "game/weapons/upcalls.h"
#include "game/weapons/weaponfire.h"
#include "game/world/upcalls.h"
#include "lua/sct.h"
#include "sound/soundmanager.h"

namespace {

// The weapons keep emitters as words with 0 for none; the sound manager's numbers are -1 for none.
uint32_t EmitterWord(const SoundEntityHandle& handle) { return static_cast<uint32_t>(handle.ToInt() + 1); }
// The inverse shift: manager number 0 is word 1 and number 7 is word 8, while word 0 turns back
// into -1. Emitters that the weapons hold must pass through this pair in both directions; the
// ships' interface below uses the manager's own numbers unshifted.
SoundEntityHandle EmitterOf(uint32_t word) { return SoundEntityHandle::FromInt(static_cast<int>(word) - 1); }

// The ships' engine and continuous sounds: the manager's positional emitters, silent while no
// manager runs.
class ManagerShipEmitters final : public ShipSoundEmitters {
 public:
  // The ships name a sound by its patch index, which PatchAt turns into the patch the manager
  // plays. The result is the manager's plain number, with -1 as the answer when there is no
  // manager.
  int AddEmmiter(int32_t patch, const vector3& position) override {
    SoundManager* sound = SoundManager::i();
    return sound != nullptr ? sound->AddEmmiter(sound->PatchAt(patch), position).ToInt() : -1;
  }
  void RemoveEmmiter(int emitter, bool release) override {
    if (SoundManager* sound = SoundManager::i()) sound->RemoveEmmiter(SoundEntityHandle::FromInt(emitter), release);
  }
  void EmmiterSetPosition(int emitter, const vector3& position) override {
    if (SoundManager* sound = SoundManager::i()) sound->EmmiterSetPosition(SoundEntityHandle::FromInt(emitter), position);
  }
  void EmmiterSetVelocity(int emitter, const vector3& velocity) override {
    if (SoundManager* sound = SoundManager::i()) sound->EmmiterSetVelocity(SoundEntityHandle::FromInt(emitter), velocity);
  }
  void EmmiterSetHeading(int emitter, const vector3& heading) override {
    if (SoundManager* sound = SoundManager::i()) sound->EmmiterSetHeading(SoundEntityHandle::FromInt(emitter), heading);
  }
};

// The burns' and glows' definition functions, beside setEngineTrail.
void EngineFxScriptingInit() {
  // Runs as the extra step of the engine trails' own script setup, to which
  // shipfxFillDefinitionUpCalls hands it, so a definition script finds the trail, glow and burn
  // functions registered together.
  EngineBurnManager::scriptingInit();
  sctRegister("setEngineGlow", setEngineGlow);
}

// After the trails: the glows of the ships, then the burns of every visible object.
void EngineFxDraw(const Camera* camera, float dt, const Selection& ships, const Selection& visible, int32_t local) {
  // The two managers are tested separately, so either can be absent without stopping the other.
  // Glows take the ships selection and the local player, burns take the wider visible selection;
  // swapping the two selections would still compile.
  if (EngineGlowManager* glows = EngineGlowManager::i()) glows->drawEngineGlows(camera, dt, ships, local);
  if (EngineBurnManager* burns = EngineBurnManager::i()) burns->drawAllEngineBurns(camera, dt, visible);
}

}  // namespace

// None of these lambdas captures anything; whatever they need arrives as an argument or is fetched
// from a singleton when they run. Keep it so: a manager pointer stored at fill time would be null
// if filling came first, and stale after a restart.
void shipfxFillWeaponsUpCalls(WeaponsUpCalls& weapons) {
  // The types of every level of detail of the name load ahead of use.
  weapons.loadEffectType = [](const char* name) {
    // The level-of-detail registry is asked first because it knows the variants of a name; the
    // effects manager, which loads just the one type, is the fallback when no registry runs.
    if (LodFX* lod = LodFX::Instance()) lod->Precache(name);
    else if (FXManager* manager = FXManager::Instance()) manager->TypePrecache(name);
  };
  weapons.deleteEffect = [](Sob* object, uint32_t handle) {
    if (object != nullptr) programEffectServices().stopEffect(*object, handle);
  };
  weapons.bulletEffect = [](WeaponFire& fire) { return EffectCreate::bulletEffect(&fire); };
  weapons.beamEffect = [](WeaponFire& fire, Sob* owner) { return EffectCreate::beamEffect(&fire, owner); };
  weapons.fireEffect = [](const WeaponFireStatic& s, Sob* owner, const vector3& position, const vector3& direction) {
    EffectCreate::fireEffect(&s, owner, position, direction);
  };
  weapons.fireEvent = [](WeaponFire* fire, float strength, Sob* owner, const char* name) {
    EffectCreate::fireEffect(fire, strength, owner, name);
  };
  weapons.hitEffect = [](const WeaponFireStatic* s, Sob* victim, float damage, const vector3& position,
                         const vector3& normal) { EffectCreate::hitEffect(s, victim, damage, position, normal); };
  weapons.blowthroughEffect = [](WeaponFire& fire, Sob* object, const vector3& position, const vector3& normal) {
    EffectCreate::blowthroughEffect(&fire, object, 0.0f, position, normal);
  };
  weapons.missileTrailEffect = [](Sob* missile) { EffectCreate::missileTrailEffect(missile, nullptr); };
  weapons.clusterMissileEffect = [](Sob* missile) { EffectCreate::clusterMissileEffect(missile, nullptr); };
  weapons.boardingEffect = [](Sob* missile, bool start) { EffectCreate::boardingEffect(missile, nullptr, start); };
  weapons.setEngineTrailState = [](Sob& ship, int32_t state) {
    // A Sob without a mesh has no trails, so both steps of the lookup may give null and the state
    // is then dropped. The ships' table has an entry of the same name that starts from a Ship and
    // needs no mesh lookup.
    SobWithMesh* mesh = ship.getSobMeshPtr();
    if (SobEngineTrails* trails = mesh != nullptr ? mesh->getEngineTrails() : nullptr) trails->setTrailState(state);
  };
  weapons.isNewScarEnabled = [] {
    const BattleScarManager* scars = BattleScarManager::instance();
    return scars != nullptr && scars->isNewScarEnabled();
  };
  // Weapon types load before a game too, when there is no manager: their scar types then load
  // at the first hit that names them.
  weapons.scarTypeGet = [](const char* name) {
    if (BattleScarManager* scars = BattleScarManager::instance()) scars->typeGet(name);
  };
  weapons.onWeaponHit = [](Sob* object, const char* scarType, const WeaponHit& hit, float time) {
    // The scars hang off the object's visual: Sob to RenderModelVis to RenderModelScars. A
    // dynamic_cast of null gives null, so a missing object, another kind of visual and a model
    // without scars all end at the single test below.
    auto* visual = dynamic_cast<RenderModelVis*>(object != nullptr ? object->getSobVis() : nullptr);
    auto* scars = dynamic_cast<RenderModelScars*>(visual != nullptr ? visual->getRenderModelScars() : nullptr);
    if (scars == nullptr) return;
    const BattleScarManager::DamageInfo info{hit.point, hit.direction, hit.normal, hit.damage};
    BattleScarManager::DamageResult result = BattleScarManager::Nothing;
    // The source pointer serves only as a 64-bit identity number for the hit, not as something to
    // follow. The outcome written to result is not passed on, since the weapons' call returns
    // nothing.
    scars->onWeaponHit(scarType, info, time, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(hit.source)), result);
  };
  weapons.addEmitter = [](int32_t patch, const vector3& position) {
    SoundManager* sound = SoundManager::i();
    return sound != nullptr ? EmitterWord(sound->AddEmmiter(sound->PatchAt(patch), position))
                            : WeaponsUpCalls::InvalidEmitter;
  };
  weapons.setEmitterPosition = [](uint32_t emitter, const vector3& position) {
    if (SoundManager* sound = SoundManager::i()) sound->EmmiterSetPosition(EmitterOf(emitter), position);
  };
  weapons.removeEmitter = [](uint32_t emitter, bool fade) {
    if (SoundManager* sound = SoundManager::i()) sound->RemoveEmmiter(EmitterOf(emitter), fade);
  };
}

void shipfxFillWorldUpCalls(WorldUpCalls& world) {
  world.deathEffect = [](Sob* sob, const char* effect) { EffectCreate::deathEffect(sob, effect); };
  // Every new or restored mesh-carrying object gets its engine trails.
  world.makeEngineTrails = [](SobWithMesh* sob) -> SobEngineTrails* { return new EngineTrailSystem(sob); };
}

void shipfxFillDefinitionUpCalls(WorldUpCalls& world, DefsUpCalls& defs) {
  world.engineTrailShape = &handle_EngineTrailShape_Chunk;
  world.engineTrailShapePrep = &engineTrailShapePrep;
  world.loadDecalRefMesh = &loadDecalRefMesh;
  world.engineBurn = &handle_EngineBurn_Chunk;
  world.engineGlow = &handle_EngineGlow_Chunk;
  defs.scriptingInit = &engineTrailScriptingInit;
  // This hook is set globally at once, not written into either table. Calling the fill function
  // therefore has an effect even if the caller never sets the filled tables.
  engineTrailSetExtraScriptingInit(&EngineFxScriptingInit);
}

void shipfxInstallDefinitions() {
  // Works on copies of the tables in force and puts them back whole, so it adds its entries and
  // leaves the others alone. For the same reason no caller may hold an older copy of these tables
  // across this call and set it afterwards: that would wipe out the entries added here.
  WorldUpCalls world = worldUpCalls();
  DefsUpCalls defs = defsUpCalls();
  shipfxFillDefinitionUpCalls(world, defs);
  setWorldUpCalls(world);
  setDefsUpCalls(defs);
}

void shipfxFillViewUpCalls(ViewUpCalls& view) {
  view.makeBattleScars = [](const Sob* sob, bool restored) -> BattleScarOwner* {
    return new RenderModelScars(sob, restored);
  };
  view.updateEngineTrails = [](Sob* sob, float time, float dt) {
    SobWithMesh* mesh = sob != nullptr ? sob->getSobMeshPtr() : nullptr;
    // The per-frame update is called on EngineTrailSystem, not on the SobEngineTrails interface,
    // hence the cast. Objects without a mesh, without trails or with another implementation of the
    // interface are passed over.
    if (auto* trails = dynamic_cast<EngineTrailSystem*>(mesh != nullptr ? mesh->getEngineTrails() : nullptr))
      trails->update(time, dt);
  };
}

void shipfxFillShipsUpCalls(ShipsUpCalls& ships) {
  ships.effect = [](Ship& ship, Ship::Effect effect, bool on) {
    // There is no default branch, so an effect value not listed here does nothing. The on flag
    // travels through unchanged: the same EffectCreate function both starts and stops its effect.
    switch (effect) {
      case Ship::Effect::Radiation: EffectCreate::radiationEffect(&ship, nullptr, on); break;
      case Ship::Effect::ChargedDustCloud: EffectCreate::chargedDustCloudEffect(&ship, nullptr, on); break;
      case Ship::Effect::FullResources: EffectCreate::fullResourcesEffect(&ship, nullptr, on); break;
      case Ship::Effect::CloakGenerator: EffectCreate::cloakGenEffect(&ship, nullptr, on); break;
      case Ship::Effect::Boarding: EffectCreate::boardingEffect(&ship, nullptr, on); break;
    }
  };
  ships.removeVisuals = [](Ship& ship) { programEffectServices().stopAllEffects(ship); };
  // A subsystem that leaves the game takes its battle scars with it.
  ships.clearSubSystemScars = [](SubSystem& subsystem) {
    auto* visual = dynamic_cast<RenderModelVis*>(subsystem.getSobVis());
    if (BattleScarOwner* scars = visual != nullptr ? visual->getRenderModelScars() : nullptr) scars->removeAllScars();
  };
  ships.defenseFieldHitEffect = &EffectCreate::defenseFieldHitEffect;
  // The defense field's bubble: an effect of the effects system kept by the field's manager.
  static_assert(sizeof(EffectToken) == sizeof(FXManager::Handle));
  // The early exits return the token just as its default constructor made it, both when no effects
  // manager runs and when the effect cannot be created. On success the radius is applied directly
  // as the object's scale, so a radius of 500 scales the effect 500 times.
  ships.fieldEffectCreate = [](const char* name, float radius) {
    EffectToken token;
    FXManager* fx = FXManager::Instance();
    if (fx == nullptr) return token;
    const FXManager::Handle handle = fx->ObjectCreate(name, nullptr, 2);
    if (handle == FXManager::InvalidHandle) return token;
    fx->ObjectSetScale(handle, radius);
    std::memcpy(token.words, &handle, sizeof handle);
    return token;
  };
  // Moves an existing effect by rebuilding the handle from the token's bytes. The token itself
  // does not change, so the ships can use one token from creation until fieldEffectDestroy.
  ships.fieldEffectPlace = [](const EffectToken& token, const matrix4& transform) {
    FXManager::Handle handle;
    std::memcpy(&handle, token.words, sizeof handle);
    if (FXManager* fx = FXManager::Instance()) fx->ObjectSetTransform(handle, transform);
  };
  ships.fieldEffectDestroy = [](const EffectToken& token) {
    FXManager::Handle handle;
    std::memcpy(&handle, token.words, sizeof handle);
    if (FXManager* fx = FXManager::Instance()) fx->ObjectDestroy(handle);
  };
  ships.lightningEffect = &EffectCreate::lightningEffect;
  ships.setEngineTrailState = [](Ship& ship, int32_t state) {
    if (SobEngineTrails* trails = ship.getEngineTrails()) trails->setTrailState(state);
  };
  // Automatic replaces whatever state setEngineTrailState left behind.
  ships.disabledEnded = [](Ship& ship) {
    // The engines, off while the ship was disabled, follow the thrust again.
    if (SobEngineTrails* trails = ship.getEngineTrails()) trails->setTrailState(SobEngineTrails::Automatic);
  };
}

// shipfxInstall does not fill this table, so a program that draws has to call this itself. Without
// it the trails, glows, burns and scars are still set up and updated, but the scene has no entries
// here to draw them with.
void shipfxFillSceneUpCalls(SceneFrameUpCalls& scene) {
  scene.drawEngineTrails = &drawAllEngineTrails;
  scene.renderBattleScars = [](const Camera* camera) {
    if (BattleScarManager* scars = BattleScarManager::instance()) scars->render(camera);
  };
  // The ship pass draws the scars of hyperspacing ships one by one under each ship's clip plane.
  scene.battleScarsClipPlane0 = [](bool inUse) {
    if (BattleScarManager* scars = BattleScarManager::instance()) scars->setClipPlane0(inUse);
  };
  scene.renderBattleScarsDirect = [](Sob* ship, const Camera* camera) {
    // Takes the same path from object to visual to scars as the hit handler, but stops at the
    // BattleScarOwner interface, which already offers both calls made here. The camera is tested
    // too because directRender takes it by reference.
    auto* visual = ship != nullptr ? dynamic_cast<RenderModelVis*>(ship->getSobVis()) : nullptr;
    BattleScarOwner* scars = visual != nullptr ? visual->getRenderModelScars() : nullptr;
    if (scars == nullptr || camera == nullptr) return;
    scars->removeBattleScarFX();
    scars->directRender(*camera);
  };
  // Like the script hook, this is a global setting outside the table: it makes the glows and burns
  // follow whenever the trails are drawn.
  engineTrailSetExtraDraw(&EngineFxDraw);
}

// Here the plain type and its level-of-detail variants are two separate requests with no fallback
// between them, unlike loadEffectType in the weapons' table. This table too is filled apart from
// shipfxInstall.
void shipfxFillRenderModelUpCalls(RenderModelUpCalls& calls) {
  calls.precacheEffectType = [](const char* effect) {
    if (FXManager* fx = FXManager::Instance()) fx->TypePrecache(effect);
  };
  calls.precacheEffectLOD = [](const char* effect) {
    if (LodFX* lods = LodFX::Instance()) lods->Precache(effect);
  };
}

void shipfxFillShipSounds(ShipsUpCalls& ships) {
  ships.soundEmitters = []() -> ShipSoundEmitters* {
    // One object without data serves every ship for the whole run. The pointer stays valid and is
    // never null, with or without a sound manager, because each of its methods asks for the
    // manager again.
    static ManagerShipEmitters s_emitters;
    return &s_emitters;
  };
}

// Each table goes through the same three steps: copy, fill, set. Fills that share a table must
// share one copy, as the two ships' fills do, or finish before the next copy is taken.
void shipfxInstall() {
  EffectsUpCalls effects = effectsUpCalls();
  fxFillEffectsUpCalls(effects);
  setEffectsUpCalls(effects);
  WeaponsUpCalls weapons = weaponsUpCalls();
  shipfxFillWeaponsUpCalls(weapons);
  setWeaponsUpCalls(weapons);
  WorldUpCalls world = worldUpCalls();
  shipfxFillWorldUpCalls(world);
  setWorldUpCalls(world);
  ShipsUpCalls ships = shipsUpCalls();
  shipfxFillShipsUpCalls(ships);
  shipfxFillShipSounds(ships);
  setShipsUpCalls(ships);
  ViewUpCalls view = viewUpCalls();
  shipfxFillViewUpCalls(view);
  setViewUpCalls(view);
  // Must come after the world table has been set above. It takes a fresh copy of that table, which
  // by now holds the death effect and trail entries; run between the copy and its setting, its own
  // world entries would be overwritten.
  shipfxInstallDefinitions();
  // The application row "DecalRefMeshRegistry".
  AppSystemInstall<bool()>(CallName::DecalRefMeshRegistry_Startup, &DecalRefMeshRegistry::Startup);
  AppSystemInstall<bool()>(CallName::DecalRefMeshRegistry_Shutdown, &DecalRefMeshRegistry::Shutdown);
  // The game module row "BattleScar" and the profile's switch of new scars.
  AppSystemInstall<bool()>(CallName::BattleScarManager_startup, &BattleScarManager::startup);
  AppSystemInstall<bool()>(CallName::BattleScarManager_shutdown, &BattleScarManager::shutdown);
  AppSystemInstall<bool(SaveGameData*, SaveType)>(CallName::BattleScarManager_saveSingleton,
                                                  &BattleScarManager::saveSingleton);
  AppSystemInstall<bool(SaveGameData*)>(CallName::BattleScarManager_restoreSingleton,
                                        &BattleScarManager::restoreSingleton);
  AppSystemInstall<void(bool)>(CallName::BattleScar_Enable, &BattleScarOption::SetEnable);
  // The game module row "Engine Trails". Trails and hulls take their colours from the slot
  // table, so the row does not start without it.
  AppSystemInstall<bool()>(CallName::engineTrailStartup, [] { return TCStatics::InitStatics() && engineTrailStartup(); });
  // The cached colour textures are released before the trails shut down, and the row's result is
  // that of the trail shutdown alone.
  AppSystemInstall<bool()>(CallName::engineTrailShutdown, [] {
    teamColourTexturesRelease();
    return engineTrailShutdown();
  });
  PlayersUpCalls players = playersUpCalls();
  teamColoursFillUpCalls(players);
  setPlayersUpCalls(players);
}

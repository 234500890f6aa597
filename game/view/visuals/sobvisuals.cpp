/*
 * Turns an object's visibility level, health and render clock into what is drawn for it: mesh
 * alpha, additive tint, effect variables, attached effects and the hyperspace window. The makers
 * at the end build a visual, init gives it its model, and update then advances the fades that
 * getAlpha multiplies together on request. Health changes arrive between updates and just record
 * the start of a death, which update turns into a fade. Restored render-model visuals stay without
 * a visibility record until postRestore. Calls from outside reach the visuals through slots and
 * free functions that test the visual's type and fall back to a neutral answer.
 */
#include "game/view/visuals/sobvisuals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/players/player.h"
#include "game/ships/ship.h"
#include "game/ships/shipsound.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/upcalls.h"
#include "game/view/hyperspaceeffectsettings.h"
#include "game/view/lighting.h"
#include "game/view/rendermodel/rendermodel.h"
#include "game/view/viewer.h"
#include "game/view/visuals/eventsink.h"
#include "game/view/visuals/simvis.h"
#include "game/weapons/weaponfire.h"
#include "game/world/interpolator.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/sob/staticmodel.h"
#include "game/world/sob/visibility.h"
#include "game/world/universe.h"
#include "model/mesh/mesh.h"
#include "render/statevarinstance.h"

// The interface's mouse-over pulse: the alpha floor and the frequency of a pulsing tint.
float muiTwkMouseOverPulseAlphaOffset = 0.1f;
float muiTwkMouseOverPulseFreqMult = 1.5f;

namespace {

constexpr int kAddColourKey = 35;  // "$addColour" in the shader-variable table

// onHealthChange receives no time, so it stamps its effect variable with this sum.
float renderClock() { return Interpolator::m_oldTime + Interpolator::m_renderTime; }

const RenderModel* renderModelOf(const Sob* sob) {
  const SobStatic* s = sob->getStatic();
  // Every render model of a static comes from the view's own maker (renderModelFillUpCalls).
  return s != nullptr && s->m_model != nullptr ? static_cast<const RenderModel*>(s->m_model->renderModel.get())
                                               : nullptr;
}

// Levels run from 0, unseen, to 2, fully seen. An object without a record counts as fully seen,
// while a player outside the record counts as seeing nothing: with 4 players, indices -1 and 4
// both give 0.
int levelOf(const Visibility* visibility, int player) {
  if (visibility == nullptr) return 2;
  if (player < 0 || static_cast<unsigned>(player) >= visibility->getPlayerCount()) return 0;
  return static_cast<int>(visibility->getLevel(static_cast<unsigned>(player)));
}

}  // namespace

void RenderModelGetSobTransform(const Sob& sob, matrix4& out) {
  auto& interp = const_cast<Sob&>(sob).getInterpolData();
  out = matrix4(interp.getInterpolCoordSys(), interp.getInterpolPosition());
}

void activateAdditiveColour(MeshInstance* instance, bool on, const vector4& colour) {
  if (instance == nullptr) return;
  const uint32_t key = Internal::g_nameKeys[kAddColourKey].key;
  // The block calls take a bare index and work on the instance's current list, so that list is
  // moved through all the types and put back afterwards; otherwise later code would address the
  // wrong list.
  const uint32_t remembered = instance->currentList;
  for (uint32_t list = 0; list < SBT_Count; ++list) {
    instance->currentList = list;
    const uint32_t count = static_cast<uint32_t>(instance->getList(static_cast<StateBlock_Type>(list)).size());
    for (uint32_t i = 0; i < count; ++i) {
      instance->activateBlock(i, "additive", on);
      // Switching off leaves the stored colour alone, so the colour argument has no effect then.
      if (!on) continue;
      if (StateVariableInstance* store = instance->getVariable(i)) store->setVariable(key, colour);
    }
  }
  instance->currentList = remembered;
}

// ---------------------------------------------------------------------------------------------
// RenderModelVis

namespace {
// Takes ownership of what the effects system makes. A null result leaves the pointer empty, which
// is why the visuals test m_effects before each use.
std::unique_ptr<EffectContainerBase> makeEffectContainer(SobVis* visual, const Sob* sob, RenderModelInstance* instance) {
  return std::unique_ptr<EffectContainerBase>(effectsUpCalls().makeContainer(visual, sob, instance));
}
}  // namespace

// The sink receives the address of an instance that is still under construction, so its
// constructor may keep the pointer but must not use the instance yet.
RenderModelVis::RenderModelVis(const Sob* sob)
    : m_sob(sob), m_instance(new RenderModelEventSink(sob, &m_instance)) {
  // m_instance is declared before m_effects, so it exists when the container gets its address and
  // outlives the container on destruction. Keep that order.
  m_effects = makeEffectContainer(this, sob, &m_instance);
  m_scars.reset(viewUpCalls().makeBattleScars(sob, false));
  m_visibility = const_cast<Sob*>(sob)->getVisibility();
  // A target of 1 in no time keeps the death factor neutral in getAlpha until a death starts the
  // fade.
  m_deathFade.SetTarget(1.0f, 0.0f);
}

// m_visibility stays null here, so levelFor answers 2 until postRestore fetches the record. The
// flag passed to makeBattleScars is the other difference from the constructor for new objects.
RenderModelVis::RenderModelVis(const Sob* sob, SaveGameData*)
    : m_sob(sob), m_instance(new RenderModelEventSink(sob, &m_instance)) {
  m_effects = makeEffectContainer(this, sob, &m_instance);
  m_scars.reset(viewUpCalls().makeBattleScars(sob, true));
  m_deathFade.SetTarget(1.0f, 0.0f);
}

// Defined here because the header merely declares EmitterContainer, and unique_ptr needs the
// complete type to delete it.
RenderModelVis::~RenderModelVis() = default;


void RenderModelVis::init() { m_instance.setRenderModel(renderModelOf(m_sob)); }

void RenderModelVis::setHierarchy(const HierarchyDynamic* hierarchy) { m_instance.setHierarchy(hierarchy); }

int RenderModelVis::levelFor(int player) const { return levelOf(m_visibility, player); }

void RenderModelVis::update(const Camera& camera, float t, float dt, int player) {
  m_instance.update(m_sob, t, dt);
  if (m_effects) m_effects->update(camera, t, dt, true);
  if (m_dying) {
    m_timeSinceDeath += dt;
    const SobStatic* s = m_sob->getStatic();
    // The fade is timed to end with the dying time: with m_sobDieTime 10 and m_deadSobFadeTime
    // 0.3, onHealthChange sets the start to 7 and the fade lasts 3. Testing for exactly 1 sets the
    // target once, since the fade drops below 1 as it runs and must not be restarted each frame.
    if (m_timeSinceDeath >= m_fadeStart && m_deathFade.current == 1.0f && s != nullptr)
      m_deathFade.SetTarget(0.0f, s->m_sobDieTime * s->m_deadSobFadeTime);
  }
  // Comes after the death check, so a fade begun in this update already advances by this dt.
  updateAlpha(dt, player);
  if (m_scars) m_scars->updateBattleScars(camera, t);
  if (!m_additiveActive) return;
  // An armed count of n tints n updates, and the one after switches the pass off. A caller that
  // wants a lasting tint must therefore keep calling setAdditiveColour.
  if (m_additiveFrames > 0) {
    // A copy is scaled, so the pulse does not wear down the stored colour, which setAdditiveColour
    // also compares against.
    vector4 colour = m_additiveColour;
    if (m_additiveMode == Pulsing) {
      m_pulseTime += dt;
      const float c = std::cos(m_pulseTime * muiTwkMouseOverPulseFreqMult);
      // The squared cosine runs between 0 and 1, so the alpha factor swings between the floor and
      // 1. With the floor at 0.1, c = 0.5 gives 0.1 + 0.9 × 0.25 = 0.325. At frequency 1.5 one
      // pulse takes π / 1.5, about 2.1 seconds.
      colour.w *= muiTwkMouseOverPulseAlphaOffset + (1.0f - muiTwkMouseOverPulseAlphaOffset) * c * c;
    }
    activateAdditiveColour(m_sob->getMeshInstance(), true, colour);
    --m_additiveFrames;
  } else {
    m_additiveActive = false;
    m_additiveColour = vector4(0.0f, 0.0f, 0.0f, 0.0f);
    activateAdditiveColour(m_sob->getMeshInstance(), false, m_additiveColour);
  }
}

void RenderModelVis::placeEffects(const Camera& camera) {
  if (m_effects) m_effects->place(camera, true);
}

bool RenderModelVis::hasEffectEvent(const char* name) const { return m_instance.hasEffectAnimation(name); }
void RenderModelVis::startEffectEvent(const char* name, float t) { m_instance.startEffectAnimation(name, t); }
void RenderModelVis::stopEffectEvent(const char* name) { m_instance.stopEffectAnimation(name); }
void RenderModelVis::setEffectVariable(const char* name, float value, float t) {
  m_instance.setEffectVariable(name, value, t);
}

// The delta is ignored and damage is worked out from the current health: 30 of 120 gives 0.75. A
// maximum of zero or less counts as full damage, which also avoids the division.
void RenderModelVis::onHealthChange(float) {
  const float maxHealth = const_cast<Sob*>(m_sob)->getMaxHealth();
  float damage = maxHealth > 0.0f ? 1.0f - m_sob->getCurrentHealth() / maxHealth : 1.0f;
  // Health below zero is brought to exactly 1, so the equality test for death below holds for
  // overkill too; health above the maximum gives 0.
  damage = std::clamp(damage, 0.0f, 1.0f);
  setEffectVariable("Damage", damage, renderClock());
  if (m_scars) m_scars->onHealthChange();
  if (damage != 1.0f) return;
  const SobStatic* s = m_sob->getStatic();
  m_dying = true;
  m_timeSinceDeath = 0.0f;
  // The fade waits for the first part of the dying time. Without static data the start is 0, but
  // update then starts no fade at all.
  m_fadeStart = s != nullptr ? s->m_sobDieTime * (1.0f - s->m_deadSobFadeTime) : 0.0f;
}

// Having no scars counts as success, so such an object does not make the save fail.
bool RenderModelVis::save(SaveGameData* data, SaveType) { return !m_scars || m_scars->save(data); }
bool RenderModelVis::restore(SaveGameData* data) { return !m_scars || m_scars->restore(data); }

void RenderModelVis::postRestore() {
  init();
  m_visibility = const_cast<Sob*>(m_sob)->getVisibility();
  if (m_scars) m_scars->postRestore();
}

int RenderModelVis::getMarkerID(const char* name) const {
  const RenderModel* model = m_instance.getRenderModel();
  // The -1 for a missing model, a null name or an unknown marker is what getMarkerPosition
  // rejects.
  return model != nullptr && name != nullptr ? model->findMarker(name) : -1;
}

bool RenderModelVis::getMarkerPosition(int id, vector3& out) const {
  if (id < 0) return false;
  matrix4 marker, object;
  m_instance.getMarkerTransform(id, marker);
  RenderModelGetSobTransform(*m_sob, object);
  // The marker's transform is relative to the object, so it is combined with the interpolated
  // object transform; row 3 of the result is the translation.
  out = (object * marker).GetRow(3);
  return true;
}

// With the fog visuals off, the death fade and the base alpha are bypassed as well. Otherwise the
// factors multiply: fog 0.5, death 0.8 and base 1 give 0.4.
float RenderModelVis::getAlpha() const {
  if (!FogOfWarVis::On()) return 1.0f;
  float a = m_fogFade.current * m_deathFade.current;
  const SobStatic* s = m_sob->getStatic();
  if (viewUpCalls().sensorsEnabled() && m_sob->isSelected() && s != nullptr && s->m_canBlink)
    a *= viewUpCalls().sensorsBlinkAlpha();
  return a * m_baseAlpha;
}

void RenderModelVis::setAdditiveColour(const vector4& colour, AdditiveColourMode mode, unsigned long frames) {
  // The pulse restarts at full strength just when the tint becomes active; a change of colour
  // keeps its phase. The colour is sent at once, so the tint does not wait for the next update.
  if (!m_additiveActive) {
    m_additiveActive = true;
    m_additiveColour = colour;
    m_pulseTime = 0.0f;
    activateAdditiveColour(m_sob->getMeshInstance(), true, colour);
  } else if (colour.x != m_additiveColour.x || colour.y != m_additiveColour.y || colour.z != m_additiveColour.z ||
             colour.w != m_additiveColour.w) {
    m_additiveColour = colour;
    activateAdditiveColour(m_sob->getMeshInstance(), true, colour);
  }
  // Mode and count are refreshed even for an unchanged colour, which is how repeated calls keep
  // the tint alive without walking the shader blocks again.
  m_additiveMode = mode;
  m_additiveFrames = frames;
}

void RenderModelVis::updateAlpha(float dt, int player) {
  const int level = levelFor(player);
  // The target is set on a change of level alone; setting it each frame would keep restarting the
  // fade. Level and fade both begin at 0, so a new object that is seen fades in, and an unseen one
  // needs nothing.
  if (level != m_lastLevel) {
    float fadeTime = 2.0f;
    SobWithMesh* mesh = const_cast<Sob*>(m_sob)->getSobMeshPtr();
    // The viewing player's own objects change without a fade.
    if (mesh != nullptr && mesh->getPlayerOwner() != nullptr && mesh->getPlayerOwner()->getPlayerIndex() == player)
      fadeTime = 0.0f;
    // The request is used up by the first change to a nonzero level; a change to 0 leaves it
    // pending.
    if (m_skipFadeIn && level != 0) {
      fadeTime = 0.0f;
      m_skipFadeIn = false;
    }
    const SobStatic* s = m_sob->getStatic();
    switch (level) {
      case 2: m_fogFade.SetTarget(1.0f, fadeTime); break;
      // Partial visibility shows the mesh just for types that allow it; the others fade out as if
      // unseen.
      case 1: m_fogFade.SetTarget(s != nullptr && s->m_visibleInSecondary != 0 ? 1.0f : 0.0f, fadeTime); break;
      case 0: m_fogFade.SetTarget(0.0f, fadeTime); break;
      default: break;
    }
    m_lastLevel = level;
  }
  // Applied after the level's target and in each update, so a flagged object is shown whatever the
  // player's visibility.
  if ((m_sob->getDeterministicFlags() & Sob::FlagNISShip) != 0) m_fogFade.SetTarget(1.0f, 0.0f);
  m_fogFade.Update(dt);
  m_deathFade.Update(dt);
}

// ---------------------------------------------------------------------------------------------
// ShipVis

ShipVis::ShipVis(const Sob* sob) : RenderModelVis(sob), m_hyperspace(std::make_unique<Hyperspace>()) {
  m_emitters = std::make_unique<EmitterContainer>();
}
ShipVis::ShipVis(const Sob* sob, SaveGameData* data)
    : RenderModelVis(sob, data), m_hyperspace(std::make_unique<Hyperspace>()) {
  m_emitters = std::make_unique<EmitterContainer>();
}
// The ship stops its window itself; the record goes without touching the effect.
ShipVis::~ShipVis() = default;

// The effect and sound handles are overwritten without stopping what they refer to, so call
// stopHyperspaceFX first, as startHyperspaceEffect does. The sound is started even when the effect
// could not be created; the result speaks for the effect alone.
bool ShipVis::startHyperspaceFX(const vector3& position, const matrix3& orientation, float scale, float height,
                                float length, const char* type, const char* sound) {
  const EffectsUpCalls& fx = effectsUpCalls();
  m_hyperspace->effect = fx.objectCreate(type != nullptr ? type : "hyperspace_gate", 2);
  bool created = false;
  if (m_hyperspace->effect != kInvalidEffect) {
    fx.objectSetTransform(m_hyperspace->effect, matrix4(orientation, position));
    setHyperspaceFXSize(scale, height, length);
    fx.objectSetOffset(m_hyperspace->effect, vector3(0.0f, 0.0f, 1.0f));
    created = true;
  }
  if (sound != nullptr && sound[0] != '\0') {
    char path[512];
    // snprintf cuts a path that is too long to fit the buffer and still terminates it.
    std::snprintf(path, sizeof path, "data:sound/sfx/%s", sound);
    m_hyperspace->soundPosition = position;
    const int patch = viewUpCalls().loadPatch(path);
    m_hyperspace->sound = viewUpCalls().playPatch(patch, m_hyperspace->soundPosition, true);
    // The patch is released once playback has been requested; the playing sound's own handle is
    // what update needs afterwards.
    viewUpCalls().releasePatch(patch);
  }
  return created;
}

// The handle is kept after the stop, so isHyperspaceFXDead goes on asking the effects system about
// it.
void ShipVis::stopHyperspaceFX() { effectsUpCalls().objectDestroy(m_hyperspace->effect); }

bool ShipVis::isHyperspaceFXDead() const {
  return m_hyperspace->effect == kInvalidEffect || effectsUpCalls().objectIsDead(m_hyperspace->effect);
}

void ShipVis::setHyperspaceFXVisible(bool visible) { effectsUpCalls().objectSetVisible(m_hyperspace->effect, visible); }
void ShipVis::setHyperspaceFXTransform(const matrix4& m) {
  effectsUpCalls().objectSetTransform(m_hyperspace->effect, m);
}
void ShipVis::getHyperspaceFXTransform(matrix4& out) const {
  effectsUpCalls().objectGetTransform(m_hyperspace->effect, out);
}
void ShipVis::getHyperspaceFXOffset(vector3& out) const { effectsUpCalls().objectGetOffset(m_hyperspace->effect, out); }

void ShipVis::setHyperspaceFXSize(float scale, float height, float length) {
  const EffectsUpCalls& fx = effectsUpCalls();
  fx.objectSetScale(m_hyperspace->effect, scale);
  fx.objectSetHeight(m_hyperspace->effect, height);
  fx.objectSetLength(m_hyperspace->effect, length);
}

void ShipVis::update(const Camera& camera, float t, float dt, int player) {
  RenderModelVis::update(camera, t, dt, player);
  // A false answer means the handle no longer refers to a playing sound; dropping it ends these
  // calls.
  if (m_hyperspace->sound != -1 && !viewUpCalls().setPatchPosition(m_hyperspace->sound, m_hyperspace->soundPosition))
    m_hyperspace->sound = -1;
  // Runs each frame and so overrides an earlier setHyperspaceFXVisible. The window needs level 2,
  // even where the mesh already shows at level 1.
  if (m_hyperspace->effect != kInvalidEffect) setHyperspaceFXVisible(levelFor(player) == 2);
}

// ---------------------------------------------------------------------------------------------
// WeaponFireVis

namespace {
// One pool, built on first use, serves all weapon-fire visuals.
FixedSizeObjAllocator<WeaponFireVis, 1000>& weaponFireVisPool() {
  static FixedSizeObjAllocator<WeaponFireVis, 1000> pool;
  return pool;
}
}  // namespace

// The size is ignored because the slots fit WeaponFireVis itself; a larger derived class would
// need its own operators. An exhausted pool throws, since an ordinary operator new must not return
// null to the constructor call.
void* WeaponFireVis::operator new(std::size_t) {
  void* p = weaponFireVisPool().Allocate();
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void WeaponFireVis::operator delete(void* p, std::size_t) {
  if (p != nullptr) weaponFireVisPool().Deallocate(p);
}

bool WeaponFireVis::ECVisUpdate::IsVisible(const Sob* sob) {
  if (sob == nullptr) return false;
  if (sob->getSobType() != SobType::WeaponFire) return true;
  const Sob* owner = static_cast<const WeaponFire*>(sob)->getOwner();
  // Shots can outlive their shooter, so the last answer is reused; before any owner has been seen
  // it is true.
  if (owner == nullptr) return m_last;
  Visibility* visibility = const_cast<Sob*>(owner)->getVisibility();
  const Player* local = universe != nullptr ? universe->getCurrentPlayer() : nullptr;
  if (visibility == nullptr) {
    m_last = true;
  } else {
    // Partial visibility of the owner is not enough. The player is the universe's current one, not
    // the index passed to update, which WeaponFireVis ignores.
    m_last = levelOf(visibility, local != nullptr ? local->getPlayerIndex() : 0) >= 2;
  }
  return m_last;
}

void WeaponFireVis::onHealthChange(float) {
  // Weapon fire has no effect variables; the damage is worked out and goes nowhere.
}

WeaponFireVis::WeaponFireVis(const Sob* sob) : m_sob(sob), m_effects(makeEffectContainer(this, sob, nullptr)) {
  // The container is given the address of a member. m_effects is declared after m_visUpdate and so
  // is destroyed first, which keeps that address valid for the container's lifetime.
  if (m_effects) m_effects->addVisUpdate(&m_visUpdate);
}

WeaponFireVis::~WeaponFireVis() = default;

void WeaponFireVis::update(const Camera& camera, float t, float dt, int) {
  // Settled before the effects are updated, so isVisible and the effects agree within the frame.
  m_visible = m_visUpdate.IsVisible(m_sob);
  if (m_effects) m_effects->update(camera, t, dt, m_visible);
}

void WeaponFireVis::placeEffects(const Camera& camera) {
  m_visible = m_visUpdate.IsVisible(m_sob);
  if (m_effects) m_effects->place(camera, m_visible);
}

// ---------------------------------------------------------------------------------------------
// The factory's makers

namespace {

// A ship's sounds reach its visual's emitters and the model's markers.
class VisualShipSounds final : public ShipSoundVisual {
 public:
  // A visual of another kind, such as weapon fire, has no emitters or markers; these casts turn it
  // into null, -1 or false.
  EmitterContainer* getEmitterContainer(SobVis& visual) override {
    auto* vis = dynamic_cast<RenderModelVis*>(&visual);
    return vis != nullptr ? vis->getEmitterContainer() : nullptr;
  }
  int getMarkerID(SobVis& visual, const char* name) override {
    auto* vis = dynamic_cast<RenderModelVis*>(&visual);
    return vis != nullptr ? vis->getMarkerID(name) : -1;
  }
  bool getMarkerPosition(SobVis& visual, int id, vector3& out) override {
    auto* vis = dynamic_cast<RenderModelVis*>(&visual);
    return vis != nullptr && vis->getMarkerPosition(id, out);
  }
};

}  // namespace

void visualsFillShipSounds(ShipsUpCalls& ships) {
  ships.soundVisual = []() -> ShipSoundVisual* {
    // The adapter holds no state, so one shared instance serves all ships and the returned pointer
    // stays valid between calls.
    static VisualShipSounds s_sounds;
    return &s_sounds;
  };
}

void visualsFillUpCalls(SquadronsUpCalls& squadrons) {
  squadrons.makeShipVis = [](Sob* sob, SaveGameData* data) -> SobVis* {
    return data != nullptr ? new ShipVis(sob, data) : new ShipVis(sob);
  };
  // The save data is ignored because weapon-fire visuals store nothing.
  squadrons.makeWeaponFireVis = [](Sob* sob, SaveGameData*) -> SobVis* { return new WeaponFireVis(sob); };
  squadrons.makeRenderModelVis = [](Sob* sob, SaveGameData* data) -> SobVis* {
    return data != nullptr ? new RenderModelVis(sob, data) : new RenderModelVis(sob);
  };
  // The hyperspace window of a jumping ship, sized by the effect tuning; it starts hidden.
  squadrons.startHyperspaceEffect = [](Ship& ship, const char* effect, const char* sound, const vector3& halfSizes) {
    auto* vis = dynamic_cast<ShipVis*>(ship.getSobVis());
    if (vis == nullptr) return;
    // Must precede the start, which overwrites the old window's handle.
    vis->stopHyperspaceFX();
    const HyperspaceEffectSettings& settings = hyperspaceEffectSettings();
    // Width and height share one factor and the length has its own: half sizes 10, 20, 30 with
    // effectSize 2 and effectLead 1 give scale 20, height 40 and length 30. An empty effect name
    // is passed as null, because startHyperspaceFX picks its default for null alone.
    vis->startHyperspaceFX(ship.getPosition(), ship.getCoordSys(), halfSizes.x * settings.effectSize,
                           halfSizes.y * settings.effectSize, halfSizes.z * settings.effectLead,
                           effect != nullptr && effect[0] != '\0' ? effect : nullptr, sound);
    // The next ShipVis::update shows the window if the viewing player fully sees the ship.
    vis->setHyperspaceFXVisible(false);
  };
  squadrons.stopHyperspaceEffect = [](Ship& ship) {
    if (auto* vis = dynamic_cast<ShipVis*>(ship.getSobVis())) vis->stopHyperspaceFX();
  };
  squadrons.removeFromRenderList = [](Sob* sob) {
    if (g_pViewer != nullptr) g_pViewer->removeFromRenderList(sob);
  };
}

EffectContainerBase* visualsEffectContainer(const Sob* sob) {
  const SobVis* vis = sob != nullptr ? sob->getSobVis() : nullptr;
  if (const auto* model = dynamic_cast<const RenderModelVis*>(vis)) return model->getEffectContainer();
  if (const auto* fire = dynamic_cast<const WeaponFireVis*>(vis)) return fire->getEffectContainer();
  return nullptr;
}

float visualsMeshAlpha(const Sob* sob) {
  // A null object, a missing visual and weapon fire all fail this cast and count as opaque.
  const auto* vis = dynamic_cast<const RenderModelVis*>(sob != nullptr ? sob->getSobVis() : nullptr);
  return vis != nullptr ? vis->getAlpha() : 1.0f;
}

bool visualsIsVisHyperspacing(const Sob* sob) {
  const auto* vis = dynamic_cast<const ShipVis*>(sob != nullptr ? sob->getSobVis() : nullptr);
  return vis != nullptr && !vis->isHyperspaceFXDead();
}

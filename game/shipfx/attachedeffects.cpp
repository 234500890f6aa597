/*
 * Carries out effect requests by forwarding them to the effects manager, the object's visual or
 * the sound manager, and keeps a list that ties attached effects to their objects. Effects travel
 * as 32-bit words, with 0 for none, and become manager handles at the moment of use. attachEffect
 * adds a list entry, attachedEffectsUpdate re-places or drops entries, and the stop calls remove
 * them. The list is shared by the whole program and has no lock.
 */
#include "game/shipfx/attachedeffects.h"

#include <cstring>
#include <vector>

#include "fx/fxmanager.h"
#include "game/shipfx/effectcreate.h"
#include "game/view/upcalls.h"
#include "game/view/visuals/sobvisuals.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobid.h"
#include "sound/soundmanager.h"

namespace {

// Holds the object by id rather than by pointer, so an object that has gone shows up as a null
// getSobPtr in attachedEffectsUpdate.
struct Attached {
  SobID object;
  uint32_t effect;
  matrix4 local;  ///< the effect in the object's frame
};

std::vector<Attached> s_attached;

FXManager::Handle HandleOf(uint32_t effect) {
  FXManager* manager = FXManager::Instance();
  return manager != nullptr ? manager->HandleFromWord(effect) : FXManager::InvalidHandle;
}

// The local matrix acts first, then the object's render transform: an offset of 10 along local z
// with no rotation lands at 10 along the object's own z axis, however the object is turned.
matrix4 WorldOf(const Sob& object, const matrix4& local) {
  matrix4 transform;
  RenderModelGetSobTransform(object, transform);
  return transform * local;
}

class ProgramServices final : public EffectServices {
 public:
  uint32_t objectCreate(const char* name, int argument) override {
    if (name == nullptr) return 0;
    return effectsUpCalls().objectCreate(name, argument);
  }
  void objectSetTransform(uint32_t effect, const matrix4& transform) override {
    if (FXManager* m = FXManager::Instance()) m->ObjectSetTransform(HandleOf(effect), transform);
  }
  void objectSetScale(uint32_t effect, float scale) override {
    if (FXManager* m = FXManager::Instance()) m->ObjectSetScale(HandleOf(effect), scale);
  }
  void objectSetLength(uint32_t effect, float length) override {
    if (FXManager* m = FXManager::Instance()) m->ObjectSetLength(HandleOf(effect), length);
  }

  const char* lodGetFX(const char* name, const vector3& /*position*/) override { return name; }
  bool cullTest(const char* /*name*/, const vector3& /*position*/, float /*scale*/) override { return true; }

  bool hasContainer(Sob& object) override { return object.getSobVis() != nullptr && FXManager::Instance() != nullptr; }
  uint32_t attachEffect(Sob& object, const char* name, const char* point, int argument, float scale,
                        const vector3& position, const matrix3& orientation) override {
    const uint32_t effect = objectCreate(name, argument);
    if (effect == 0) return 0;
    // Only the exact, case-sensitive word "relative" uses position and orientation; with a null or
    // other point both are ignored and the effect sits at the object's origin.
    const bool relative = point != nullptr && std::strcmp(point, "relative") == 0;
    const matrix4 local = relative ? matrix4(orientation, position) : matrix4::ident;
    FXManager* manager = FXManager::Instance();
    // Placed at once, so the effect has its object's transform even before the next
    // attachedEffectsUpdate.
    manager->ObjectSetTransform(HandleOf(effect), WorldOf(object, local));
    manager->ObjectSetScale(HandleOf(effect), scale);
    s_attached.push_back(Attached{object.getSobID(), effect, local});
    return effect;
  }
  // The lip count and the flags are the visuals' level of detail, which this container leaves
  // to the effect's own size.
  void setEffectNlips(Sob&, uint32_t, float) override {}
  void addEffectFlag(Sob&, uint32_t, uint32_t) override {}
  void setEffectFarMode(Sob&, uint32_t effect, bool on) override {
    if (FXManager* m = FXManager::Instance()) m->ObjectSetFarMode(HandleOf(effect), on);
  }
  void setEffectFadeT(Sob&, uint32_t effect, float fade) override {
    if (FXManager* m = FXManager::Instance()) m->ObjectSetFadeT(HandleOf(effect), fade);
  }
  void setEffectScale(Sob&, uint32_t effect, float scale) override { objectSetScale(effect, scale); }
  void setEffectLength(Sob&, uint32_t effect, float length) override { objectSetLength(effect, length); }
  void stopEffect(Sob& object, uint32_t effect) override {
    if (effect == 0) return;
    const uint32_t id = object.getSobID().getID();
    // An entry goes only if both effect and object match, while the stop below is sent whether or
    // not an entry was found.
    std::erase_if(s_attached, [&](const Attached& a) { return a.effect == effect && a.object.getID() == id; });
    if (FXManager* m = FXManager::Instance()) m->ObjectStop(HandleOf(effect));
  }
  void stopAllEffects(Sob& object) override {
    const uint32_t id = object.getSobID().getID();
    FXManager* manager = FXManager::Instance();
    // The predicate also stops the effect as its entry is dropped; erase_if runs it once per
    // entry, so each entry causes one stop.
    std::erase_if(s_attached, [&](const Attached& a) {
      if (a.object.getID() != id) return false;
      if (manager != nullptr) manager->ObjectStop(HandleOf(a.effect));
      return true;
    });
  }

  bool hasVisual(Sob& object) override { return object.getSobVis() != nullptr; }
  bool hasEffectEvent(Sob& object, const char* name) override {
    // A visual that is missing or of another class fails the cast and answers false.
    const auto* visual = dynamic_cast<const RenderModelVis*>(object.getSobVis());
    return visual != nullptr && name != nullptr && visual->hasEffectEvent(name);
  }
  void startEffectEvent(Sob& object, const char* name, float time) override {
    if (SobVis* visual = object.getSobVis()) visual->startEffectEvent(name, time);
  }
  void stopEffectEvent(Sob& object, const char* name) override {
    if (SobVis* visual = object.getSobVis()) visual->stopEffectEvent(name);
  }

  void playPatch(const char* name, const vector3& position) override {
    if (SoundManager* sound = SoundManager::i()) sound->PlayPatch(name, position, -1, -1, false);
  }
};

}  // namespace

EffectServices& programEffectServices() {
  static ProgramServices s_services;
  return s_services;
}

void attachedEffectsUpdate() {
  FXManager* manager = FXManager::Instance();
  // The entries' words cannot be resolved without a manager, so the list is emptied.
  if (manager == nullptr) {
    s_attached.clear();
    return;
  }
  std::erase_if(s_attached, [manager](const Attached& a) {
    const FXManager::Handle handle = manager->HandleFromWord(a.effect);
    // Tested before the object lookup, so an effect that has already ended is dropped without a
    // stop or a new transform.
    if (manager->ObjectIsDead(handle)) return true;
    const Sob* object = a.object.getSobPtr();
    if (object == nullptr) {
      manager->ObjectStop(handle);
      return true;
    }
    manager->ObjectSetTransform(handle, WorldOf(*object, a.local));
    return false;
  });
}

void attachedEffectsClear() { s_attached.clear(); }

std::size_t attachedEffectsCount() { return s_attached.size(); }

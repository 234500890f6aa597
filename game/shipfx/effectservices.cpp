/*
 * Forwards the effect creation's requests to the managers and visuals of the running program.
 * Requests for free-standing effects carry a 32-bit word, which is turned into an FXManager handle
 * just before use; requests for attached effects look up the object's effect container anew in
 * each call. No pointer to a manager, container or visual is kept between calls, so one that comes
 * up late or goes away early is simply found or not found the next time. A request whose receiver
 * is absent does nothing or returns a neutral answer.
 */
#include "game/shipfx/effectservices.h"

#include "fx/fxmanager.h"
#include "fx/lodfx.h"
#include "game/shipfx/effectcreate.h"
#include "game/view/upcalls.h"
#include "game/view/visuals/effectcontainer.h"
#include "game/view/visuals/sobvisuals.h"
#include "game/world/sob/sob.h"
#include "sound/soundmanager.h"

namespace {

// Without a manager there is nothing to decode the word, so the answer is the invalid handle.
FXManager::Handle HandleOf(uint32_t effect) {
  FXManager* manager = FXManager::Instance();
  return manager != nullptr ? manager->HandleFromWord(effect) : FXManager::InvalidHandle;
}

class ProgramServices final : public EffectServices {
 public:
  // Creation goes through the view's up-calls, while the setters below go straight to the manager.
  // A null name stops here and gives 0, the handle that names no effect.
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

  // Without LodFX the caller gets its own pointer back, so the result may live no longer than the
  // name passed in.
  const char* lodGetFX(const char* name, const vector3& position) override {
    LodFX* lod = LodFX::Instance();
    return lod != nullptr ? lod->GetFX(name, position) : name;
  }
  // An absent CullFX counts as a passed test, so effects still start while culling is down.
  bool cullTest(const char* name, const vector3& position, float scale) override {
    CullFX* cull = CullFX::Instance();
    return cull == nullptr || cull->Test(name, position, scale);
  }

  bool hasContainer(Sob& object) override { return visualsEffectContainer(&object) != nullptr; }
  uint32_t attachEffect(Sob& object, const char* name, const char* point, int count, float scale,
                        const vector3& position, const matrix3& orientation) override {
    EffectContainerBase* container = visualsEffectContainer(&object);
    // The count is tested before the cast: a negative int turned into unsigned long would ask for
    // an enormous number of copies.
    if (container == nullptr || count <= 0) return 0;
    return container->attachEffect(name, point, static_cast<unsigned long>(count), scale, position, orientation);
  }
  void setEffectNlips(Sob& object, uint32_t effect, float nlips) override {
    if (EffectContainerBase* c = visualsEffectContainer(&object)) c->setEffectNlips(effect, nlips);
  }
  void addEffectFlag(Sob& object, uint32_t effect, uint32_t flag) override {
    // The effect creation names flags by their masks; the container sets them by bit number.
    EffectContainerBase* c = visualsEffectContainer(&object);
    // Walks the mask and makes one container call per set bit: kFlagHitLips, which is 4, becomes
    // bit number 2, and a mask of 5 becomes two calls, for bits 0 and 2. A null container ends the
    // loop before its first pass.
    for (unsigned bit = 0; c != nullptr && bit < 32; ++bit)
      if ((flag & (1u << bit)) != 0) c->addEffectFlag(effect, bit);
  }
  void setEffectFarMode(Sob& object, uint32_t effect, bool on) override {
    if (EffectContainerBase* c = visualsEffectContainer(&object)) c->setEffectFarMode(effect, on);
  }
  void setEffectFadeT(Sob& object, uint32_t effect, float fade) override {
    if (EffectContainerBase* c = visualsEffectContainer(&object)) c->setEffectFadeT(effect, fade);
  }
  void setEffectScale(Sob& object, uint32_t effect, float scale) override {
    if (EffectContainerBase* c = visualsEffectContainer(&object)) c->setEffectScale(effect, scale);
  }
  void setEffectLength(Sob& object, uint32_t effect, float length) override {
    if (EffectContainerBase* c = visualsEffectContainer(&object)) c->setEffectLength(effect, length);
  }
  void stopEffect(Sob& object, uint32_t effect) override {
    if (EffectContainerBase* c = visualsEffectContainer(&object)) c->deleteEffect(effect);
  }
  // The container lives with the visual and stops its effects when the visual goes.
  void stopAllEffects(Sob&) override {}
  bool hasVisual(Sob& object) override { return object.getSobVis() != nullptr; }
  bool hasEffectEvent(Sob& object, const char* name) override {
    // Only a RenderModelVis can be asked for its events, so an object with another kind of visual,
    // or with none, answers false here. Starting and stopping below go to whatever visual there is
    // and pass the name on unchecked, which makes this the place where a null name is caught.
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
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static ProgramServices s_services;
  return s_services;
}

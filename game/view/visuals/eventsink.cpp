/*
 * Turns the parameters of a model's animation events into effects, sounds and game events, and
 * keeps effects and sound emitters in place afterwards. onEvent starts what the event names, gives
 * the model instance an updater that follows the object, and binds a callback to the event's
 * context through which mode changes reach the effect or sound. An updater's update returns false
 * once the effect or emitter it serves is gone.
 */
#include "game/view/visuals/eventsink.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/gamesettings.h"
#include "base/tkstring.h"
#include "core/debug.h"
#include "core/fixedalloc.h"
#include "core/strings.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/view/rendermodel/rendermodel.h"
#include "game/view/visuals/sobvisuals.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/visibility.h"
#include "game/world/universe.h"
#include "model/mesh/parentmesh.h"

const char* const k_rootSoundDir = "data:sound/sfx/etg";

namespace {

constexpr unsigned long kNameBuffer = 1024;
constexpr unsigned long kMaxNames = 8;

// A present parameter with an empty value counts as absent.
const char* param(const AnimEvent& event, const char* name) {
  const char* value = event.findParam(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

bool is(const char* value, const char* keyword) { return value != nullptr && lstrcmpi(value, keyword) == 0; }

// Copies list into buffer, tracing when it does not fit.
void copyList(const char* list, char* buffer, unsigned long size) {
  const size_t length = std::strlen(list);
  // The terminator needs a place too, so a buffer of 1024 holds 1023 characters; a cut can shorten
  // the last name.
  if (length >= size) dbTracef("RenderModelEventSink: name list cut to %lu characters (%s)", size - 1, list);
  std::snprintf(buffer, size, "%s", list);
}

const RenderModel* modelOf(const RenderModelInstance* instance) {
  return instance != nullptr ? static_cast<const RenderModel*>(instance->getRenderModel()) : nullptr;
}

int findMarker(const RenderModelInstance* instance, const char* name) {
  const RenderModel* model = modelOf(instance);
  return model != nullptr && name != nullptr ? model->findMarker(name) : -1;
}

int levelForLocal(const Sob* sob) {
  Visibility* visibility = const_cast<Sob*>(sob)->getVisibility();
  // An object without a visibility record counts as fully seen, while a player index outside the
  // record counts as unseen. Before the game settings are started, player 0 is asked.
  if (visibility == nullptr) return 2;
  const int index = GameSettings::Started() ? GameSettings::Instance()->GetLocalPlayerIndex() : 0;
  if (index < 0 || static_cast<unsigned>(index) >= visibility->getPlayerCount()) return 0;
  return static_cast<int>(visibility->getLevel(static_cast<unsigned>(index)));
}

// Follows the same rules for the universe's current player; the effect updater asks this one,
// while onEvent asks levelForLocal before starting a sound.
int levelForCurrent(const Sob* sob) {
  Visibility* visibility = const_cast<Sob*>(sob)->getVisibility();
  if (visibility == nullptr) return 2;
  const Player* player = universe != nullptr ? universe->getCurrentPlayer() : nullptr;
  const int index = player != nullptr ? player->getPlayerIndex() : 0;
  if (index < 0 || static_cast<unsigned>(index) >= visibility->getPlayerCount()) return 0;
  return static_cast<int>(visibility->getLevel(static_cast<unsigned>(index)));
}

// A callback of one plain function and one value, from its own pool of 32-object blocks.
template <class Value, bool (*Function)(AnimEventContext::ModeChange, Value)>
class CBToHandle final : public Callback::Obj1wRetInternal<bool, AnimEventContext::ModeChange> {
 public:
  explicit CBToHandle(std::remove_cvref_t<Value> value) : m_value(value) {}
  bool Do(AnimEventContext::ModeChange change) const override { return Function(change, m_value); }

  static void* operator new(std::size_t) {
    void* p = pool().Allocate();
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }
  static void operator delete(void* p, std::size_t) {
    if (p != nullptr) pool().Deallocate(p);
  }

  /// Binds a new callback holding value to the context.
  static void bindTo(AnimEventContext* context, std::remove_cvref_t<Value> value) {
    AnimEventContext::Callback handle;
    handle.Bind(new CBToHandle(value));
    context->Bind(handle);
  }

 private:
  static FixedSizeObjAllocator<CBToHandle, 32>& pool() {
    static FixedSizeObjAllocator<CBToHandle, 32> allocator;
    return allocator;
  }
  // Held by value even where Value is a reference: the emitter callback is declared with const
  // int&, and onEvent's local emitter number is gone by the time the callback runs.
  std::remove_cvref_t<Value> m_value;
};

using CBToFxHandle = CBToHandle<EffectHandle, FXAnimUpdate>;
using CBToSoundHandle = CBToHandle<long, SoundKillKillKill>;
using CBToEmitterHandle = CBToHandle<const int&, SoundAmbientKillKillKill>;

template <class T>
FixedSizeObjAllocator<T, 1000>& updatePool() {
  static FixedSizeObjAllocator<T, 1000> pool;
  return pool;
}

// The marker's frame carried into the world by the object's render transform.
matrix4 markerInWorld(const matrix4& marker, const matrix4& object) { return object * marker; }

}  // namespace

// ---------------------------------------------------------------------------------------------

const char* FindRandomMarker(const char* list, char* buffer, unsigned long size) {
  // Picks a name from a comma-separated list by rand() modulo the count: for a,b,c a rand() of 7
  // gives 7 % 3 = 1 and so b. The result points into buffer and is good until the buffer is
  // reused. A list of nothing but commas gives null, like an empty one.
  if (list == nullptr || list[0] == '\0' || size == 0) return nullptr;
  copyList(list, buffer, size);
  char* names[kMaxNames];
  const unsigned long count = GetRandomMarkerList(buffer, names, kMaxNames);
  if (count == 0) return nullptr;
  return names[static_cast<unsigned long>(std::rand()) % count];
}

// Splits text in place: commas become terminators and names receives pointers into text, which
// therefore has to outlive them. Empty pieces are dropped, so a,,b gives two names, while spaces
// stay part of a name.
unsigned long GetRandomMarkerList(char* text, char** names, unsigned long size) {
  unsigned long count = 0;
  char* save = nullptr;
  for (char* piece = strtok_r(text, ",", &save); piece != nullptr && count < size; piece = strtok_r(nullptr, ",", &save))
    names[count++] = piece;
  return count;
}

// Puts z in row 2 and derives two rows perpendicular to it by cross products. Expects z at unit
// length, since it is copied unscaled and compared with 0.9; a zero vector is replaced by (0, 0,
// 1). Row 3 stays the identity's, so the caller sets the position.
void eventsink::MakeAlignZAxis(matrix4& m, const vector3& z) {
  m = matrix4::ident;
  const vector3 Z = (z.x == 0.0f && z.y == 0.0f && z.z == 0.0f) ? vector3(0.0f, 0.0f, 1.0f) : z;
  vector3 row0, row1;
  // Crossing Z with an almost parallel axis would give rows close to zero, so the helper axis is x
  // when Z is near the z axis and z otherwise. For example, (0, 0, 1) gives row1 (0, -1, 0) and
  // row0 (1, 0, 0).
  if (Z.z > 0.9f || Z.z < -0.9f) {
    row1 = vector3(0.0f, -Z.z, Z.y);  // (1, 0, 0) × Z
    row0 = vector3(Z.y * row1.z - Z.z * row1.y, Z.z * row1.x - Z.x * row1.z, Z.x * row1.y - Z.y * row1.x);
  } else {
    row0 = vector3(Z.y, -Z.x, 0.0f);  // Z × (0, 0, 1)
    row1 = vector3(row0.y * Z.z - row0.z * Z.y, row0.z * Z.x - row0.x * Z.z, row0.x * Z.y - row0.y * Z.x);
  }
  m.PutVector3InRow(0, row0);
  m.PutVector3InRow(1, row1);
  m.PutVector3InRow(2, Z);
}

bool FXAnimUpdate(AnimEventContext::ModeChange change, EffectHandle effect) {
  const EffectsUpCalls& fx = effectsUpCalls();
  // The effect may have ended by itself, so the handle is checked before use. The result is false
  // once nothing is left to control: the effect is dead or has just been stopped.
  if (fx.objectIsDead(effect)) return false;
  switch (change) {
    case AnimEventContext::Show: fx.objectSetVisible(effect, true); return true;
    case AnimEventContext::Hide: fx.objectSetVisible(effect, false); return true;
    case AnimEventContext::Stop: fx.objectStop(effect); return false;
    default: return true;
  }
}

bool SoundKillKillKill(AnimEventContext::ModeChange change, long channel) {
  if (change != AnimEventContext::Stop) return true;
  viewUpCalls().stopPatch(channel, 0.0f);
  return false;
}

bool SoundAmbientKillKillKill(AnimEventContext::ModeChange change, const int& emitter) {
  switch (change) {
    case AnimEventContext::Show: viewUpCalls().emitterMute(emitter, false); return true;
    case AnimEventContext::Hide: viewUpCalls().emitterMute(emitter, true); return true;
    case AnimEventContext::Stop: viewUpCalls().removeEmitter(emitter, false); return false;
    default: return true;
  }
}

// ---------------------------------------------------------------------------------------------

void RenderModelEventSink::onEvent(AnimEvent& event, AnimEventContext* context) {
  if (m_instance == nullptr) return;
  const char* sound = param(event, "sound");
  const char* fx = param(event, "fx");
  const char* gameEv = param(event, "gameEv");
  if (sound == nullptr && fx == nullptr && gameEv == nullptr) return;

  int marker = -1;
  char buffer[kNameBuffer];
  // The buffer is used again for the effect type below, which works because the marker has been
  // reduced to an index by then.
  if (const char* name = FindRandomMarker(event.findParam("marker"), buffer, sizeof buffer))
    marker = findMarker(m_instance, name);
  matrix4 object;
  if (m_sob != nullptr) RenderModelGetSobTransform(*m_sob, object);

  if (fx != nullptr) {
    const EffectsUpCalls& effects = effectsUpCalls();
    // This return and the next two leave the whole method, so the event's sound and game event are
    // not reached and its fx parameter is not invalidated.
    if (!effects.managerRunning()) return;
    const char* type = FindRandomMarker(fx, buffer, sizeof buffer);
    const vector3 at = m_sob != nullptr ? const_cast<Sob*>(m_sob)->getInterpolData().getInterpolPosition() : vector3::zero;
    const char* chosen = type != nullptr ? effects.lodGetFX(type, at) : nullptr;
    if (chosen == nullptr) return;
    const EffectHandle effect =
        is(event.findParam("fx_sm"), "on") ? effects.objectCreateFarMode(chosen, 2) : effects.objectCreate(chosen, 2);
    if (effect == kInvalidEffect) return;
    // The presence of fx_orphan counts, whatever its value: such an effect gets no updater, so its
    // scale, length and transform parameters are not read and nothing here moves it with the
    // object.
    if (event.findParam("fx_orphan") == nullptr) {
      auto* update = new RenderModelFXUpdate(m_sob);
      update->setup(m_instance, event, effect, marker);
      update->update();
      m_instance->addExtUpdate(update);
    }
    if (context != nullptr) CBToFxHandle::bindTo(context, effect);
    event.invalidateParam("fx");
  }

  if (sound != nullptr) {
    // Sounds need an object that the local player sees at level 2; otherwise nothing is loaded,
    // yet the parameter is still invalidated below.
    if (m_sob != nullptr && levelForLocal(m_sob) == 2) {
      char path[kNameBuffer];
      std::snprintf(path, sizeof path, "%s/%s", k_rootSoundDir, sound);
      const int patch = viewUpCalls().loadPatch(path);
      if (patch != -1) {
        vector3 at = object.GetRow(3);
        if (marker != -1 && modelOf(m_instance) != nullptr) {
          matrix4 rest;
          modelOf(m_instance)->getMarkerTransform(marker, rest);
          at = markerInWorld(rest, object).GetRow(3);
        }
        const char* animtime = event.findParam("animtime");
        const double t = animtime != nullptr ? ascii_atod(animtime) : -1.0;
        // An animtime of 0 or more plays the patch directly, as speech or on a channel; a negative
        // one makes an emitter that follows the object. So 0.5 plays the patch, while a missing
        // animtime becomes -1 and makes an emitter.
        if (t >= 0.0) {
          if (viewUpCalls().patchIsSpeech(patch)) {
            viewUpCalls().speechPlay(patch);
          } else {
            const long channel = viewUpCalls().playPatch(patch, at, false);
            // A looping channel does not end by itself, so it is bound to the context, whose Stop
            // ends it; one that does not loop gets no callback.
            if (channel != -1 && viewUpCalls().channelIsLooping(channel) && context != nullptr)
              CBToSoundHandle::bindTo(context, channel);
          }
        } else {
          const int emitter = viewUpCalls().addEmitter(patch, at);
          if (emitter != -1) {
            if (context != nullptr) CBToEmitterHandle::bindTo(context, emitter);
            auto* update = new RenderModelSoundUpdate(m_sob);
            update->setup(m_instance, emitter, marker);
            update->update();
            m_instance->addExtUpdate(update);
          }
        }
      }
      viewUpCalls().releasePatch(patch);
    }
    event.invalidateParam("sound");
  }

  if (gameEv != nullptr) {
    if (GameEventSys* events = GameEventSys::Instance()) events->PublishEvent(NDGameEvent_RenderModel(gameEv));
    event.invalidateParam("gameEv");
  }
}

// ---------------------------------------------------------------------------------------------

void* RenderModelFXUpdate::operator new(std::size_t) {
  void* p = updatePool<RenderModelFXUpdate>().Allocate();
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void RenderModelFXUpdate::operator delete(void* p, std::size_t) {
  if (p != nullptr) updatePool<RenderModelFXUpdate>().Deallocate(p);
}

float RenderModelFXUpdate::calculateFXScale(const char* value, const RenderModelInstance* instance) {
  // Null or radius gives 1, entity the mesh's bounding radius, and a number itself. Text after the
  // number is not checked, so 2.5x gives 2.5, and a 0 or negative number passes through unchanged.
  if (value == nullptr || is(value, "radius")) return 1.0f;
  if (is(value, "entity")) {
    const RenderModel* model = modelOf(instance);
    if (model == nullptr || model->getMesh() == nullptr) return 1.0f;
    float radius = 1.0f;
    vector3 centre;
    // The sphere is computed once and cached by the mesh.
    Mesh* mesh = const_cast<ParentMesh*>(model->getMesh());
    mesh->getBoundingSphere(&radius, &centre);
    return radius;
  }
  const char* end = value;
  const double number = ascii_strtod(value, &end);
  // A text that is no number, or one that overflows, sizes nothing.
  if (end == value || std::fabs(number) == HUGE_VAL) return 1.0f;
  return static_cast<float>(number);
}

// Reads the fx_ parameters into fields once, since update runs later without the event. Keywords
// are compared without regard to case, and an unknown one leaves the default.
void RenderModelFXUpdate::setup(RenderModelInstance* instance, const AnimEvent& event, EffectHandle effect,
                                int marker) {
  const EffectsUpCalls& fx = effectsUpCalls();
  m_instance = instance;
  m_effect = effect;
  m_selfMarker = marker;
  m_scale = 1.0f;
  if (const char* scale = event.findParam("fx_scale")) m_scale = calculateFXScale(scale, instance);
  fx.objectSetScale(effect, m_scale);

  m_lengthByDistance = false;
  float length = 1.0f;
  if (const char* value = event.findParam("fx_length")) {
    if (is(value, "distance"))
      m_lengthByDistance = true;
    else
      length = calculateFXScale(value, instance);
  }
  // A length taken from the distance changes as the markers move, so update sets it instead.
  if (!m_lengthByDistance) fx.objectSetLength(effect, length);

  m_other = Other::None;
  const char* other = event.findParam("fx_other");
  if (is(other, "self")) m_other = Other::Self;
  if (is(other, "target")) m_other = Other::Target;

  m_otherMarker = -1;
  const char* otherMarker = event.findParam("fx_othermarker");
  if (otherMarker != nullptr && m_other == Other::Self) {
    char buffer[kNameBuffer];
    copyList(otherMarker, buffer, sizeof buffer);
    char* names[kMaxNames];
    const unsigned long count = GetRandomMarkerList(buffer, names, kMaxNames);
    // The random choice is made here and kept, so the effect stays with one marker instead of
    // jumping between them at each update.
    if (count > 0) m_otherMarker = findMarker(instance, names[static_cast<unsigned long>(std::rand()) % count]);
  }

  m_transform = Transform::Follow;
  const char* transform = event.findParam("fx_transform");
  if (is(transform, "SelfToOther")) m_transform = Transform::SelfToOther;
  if (is(transform, "OtherMarker")) m_transform = Transform::OtherMarker;
  if (is(transform, "OtherToSelf")) m_transform = Transform::OtherToSelf;
  if (is(transform, "Between")) m_transform = Transform::Between;
  // None places the effect at the object once; update then leaves its transform alone but still
  // sets its visibility.
  if (is(transform, "None")) {
    m_transform = Transform::None;
    matrix4 object;
    if (m_sob != nullptr) RenderModelGetSobTransform(*m_sob, object);
    fx.objectSetTransform(effect, object);
  }
  m_nlips = is(event.findParam("fx_nlips"), "on");
}

bool RenderModelFXUpdate::update() {
  const EffectsUpCalls& fx = effectsUpCalls();
  if (!fx.managerRunning() || fx.objectIsDead(m_effect)) return false;
  matrix4 T;
  if (m_sob != nullptr) RenderModelGetSobTransform(*m_sob, T);
  const float nlips = m_sob != nullptr ? m_sob->getCurrentNlips() : 0.0f;

  matrix4 O;
  if (m_other == Other::Self) {
    matrix4 marker;
    m_instance->getMarkerTransform(m_otherMarker, marker);
    O = markerInWorld(marker, T);
  }
  matrix4 S = T;
  if (m_selfMarker != -1) {
    matrix4 marker;
    m_instance->getMarkerTransform(m_selfMarker, marker);
    // Moves the marker outward with the object's size factor: an offset of 10 with a factor of 0.5
    // becomes 15. Done before the object's transform is applied, or the object's world position
    // would be scaled as well.
    if (m_nlips) marker.PutVector3InRow(3, marker.GetRow(3) * (1.0f + nlips));
    S = markerInWorld(marker, T);
  }

  const vector3 s = S.GetRow(3), o = O.GetRow(3);
  auto aligned = [](vector3 d, const vector3& at) {
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Brings the direction to the unit length MakeAlignZAxis expects; two points in the same place
    // give the z axis instead of a division by zero.
    d = length > 0.0f ? d * (1.0f / length) : vector3(0.0f, 0.0f, 1.0f);
    matrix4 m;
    eventsink::MakeAlignZAxis(m, d);
    m.PutVector3InRow(3, at);
    return m;
  };
  matrix4 P = S;
  // For s at (0, 0, 0) and o at (0, 0, 10), SelfToOther sits at s facing o, OtherToSelf sits at s
  // facing away from o, and Between sits at (0, 0, 5) facing o.
  switch (m_transform) {
    case Transform::SelfToOther: P = aligned(o - s, s); break;
    case Transform::OtherMarker: P = O; break;
    case Transform::OtherToSelf: P = aligned(s - o, s); break;
    case Transform::Between: P = aligned(o - s, (s + o) * 0.5f); break;
    case Transform::Follow:
    case Transform::None: break;
  }
  if (m_lengthByDistance) {
    // Measured from the position just chosen, so with those points SelfToOther gives 10 and
    // Between 5.
    const vector3 d = P.GetRow(3) - o;
    fx.objectSetLength(m_effect, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
  }
  if (m_transform != Transform::None) fx.objectSetTransform(m_effect, P);

  bool visible = true;
  if (m_sob == nullptr) {
    visible = true;
  } else if (m_sob->isLocalFlagSet(Sob::LocalHidden)) {
    visible = false;
  } else if (levelForCurrent(m_sob) < 2) {
    visible = false;
  } else if (visualsIsVisHyperspacing(m_sob)) {
    visible = false;
  }
  fx.objectSetVisible(m_effect, visible);
  // Starts from the stored m_scale, so the factor does not build up over the updates: a scale of 2
  // with a factor of 0.5 gives 3 each time.
  if (m_nlips) fx.objectSetScale(m_effect, m_scale * (1.0f + nlips));
  if (m_sob != nullptr && !m_sob->isZombie()) fx.objectSetVelocity(m_effect, m_sob->getVelocity());
  return true;
}

// ---------------------------------------------------------------------------------------------

void* RenderModelSoundUpdate::operator new(std::size_t) {
  void* p = updatePool<RenderModelSoundUpdate>().Allocate();
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void RenderModelSoundUpdate::operator delete(void* p, std::size_t) {
  if (p != nullptr) updatePool<RenderModelSoundUpdate>().Deallocate(p);
}

void RenderModelSoundUpdate::setup(RenderModelInstance* instance, int emitter, int marker) {
  m_instance = instance;
  m_emitter = emitter;
  m_marker = marker;
}

void RenderModelSoundUpdate::getSelfTransform(matrix4& out) const {
  if (m_sob != nullptr) RenderModelGetSobTransform(*m_sob, out);
}

bool RenderModelSoundUpdate::update() {
  // An emitter that is gone, for example after the context's Stop removed it, ends the updater
  // here.
  if (!viewUpCalls().emitterIsValid(m_emitter)) return false;
  matrix4 M;
  getSelfTransform(M);
  if (m_marker != -1) {
    matrix4 marker;
    m_instance->getMarkerTransform(m_marker, marker);
    M = markerInWorld(marker, M);
  }
  viewUpCalls().emitterSetPosition(m_emitter, M.GetRow(3));
  // Muting keeps the emitter in being, so the sound can come back once isAudible turns true again.
  viewUpCalls().emitterMute(m_emitter, !isAudible());
  return true;
}

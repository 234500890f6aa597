/*
 * Keeps effects attached to one game object in step with it, moving, scaling and hiding them
 * through the shared FXManager. attachEffect turns a place name into an attach type, creates up to
 * kCopies manager objects under one record and returns a 1-based index, which the setters take
 * later. On update, place runs updateEffect over the records in use, and this rebuilds the
 * transforms from the object's position and drops the handles that have died. A record without a
 * live handle becomes free, and a later attachEffect may take over its index.
 */
#include "fx/effectcontainer.h"

#include <strings.h>

#include <algorithm>
#include <new>

#include "core/fixedalloc.h"
#include "core/stdrandom.h"
#include "game/players/player.h"
#include "game/view/camera.h"
#include "game/view/rendermodel/rendermodel.h"
#include "game/view/rendermodel/rendermodelinstance.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/visibility.h"
#include "game/world/universe.h"

namespace {

// The creation argument the effects of a container are made with.
constexpr int kCreateArgument = 2;
// The visibility level at which the local player sees an object.
constexpr int kSeen = 2;

// Built on first use, so a container created during static initialisation still finds its pool.
FixedSizeObjAllocator<EffectContainer, 1000>& containerPool() {
  static FixedSizeObjAllocator<EffectContainer, 1000> pool;
  return pool;
}

// The containers' own rand, so that choosing markers leaves the shared sequence to its callers.
StdRandomSequence& markerRandom() {
  static StdRandomSequence sequence;
  return sequence;
}

// The object's base transform: interpolated while its interpolation runs, else its simulation
// transform; false for a zombie without interpolation, whose effects hide.
bool baseTransform(const Sob& sob, vector3& position, matrix3& orientation) {
  auto& interp = const_cast<Sob&>(sob).getInterpolData();
  if (!interp.isBrandNew()) {
    position = interp.getInterpolPosition();
    orientation = interp.getInterpolCoordSys();
    return true;
  }
  if (sob.isZombie()) return false;
  position = sob.getPosition();
  orientation = sob.getCoordSys();
  return true;
}

}  // namespace

// The requested size is ignored, as the pool's blocks are made for this class. An exhausted pool
// must throw: a plain operator new may not return null, and the constructor would run on it.
void* EffectContainer::operator new(std::size_t) {
  void* p = containerPool().Allocate();
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void EffectContainer::operator delete(void* p, std::size_t) {
  if (p != nullptr) containerPool().Deallocate(p);
}

// The three pointers are kept as given and never deleted here, so what they point to has to
// outlive the container or its last update.
EffectContainer::EffectContainer(SobVis* visual, const Sob* sob, RenderModelInstance* instance)
    : m_visual(visual), m_sob(sob), m_instance(instance) {}

// Effects are stopped with ObjectStop here, whereas deleteEffect uses ObjectDestroy. With the
// manager already gone there is nothing left to stop.
EffectContainer::~EffectContainer() {
  FXManager* manager = FXManager::Instance();
  if (manager == nullptr) return;
  for (const Effect& effect : m_effects)
    for (const FXManager::Handle& handle : effect.handles) manager->ObjectStop(handle);
}

// Keywords match in any letter case, and other text is taken as a marker name. A marker that is
// itself called "Root" can therefore not be reached by name.
int32_t EffectContainer::AttachTypeOf(const char* attach) {
  if (attach == nullptr || attach[0] == '\0') return AttachNone;
  if (strcasecmp(attach, "root") == 0) return AttachRoot;
  if (strcasecmp(attach, "center") == 0 || strcasecmp(attach, "centre") == 0) return AttachCenter;
  if (strcasecmp(attach, "random") == 0) return AttachRandom;
  if (strcasecmp(attach, "relative") == 0) return AttachRelative;
  return AttachMarker;
}

// Returns 0 when nothing was created: no type, no manager, a count of 0 or a refused first copy.
// The scale given here survives the first placement because a fresh record has no scaling flags.
unsigned EffectContainer::attachEffect(const char* type, const char* attach, unsigned long count, float scale,
                                       const vector3& offset, const matrix3& orientation) {
  FXManager* manager = FXManager::Instance();
  if (type == nullptr || type[0] == '\0' || manager == nullptr) return 0;
  const int32_t attachType = AttachTypeOf(attach);
  const RenderModel* model = m_instance != nullptr ? m_instance->getRenderModel() : nullptr;
  const int marker = attachType == AttachMarker && model != nullptr ? model->findMarker(attach) : -1;
  const bool visible = effectVisible(m_sob);

  // The first free record is reused before the list grows. Growing may move the records, so a
  // pointer from getEffect must not be held across an attach.
  auto free = std::find_if(m_effects.begin(), m_effects.end(), [](const Effect& e) { return !e.inUse; });
  if (free == m_effects.end()) free = m_effects.insert(m_effects.end(), Effect{});
  const unsigned index = static_cast<unsigned>(free - m_effects.begin()) + 1;
  // The whole record is written afresh, so nothing a freed index was given carries over.
  Effect& effect = *free;
  effect = Effect{};
  effect.attachType = attachType;
  effect.offset = offset;
  effect.orientation = orientation;
  for (FXManager::Handle& handle : effect.handles) handle = FXManager::InvalidHandle;

  const unsigned copies = static_cast<unsigned>(std::min<unsigned long>(count, kCopies));
  for (unsigned i = 0; i < copies; ++i) {
    FXManager::Handle& handle = effect.handles[i];
    handle = manager->ObjectCreate(type, nullptr, kCreateArgument);
    // A refused copy ends the loop but keeps the earlier ones: with three asked for and the third
    // refused, the effect lives on with two.
    if (handle == FXManager::InvalidHandle) break;
    manager->ObjectSetTransform(handle, matrix4(orientation, offset));
    manager->ObjectSetScale(handle, scale);
    manager->ObjectSetVisible(handle, visible);
    if (attachType == AttachMarker) {
      effect.markers[i] = marker;
    } else if (attachType == AttachRandom && model != nullptr) {
      const int markers = model->getMarkerCount();
      // Drawn once per copy and then kept, so the copies may sit on different markers but do not
      // jump between them on later updates.
      effect.markers[i] = markers > 0 ? markerRandom().Next() % markers : -1;
    } else {
      effect.markers[i] = 0;
    }
    effect.inUse = true;
  }
  if (!effect.inUse) return 0;
  updateEffect(nullptr, effect, true);
  return index;
}

void EffectContainer::update(const Camera& camera, float, float dt, bool visible) {
  // A paused game freezes its attached effects.
  if (dt <= 0.0f) return;
  place(camera, visible);
}

// Has no pause check of its own, so a direct call moves the effects even while time stands still.
void EffectContainer::place(const Camera& camera, bool visible) {
  for (Effect& effect : m_effects)
    if (effect.inUse) updateEffect(&camera, effect, visible);
}

void EffectContainer::updateEffect(const Camera* camera, Effect& effect, bool visible) {
  FXManager* manager = FXManager::Instance();
  // Cleared first and set again by the first live handle. An early return, or a pass in which all
  // handles are dead, thus leaves the record free.
  effect.inUse = false;
  if (manager == nullptr || m_sob == nullptr) return;
  for (unsigned i = 0; i < kCopies; ++i) {
    FXManager::Handle& handle = effect.handles[i];
    if (manager->ObjectIsDead(handle)) {
      handle = FXManager::InvalidHandle;
      continue;
    }
    effect.inUse = true;
    manager->ObjectSetVisible(handle, visible);
    vector3 position;
    matrix3 orientation;
    if (!baseTransform(*m_sob, position, orientation)) {
      manager->ObjectSetVisible(handle, false);
      continue;
    }
    matrix4 m;
    switch (effect.attachType) {
      case AttachRoot:
      case AttachCenter: m = matrix4(orientation, position); break;
      case AttachRelative:
        // The offset is in the object's own frame and turns with it. For an unrotated object at
        // (10, 0, 0), an offset of (0, 5, 0) gives (10, 5, 0).
        m = matrix4(orientation * effect.orientation, position + effect.offset * orientation);
        break;
      case AttachRandom:
      case AttachMarker: {
        // Without a render-model instance a marker has no frame: the object's origin stands in.
        matrix4 marker = matrix4::ident;
        if (m_instance != nullptr) m_instance->getMarkerTransform(effect.markers[i], marker);
        m = matrix4(orientation, position) * marker;
        break;
      }
      // AttachNone ends here: the effect keeps the transform from its creation and the visibility
      // the caller passed.
      default: continue;
    }
    bool sized = true;
    float s = 1.0f;
    // The lowest flag wins when several are set. Without one, the scale and length last set by the
    // setters stay untouched.
    if ((effect.flags & 1u) != 0) {
      s = 1.0f + m_sob->getCurrentNlips();
    } else if ((effect.flags & 2u) != 0) {
      s = 1.0f + effect.nlips;
    } else if ((effect.flags & 4u) != 0 && camera != nullptr) {
      vector3 normal;
      camera->getNormalVector(normal);
      // Distance along the camera's normal, not straight-line distance. At depth 200 with nlips
      // 0.01 the scale is 1 + 2 = 3; behind the camera it stays 1.
      const float depth = dot(m.GetRow(3) - camera->getPosition(), normal);
      s = 1.0f + std::max(0.0f, depth * effect.nlips);
    } else {
      sized = false;
    }
    if (sized) {
      manager->ObjectSetScale(handle, s);
      manager->ObjectSetLength(handle, s);
    }
    manager->ObjectSetVisible(handle, effectVisible(m_sob));
    manager->ObjectSetTransform(handle, m);
  }
}

// Every test must pass. An object without a Visibility skips the player test, and with no local
// player the level of player 0 counts.
bool EffectContainer::effectVisible(const Sob* sob) const {
  if (sob == nullptr) return false;
  if (const_cast<Sob*>(sob)->getInterpolData().isBrandNew() || sob->isLocalFlagSet(Sob::LocalHidden)) return false;
  if (const Visibility* seen = const_cast<Sob*>(sob)->getVisibility()) {
    const Player* local = universe != nullptr ? universe->getCurrentPlayer() : nullptr;
    const unsigned player = local != nullptr ? static_cast<unsigned>(local->getPlayerIndex()) : 0u;
    if (player >= seen->getPlayerCount() || static_cast<int>(seen->getLevel(player)) < kSeen) return false;
  }
  for (EffectContainerVisUpdate* filter : m_filters)
    if (!filter->IsVisible(sob)) return false;
  return true;
}

// Gives null for 0 and for indices past the end, but also hands out free records, so callers that
// need a live effect must check inUse.
EffectContainer::Effect* EffectContainer::record(unsigned index) {
  return index >= 1 && index <= m_effects.size() ? &m_effects[index - 1] : nullptr;
}

const EffectContainer::Effect* EffectContainer::getEffect(unsigned index) const {
  return const_cast<EffectContainer*>(this)->record(index);
}

// Passes on the InvalidHandle of unfilled copies too, so an operation has to cope with it.
template <class Op>
void EffectContainer::forEachHandle(unsigned index, Op op) {
  Effect* effect = record(index);
  FXManager* manager = FXManager::Instance();
  if (effect == nullptr || !effect->inUse || manager == nullptr) return;
  for (const FXManager::Handle& handle : effect->handles) op(*manager, handle);
}

// The handles go first, since forEachHandle skips a record that is not in use. The index may then
// be given to another effect, so the caller should forget it.
void EffectContainer::deleteEffect(unsigned index) {
  forEachHandle(index, [](FXManager& m, FXManager::Handle h) { m.ObjectDestroy(h); });
  if (Effect* effect = record(index)) effect->inUse = false;
}

void EffectContainer::setEffectFarMode(unsigned index, bool on) {
  forEachHandle(index, [on](FXManager& m, FXManager::Handle h) { m.ObjectSetFarMode(h, on); });
}

// Lasts only while no scaling flag is set; otherwise the next placement overwrites it, and the
// same holds for setEffectLength.
void EffectContainer::setEffectScale(unsigned index, float scale) {
  forEachHandle(index, [scale](FXManager& m, FXManager::Handle h) { m.ObjectSetScale(h, scale); });
}

void EffectContainer::setEffectFadeT(unsigned index, float fade) {
  forEachHandle(index, [fade](FXManager& m, FXManager::Handle h) { m.ObjectSetFadeT(h, fade); });
}

void EffectContainer::setEffectLength(unsigned index, float length) {
  forEachHandle(index, [length](FXManager& m, FXManager::Handle h) { m.ObjectSetLength(h, length); });
}

// Negative values become 0, which keeps the scales computed from nlips at 1 or above.
void EffectContainer::setEffectNlips(unsigned index, float nlips) {
  if (Effect* effect = record(index)) effect->nlips = std::max(0.0f, nlips);
}

// Takes a bit number, not a mask: 2 sets the value 4, which selects scaling by camera depth.
// Shifting by 32 or more would be undefined, hence the limit. Flags are cleared only when the
// record is attached anew.
void EffectContainer::addEffectFlag(unsigned index, unsigned bit) {
  Effect* effect = record(index);
  if (effect != nullptr && bit < 32) effect->flags |= 1u << bit;
}

// The filter is not owned and cannot be removed here, so it must outlive the container's use.
void EffectContainer::addVisUpdate(EffectContainerVisUpdate* filter) {
  if (filter != nullptr) m_filters.push_back(filter);
}

// The caller owns the result.
EffectContainerBase* effectContainerMake(SobVis* visual, const Sob* sob, RenderModelInstance* instance) {
  return new EffectContainer(visual, sob, instance);
}

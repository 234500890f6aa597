/*
 * Keeps coloured pointers to world objects, keyed by object id, and draws them each time Render
 * runs. AddEvent enters an object, and Render looks it up again by id, so a pointer whose object
 * has gone is dropped there rather than left dangling. Drawing and view data come through two
 * hooks shared by all managers. The map is saved and restored as one chunk, except in
 * deterministic saves.
 */
#include "game/sensors/eventpointers/eventpointers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "app/savegame/savegamedata.h"
#include "game/sensors/seltarg.h"
#include "game/view/camera.h"
#include "game/view/upcalls.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/volume.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

namespace {

constexpr const char* kPointerSound = "data:sound/sfx/ui/sensorsmanager/fintelpointerping";
constexpr float kMinimumSize = 0.04f;
constexpr float kSensorsShrink = 0.031f;

EventPointerManager::DrawToTarget s_draw = nullptr;
EventPointerManager::View (*s_view)() = nullptr;

}  // namespace

EventPointerManager::EventPointerManager() : m_sound(viewUpCalls().loadPatch(kPointerSound)) {}

// Until this hook is set, Render still drops pointers of vanished objects but draws nothing.
void EventPointerManager::setDrawToTarget(DrawToTarget draw) { s_draw = draw; }
void EventPointerManager::setViewSource(View (*source)()) { s_view = source; }

uint32_t EventPointerManager::AddEvent(Sob* object, const vector4& colour, float radius) {
  if (object == nullptr) return 0;
  const uint32_t id = object->getSobID().getID();
  // An object that already has a pointer keeps its old colour and radius and makes no second
  // sound; the caller gets the same id back.
  if (id == 0 || m_eventmap.count(id) != 0) return id;
  if (m_sound >= 0) viewUpCalls().playPatch(m_sound, vector3(0.0f, 0.0f, 0.0f), false);
  // A negative radius becomes 0, which Render reads as a request to use the object's own size.
  m_eventmap[id] = EventPointer{colour, std::max(radius, 0.0f)};
  return id;
}

void EventPointerManager::RemoveEvent(uint32_t id) { m_eventmap.erase(id); }

float EventPointerManager::pointerSize(float targetSize, const View& view) {
  float size = std::max(targetSize, kMinimumSize);
  // The shrink comes after the minimum, so sizes may fall below it: a target of 0.02 is raised to
  // 0.04 and at the maximum distance, where the sine is 1, ends at 0.009. The inequality test
  // avoids a division by zero.
  if (view.sensors && view.maxDistance != view.minDistance) {
    const float x = (view.distance - view.minDistance) / (view.maxDistance - view.minDistance);
    size -= kSensorsShrink * std::sin(std::numbers::pi_v<float> / 2.0f * x);
  }
  return size;
}

void EventPointerManager::Render() { Render(s_view != nullptr ? s_view() : View{}); }

void EventPointerManager::Render(const View& view) {
  for (auto it = m_eventmap.begin(); it != m_eventmap.end();) {
    Sob* object = SobID(it->first).getSobPtr();
    if (object == nullptr) {
      // erase returns the next entry, so the loop must not advance again here.
      it = m_eventmap.erase(it);
      continue;
    }
    const EventPointer& pointer = it->second;
    // Advancing early lets the later continue statements skip drawing without stalling the loop;
    // the reference to the map entry stays valid.
    ++it;
    // Tested after the lookup, so vanished objects are removed even without a camera.
    if (view.camera == nullptr) continue;
    const vector3& centre = object->getInterpolatedGeometricCenter();
    Frustum frustum;
    if (!view.camera->createFrustum(frustum).insideFrustum(centre)) continue;
    float radius = pointer.radius;
    if (radius == 0.0f) {
      radius = object->GetBoundingSphere().radius;
      if (object->getSobType() == SobType::Volume) {
        const auto* volume = static_cast<const Volume*>(object);
        if (volume->getVolumeType() == Volume::TypeSphere) radius = volume->sphereRadius();
      }
    }
    SelTarg target;
    target.compute(centre, radius, matrix3(), 1.0f, view.camera);
    target.radius = pointerSize(target.radius, view);
    if (s_draw != nullptr) s_draw(vector2(180.0f, 0.0f), target, 1.0f, pointer.colour, 1.0f);
  }
}

bool EventPointerManager::savePointers(void* field, SaveGameData* data, SaveType) {
  const auto& map = *static_cast<const std::map<uint32_t, EventPointer>*>(field);
  SaveStream& s = *data->stream();
  // restorePointers reads in this same order: the count, then id, colour and radius for each
  // pointer. Change both together.
  s.Write(static_cast<unsigned int>(map.size()));
  for (const auto& [id, pointer] : map) {
    s.Write(static_cast<unsigned int>(id));
    s.Write(pointer.colour);
    s.Write(pointer.radius);
  }
  return true;
}

bool EventPointerManager::restorePointers(void* field, SaveGameData* data) {
  auto& map = *static_cast<std::map<uint32_t, EventPointer>*>(field);
  map.clear();
  SaveStream& s = *data->stream();
  unsigned int count = 0;
  if (!s.Read(count)) return false;
  // An id, four colour channels and a radius: six numbers each.
  if (!s.canHold(count, 24))
    return data->fail("the chunk EventPointerManager counts %u pointers, more than its bytes hold", count);
  for (unsigned int i = 0; i < count; ++i) {
    unsigned int id = 0;
    EventPointer pointer;
    if (!s.Read(id) || !s.Read(pointer.colour) || !s.Read(pointer.radius)) return false;
    // The world is read before the objects of the game come back, so every pointer is kept:
    // one whose object did not come back goes at the next draw.
    map[id] = pointer;
  }
  return true;
}

namespace {
// Offset and callbacks are left blank here; save and restore each fill in a local copy, so the
// shared row is never altered.
const SaveData kRows[] = {
    {"m_eventmap", 1, 0, 0, SK_Callback, 0, nullptr, nullptr},
};
}  // namespace

bool EventPointerManager::save(SaveGameData* data, SaveType type) {
  // restore skips the same kind of save, so the stream stays in step.
  if (type == ST_Deterministic) return true;
  SaveData rows[] = {kRows[0]};
  rows[0].offset = VR2_SAVE_OFFSET(EventPointerManager, m_eventmap);
  rows[0].saveCallback = &savePointers;
  return data->saveChunks("EventPointerManager", this, rows, 1, type);
}

bool EventPointerManager::restore(SaveGameData* data) {
  if (SaveGameData::isDeterministic(data)) return true;
  // Games saved before the world had its pointers hold no chunk here: the map stays empty.
  SaveStream& s = *data->stream();
  const unsigned at = s.getCursorPos();
  char token[SaveStream::TOKEN_CAPACITY + 1];
  const bool present = s.getNextToken(token, SaveStream::TOKEN_CAPACITY) && std::string(token) == "EventPointerManager";
  // The token was only peeked at. Rewinding lets readChunks meet the name itself, or leaves the
  // position untouched for the next reader when the chunk is absent.
  s.setCursorPos(at);
  if (!present) return true;
  SaveData rows[] = {kRows[0]};
  rows[0].offset = VR2_SAVE_OFFSET(EventPointerManager, m_eventmap);
  rows[0].loadCallback = &restorePointers;
  return data->readChunks("EventPointerManager", this, rows, 1);
}

void eventPointersFillWorldUpCalls(WorldUpCalls& world) {
  world.makeEventPointerManager = []() -> Saveable* { return new EventPointerManager(); };
}

// Null without a universe or when its member is not an EventPointerManager, so callers must check.
EventPointerManager* eventPointerManager() {
  if (universe == nullptr) return nullptr;
  return dynamic_cast<EventPointerManager*>(universe->getMember(Universe::MemberEventPointerManager));
}

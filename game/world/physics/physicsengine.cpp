#include "game/world/physics/physicsengine.h"

#include <algorithm>
#include <cstdio>

#include "app/savegame/savegamedata.h"
#include "core/containers/vector_eraseback.h"
#include "core/prefetch.h"
#include "game/world/physics/rigidbody.h"

namespace {

std::unique_ptr<PhysicsEngine>& Engine() {
  static std::unique_ptr<PhysicsEngine> engine;
  return engine;
}

}  // namespace

PhysicsEngine& PhysicsEngine::i() {
  auto& engine = Engine();
  if (!engine) engine = std::make_unique<PhysicsEngine>();
  return *engine;
}

bool PhysicsEngine::startup() {
  i();
  return Engine() != nullptr;
}

bool PhysicsEngine::shutdown() {
  Engine().reset();
  return true;
}

std::vector<PhysicsObject*>& PhysicsEngine::ListFor(PhysicsObject* body) {
  if (body->isDeterministic()) return m_deterministicObjects;
  return body->isListed() ? m_nonDetermObjects : m_unlistedObjects;
}

namespace {

bool HoldsAt(const std::vector<PhysicsObject*>& list, uint32_t slot, const PhysicsObject* body) {
  return slot < list.size() && list[slot] == body;
}

}  // namespace

void PhysicsEngine::addPhysicsObject(PhysicsObject* body) {
  auto& list = ListFor(body);
  if (HoldsAt(list, body->m_engineSlot, body)) m_mayHoldTwice = true;
  body->m_engineSlot = static_cast<uint32_t>(list.size());
  list.push_back(body);
}

// Every dying ship and spent shot leaves a list of the whole fleet: its note of its place
// spares the search, which would make a battle's deaths cost the square of its size.
void PhysicsEngine::removePhysicsObject(PhysicsObject* body) {
  auto& list = ListFor(body);
  auto at = list.end();
  if (!m_mayHoldTwice && HoldsAt(list, body->m_engineSlot, body)) {
    at = list.begin() + body->m_engineSlot;
  } else {
    at = std::find(list.begin(), list.end(), body);
    if (at == list.end()) return;
  }
  const uint32_t slot = static_cast<uint32_t>(at - list.begin());
  at = vector_eraseback(list, at);
  if (at != list.end()) (*at)->m_engineSlot = slot;
  body->m_engineSlot = UINT32_MAX;
}

namespace {

// The bodies and their controllers lie apart in memory, and a step waits for each in turn:
// asked for a few bodies ahead, they are there when their turn comes. Only the caches see it.
constexpr std::size_t kBodiesAhead = 4;
// A rigid body's step lines: everything its step reads or writes, the kept orientation matrix
// its controller reads among them, lies before its list of controllers.
constexpr std::size_t kBodyBytes = RigidBody::stepBytes();
// A ship controller's step reads lines among its first ten; the third (the manoeuvre's speed
// switch and multipliers) and the tenth (the manoeuvre's own fields) only while it flies a
// manoeuvre. Leaving the tenth out measured no faster.
constexpr std::size_t kControllerLines = 10;

}  // namespace

void PhysicsEngine::solve(float dt) {
  for (auto* list : {&m_deterministicObjects, &m_nonDetermObjects, &m_unlistedObjects}) {
    // By index: a body's step may register another body, which would move the storage.
    for (std::size_t k = 0; k < list->size(); ++k) {
      if (k + kBodiesAhead < list->size()) PrefetchBytes((*list)[k + kBodiesAhead], kBodyBytes);
      if (k + kBodiesAhead / 2 < list->size()) {
        const PhysicsObject* ahead = (*list)[k + kBodiesAhead / 2];
        if (const void* before = ahead->m_stepReadsBefore) PrefetchBytes(before, 64);
        if (const void* first = ahead->m_stepReadsFirst) PrefetchBytes(first, 64 * kControllerLines);
      }
      PhysicsObject* body = (*list)[k];
      if (body->m_simulationEnabled) body->simulateTimeStep(dt);
    }
  }
}

void PhysicsEngine::AddMissingSaveObjects() {
  for (PhysicsObject* body : m_deterministicObjects) body->listForSave();
}

const SaveData PhysicsObject::kSaveRows[1] = {
    VR2_SAVE_ROW(PhysicsObject, m_simulationEnabled, 1, 1, SK_Records, SDF_Deterministic),
};

bool PhysicsObject::save(SaveGameData* data, SaveType type) { return saveDescribed(data, type, "PhysicsObject", kSaveRows, 1); }

bool PhysicsObject::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "PhysicsObject", kSaveRows, 1)) return false;
  SaveNormaliseBool(m_simulationEnabled);
  return true;
}

const SaveData PhysicsEngine::kSaveRows[2] = {
    VR2_SAVE_ROW(PhysicsEngine, m_deterministicObjects, 1, 0, SK_PtrVector, SDF_Deterministic),
    VR2_SAVE_ROW(PhysicsEngine, m_nonDetermObjects, 1, 0, SK_PtrVector, 0),
};

bool PhysicsEngine::saveStatics(SaveGameData* data, SaveType type) { return i().save(data, type); }
bool PhysicsEngine::restoreStatics(SaveGameData* data) { return i().restore(data); }

bool PhysicsEngine::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "PhysicsEngine", kSaveRows, 2);
}

bool PhysicsEngine::restore(SaveGameData* data) {
  if (restoreDescribed(data, "PhysicsEngine", kSaveRows, 2) && checkRestoredLists(data)) return true;
  m_deterministicObjects.clear();
  m_nonDetermObjects.clear();
  return false;
}

bool PhysicsEngine::checkRestoredLists(SaveGameData* data) {
  std::vector<PhysicsObject*> all;
  for (auto* list : {&m_deterministicObjects, &m_nonDetermObjects}) {
    if (!data->keepRefsOf<PhysicsObject>(*list, "PhysicsEngine", "a body")) return false;
    for (std::size_t k = 0; k < list->size(); ++k) {
      PhysicsObject* body = (*list)[k];
      if (&ListFor(body) != list) {
        return data->fail("the chunk PhysicsEngine lists a %s in a list it does not belong to", body->saveToken());
      }
      body->m_engineSlot = static_cast<uint32_t>(k);
      all.push_back(body);
    }
  }
  std::sort(all.begin(), all.end());
  const auto twice = std::adjacent_find(all.begin(), all.end());
  if (twice != all.end()) return data->fail("the chunk PhysicsEngine lists a %s twice", (*twice)->saveToken());
  return true;
}

void PhysicsEngine::getStats(char* buffer, std::size_t size) const {
  if (size > 0) std::snprintf(buffer, size, "Physics: ");
}

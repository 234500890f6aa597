#include "game/world/physics/physicsengine.h"

#include <cstdio>

#include "core/containers/vector_eraseback.h"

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

void PhysicsEngine::addPhysicsObject(PhysicsObject* body) { ListFor(body).push_back(body); }

void PhysicsEngine::removePhysicsObject(PhysicsObject* body) {
  auto& list = ListFor(body);
  for (auto at = list.begin(); at != list.end(); ++at) {
    if (*at == body) {
      vector_eraseback(list, at);
      return;
    }
  }
}

void PhysicsEngine::solve(float dt) {
  for (auto* list : {&m_deterministicObjects, &m_nonDetermObjects, &m_unlistedObjects}) {
    // By index: a body's step may register another body, which would move the storage.
    for (std::size_t k = 0; k < list->size(); ++k) {
      PhysicsObject* body = (*list)[k];
      if (body->m_simulationEnabled) body->simulateTimeStep(dt);
    }
  }
}

void PhysicsEngine::getStats(char* buffer, std::size_t size) const {
  if (size > 0) std::snprintf(buffer, size, "Physics: ");
}

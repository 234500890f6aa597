#pragma once
// The creation of a kind's static from its definition script, shared by the kinds of this layer
// that are not ships (resources, nebulae, dust clouds, clouds and pebbles). Internal to
// game/ships. Main thread only.

#include <memory>
#include <string>

#include "core/debug.h"
#include "game/defs/sctobjectload.h"
#include "game/world/sob/sobstatic.h"

/// A static of the kind: a new one (bounding radius 1 until its model sets it) or the existing
/// one reloaded, its model (a type without one still loads: it is drawn as nothing), its
/// definition, then prepare (when given) before the static's own post-load step; the failure
/// traced with the name, and null. An existing static of another kind gives null.
template <class T>
SobStatic* CreateStatic(const std::string& name, SobStatic* existing, bool (*load)(T*, const char*),
                        const char* failure, void (*prepare)(T&) = nullptr) {
  T* target = existing != nullptr ? dynamic_cast<T*>(existing) : nullptr;
  if (existing != nullptr && target == nullptr) return nullptr;
  std::unique_ptr<T> fresh;
  if (target == nullptr) {
    fresh = std::make_unique<T>(name);
    target = fresh.get();
    target->m_bounds.radius = 1.0f;
  } else {
    solResetDefinitionLists(*target);
  }
  target->LoadModel("");
  if (!load(target, name.c_str())) {
    dbTracef(failure, name.c_str());
    return nullptr;
  }
  if (prepare != nullptr) prepare(*target);
  target->postStaticLoad();
  return fresh ? fresh.release() : target;
}

#pragma once
// Objects carrying navigation lights without a model file: their type's joint tree and light list
// are made in memory (every light on its own joint, on the root, in one colour, size and blink
// style), and each object stands where it is put, drawn in the frame it is stamped with. The
// world's nav-light maker gives them their lights as a game's objects get them. The world around
// them (object ids, the bodies' engine, the type's creator and a universe) is made by
// StartNavLitWorld and undone by StopNavLitWorld.

#include <memory>
#include <string>
#include <vector>

#include "game/view/navlights/navlightmanager.h"
#include "game/view/navlights/navlights.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/sob/sobwithmeshstatic.h"
#include "game/world/sob/staticmodel.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "tests/game/world/static_creators.h"
#include "tests/model/hierarchy/hierarchy_fixture.h"

namespace vr2test {

/// The look of the lights of the next type made by NavLitStatic.
struct NavLitLook {
  unsigned lights = 1;
  NavLightStyle* style = nullptr;
  vector4 colour{1.0f, 1.0f, 1.0f, 1.0f};
  float size = 1.0f;
  float attenuation = 0.0f;     ///< above 0: each light is a point light too
  unsigned onMissingJoints = 0;  ///< the last lights name joints the tree lacks
};

inline NavLitLook& navLitLook() {
  static NavLitLook look;
  return look;
}

/// The creator of the type: joints "Root" and "Light0".. on it, one light on each "Light" joint
/// (the last onMissingJoints lights on joints "Absent0".. that the tree lacks).
inline SobStatic* NavLitStatic(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  const NavLitLook& look = navLitLook();
  auto* s = new SobWithMeshStatic(name, SobType::Ship);
  std::vector<VodJoint> joints{Joint("Root", "")};
  auto lights = std::make_unique<NavLightStatic>();
  for (unsigned i = 0; i < look.lights; ++i) {
    const bool missing = i + look.onMissingJoints >= look.lights;
    const std::string joint = (missing ? "Absent" : "Light") + std::to_string(i);
    if (!missing) joints.push_back(Joint(joint, "Root"));
    NavLightStatic::NavLight light;
    light.name = joint;
    light.colour = look.colour;
    light.style = look.style;
    light.styleName = look.style != nullptr ? look.style->name : "";
    light.frequency = 1.0f;
    light.size = look.size;
    light.attenuation = look.attenuation;
    lights->lights.push_back(light);
  }
  auto model = std::make_shared<SobStatic::Model>();
  model->hierarchy = std::move(ImportTree(joints).hierarchy);
  model->navLights = std::move(lights);
  s->m_model = model;
  return s;
}

/// The world's nav-light slots filled, every other slot kept.
inline void fillNavLightWorldCalls() {
  WorldUpCalls world = worldUpCalls();
  navLightsFillWorldUpCalls(world);
  setWorldUpCalls(world);
}

/// The world of lit objects: object ids, the bodies' engine, NavLitStatic as the ships' type
/// creator, the world's nav-light slots and a universe.
inline void StartNavLitWorld() {
  SobID::Initialize();
  PhysicsEngine::startup();
  setStaticCreate(SobType::Ship, &NavLitStatic);
  fillNavLightWorldCalls();
  universe = new Universe();
}

/// Undoes StartNavLitWorld, the types made and the world's slots with it.
inline void StopNavLitWorld() {
  delete universe;
  universe = nullptr;
  setStaticCreate(SobType::Ship, nullptr);
  staticClose();
  PhysicsEngine::shutdown();
  SobID::Shutdown();
  setWorldUpCalls({});
}

/// An object of a NavLitStatic type drawn at a place, unturned.
class NavLitObject : public SobWithMesh {
 public:
  NavLitObject(const char* type, const vector3& position) : SobWithMesh(SobType::Ship, type, nullptr) {
    getInterpolData().resetTransform(position, matrix3());
  }
  NavLights* lights() const { return static_cast<NavLights*>(getNavLights()); }
};

}  // namespace vr2test
